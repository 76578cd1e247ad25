// The colour-id table that the look-and-feel family writes from its colour scheme.

#include "LookAndFeelTestKit.h"

#include <set>

using quillmoor::PellicorLookAndFeel_V2;

namespace
{
// The schemes' slots as literals, in ColourScheme order, then the accent.
struct Slots
{
    // One ARGB value per slot, named to match the expectation labels in groups().
    juce::uint32 window, widget, menu, outline, text, fill, hiText, hiFill, menuText, accent;
};

// The dark scheme as literals. Construction must produce exactly the table these values yield.
constexpr Slots dark { 0xff323232, 0x55111100, 0xff323244, 0xff111111, 0xffdddddd,
                       0xff42a2ff, 0xffffffff, 0xff3b3b89, 0xffffffff, 0xffcccbab };
// The light scheme. Its widget slot equals dark's, so expectations built only from that slot give
// the same value in both schemes.
constexpr Slots light { 0xffaaaaff, 0x55111100, 0xff2c414c, 0xff222222, 0xff111100,
                        0xff4272ff, 0xff000000, 0xffffffaa, 0xffffffff, 0xff000000 };

// Builds a Colour from an ARGB literal, keeping the table rows short.
juce::Colour c (juce::uint32 v) { return juce::Colour (v); }

// A group is a label used in failure messages, a function giving the expected colour from a
// scheme's slots, and every id that must hold that colour.
struct Group
{
    const char* value;
    std::function<juce::Colour (const Slots&)> expected;
    std::vector<int> ids;
};

// Built once, on the first call. The count test requires 123 ids across all groups with none
// repeated, so each id belongs to exactly one group.
const std::vector<Group>& groups()
{
    // Rows that ignore the slots give the same value in both schemes. The darker rows pick a
    // literal per scheme by comparing one slot with dark's.
    static const std::vector<Group> table {
        { "widgetBackground", [] (const Slots& s) { return c (s.widget); },
          { 0x1000100, 0x1000200, 0x1000b00, 0x1008300, 0x100e401, 0x100e801, 0x1002800, 0x1001200,
            0x1001312, 0x1001800, 0x1001900, 0x1004500, 0x1007000, 0x100ad00, 0x100f001 } },
        { "widgetBackground alpha 0x66", [] (const Slots& s) { return c (s.widget).withAlpha ((juce::uint8) 0x66); }, { 0x1003200 } },
        { "widgetBackground alpha 0", [] (const Slots& s) { return c (s.widget).withAlpha ((juce::uint8) 0); }, { 0x1001500 } },
        { "widgetBackground contrasting 0.2", [] (const Slots& s) { return c (s.widget).contrasting (0.2f); }, { 0x1003220 } },
        { "widgetBackground contrasting 0.5", [] (const Slots& s) { return c (s.widget).contrasting (0.5f); }, { 0x1003230 } },
        { "widgetBackground darker 0.4", [] (const Slots&) { return c (0x550c0c00); }, { 0x100f003 } },
        { "windowBackground", [] (const Slots& s) { return c (s.window); }, { 0x1000700, 0x1005700 } },
        { "menuBackground", [] (const Slots& s) { return c (s.menu); }, { 0x1004100, 0x1000640, 0x1000643 } },
        { "outline", [] (const Slots& s) { return c (s.outline); },
          { 0x1000205, 0x1000206, 0x1000502, 0x1000d00, 0x1000c00, 0x1000f00, 0x100e403, 0x100e803,
            0x1002810, 0x1001700, 0x1001820, 0x1005801, 0x1005814, 0x1003210, 0x1003250, 0x1005400,
            0x1000af1, 0x1000441 } },
        { "outline alpha 0x80", [] (const Slots& s) { return c (s.outline).withAlpha ((juce::uint8) 0x80); }, { 0x1005812 } },
        { "defaultText", [] (const Slots& s) { return c (s.text); },
          { 0x1006501, 0x1006502, 0x1000201, 0x1000281, 0x1000284, 0x1000600, 0x1000601, 0x1000a00,
            0x1000e00, 0x1008301, 0x100e402, 0x1002820, 0x1001400, 0x1005701, 0x1001810, 0x1003240,
            0x1004010, 0x1005410, 0x1004503, 0x1007001, 0x100ad01, 0x1000850, 0x100f002 } },
        { "defaultText alpha 0x80", [] (const Slots& s) { return c (s.text).withAlpha ((juce::uint8) 0x80); }, { 0x1006503 } },
        // Truncating 1/1.2 of each channel: 0xdd -> 0xb8, 0x11 -> 0x0e.
        { "defaultText darker 0.2", [] (const Slots& s) { return c (s.text == dark.text ? 0xffb8b8b8 : 0xff0e0e00); }, { 0x1000102 } },
        { "defaultText towards blue", [] (const Slots& s) { return c (s.text).interpolatedWith (c (0xff0000ff), 0.4f); }, { 0x1001f00 } },
        { "defaultFill", [] (const Slots& s) { return c (s.fill); },
          { 0x1000204, 0x1000400, 0x1001300, 0x1000440, 0x1004505, 0x100f004 } },
        { "defaultFill alpha 0x66", [] (const Slots& s) { return c (s.fill).withAlpha ((juce::uint8) 0x66); },
          { 0x1000202, 0x1001600, 0x1004502 } },
        { "defaultFill darker 0.2", [] (const Slots& s) { return c (s.fill == dark.fill ? 0xff3787d4 : 0xff375fd4); }, { 0x1000101 } },
        { "defaultFill darker 0.4", [] (const Slots& s) { return c (s.fill == dark.fill ? 0xff2f73b6 : 0xff2f51b6); }, { 0x100f005 } },
        { "defaultFill brighter 0.4", [] (const Slots& s) { return c (s.fill).brighter (0.4f); }, { 0x100f006 } },
        { "highlightedText", [] (const Slots& s) { return c (s.hiText); },
          { 0x1000103, 0x1000203, 0x1000800, 0x1001c00, 0x1004013, 0x1000542 } },
        { "highlightedFill", [] (const Slots& s) { return c (s.hiFill); },
          { 0x1000900, 0x1001310, 0x1001311, 0x1001a00, 0x1001b00, 0x1004012, 0x1000af0, 0x1000540 } },
        { "highlightedFill alpha 0x80", [] (const Slots& s) { return c (s.hiFill).withAlpha ((juce::uint8) 0x80); }, { 0x1004504 } },
        { "menuText", [] (const Slots& s) { return c (s.menuText); }, { 0x1000541, 0x1000641, 0x1000642, 0x1000644 } },
        { "transparent", [] (const Slots&) { return c (0); },
          { 0x1000207, 0x1000280, 0x1000282, 0x1000300, 0x1000401, 0x1000501, 0x1000500, 0x1000503,
            0x1000504, 0x1000505, 0x1001c10, 0x1005800, 0x1004011 } },
        { "white", [] (const Slots&) { return c (0xffffffff); }, { 0x1005000 } },
        { "black", [] (const Slots&) { return c (0xff000000); }, { 0x1005001, 0x1005005, 0x1005007 } },
        { "0x66000000", [] (const Slots&) { return c (0x66000000); }, { 0x1005002 } },
        { "0x80ffff00", [] (const Slots&) { return c (0x80ffff00); }, { 0x1005003 } },
        { "0xffb6b600", [] (const Slots&) { return c (0xffb6b600); }, { 0x1005004 } },
        { "light grey", [] (const Slots&) { return c (0xffd3d3d3); }, { 0x1005006 } },
        { "0x4c000000", [] (const Slots&) { return c (0x4c000000); }, { 0x1005008 } },
    };
    // The reference stays valid because the table is a function-local static.
    return table;
}

// Checks every id in every group against the colour its group computes from the given slots.
void expectTable (const juce::LookAndFeel& laf, const Slots& slots, const char* schemeName)
{
    for (const auto& group : groups())
        for (const int id : group.ids)
        {
            // The assert stops the test at the first unspecified id, so findColour is never
            // compared on a missing entry.
            ASSERT_TRUE (laf.isColourSpecified (id)) << schemeName << " " << group.value << " id 0x" << std::hex << id;
            // Comparing ARGB integers makes a failure print both values, tagged with scheme, group
            // and hex id.
            EXPECT_EQ (laf.findColour (id).getARGB(), group.expected (slots).getARGB())
                << schemeName << " " << group.value << " id 0x" << std::hex << id;
        }
}

using LookAndFeelColours = lafkit::DefaultLookAndFeelFixture<PellicorLookAndFeel_V2>;
} // namespace

