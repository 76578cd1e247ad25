#pragma once

#include "GuiTestKit.h"
#include "engine/PlainSynthAudioProcessor.h"
#include "tests/support/PlainParameter.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdlib>
#include <vector>

// Helpers for the display tests: a window on the (virtual) desktop to show a display
// in, software-rendered snapshots over a backdrop, parameter writes as a host makes
// them, the points of a drawn path and the periodicity of a curve.
namespace displaytest
{
    // A desktop window holding one display at its design bounds, so that it is showing,
    // with a look-and-feel whose colours the displays take and the editor's fonts.
    class Stage
    {
    public:
        Stage (juce::Component& display, juce::Rectangle<int> bounds)
            : window (bounds.getRight() + 4, bounds.getBottom() + 4)
        {
            window.content.setLookAndFeel (&lookAndFeel);
            window.content.addAndMakeVisible (display);
            display.setBounds (bounds);
        }

        ~Stage()
        {
            window.content.removeAllChildren();
            window.content.setLookAndFeel (nullptr);
        }

        // Colours the displays take from the look-and-feel, distinct from the backdrop.
        static juce::Colour textColour() { return juce::Colour (0xff3070e0); }
        static juce::Colour thumbColour() { return juce::Colour (0xffc04020); }

        struct LookAndFeel : juce::LookAndFeel_V4
        {
            LookAndFeel()
            {
                setColour (juce::Label::textColourId, textColour());
                setColour (juce::Slider::thumbColourId, thumbColour());
            }
        };

        guitest::EditorFonts editorFonts;
        LookAndFeel lookAndFeel;
        guitest::DesktopWindow window;
    };

    // The display painted over an opaque backdrop by the software renderer at a scale.
    inline juce::Image snapshot (juce::Component& display, float scale = 2.0f,
                                 juce::Colour backdrop = juce::Colours::black)
    {
        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) display.getWidth() * scale),
                           juce::roundToInt ((float) display.getHeight() * scale), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (backdrop);
        g.addTransform (juce::AffineTransform::scale (scale));
        display.paintEntireComponent (g, true);
        return image;
    }

    // Pixels differing from a colour by more than a tolerance in some channel.
    inline int countPixelsNot (const juce::Image& image, juce::Colour colour, int tolerance = 8)
    {
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                count += guitest::channelDistance (image.getPixelAt (x, y), colour) > tolerance ? 1 : 0;
        return count;
    }

    // The brightest pixel of an image, or of one of its columns.
    inline juce::Colour brightest (const juce::Image& image, int column = -1)
    {
        juce::Colour best;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = column < 0 ? 0 : column; x < (column < 0 ? image.getWidth() : column + 1); ++x)
                if (image.getPixelAt (x, y).getBrightness() > best.getBrightness())
                    best = image.getPixelAt (x, y);
        return best;
    }

    // Pixels of the first `columns` columns (all when negative) whose channels differ by
    // more than a tolerance in sum.
    inline int countDifferences (const juce::Image& a, const juce::Image& b, int tolerance = 0, int columns = -1)
    {
        int count = 0;
        const int w = columns < 0 ? a.getWidth() : columns;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < w; ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                const int d = std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                            + std::abs (p.getBlue() - q.getBlue()) + std::abs (p.getAlpha() - q.getAlpha());
                count += d > tolerance ? 1 : 0;
            }
        return count;
    }

    // The end points of every segment of a path, in drawing order.
    inline std::vector<juce::Point<float>> pathPoints (const juce::Path& path)
    {
        std::vector<juce::Point<float>> points;
        for (juce::Path::Iterator it (path); it.next();)
            if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
                points.emplace_back (it.x1, it.y1);
        return points;
    }

    // Pearson correlation of v[x] and v[x + lag] over x in [from, to - lag).
    inline double correlationAtLag (const std::vector<float>& v, int lag, int from, int to)
    {
        const int n = to - lag - from;
        if (n < 2)
            return 0.0;
        double ma = 0, mb = 0;
        for (int x = from; x < to - lag; ++x)
        {
            ma += v[(size_t) x];
            mb += v[(size_t) (x + lag)];
        }
        ma /= n;
        mb /= n;
        double sab = 0, saa = 0, sbb = 0;
        for (int x = from; x < to - lag; ++x)
        {
            const double a = v[(size_t) x] - ma, b = v[(size_t) (x + lag)] - mb;
            sab += a * b;
            saa += a * a;
            sbb += b * b;
        }
        return saa > 0 && sbb > 0 ? sab / std::sqrt (saa * sbb) : 0.0;
    }

    // The lag in [minLag, maxLag] with the highest correlation.
    inline int bestLag (const std::vector<float>& v, int minLag, int maxLag, int from, int to)
    {
        int best = minLag;
        double bestR = -2.0;
        for (int lag = minLag; lag <= maxLag; ++lag)
        {
            const double r = correlationAtLag (v, lag, from, to);
            if (r > bestR)
            {
                bestR = r;
                best = lag;
            }
        }
        return best;
    }
}
