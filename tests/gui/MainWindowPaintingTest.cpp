// What the main window paints behind its controls, in the light and the dark scheme:
// the gradient, line widths, dashes, LFO arrows, captions, backdrops and the help box.
#include "tests/gui/EditorTestKit.h"
#include "tests/gui/GuiTestKit.h"
#include "widgets/ColourSchemes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace editortest;

namespace
{
constexpr float scale = 4.0f;

struct Scheme
{
    const char* name;
    bool dark;
};

void PrintTo (const Scheme& s, std::ostream* os) { *os << s.name; }

class MainWindowPainting : public WindowFixture,
                           public ::testing::WithParamInterface<Scheme>
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        openWindow();
        window->resized();
        show (GetParam().dark ? quillmoor::darkColourScheme : quillmoor::lightColourScheme, GetParam().dark);
    }

    // The scheme as the window shows it: its look-and-feel's colours and the mode flag.
    void show (const quillmoor::ColourSchemeWithAccent& scheme, bool dark)
    {
        window->defaultLookAndFeel->installColourScheme (scheme);
        window->colourMode = dark;
    }

    // The window's own painting alone, at `scale` pixels per design unit.
    juce::Image panel() const
    {
        juce::Image image (juce::Image::RGB, (int) (648 * scale), (int) (334 * scale), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        window->paint (g);
        return image;
    }

    static juce::Colour at (const juce::Image& image, float x, float y)
    {
        return image.getPixelAt ((int) (x * scale), (int) (y * scale));
    }

    // Width in design units of a vertical line crossing row y between x0 and x1: each
    // column counts by how far it moved from the background toward the line's colour.
    static float lineWidth (const juce::Image& image, float y, float x0, float x1, juce::Colour background, juce::Colour line)
    {
        const float full = (float) guitest::channelDistance (background, line);
        float width = 0.0f;
        for (int x = (int) (x0 * scale); x < (int) (x1 * scale); ++x)
            width += (float) guitest::channelDistance (image.getPixelAt (x, (int) (y * scale)), background) / full;
        return width / scale;
    }

    // Pixels of a design area that differ from a colour by more than a tolerance.
    static int inked (const juce::Image& image, juce::Rectangle<float> area, juce::Colour background, int tolerance = 40)
    {
        int count = 0;
        const auto pixels = (area * scale).toNearestInt();
        for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
            for (int x = pixels.getX(); x < pixels.getRight(); ++x)
                count += guitest::channelDistance (image.getPixelAt (x, y), background) > tolerance ? 1 : 0;
        return count;
    }

    juce::Colour background() const
    {
        return window->defaultLookAndFeel->currentColourScheme.getUIColour (juce::LookAndFeel_V4::ColourScheme::windowBackground);
    }

    juce::Colour text() const { return window->defaultLookAndFeel->findColour (juce::Label::textColourId); }
};

// The light scheme's top-to-bottom wash: 0x44ffdd00 at the top to the background at
// alpha 0x40 at 334.8, interpolated premultiplied and laid over the background.
juce::Colour lightWashAt (float y)
{
    const auto bg = quillmoor::lightColourScheme.colours.getUIColour (juce::LookAndFeel_V4::ColourScheme::windowBackground);
    const float f = y / 334.8f;
    const float a0 = 0x44 / 255.0f, a1 = 0x40 / 255.0f;
    const float a = (1 - f) * a0 + f * a1;
    auto channel = [&] (float top, float bottom, float under)
    {
        const float premultiplied = (1 - f) * top * a0 + f * bottom * a1;
        return (juce::uint8) juce::roundToInt (premultiplied + under * (1 - a));
    };
    return juce::Colour (channel (255, bg.getRed(), bg.getRed()), channel (0xdd, bg.getGreen(), bg.getGreen()),
                         channel (0, bg.getBlue(), bg.getBlue()));
}
}

