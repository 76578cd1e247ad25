// How the look-and-feel family draws popup-menu items, combo boxes, labels, tooltips and
// call-out boxes.

#include "LookAndFeelTestKit.h"

using lafkit::argb;

namespace
{
using Menus = lafkit::DefaultLookAndFeelFixture<quillmoor::PellicorLookAndFeel_V2>;

// Draws one ordinary item filling w x h on black, with white passed as the text colour. The
// separator, ticked and submenu flags are off, and there is no icon.
juce::Image popupItem (quillmoor::PellicorLookAndFeel_V2& laf, int w, int h, const juce::String& text,
                       bool active = true, const juce::String& shortcut = {}, bool highlighted = false)
{
    const auto white = juce::Colours::white;
    return lafkit::draw (w, h, juce::Colours::black, [&] (juce::Graphics& g)
    {
        // The booleans are, in order: separator, active, highlighted, ticked and has-submenu.
        laf.drawPopupMenuItem (g, { 0, 0, w, h }, false, active, highlighted, false, false, text, shortcut, nullptr, &white);
    });
}
} // namespace

TEST_F (Menus, PopupItemFontFollowsTheItemHeight)
{
    // A 28-pixel item writes in a font of 28 / 1.05 whatever getPopupMenuFont says (14).
    for (const int h : { 28, 40 })
    {
        // The item is 200 wide, leaving room for the letter right of x = 30.
        const auto image = popupItem (laf, 200, h, "H");
        // Searches columns 30 to 90, inset 2 from the top and bottom to skip the frame. A negative
        // top means no ink was found, which the assert below catches.
        const auto [top, bottom] = lafkit::inkRows (image, { 30, 2, 60, h - 4 }, juce::Colours::black);

        // The expected cap height comes from the item height: 28 / 1.05 gives a font of about
        // 26.7, and 40 gives about 38.1.
        const float capHeight = lafkit::outlineHeight (laf.getPopupMenuFont().withHeight ((float) h / 1.05f), "H");

        ASSERT_GE (top, 0) << h;
        // Allows 1.5 pixels for rasterising the glyph's top and bottom rows.
        EXPECT_NEAR (bottom - top + 1, capHeight, 1.5) << h;
        // Shows the drawn size is well above what the menu font's own height of 14 would give.
        EXPECT_GT (capHeight, lafkit::outlineHeight (laf.getPopupMenuFont(), "H") + 5.0f);
    }
}

TEST_F (Menus, InactiveItemTextAtHalfAlphaAndNoShortcut)
{
    // A 100 x 22 box from x = 40 that covers the text inside the 28-high item.
    const juce::Rectangle<int> textArea (40, 3, 100, 22);
    const double active = lafkit::ink (popupItem (laf, 200, 28, "HHHH"), textArea, juce::Colours::black);
    const double inactive = lafkit::ink (popupItem (laf, 200, 28, "HHHH", false), textArea, juce::Colours::black);
    // Inactive text at half alpha halves the ink, within 0.04.
    EXPECT_NEAR (inactive / active, 0.5, 0.04);

    // The shortcut text would sit at the right end.
    const auto withShortcut = popupItem (laf, 300, 28, "A", true, "Ctrl+Q");
    // Zero ink from x = 150 to 290 shows the shortcut is left out even for an active item.
    EXPECT_EQ (lafkit::ink (withShortcut, { 150, 3, 140, 22 }, juce::Colours::black), 0.0);
}

