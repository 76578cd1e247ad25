/*
 * Turns the look-and-feel's window background and list text colour into the panel colour ids, and
 * builds a repeatable emblem for a preset type text. makeCategoryBadge returns plain data: a grid
 * pattern path, optional coloured cells and a pattern colour. drawCategoryBadge only paints that
 * data, cells first and the pattern on top.
 */
#include "presets/panels/PresetPanelColours.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quillmoor
{
void derivePanelColours (juce::LookAndFeel* lookAndFeel)
{
    if (lookAndFeel == nullptr)
        return;

    // Every panel colour derives from this slightly darkened background or from the list text
    // colour, so a scheme change only needs this function run again.
    const auto b = lookAndFeel->findColour (juce::ResizableWindow::backgroundColourId).darker (0.1f);
    const auto l = lookAndFeel->findColour (juce::ListBox::textColourId);

    const std::pair<int, juce::Colour> colours[] = {
        { panelBackgroundColourId, b },
        { panelHeaderColourId, b.darker (0.5f) },
        { filterHeadingColourId, b.withMultipliedBrightness (1.2f) },
        { selectedRowColourId, b.contrasting (juce::Colour (0xff4444ff), 0.05f).withMultipliedSaturation (9.5f).withAlpha ((juce::uint8) 0x4c) },
        { oddRowColourId, b.withMultipliedLightness (1.2f) },
        { cellTextColourId, l },
        { filterHeadingTextColourId, l.withAlpha ((juce::uint8) 0xb2) },
        { filterItemTextColourId, l },
        { pendingEditTextColourId, b.contrasting (juce::Colour (0xff884400), 0.05f) },
        { nameTakenColourId, l.contrasting (juce::Colour (0xff550000), 0.5f) },
    };

    for (const auto& [id, colour] : colours)
        lookAndFeel->setColour (id, colour);
}

juce::Colour specifiedColourOrBlack (juce::LookAndFeel& lookAndFeel, int id)
{
    return lookAndFeel.isColourSpecified (id) ? lookAndFeel.findColour (id) : juce::Colours::black;
}

CategoryBadge makeCategoryBadge (const juce::String& typeText, const juce::Colour& background, int size)
{
    CategoryBadge badge;
    const int n = typeText.length();
    if (n < 1)
        return badge;

    // Polynomial hash over the characters, h = h * 101 + c, wrapping at 64 bits. The same text
    // always gives the same badge, and the low bytes of h set the cells' tone and the pattern
    // colour.
    std::uint64_t h = 0;
    for (auto p = typeText.getCharPointer(); ! p.isEmpty();)
        h = h * 101u + (std::uint64_t) p.getAndAdvance();

    const auto s = (float) size - 2.0f;
    const auto lower = typeText.toLowerCase();
    const bool noise = lower.contains ("noise");
    float alpha = 1.0f;

    if (s > 1.0f)
    {
        // Cells per row grow with the text length but never drop below 4. For size 20 and a
        // 4-letter text: s = 18, perRow = 4, cell = 4.5, count = 324 / 20.25 = 16, which is a 4 x
        // 4 grid starting at (1, 1).
        const auto perRow = std::max (0.25f * (float) n, 4.0f);
        const auto cell = s / perRow;
        const auto count = (int) ((s * s) / (cell * cell));

        const auto r = (int) ((h >> 16) & 0xff), g = (int) ((h >> 8) & 0xff), bl = (int) (h & 0xff);
        const auto mx = std::max ({ r, g, bl }), mn = std::min ({ r, g, bl });
        const auto brightness = (float) mx / 255.0f;
        const auto saturation = mx == 0 ? 0.0f : (float) (mx - mn) / (float) mx;

        float x = 1.0f, y = 1.0f;
        // Walks the grid row by row. A cell whose character code is odd adds a rectangle to the
        // pattern, and the code plus the index picks full or 0.6 height. The loop stops after
        // count cells or once y leaves the square.
        for (int i = 0; count >= 1; ++i)
        {
            const auto c = (std::uint32_t) typeText[i % n];
            const auto f = ((c + (std::uint32_t) i) & 1u) != 0 ? 1.0f : 0.6f;

            if ((c & 1u) != 0)
                badge.pattern.addRectangle (x, y, cell, cell * f);

            // Only texts of up to three characters get hue cells, with the hue taken from the
            // character code modulo 128.
            if (n <= 3)
                badge.cells.push_back ({ { x, y, 0.6f * cell, cell * f },
                                         juce::Colour ((float) (c % 128u) / 128.0f, saturation, brightness, 1.0f) });

            if (noise)
            {
                // A type containing "noise" fades the pattern to 0.14 alpha and adds grey squares
                // on two of every three cells.
                alpha = 0.14f;
                if (i % 3 != 0)
                    badge.cells.push_back ({ { x, y, 0.6f * cell, 0.6f * cell }, juce::Colour (0xff999999) });
            }

            if (i + 1 == count)
                break;

            const auto next = x + cell;
            if (next > s)
            {
                x = 1.0f;
                y += cell;
            }
            else
            {
                x = next;
            }

            if (! (y < s))
                break;
        }
    }

    if (lower.contains ("world") || lower.contains ("ethno"))
    {
        // One float step short of a quarter turn: (x, y) -> (s - y, x) about the centre.
        auto turned = badge.pattern;
        turned.applyTransform (juce::AffineTransform::rotation (std::nextafter (juce::MathConstants<float>::halfPi, 0.0f),
                                                                s / 2.0f, s / 2.0f));
        badge.pattern.addPath (turned);
        badge.pattern.applyTransform (juce::AffineTransform::verticalFlip (s));
    }

    // The hash's low 32 bits used as a colour, moved by contrasting so its brightness differs from
    // the background by at least 0.4. Alpha 1 gives 255, and 0.14 gives 36.
    const auto target = background.contrasting (juce::Colour ((juce::uint32) (h & 0xffffffffu)), 0.4f);
    badge.patternColour = target.withAlpha ((juce::uint8) juce::roundToInt (255.0f * alpha));
    return badge;
}

void drawCategoryBadge (juce::Graphics& g, const juce::String& typeText, juce::Colour& background, int size)
{
    const auto badge = makeCategoryBadge (typeText, background, size);

    for (const auto& cell : badge.cells)
    {
        g.setColour (cell.colour);
        g.fillRect (cell.area);
    }

    if (! badge.pattern.isEmpty())
    {
        g.setColour (badge.patternColour);
        g.fillPath (badge.pattern);
    }
}
}