TEST_P (MainWindowPainting, BackgroundWashAndLineWidths)
{
    const bool dark = GetParam().dark;
    const auto image = panel();
    guitest::savePng (image, juce::String ("panel-") + GetParam().name);

    EXPECT_FLOAT_EQ (window->lineThickness, dark ? 0.5f : 0.9f);
    EXPECT_EQ (window->separatorColour.getARGB(), dark ? 0xffddddddu : 0xff111100u);

    // Two open spots of the panel, near the top and near the bottom.
    for (float y : { 1.0f, 265.0f })
    {
        const auto expected = dark ? background() : lightWashAt (y);
        EXPECT_LE (guitest::channelDistance (at (image, 360.0f, y), expected), 2) << y << ": " << at (image, 360.0f, y).toString();
    }

    // Separators: the panel's vertical and horizontal lines in the text colour.
    const auto bgNear = [&] (float x, float y) { return at (image, x, y); };
    const auto line = window->separatorColour;
    const float t = dark ? 0.5f : 0.9f;
    EXPECT_NEAR (lineWidth (image, 50.0f, 140.0f, 148.0f, bgNear (140.0f, 50.0f), line), t, 0.1f) << "x 144";
    EXPECT_NEAR (lineWidth (image, 60.0f, 278.0f, 286.0f, bgNear (278.0f, 60.0f), line), t, 0.1f) << "x 282";
    EXPECT_NEAR (lineWidth (image, 100.0f, 437.0f, 445.0f, bgNear (437.0f, 100.0f), line), t, 0.1f) << "x 441";
    EXPECT_NEAR (lineWidth (image, 240.0f, 305.0f, 313.0f, bgNear (305.0f, 240.0f), line), t, 0.1f) << "choir line";
    EXPECT_NEAR (lineWidth (image, 230.0f, 342.0f, 349.0f, bgNear (342.0f, 230.0f), line), 0.25f, 0.1f) << "x 345";
    // Horizontal lines: the same measure down a column.
    for (float y : { 204.0f, 252.0f })
    {
        const float full = (float) guitest::channelDistance (at (image, 20.0f, y - 3.0f), line);
        float width = 0.0f;
        for (int py = (int) ((y - 2) * scale); py < (int) ((y + 2) * scale); ++py)
            width += (float) guitest::channelDistance (image.getPixelAt ((int) (20 * scale), py), at (image, 20.0f, y - 3.0f)) / full;
        EXPECT_NEAR (width / scale, t, 0.1f) << "y " << y;
    }
}

TEST_P (MainWindowPainting, DashesArrowsBandAndBackdrops)
{
    const bool dark = GetParam().dark;
    const auto image = panel();
    const auto above = [&] (float x, float y) { return at (image, x, y - 3.0f); };

    // Dashes of 3 with gaps of 3, from 1.62 along y 27, down from the top at x 378 and
    // from y 27 at x 540; each dash drawn as its outline, so its middle stays open.
    const float edge = window->lineThickness * 0.5f;
    struct Probe { float x, y; bool vertical, ink; };
    for (auto p : { Probe { 3.1f, 27.0f + edge, false, true }, { 6.1f, 27.0f + edge, false, false }, { 9.1f, 27.0f + edge, false, true },
                    { 273.1f, 27.0f + edge, false, true }, { 378.0f + edge, 1.5f, true, true }, { 378.0f + edge, 4.5f, true, false },
                    { 600.0f, 27.0f + edge, false, true }, { 540.0f + edge, 58.5f, true, true }, { 540.0f + edge, 61.5f, true, false },
                    { 600.0f, 87.0f + edge, false, true }, { 100.0f, 87.0f + edge, false, false } })
    {
        // The background beside a vertical run, above a horizontal one.
        const auto bg = p.vertical ? at (image, p.x + 3.0f, p.y) : above (p.x, p.y);
        EXPECT_EQ (guitest::channelDistance (at (image, p.x, p.y), bg) > 20, p.ink) << p.x << ", " << p.y;
    }

    // LFO routing: the line at y 180 in the text colour at alpha 0xcc, an arrow up to
    // "lfoend" with its head.
    const auto routing = window->separatorColour.withAlpha ((juce::uint8) 0xcc);
    EXPECT_LE (guitest::channelDistance (at (image, 156.0f, 180.2f), guitest::over (above (156.0f, 180.2f), routing)), 3);
    EXPECT_GT (guitest::channelDistance (at (image, 139.5f, 162.0f), above (131.0f, 165.0f)), 60) << "arrow shaft";
    EXPECT_GT (guitest::channelDistance (at (image, 137.1f, 146.6f), above (131.0f, 150.0f)), 60) << "arrowhead";
    EXPECT_LE (guitest::channelDistance (at (image, 30.0f - 1.0f, 180.2f), above (29.0f, 180.2f)), 3) << "line starts at 30";
    EXPECT_GT (guitest::channelDistance (at (image, 30.5f, 180.2f), above (30.5f, 180.2f)), 60);

    // The vowel-pad row's band.
    const auto band = at (image, 640.0f, 160.0f);
    if (dark)
        EXPECT_EQ (band.getARGB(), 0xff292929u);
    else
        EXPECT_LE (guitest::channelDistance (band, guitest::over (lightWashAt (160.0f), juce::Colour (0x44ffffff))), 2);

    // Backdrops of the two previews: rounded ends reaching 6 beyond each side.
    const auto veil = (dark ? juce::Colours::black : juce::Colours::white).withAlpha ((juce::uint8) 0x24);
    for (float x : { 13.0f, 214.5f, 229.0f, 430.5f })
    {
        const auto outside = at (image, x, 103.0f);
        EXPECT_LE (guitest::channelDistance (at (image, x, 120.0f), guitest::over (outside, veil)), 4) << x;
        EXPECT_LE (guitest::channelDistance (outside, at (image, x, 100.0f)), 2) << "corner rounded at " << x;
    }

    // The dark frame round the keyboard.
    EXPECT_LE (guitest::channelDistance (at (image, 2.0f, 316.0f), guitest::over (dark ? background() : lightWashAt (316.0f),
                                                                                  juce::Colour (0xaa111111))), 2);
    EXPECT_LE (guitest::channelDistance (at (image, 2.0f, 297.0f), dark ? background() : lightWashAt (297.0f)), 2);
}

