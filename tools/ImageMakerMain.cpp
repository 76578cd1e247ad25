// brenvale-images: draws the plug-in's own artwork in the panel's own face (the compiled-in
// DejaVu Sans Condensed), so that it can be made again at any time
// (resources/images/make-images.sh runs it).
//
//   brenvale-images <images folder> <link icon header>
//
// Writes <images folder>/TitleLettering.png (1932 x 288, the product name for the panel's
// top edge), <images folder>/QuillmoorLogo.png (the maker's logo for the maker's bar) and
// the link icon's outline as juce::Path data into <link icon header>.
#include "widgets/EmbeddedFonts.h"

#include <juce_graphics/juce_graphics.h>
#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
    // The glyphs of a text as one outline, scaled to fit an area, centred.
    juce::Path lettering (const juce::Font& font, const juce::String& text, float tracking, juce::Rectangle<float> area)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font.withExtraKerningFactor (tracking), text, 0.0f, 0.0f);
        juce::Path outline;
        glyphs.createPath (outline);
        outline.applyTransform (outline.getTransformToScaleToFit (area, true));
        return outline;
    }

    bool writePng (const juce::Image& image, const juce::File& file)
    {
        file.deleteFile();
        juce::FileOutputStream out (file);
        return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
    }

    // "BRENVALE" in condensed capitals: pale blue body, dark rim, so that it reads on the
    // dark and the light panel alike.
    juce::Image drawTitle (juce::Typeface::Ptr face)
    {
        juce::Image image (juce::Image::ARGB, 1932, 288, true);
        juce::Graphics g (image);
        const auto outline = lettering (juce::Font (face).withHeight (300.0f), "BRENVALE", 0.12f, { 24.0f, 20.0f, 1884.0f, 248.0f });

        g.setColour (juce::Colour (0xd0101828));
        g.strokePath (outline, juce::PathStrokeType (14.0f, juce::PathStrokeType::curved));
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff2f6ff), 0.0f, 20.0f, juce::Colour (0xff7ea4f4), 0.0f, 268.0f, false));
        g.fillPath (outline);
        return image;
    }

    // A quill beside the word "quillmoor" (the regular face, emboldened by a stroke).
    juce::Image drawLogo (juce::Typeface::Ptr face)
    {
        juce::Image image (juce::Image::ARGB, 600, 200, true);
        juce::Graphics g (image);

        juce::Path vane;
        vane.startNewSubPath (30.0f, 186.0f);
        vane.cubicTo (26.0f, 112.0f, 70.0f, 36.0f, 150.0f, 10.0f);
        vane.cubicTo (146.0f, 74.0f, 112.0f, 142.0f, 44.0f, 170.0f);
        vane.closeSubPath();
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1f3fc4), 40.0f, 180.0f, juce::Colour (0xff6f9cff), 150.0f, 10.0f, false));
        g.fillPath (vane);

        // Two notches cut clean through the vane.
        juce::Path notches, cut;
        notches.startNewSubPath (118.0f, 40.0f);
        notches.lineTo (140.0f, 46.0f);
        notches.startNewSubPath (60.0f, 120.0f);
        notches.lineTo (40.0f, 112.0f);
        juce::PathStrokeType (7.0f).createStrokedPath (cut, notches);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < 160; ++x)
                if (cut.contains ((float) x + 0.5f, (float) y + 0.5f))
                    image.setPixelAt (x, y, juce::Colours::transparentBlack);

        juce::Path shaft;
        shaft.startNewSubPath (16.0f, 198.0f);
        shaft.quadraticTo (52.0f, 120.0f, 132.0f, 30.0f);
        g.setColour (juce::Colour (0xff101830));
        g.strokePath (shaft, juce::PathStrokeType (6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        const auto word = lettering (juce::Font (face).withHeight (200.0f), "quillmoor", 0.02f, { 170.0f, 34.0f, 418.0f, 132.0f });
        g.setColour (juce::Colour (0xff1a1f33));
        g.fillPath (word);
        g.strokePath (word, juce::PathStrokeType (7.0f, juce::PathStrokeType::curved));
        return image;
    }

    // Two interlinked rounded rings at 45 degrees; even-odd filling leaves the rings
    // open where they cross, so the links read as woven.
    juce::Path makeLinkIcon()
    {
        juce::Path icon;
        icon.setUsingNonZeroWinding (false);
        auto addRing = [&icon] (float x)
        {
            icon.addRoundedRectangle (x, 0.0f, 13.0f, 8.0f, 4.0f);
            icon.addRoundedRectangle (x + 2.0f, 2.0f, 9.0f, 4.0f, 2.0f);
        };
        addRing (0.0f);
        addRing (8.0f);
        icon.applyTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::pi / 4.0f, 10.5f, 4.0f));
        return icon;
    }

    bool writeIconHeader (const juce::Path& icon, const juce::File& file)
    {
        juce::MemoryOutputStream data;
        icon.writePathToStream (data);

        juce::String text;
        text << "#pragma once\n"
             << "// The maker's bar's link icon (juce::Path::loadPathFromData format).\n"
             << "// Written by tools/ImageMakerMain.cpp (resources/images/make-images.sh); do not edit.\n"
             << "inline constexpr unsigned char linkIconPathData[] = {";
        auto* bytes = static_cast<const unsigned char*> (data.getData());
        for (size_t i = 0; i < data.getDataSize(); ++i)
            text << (i % 16 == 0 ? "\n    " : " ") << (int) bytes[i] << ",";
        text << "\n};\n";
        return file.replaceWithText (text);
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    if (argc != 3)
    {
        std::cerr << "usage: brenvale-images <images folder> <link icon header>\n";
        return 2;
    }

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const auto header = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);
    const auto face = quillmoor::embeddedFontA.createTypeface();

    folder.createDirectory();
    const bool ok = writePng (drawTitle (face), folder.getChildFile ("TitleLettering.png"))
                 && writePng (drawLogo (face), folder.getChildFile ("QuillmoorLogo.png"))
                 && writeIconHeader (makeLinkIcon(), header);
    if (! ok)
        std::cerr << "could not write the images\n";
    return ok ? 0 : 1;
}
