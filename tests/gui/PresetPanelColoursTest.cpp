#include "presets/panels/PresetPanelColours.h"

#include <gtest/gtest.h>

using namespace quillmoor;

namespace
{
juce::Colour black { 0xff000000 };

// Point-wise equality of two fill areas over the badge square (and a margin around it).
bool sameArea (const juce::Path& a, const juce::Path& b, float size)
{
    for (float y = -2.0f; y < size + 2.0f; y += 0.25f)
        for (float x = -2.0f; x < size + 2.0f; x += 0.25f)
            if (a.contains (x + 0.125f, y + 0.125f) != b.contains (x + 0.125f, y + 0.125f))
                return false;
    return true;
}

juce::Image drawBadge (const juce::String& text, int size, juce::Colour background)
{
    juce::Image image (juce::Image::ARGB, 20, 20, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    drawCategoryBadge (g, text, background, size);
    return image;
}
}

TEST (PanelColours, DerivedFromWindowBackgroundAndListTextAndRefreshedOnEveryCall)
{
    derivePanelColours (nullptr); // nothing to write into

    juce::LookAndFeel_V4 lf;
    lf.setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (0xff323232));
    lf.setColour (juce::ListBox::textColourId, juce::Colour (0xffe0e0e0));
    derivePanelColours (&lf);

    // B = W.darker(0.1): 0x32 / 1.1 = 45.45 -> 0x2d
    EXPECT_EQ (lf.findColour (panelBackgroundColourId).getARGB(), 0xff2d2d2du);
    EXPECT_EQ (lf.findColour (panelHeaderColourId).getARGB(), 0xff1e1e1eu); // 45 / 1.5
    EXPECT_EQ (lf.findColour (cellTextColourId).getARGB(), 0xffe0e0e0u);
    EXPECT_EQ (lf.findColour (filterItemTextColourId).getARGB(), 0xffe0e0e0u);
    EXPECT_EQ (lf.findColour (filterHeadingTextColourId).getARGB(), 0xb2e0e0e0u);
    EXPECT_EQ (lf.findColour (selectedRowColourId).getAlpha(), 0x4c);
    EXPECT_GT (lf.findColour (filterHeadingColourId).getBrightness(), lf.findColour (panelBackgroundColourId).getBrightness());
    EXPECT_GT (lf.findColour (oddRowColourId).getLightness(), lf.findColour (panelBackgroundColourId).getLightness());
    // Against a dark background the pending-edit text must be readable: the contrast pushes it light.
    EXPECT_GT (lf.findColour (pendingEditTextColourId).getPerceivedBrightness(), 0.3f);

    // A scheme switch: the next call replaces every value.
    lf.setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (0xffffffff));
    lf.setColour (juce::ListBox::textColourId, juce::Colour (0xff101010));
    derivePanelColours (&lf);
    EXPECT_EQ (lf.findColour (panelBackgroundColourId).getARGB(), 0xffe7e7e7u); // 255 / 1.1 = 231.8
    EXPECT_EQ (lf.findColour (panelHeaderColourId).getARGB(), 0xff9a9a9au);     // 231 / 1.5
    EXPECT_EQ (lf.findColour (cellTextColourId).getARGB(), 0xff101010u);
    EXPECT_EQ (lf.findColour (filterHeadingTextColourId).getARGB(), 0xb2101010u);
    EXPECT_LT (lf.findColour (pendingEditTextColourId).getPerceivedBrightness(), 0.7f);
}

TEST (CategoryBadge, NothingForAnEmptyTextOrASquareOfThreeOrLess)
{
    for (int size : { 0, 14, 40 })
    {
        const auto badge = makeCategoryBadge ({}, black, size);
        EXPECT_TRUE (badge.cells.empty());
        EXPECT_TRUE (badge.pattern.isEmpty());
    }

    for (const juce::String text : { "a", "pad", "Noise", "world", "ethno beats" })
        for (int size : { 3, 2, 1, 0, -4 })
        {
            SCOPED_TRACE ((text + " @ " + juce::String (size)).toStdString());
            const auto badge = makeCategoryBadge (text, black, size);
            EXPECT_TRUE (badge.cells.empty());
            EXPECT_TRUE (badge.pattern.isEmpty());
        }

    const auto image = drawBadge ({}, 14, black);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);
}