// Guards the table itself, whatever any look-and-feel does.
TEST (LookAndFeelColourTable, Has123DistinctIds)
{
    // The set drops duplicates and the counter does not, so both equalling 123 means no id is
    // listed twice.
    std::set<int> ids;
    size_t count = 0;

    for (const auto& group : groups())
    {
        ids.insert (group.ids.begin(), group.ids.end());
        count += group.ids.size();
    }

    EXPECT_EQ (count, 123u);
    EXPECT_EQ (ids.size(), 123u);
}

TEST_F (LookAndFeelColours, ConstructionInstallsTheDarkScheme)
{
    // 0xff3787d4 is dark's "defaultFill darker 0.2" value, and 0xff323232 is dark's window slot.
    EXPECT_EQ (laf.findColour (juce::TextButton::buttonOnColourId).getARGB(), 0xff3787d4u);
    EXPECT_EQ (laf.findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xff323232u);
    // The accent colour is not part of the id table, so it is checked on its own.
    EXPECT_EQ (laf.accentColour.getARGB(), dark.accent);
    expectTable (laf, dark, "dark");
}

TEST_F (LookAndFeelColours, LightSchemeRewritesEveryId)
{
    // Sets the scheme fields directly and then calls initialiseColours, rather than going through
    // installColourScheme as the next test does.
    laf.currentColourScheme = quillmoor::lightColourScheme.colours;
    laf.accentColour = quillmoor::lightColourScheme.accent;
    laf.initialiseColours();

    // 0xff111100 is light's text slot, and 0xff0e0e00 is its "darker 0.2" value from the table.
    EXPECT_EQ (laf.findColour (juce::PopupMenu::textColourId).getARGB(), 0xff111100u);
    EXPECT_EQ (laf.findColour (juce::TextButton::textColourOffId).getARGB(), 0xff0e0e00u);
    expectTable (laf, light, "light");
}

TEST_F (LookAndFeelColours, SwitchingBackOverwritesRatherThanAdds)
{
    // A second entry for an id would leave the first (stale) one visible to findColour.
    laf.installColourScheme (quillmoor::lightColourScheme);
    laf.installColourScheme (quillmoor::darkColourScheme);
    laf.initialiseColours();
    expectTable (laf, dark, "dark after light");
}

TEST_F (LookAndFeelColours, IdsOutsideTheTableKeepTheBaseValues)
{
    // The V3 base sets these at construction; the scheme leaves them alone.
    juce::LookAndFeel_V3 base;
    laf.installColourScheme (quillmoor::lightColourScheme);

    // None of these ids appears in groups().
    for (const int id : { 0x1003260, 0x1004000, 0x1004001, 0x1006000 })
    {
        // Whether each id is specified must match the base in both directions, not just its value.
        EXPECT_EQ (laf.isColourSpecified (id), base.isColourSpecified (id)) << std::hex << id;

        if (base.isColourSpecified (id))
        {
            // Compared only when the base specifies the id, since findColour on an unspecified id
            // gives no meaningful value.
            EXPECT_EQ (laf.findColour (id), base.findColour (id)) << std::hex << id;
        }
    }
}