TEST_P (MainWindowPainting, CaptionsTextsAndTitle)
{
    const auto image = panel();
    const auto bg = [&] (float x, float y) { return at (image, x, y); };

    // "pitch" and "glottis" read upwards from their baselines at (12, 84) and (156, 84).
    EXPECT_GT (inked (image, { 1.0f, 50.0f, 11.0f, 34.0f }, bg (1.0f, 100.0f)), 100);
    EXPECT_GT (inked (image, { 145.0f, 40.0f, 11.0f, 44.0f }, bg (146.0f, 100.0f)), 100);
    EXPECT_EQ (inked (image, { 18.0f, 74.0f, 20.0f, 9.0f }, bg (18.0f, 74.0f)), 0) << "nothing runs rightwards";

    // Texts of the panel at their places.
    for (auto area : { juce::Rectangle<float> (6, 9, 18, 12), { 558, 33, 66, 12 }, { 459, 135, 60, 12 },
                       { 312, 204, 36, 12 }, { 603, 139, 30, 10 } })
        EXPECT_GT (inked (image, area, bg (area.getX(), area.getY() - 0.5f)), 20) << area.toString();

    // The title lettering, shrunk into (384, 0, 48, 8).
    EXPECT_GT (inked (image, { 384.0f, 0.0f, 48.0f, 8.0f }, bg (383.0f, 4.0f), 20), 50);
    EXPECT_EQ (inked (image, { 384.0f, 8.5f, 48.0f, 0.5f }, bg (383.0f, 8.5f), 20), 0);
}

TEST_P (MainWindowPainting, HelpBoxBackdropAndText)
{
    const bool dark = GetParam().dark;
    auto& box = window->myToolTipWindow;
    // Black veil under light text, white under dark text.
    const auto veil = (dark ? juce::Colours::black : juce::Colours::white).withAlpha ((juce::uint8) 0x1a);

    box.setText ({});
    auto empty = box.createComponentSnapshot (box.getLocalBounds(), true, scale);
    EXPECT_LE (guitest::channelDistance (empty.getPixelAt (300, 150), veil), 1);
    EXPECT_NEAR (empty.getPixelAt (300, 150).getAlpha(), 0x1a, 1);
    EXPECT_EQ (empty.getPixelAt (0, 0).getAlpha(), 0) << "rounded corner";

    box.setText ("Reference tuning. You can double-click on that to enter a precise value.");
    const auto filled = box.createComponentSnapshot (box.getLocalBounds(), true, scale);
    guitest::savePng (filled, juce::String ("helpbox-") + GetParam().name);

    // Text in the label colour from the top-left, wrapped within the box.
    int textPixels = 0, leftMargin = 0;
    for (int y = 0; y < filled.getHeight(); ++y)
        for (int x = 0; x < filled.getWidth(); ++x)
        {
            const auto p = filled.getPixelAt (x, y);
            if (p.getAlpha() > 0xc0 && guitest::channelDistance (p, text()) < 30)
            {
                ++textPixels;
                leftMargin += x < (int) (3.5f * scale) ? 1 : 0;
            }
        }
    EXPECT_GT (textPixels, 500);
    EXPECT_EQ (leftMargin, 0);
}

TEST_P (MainWindowPainting, TheWashNeedsTheWholeLightScheme)
{
    // The light colours with another accent are not the light scheme: no wash, thin lines.
    auto nearlyLight = quillmoor::lightColourScheme;
    nearlyLight.accent = juce::Colour (0xff000001);
    show (nearlyLight, false);

    const auto image = panel();
    EXPECT_FLOAT_EQ (window->lineThickness, 0.5f);
    EXPECT_EQ (at (image, 360.0f, 1.0f), background());
}

// A tick repaints small areas: the panel painted tile by tile is the panel painted whole.
TEST_P (MainWindowPainting, SmallRepaintsDrawWhatAWholePaintDraws)
{
    const auto whole = panel();
    juce::Image tiled (juce::Image::RGB, whole.getWidth(), whole.getHeight(), true, juce::SoftwareImageType());
    constexpr int tile = 6;
    for (int y = 0; y < 334; y += tile)
        for (int x = 0; x < 648; x += tile)
        {
            juce::Graphics g (tiled);
            g.addTransform (juce::AffineTransform::scale (scale));
            g.reduceClipRegion (x, y, tile, tile);
            window->paint (g);
        }

    int differing = 0;
    for (int y = 0; y < whole.getHeight(); ++y)
        for (int x = 0; x < whole.getWidth(); ++x)
            differing += guitest::channelDistance (whole.getPixelAt (x, y), tiled.getPixelAt (x, y)) > 2 ? 1 : 0;
    EXPECT_EQ (differing, 0);
}

INSTANTIATE_TEST_SUITE_P (Schemes, MainWindowPainting, ::testing::Values (Scheme { "light", false }, Scheme { "dark", true }),
                          [] (const auto& schemeInfo) { return std::string (schemeInfo.param.name); });