TEST_F (Menus, PopupItemFrameAndHighlight)
{
    // Every item has a hairline frame; a highlighted one is filled in the highlight colour.
    const auto plain = popupItem (laf, 200, 28, "");
    // The top row is lit by the hairline frame.
    EXPECT_GT (plain.getPixelAt (100, 0).getBrightness(), 0.0f);
    // Without a highlight, the centre keeps the black background.
    EXPECT_EQ (argb (plain, 100, 14), 0xff000000u);

    const auto highlighted = popupItem (laf, 200, 28, "", true, {}, true);
    // The highlighted fill equals the look-and-feel's own highlighted-background colour, not a
    // fixed value.
    EXPECT_EQ (argb (highlighted, 100, 14), laf.findColour (juce::PopupMenu::highlightedBackgroundColourId).getARGB());

    // A separator is one line at mid-height.
    const auto separator = lafkit::draw (200, 9, juce::Colours::black, [&] (juce::Graphics& g)
    {
        // Only the separator flag is set, and the text colour pointer is null.
        laf.drawPopupMenuItem (g, { 0, 0, 200, 9 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
    });
    // With threshold 0, only row 4 of the 9-high item carries ink: one line at 9 / 2 rounded down.
    EXPECT_EQ (lafkit::inkRows (separator, { 0, 0, 200, 9 }, juce::Colours::black, 0), std::make_pair (4, 4));
    // The first five columns hold no ink, so the line starts inset from the left.
    EXPECT_EQ (lafkit::ink (separator, { 0, 0, 5, 9 }, juce::Colours::black), 0.0) << "inset by 5";
}

TEST_F (Menus, ComboBoxCornersSquareOnlyInsideAChoiceProperty)
{
    // Draws the box over white with a black outline and returns the red of the top-left pixel. A
    // rounded corner leaves it fairly light, above 25, while a square one darkens it below 15.
    const auto cornerPixel = [&] (juce::ComboBox& box)
    {
        box.setColour (juce::ComboBox::textColourId, juce::Colours::white);
        box.setColour (juce::ComboBox::outlineColourId, juce::Colours::black);
        const auto image = lafkit::draw (80, 16, juce::Colours::white, [&] (juce::Graphics& g)
        {
            // Only the box's colours and the width and height passed here drive the drawing; the
            // button position arguments are all zero.
            laf.drawComboBox (g, 80, 16, false, 0, 0, 0, 0, box);
        });
        return image.getPixelAt (0, 0).getRed();
    };

    juce::ComboBox plain;
    plain.setSize (80, 16);
    // A stand-alone combo box keeps rounded corners.
    EXPECT_GT (cornerPixel (plain), 25);

    juce::Value value;
    // The property builds its own combo box as a child, which is then found by scanning the
    // children.
    juce::ChoicePropertyComponent property (value, "Type", { "choir", "lead" }, { 0, 1 });
    property.setSize (200, 16);
    juce::ComboBox* inside = nullptr;

    // If several children were combo boxes, the last one found would be used.
    for (auto* child : property.getChildren())
        if (auto* box = dynamic_cast<juce::ComboBox*> (child))
            inside = box;

    ASSERT_NE (inside, nullptr);
    // Only the combo box inside the choice property gets the square corner.
    EXPECT_LT (cornerPixel (*inside), 15);
}

TEST_F (Menus, ComboBoxShowsThreeBarsAndPlacesItsText)
{
    juce::ComboBox box;
    box.setLookAndFeel (&laf);
    box.setSize (70, 14);
    // White arrow and text on black, so the bars read bright and the gaps dark.
    box.setColour (juce::ComboBox::arrowColourId, juce::Colours::white);
    box.setColour (juce::ComboBox::textColourId, juce::Colours::white);

    const auto image = lafkit::draw (70, 14, juce::Colours::black, [&] (juce::Graphics& g)
    {
        laf.drawComboBox (g, 70, 14, false, 0, 0, 0, 0, box);
    });
    // u = 2: bars at rows 2, 6 and 10, from x = 62, six wide.
    for (const int row : { 2, 6, 10 })
        EXPECT_GT (image.getPixelAt (64, row).getBrightness(), 0.8f) << row;

    // Rows 4 and 8 fall between the bars and stay dark.
    for (const int row : { 4, 8 })
        EXPECT_LT (image.getPixelAt (64, row).getBrightness(), 0.3f) << row;

    juce::Label label;
    // Places the label inset by 1 on the top, left and bottom; the height of 12 is 14 minus 2.
    laf.positionComboBoxText (box, label);
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (1, 1, 62, 12));
    // The text font's height equals the label's height of 12.
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 12.0f);
    box.setLookAndFeel (nullptr);
}