TEST (CategoryBadge, ShortTextsGetHueCellsUnderThePattern)
{
    // "pad": h = 0x119599, so brightness 0x99/255 and saturation (0x99 - 0x11)/0x99.
    const auto badge = makeCategoryBadge ("pad", black, 14);
    ASSERT_EQ (badge.cells.size(), 16u);

    const float grid[] = { 1.0f, 4.0f, 7.0f, 10.0f };
    for (size_t i = 0; i < 16; ++i)
    {
        SCOPED_TRACE (i);
        const auto& cell = badge.cells[i];
        const juce::juce_wchar c = juce::String ("pad")[(int) (i % 3)];
        EXPECT_FLOAT_EQ (cell.area.getX(), grid[i % 4]);
        EXPECT_FLOAT_EQ (cell.area.getY(), grid[i / 4]);
        EXPECT_FLOAT_EQ (cell.area.getWidth(), 1.8f);
        EXPECT_FLOAT_EQ (cell.area.getHeight(), ((c + (int) i) % 2 == 1) ? 3.0f : 1.8f);
        EXPECT_NEAR (cell.colour.getHue(), (float) (c % 128) / 128.0f, 0.01f);
        EXPECT_NEAR (cell.colour.getSaturation(), 136.0f / 153.0f, 0.01f);
        EXPECT_NEAR (cell.colour.getBrightness(), 0.6f, 0.01f);
        EXPECT_EQ (cell.colour.getAlpha(), 0xff);
    }

    // Pattern: a cell wherever the character is odd ('a' only), full height when c + i is odd.
    EXPECT_FALSE (badge.pattern.contains (2.5f, 2.5f)); // i 0 'p'
    EXPECT_TRUE (badge.pattern.contains (5.5f, 1.5f));  // i 1 'a', 98 even: 0.6 high
    EXPECT_FALSE (badge.pattern.contains (5.5f, 3.5f));
    EXPECT_TRUE (badge.pattern.contains (2.5f, 6.5f));  // i 4 'a', 101 odd: full height
    EXPECT_EQ (badge.patternColour.getAlpha(), 0xff);

    for (const juce::String longer : { "pads", "Choir", "lead vocal" })
        EXPECT_TRUE (makeCategoryBadge (longer, black, 14).cells.empty()) << longer;

    // Pixels: a hue cell shows where the pattern leaves it, the pattern covers the 'a' cells.
    const auto image = drawBadge ("pad", 14, black);
    EXPECT_EQ (image.getPixelAt (1, 1).getARGB(), badge.cells[0].colour.getARGB());
    EXPECT_EQ (image.getPixelAt (5, 1).getARGB(), badge.patternColour.getARGB());
    EXPECT_EQ (image.getPixelAt (3, 2).getAlpha(), 0); // right of the 0.6-wide hue cell
}

TEST (CategoryBadge, NoiseInAnyCaseIsTranslucentWithGreyCells)
{
    for (const juce::String text : { "noise", "NOISE", "Pink NoIsE swell", "a" "noise" })
    {
        SCOPED_TRACE (text.toStdString());
        const auto badge = makeCategoryBadge (text, black, 13);
        EXPECT_EQ (badge.patternColour.getAlpha(), 0x24);

        // Sixteen positions, grey on those whose index is not a multiple of 3.
        const int perRow = text.length() > 16 ? (int) (0.25f * (float) text.length()) : 4;
        size_t grey = 0;
        for (const auto& cell : badge.cells)
            grey += cell.colour == juce::Colour (0xff999999) ? 1 : 0;
        EXPECT_EQ (grey, (size_t) (perRow * perRow - (perRow * perRow + 2) / 3));
    }

    // "noise" at 13: cells 2.75 apart, four to a row; the first grey cell is position 1.
    const auto badge = makeCategoryBadge ("noise", black, 13);
    ASSERT_EQ (badge.cells.size(), 10u);
    EXPECT_FLOAT_EQ (badge.cells[0].area.getX(), 3.75f);
    EXPECT_FLOAT_EQ (badge.cells[0].area.getY(), 1.0f);
    EXPECT_FLOAT_EQ (badge.cells[0].area.getWidth(), 1.65f);
    EXPECT_FLOAT_EQ (badge.cells[2].area.getX(), 1.0f); // position 4 starts the second row
    EXPECT_FLOAT_EQ (badge.cells[2].area.getY(), 3.75f);

    // "nois" alone is an ordinary text.
    EXPECT_EQ (makeCategoryBadge ("noisy", black, 13).patternColour.getAlpha(), 0xff);
}

TEST (CategoryBadge, WorldAndEthnoAreTurnedMergedAndMirrored)
{
    // A text with the same characters' parities but no key word has the plain pattern P;
    // a key word gives mirror(P + quarter turn of P).
    struct Case { const char* text; const char* sameParities; bool turned; };
    const Case cases[] = {
        { "world", "wotld", true },        // r -> t keeps every parity
        { "WORLD", "WOTLD", true },
        { "otherworldly", "otherwotldly", true },
        { "Ethno", "Etjno", true },        // h -> j
        { "wor ld", "wot ld", false },
    };

    const float size = 14.0f, s = size - 2.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto plain = makeCategoryBadge (c.sameParities, black, (int) size).pattern;
        auto expected = plain;
        if (c.turned)
        {
            auto turned = plain;
            turned.applyTransform (juce::AffineTransform (0.0f, -1.0f, s, 1.0f, 0.0f, 0.0f)); // (x, y) -> (s - y, x)
            expected.addPath (turned);
            expected.applyTransform (juce::AffineTransform::verticalFlip (s));
        }

        const auto badge = makeCategoryBadge (c.text, black, (int) size);
        EXPECT_FALSE (badge.pattern.isEmpty());
        EXPECT_TRUE (sameArea (badge.pattern, expected, size));
        if (c.turned)
        {
            EXPECT_FALSE (sameArea (badge.pattern, plain, size));
        }
    }
}

TEST (CategoryBadge, AnagramsGetDifferentColours)
{
    for (auto background : { black, juce::Colour (0xffffffff), juce::Colour (0x4c3050a0) })
    {
        const auto a = makeCategoryBadge ("Choir", background, 14).patternColour;
        const auto b = makeCategoryBadge ("Chior", background, 14).patternColour;
        EXPECT_NE (a.getARGB(), b.getARGB());
    }
}
