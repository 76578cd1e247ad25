#pragma once

// Helpers of the look-and-feel tests: rendering into software images and reading them.

#include "widgets/LookAndFeel_SimplyCenteredTextButtons.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <functional>
#include <utility>

namespace lafkit
{

/** Makes a look-and-feel JUCE's default for the life of a test (fonts named by the default
    sans-serif name resolve through the default), and removes it again before it dies. */
template <typename LookAndFeelType>
struct DefaultLookAndFeelFixture : public ::testing::Test
{
    DefaultLookAndFeelFixture() { juce::LookAndFeel::setDefaultLookAndFeel (&laf); }
    ~DefaultLookAndFeelFixture() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    LookAndFeelType laf;
};

inline juce::Image blankImage (int w, int h, juce::Colour background)
{
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (background);
    return image;
}

/** Runs a drawing call on an opaque image of the given background. */
inline juce::Image draw (int w, int h, juce::Colour background, const std::function<void (juce::Graphics&)>& paint)
{
    auto image = blankImage (w, h, background);
    juce::Graphics g (image);
    paint (g);
    return image;
}

/** Paints a component (and its children) onto an opaque image of its size times scale. */
inline juce::Image render (juce::Component& component, juce::Colour background = juce::Colours::white, int scale = 1)
{
    return draw (component.getWidth() * scale, component.getHeight() * scale, background, [&] (juce::Graphics& g)
    {
        g.addTransform (juce::AffineTransform::scale ((float) scale));
        component.paintEntireComponent (g, true);
    });
}

inline juce::uint32 argb (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getARGB();
}

/** Sum over an area of how far each pixel's brightest channel moved from the background. */
inline double ink (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    double sum = 0.0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            sum += juce::jmax (std::abs (c.getRed() - background.getRed()),
                               std::abs (c.getGreen() - background.getGreen()),
                               std::abs (c.getBlue() - background.getBlue()));
        }

    return sum;
}

/** Rows of the area in which any pixel differs from the background: {first, last}, or {-1, -1}. */
inline std::pair<int, int> inkRows (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background,
                                    int threshold = 40)
{
    int first = -1, last = -1;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        if (ink (image, { area.getX(), y, area.getWidth(), 1 }, background) > threshold)
        {
            if (first < 0)
                first = y;

            last = y;
        }

    return { first, last };
}

/** The height of the outline of a text (its ink, not its line). */
inline float outlineHeight (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath (outline);
    return outline.getBounds().getHeight();
}

inline bool sameImage (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

} // namespace lafkit
