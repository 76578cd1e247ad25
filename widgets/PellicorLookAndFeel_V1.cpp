/*
 * Sets up a look-and-feel whose standard colour ids are filled from a colour scheme through a
 * table of rules, and whose default sans-serif typeface is an embedded one. initialiseColours
 * applies the rules to currentColourScheme; the constructor and installColourScheme both set the
 * scheme first and then call it. Alert windows are grown and their text buttons moved, then drawn
 * as an opaque rounded box. That box has an optional icon whose character is cut out of it, and
 * the text sits at fixed offsets.
 */
#include "widgets/PellicorLookAndFeel_V1.h"

#include "widgets/EmbeddedFonts.h"

namespace quillmoor
{

namespace
{
using UIColour = juce::LookAndFeel_V4::ColourScheme::UIColour;

// How a colour id takes its value: from one scheme slot (as it is, with another alpha or
// through a juce::Colour operation) or fixed.
enum class Derive { slot, alpha, contrasting, darker, brighter, towardsBlue, fixed };

// One rule gives one derived colour to every id in its list.
struct ColourRule
{
    Derive derive;
    // Read even for Derive::fixed rules, whose result then ignores it.
    UIColour slot;
    float amount;        // alpha byte for Derive::alpha, else the operation's amount
    juce::uint32 fixed;  // Derive::fixed only
    std::initializer_list<int> ids;
};

// The standard components' colour ids, grouped by the value they take.
const ColourRule colourRules[] = {
    { Derive::slot, UIColour::widgetBackground, 0, 0,
      { 0x1000100, 0x1000200, 0x1000b00, 0x1008300, 0x100e401, 0x100e801, 0x1002800, 0x1001200,
        0x1001312, 0x1001800, 0x1001900, 0x1004500, 0x1007000, 0x100ad00, 0x100f001 } },
    { Derive::alpha, UIColour::widgetBackground, 0x66, 0, { 0x1003200 } },
    { Derive::alpha, UIColour::widgetBackground, 0x00, 0, { 0x1001500 } },
    { Derive::contrasting, UIColour::widgetBackground, 0.2f, 0, { 0x1003220 } },
    { Derive::contrasting, UIColour::widgetBackground, 0.5f, 0, { 0x1003230 } },
    { Derive::darker, UIColour::widgetBackground, 0.4f, 0, { 0x100f003 } },
    { Derive::slot, UIColour::windowBackground, 0, 0, { 0x1000700, 0x1005700 } },
    { Derive::slot, UIColour::menuBackground, 0, 0, { 0x1004100, 0x1000640, 0x1000643 } },
    { Derive::slot, UIColour::outline, 0, 0,
      { 0x1000205, 0x1000206, 0x1000502, 0x1000d00, 0x1000c00, 0x1000f00, 0x100e403, 0x100e803,
        0x1002810, 0x1001700, 0x1001820, 0x1005801, 0x1005814, 0x1003210, 0x1003250, 0x1005400,
        0x1000af1, 0x1000441 } },
    { Derive::alpha, UIColour::outline, 0x80, 0, { 0x1005812 } },
    { Derive::slot, UIColour::defaultText, 0, 0,
      { 0x1006501, 0x1006502, 0x1000201, 0x1000281, 0x1000284, 0x1000600, 0x1000601, 0x1000a00,
        0x1000e00, 0x1008301, 0x100e402, 0x1002820, 0x1001400, 0x1005701, 0x1001810, 0x1003240,
        0x1004010, 0x1005410, 0x1004503, 0x1007001, 0x100ad01, 0x1000850, 0x100f002 } },
    { Derive::alpha, UIColour::defaultText, 0x80, 0, { 0x1006503 } },
    { Derive::darker, UIColour::defaultText, 0.2f, 0, { 0x1000102 } },
    { Derive::towardsBlue, UIColour::defaultText, 0.4f, 0, { 0x1001f00 } },
    { Derive::slot, UIColour::defaultFill, 0, 0,
      { 0x1000204, 0x1000400, 0x1001300, 0x1000440, 0x1004505, 0x100f004 } },
    { Derive::alpha, UIColour::defaultFill, 0x66, 0, { 0x1000202, 0x1001600, 0x1004502 } },
    { Derive::darker, UIColour::defaultFill, 0.2f, 0, { 0x1000101 } },
    { Derive::darker, UIColour::defaultFill, 0.4f, 0, { 0x100f005 } },
    { Derive::brighter, UIColour::defaultFill, 0.4f, 0, { 0x100f006 } },
    { Derive::slot, UIColour::highlightedText, 0, 0,
      { 0x1000103, 0x1000203, 0x1000800, 0x1001c00, 0x1004013, 0x1000542 } },
    { Derive::slot, UIColour::highlightedFill, 0, 0,
      { 0x1000900, 0x1001310, 0x1001311, 0x1001a00, 0x1001b00, 0x1004012, 0x1000af0, 0x1000540 } },
    { Derive::alpha, UIColour::highlightedFill, 0x80, 0, { 0x1004504 } },
    { Derive::slot, UIColour::menuText, 0, 0, { 0x1000541, 0x1000641, 0x1000642, 0x1000644 } },
    { Derive::fixed, UIColour::windowBackground, 0, 0x00000000,
      { 0x1000207, 0x1000280, 0x1000282, 0x1000300, 0x1000401, 0x1000501, 0x1000500, 0x1000503,
        0x1000504, 0x1000505, 0x1001c10, 0x1005800, 0x1004011 } },
    { Derive::fixed, UIColour::windowBackground, 0, 0xffffffff, { 0x1005000 } },
    { Derive::fixed, UIColour::windowBackground, 0, 0xff000000, { 0x1005001, 0x1005005, 0x1005007 } },
    { Derive::fixed, UIColour::windowBackground, 0, 0x66000000, { 0x1005002 } },
    { Derive::fixed, UIColour::windowBackground, 0, 0x80ffff00, { 0x1005003 } },
    { Derive::fixed, UIColour::windowBackground, 0, 0xffb6b600, { 0x1005004 } },
    { Derive::fixed, UIColour::windowBackground, 0, 0xffd3d3d3, { 0x1005006 } },
    { Derive::fixed, UIColour::windowBackground, 0, 0x4c000000, { 0x1005008 } },
};

// Reads the rule's slot from the scheme and applies the operation named by derive. Fixed rules
// fall through the switch and return their stored ARGB value.
juce::Colour derive (const ColourRule& r, const juce::LookAndFeel_V4::ColourScheme& scheme)
{
    const auto c = scheme.getUIColour (r.slot);

    switch (r.derive)
    {
        case Derive::slot:        return c;
        // amount holds a byte value as a float: 0x66 becomes alpha 102 of 255.
        case Derive::alpha:       return c.withAlpha ((juce::uint8) r.amount);
        case Derive::contrasting: return c.contrasting (r.amount);
        case Derive::darker:      return c.darker (r.amount);
        case Derive::brighter:    return c.brighter (r.amount);
        // Moves the colour the given share of the way to opaque blue: 0.4 is 40%.
        case Derive::towardsBlue: return c.interpolatedWith (juce::Colour (0xff0000ff), r.amount);
        case Derive::fixed:       break;
    }

    return juce::Colour (r.fixed);
}
} // namespace

// Starts with the dark scheme and its accent; the table needs the scheme before initialiseColours
// runs.
PellicorLookAndFeel_V1::PellicorLookAndFeel_V1()
    : embeddedTypeface (embeddedFontA.createTypeface()),
      currentColourScheme (darkColourScheme.colours),
      accentColour (darkColourScheme.accent)
{
    initialiseColours();
    // Fonts made without a typeface name, such as the alert fonts below, resolve to the embedded
    // typeface.
    setDefaultSansSerifTypeface (embeddedTypeface);
}

PellicorLookAndFeel_V1::~PellicorLookAndFeel_V1() = default;

void PellicorLookAndFeel_V1::initialiseColours()
{
    // Rules are applied in table order, so an id listed in two rules keeps the later rule's
    // colour.
    for (const auto& r : colourRules)
    {
        const auto colour = derive (r, currentColourScheme);

        for (const int id : r.ids)
            setColour (id, colour);
    }
}

void PellicorLookAndFeel_V1::installColourScheme (const ColourSchemeWithAccent& scheme)
{
    currentColourScheme = scheme.colours;
    accentColour = scheme.accent;
    // Every id is derived again from the new scheme; the accent is only stored here.
    initialiseColours();
}

juce::Colour PellicorLookAndFeel_V1::twoThirds (juce::Colour c)
{
    // Each colour channel is multiplied by 2 and then integer-divided by 3, and alpha is kept: 255
    // → 170, 100 → 66.
    return juce::Colour ((juce::uint8) (c.getRed() * 2 / 3), (juce::uint8) (c.getGreen() * 2 / 3),
                         (juce::uint8) (c.getBlue() * 2 / 3), c.getAlpha());
}

juce::Font PellicorLookAndFeel_V1::embeddedFont (float height) const
{
    return juce::Font (embeddedTypeface).withHeight (height);
}

//==============================================================================
juce::AlertWindow* PellicorLookAndFeel_V1::createAlertWindow (const juce::String& title, const juce::String& message,
                                                               const juce::String& button1, const juce::String& button2,
                                                               const juce::String& button3, juce::MessageBoxIconType iconType,
                                                               int numButtons, juce::Component* associatedComponent)
{
    // The base class builds the window. It then grows by 25 px on each side, and only its
    // TextButton children move 25 px right and 40 px down; other extra components keep their
    // place.
    auto* window = juce::LookAndFeel_V2::createAlertWindow (title, message, button1, button2, button3,
                                                            iconType, numButtons, associatedComponent);
    window->setBounds (window->getBounds().expanded (25));

    for (auto* child : window->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            button->setBounds (button->getBounds() + juce::Point<int> (25, 40));

    return window;
}

void PellicorLookAndFeel_V1::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                           const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout)
{
    constexpr float cornerSize = 4.0f;

    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    // The 2 px outline is stroked on the full bounds. The clip then shrinks by 1 px, so the fill
    // stays inside the outline.
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), cornerSize, 2.0f);

    const auto inner = alert.getLocalBounds().reduced (1);
    g.reduceClipRegion (inner);

    // The scheme's widget background is translucent; an alert box must not show through.
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId).withAlpha ((juce::uint8) 0xff));
    g.fillRoundedRectangle (inner.toFloat(), cornerSize);

    constexpr int iconWidth = 80;
    // Icon size is min(130, inner height + 20). With extra components or more than two buttons it
    // is further capped at text height + 50. For example, an inner height of 200 gives 130, and
    // three buttons with a 60 px text area give 110.
    int iconSize = juce::jmin (iconWidth + 50, inner.getHeight() + 20);

    if (alert.containsAnyExtraComponents() || alert.getNumButtons() > 2)
        iconSize = juce::jmin (iconSize, textArea.getHeight() + 50);

    // A negative origin of a tenth of the size makes the icon hang off the top-left corner, where
    // the clip cuts it: 130 gives (−13, −13).
    const juce::Rectangle<int> iconRect (iconSize / -10, iconSize / -10, iconSize, iconSize);
    int iconSpaceUsed = 0;

    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        juce::Path icon;
        char character;
        juce::uint32 colour;

        if (alert.getAlertType() == juce::MessageBoxIconType::WarningIcon)
        {
            character = '!';
            icon.addTriangle ((float) iconRect.getX() + (float) iconRect.getWidth() * 0.5f, (float) iconRect.getY(),
                              (float) iconRect.getRight(), (float) iconRect.getBottom(),
                              (float) iconRect.getX(), (float) iconRect.getBottom());
            icon = icon.createPathWithRoundedCorners (5.0f);
            colour = 0x66ff2a00;
        }
        else
        {
            // Every icon type other than warning and info gets '?'.
            character = alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
            icon.addEllipse (iconRect.toFloat());
            colour = 0x6600b0b9;
        }

        juce::GlyphArrangement glyphs;
        // The character is fitted bold at 0.9 of the icon height, centred in the icon rectangle.
        glyphs.addFittedText ({ (float) iconRect.getHeight() * 0.9f, juce::Font::bold },
                              juce::String::charToString ((juce::juce_wchar) (juce::uint8) character),
                              (float) iconRect.getX(), (float) iconRect.getY(),
                              (float) iconRect.getWidth(), (float) iconRect.getHeight(),
                              juce::Justification::centred, false);
        // The glyph outlines join the shape in the same path.
        glyphs.createPath (icon);

        // Even-odd filling cuts the character out of the shape.
        icon.setUsingNonZeroWinding (false);
        g.setColour (juce::Colour (colour));
        g.fillPath (icon);

        // Text moves right by the fixed 80 px, whatever the icon size.
        iconSpaceUsed = iconWidth;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // Text starts 30 px from the top, and its height leaves room for a button row and 20 px more.
    const juce::Rectangle<int> textBounds (inner.getX() + iconSpaceUsed, 30, inner.getWidth(),
                                           inner.getHeight() - getAlertWindowButtonHeight() - 20);
    textLayout.draw (g, textBounds.toFloat());
}

// Fixed alert metrics; drawAlertBox also uses the button height to limit the text area.
int PellicorLookAndFeel_V1::getAlertWindowButtonHeight() { return 40; }

// These fonts have only a height and style, so they use the default sans-serif typeface that the
// constructor set.
juce::Font PellicorLookAndFeel_V1::getAlertWindowTitleFont() { return { 18.0f, juce::Font::bold }; }

juce::Font PellicorLookAndFeel_V1::getAlertWindowMessageFont() { return { 16.0f, juce::Font::plain }; }

juce::Font PellicorLookAndFeel_V1::getAlertWindowFont() { return { 14.0f, juce::Font::plain }; }

} // namespace quillmoor