TEST_F (Menus, EditedLabelGetsAContrastingEditorBackground)
{
    // The text colour given to the label, and the editor background expected for it.
    struct Case { juce::uint32 text; juce::uint32 background; };

    // Light texts get a black editor and dark texts a white one. 0xffcccbab (dark accent) and
    // 0xff111100 (light text) test mid-tones near each scheme's colours.
    for (const auto& c : { Case { 0xffffffff, 0xff000000 }, Case { 0xff000000, 0xffffffff },
                           Case { 0xffcccbab, 0xff000000 }, Case { 0xff111100, 0xffffffff } })
    {
        juce::Label label ({}, "name");
        label.setLookAndFeel (&laf);
        label.setSize (100, 20);
        label.setColour (juce::Label::textColourId, juce::Colour (c.text));
        label.setEditable (true);
        // The editor is created here, and its background is checked only after the label has been
        // painted once.
        label.showEditor();
        auto* editor = label.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);

        lafkit::render (label);
        EXPECT_EQ (editor->findColour (juce::TextEditor::backgroundColourId).getARGB(), c.background)
            << std::hex << c.text;
        // The editor uses the label's own font.
        EXPECT_EQ (editor->getFont(), label.getFont());
        // Passing true discards the edit while closing the editor.
        label.hideEditor (true);
        label.setLookAndFeel (nullptr);
    }
}

TEST_F (Menus, LabelTextAtNinetyPercentAndHalfAlphaWhenDisabled)
{
    juce::Label label ({}, "HHHH");
    label.setLookAndFeel (&laf);
    label.setSize (300, 80);
    // A large font keeps the 1.5-pixel tolerance small next to the cap height.
    label.setFont (juce::Font (laf.embeddedTypeface).withHeight (60.0f));
    label.setColour (juce::Label::textColourId, juce::Colours::white);

    const auto image = lafkit::render (label, juce::Colours::black);
    const auto [top, bottom] = lafkit::inkRows (image, image.getBounds(), juce::Colours::black);
    // 54 is 90 percent of 60: the label draws its text at nine tenths of its font height.
    EXPECT_NEAR (bottom - top + 1, lafkit::outlineHeight (juce::Font (laf.embeddedTypeface).withHeight (54.0f), "H"), 1.5);

    const double enabled = lafkit::ink (image, image.getBounds(), juce::Colours::black);
    label.setEnabled (false);
    const double disabled = lafkit::ink (lafkit::render (label, juce::Colours::black), image.getBounds(), juce::Colours::black);
    // Disabled text at half alpha halves the ink, within 0.04.
    EXPECT_NEAR (disabled / enabled, 0.5, 0.04);
    label.setLookAndFeel (nullptr);
}

TEST_F (Menus, TooltipOpensAwayFromTheMouse)
{
    // A 1920 x 1080 screen, so the mouse positions below fall in each quarter.
    const juce::Rectangle<int> screen (0, 0, 1920, 1080);
    // The size does not depend on where the mouse is, so every case reuses the width and height of
    // this first call.
    const auto probe = laf.getTooltipBounds ("tip", { 300, 200 }, screen);
    const int w = probe.getWidth(), h = probe.getHeight();

    struct Case { juce::Point<int> mouse; juce::Point<int> topLeft; };
    // The expected offsets are: to the right, x + 24 and y + 6; to the left, the tip ends 12
    // before the mouse; above, it ends 6 above. The last two cases sit near the screen's edges.
    const Case cases[] {
        { { 300, 200 }, { 324, 206 } },                   // upper left: right of and below the mouse
        { { 1500, 200 }, { 1500 - (w + 12), 206 } },      // right half: to the left
        { { 300, 900 }, { 324, 900 - (h + 6) } },         // lower half: above
        { { 1500, 900 }, { 1500 - (w + 12), 900 - (h + 6) } },
        { { 1910, 5 }, { 1910 - (w + 12), 11 } },
        { { 1919, 1075 }, { 1919 - (w + 12), 1075 - (h + 6) } },
    };

    // Compares whole rectangles, so position and size must both match.
    for (const auto& c : cases)
        EXPECT_EQ (laf.getTooltipBounds ("tip", c.mouse, screen), juce::Rectangle<int> (c.topLeft.x, c.topLeft.y, w, h))
            << c.mouse.toString();

    // Kept within the parent area.
    const auto pushed = laf.getTooltipBounds ("tip", { 5, 5 }, { 0, 0, 40, 30 });
    // Even in a 40 x 30 area with the mouse near its corner, the tip must lie wholly inside.
    EXPECT_TRUE (juce::Rectangle<int> (0, 0, 40, 30).contains (pushed)) << pushed.toString();
}

TEST_F (Menus, LongTipsWrapInBalancedLines)
{
    // Long enough that 250 pixels cannot hold it on one line.
    const juce::String tip ("Sets how far the vowel pad moves the tongue of the virtual mouth, for");
    const auto bounds = laf.getTooltipBounds (tip, { 100, 100 }, { 0, 0, 1920, 1080 });

    // Greedy wrapping would fill a 250-pixel line and leave a short one.
    juce::AttributedString s;
    // The same bold font at tooltipFontHeight that the tooltip is expected to use.
    s.append (tip, juce::Font (laf.tooltipFontHeight, juce::Font::bold));
    juce::TextLayout greedy;
    // 250 matches maxTooltipWidth, which the overrides test checks.
    greedy.createLayout (s, 250.0f);
    // Ensures the text truly needs two lines at the widest allowed size.
    ASSERT_EQ (greedy.getNumLines(), 2);

    const float oneLine = juce::Font (laf.tooltipFontHeight, juce::Font::bold).getHeight();
    // The test treats 14 horizontal and 10 vertical pixels as the padding around the text.
    EXPECT_LE (bounds.getWidth(), 250 + 14);
    // Balanced lines leave the text at least 40 pixels narrower than the greedy layout's widest
    // line.
    EXPECT_LT ((float) bounds.getWidth() - 14.0f, greedy.getWidth() - 40.0f);
    // Two lines of the bold font, within 3 pixels.
    EXPECT_NEAR ((float) bounds.getHeight() - 10.0f, 2.0f * oneLine, 3.0f);
}

TEST_F (Menus, TooltipFillsInTheLookAndFeelsColours)
{
    const auto image = lafkit::draw (120, 30, juce::Colours::black, [&] (juce::Graphics& g)
    {
        laf.drawTooltip (g, "HHH", 120, 30);
    });
    // 0xff3b3b89 is the dark scheme's highlighted fill, so the tooltip background comes from the
    // scheme.
    EXPECT_EQ (argb (image, 1, 1), 0xff3b3b89u);
    EXPECT_EQ (lafkit::ink (image, { 0, 0, 4, 30 }, juce::Colour (0xff3b3b89)), 0.0) << "text from x = 4";
    // Ink over 500 inside the padding shows the text is drawn.
    EXPECT_GT (lafkit::ink (image, { 4, 4, 40, 22 }, juce::Colour (0xff3b3b89)), 500.0);
}

TEST_F (Menus, CallOutBoxLooksTheSameInBothSchemes)
{
    juce::Component parent, content;
    parent.setSize (300, 200);
    content.setSize (100, 50);
    // The call-out box points at the small rectangle near the top of the 300 x 200 parent.
    juce::CallOutBox box (content, { 140, 10, 20, 10 }, &parent);
    EXPECT_EQ (laf.getCallOutBoxBorderSize (box), 10);
    EXPECT_FLOAT_EQ (laf.getCallOutBoxCornerSize (box), 5.0f);

    juce::Path outline;
    // An 80 x 40 body at (10, 10), whose corner radius of 5 matches getCallOutBoxCornerSize.
    outline.addRoundedRectangle (10.0f, 10.0f, 80.0f, 40.0f, 5.0f);

    // Each paint starts from an empty cache, so both the shadow and its cache are rebuilt.
    const auto paint = [&]
    {
        juce::Image cache;
        const auto image = lafkit::draw (box.getWidth(), box.getHeight(), juce::Colours::white, [&] (juce::Graphics& g)
        {
            laf.drawCallOutBoxBackground (box, g, outline, cache);
        });
        // After drawing, the cache holds an image.
        EXPECT_TRUE (cache.isValid()) << "the shadow is cached for later paints";
        return image;
    };

    const auto dark = paint();
    // Switches to the light scheme and paints again with a new cache.
    laf.installColourScheme (quillmoor::lightColourScheme);
    const auto light = paint();

    // Identical images show that no scheme colour reaches the call-out drawing.
    EXPECT_TRUE (lafkit::sameImage (dark, light));
    const auto inside = dark.getPixelAt (50, 30);   // over its own shadow, whatever the scheme
    // Red equal to blue and below 0x50 means the body pixel is a dark grey.
    EXPECT_EQ (inside.getRed(), inside.getBlue());
    EXPECT_LT (inside.getRed(), 0x50);
    // Hides the box before the locals are destroyed at scope end.
    box.setVisible (false);
}
