/*
 * Checks the CC map viewer from the binding map out to the on-screen box. `collectRows` turns a
 * `MidiCCLearnManager` into sorted rows, and `setRows` sizes the list to them. Rendering draws the
 * rows with a shared controller column and an orange arrow for reversed ranges. `launch` puts the
 * list in a viewport inside a box in the given window, and that box scrolls when the rows do not
 * fit. Rendered images are kept as snapshots and probed for ink in fixed pixel areas, so the
 * layout numbers here must change together with the viewer's.
 */
#include "editor/MidiCCMapViewer.h"
#include "engine/PlainSynthAudioProcessor.h"
#include "widgets/ColourSchemes.h"
#include "widgets/PellicorLookAndFeel_V2.h"
#include "LearnGuiSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using quillmoor::MidiCCLearnManager;
using quillmoor::MidiCCMapRow;
using quillmoor::MidiCCMapViewer;

namespace quillmoor
{
    // Compares all four fields exactly, floats included, so `EXPECT_EQ` can compare whole row
    // vectors. It sits in `quillmoor` so argument-dependent lookup finds it for `MidiCCMapRow`.
    static bool operator== (const MidiCCMapRow& a, const MidiCCMapRow& b)
    {
        return a.controller == b.controller && a.parameterId == b.parameterId && a.min == b.min && a.max == b.max;
    }

    // Prints a row as {controller, id, min, max} so gtest failure messages show which row differs.
    static std::ostream& operator<< (std::ostream& os, const MidiCCMapRow& r)
    {
        return os << "{" << r.controller << ", " << r.parameterId << ", " << r.min << ", " << r.max << "}";
    }
}

namespace
{
    // Parameters of our own, so ids of any case can be listed.
    struct LooseParameters
    {
        // Each call makes a 0..1 float parameter with default 0.5, using the id as both id and
        // name. It keeps ownership in `params` and returns a raw pointer that stays valid while
        // this object lives.
        juce::RangedAudioParameter* operator() (const char* id)
        {
            params.push_back (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, id, 0.0f, 1.0f, 0.5f));
            return params.back().get();
        }
        std::vector<std::unique_ptr<juce::AudioParameterFloat>> params;
    };

    // Scans the area row by row and stops at the first orange-looking pixel. An empty area gives
    // false.
    bool hasOrange (const juce::Image& image, juce::Rectangle<int> area)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // Orange (ff a5 00), also where the 1.5-wide stroke covers a pixel only partly.
                if (c.getRed() > 0xb0 && c.getRed() > c.getGreen() + 0x28 && c.getGreen() > 0x70 && c.getBlue() < 0x50)
                    return true;
            }
        return false;
    }
}

TEST (MidiCCMapViewer, RowsComeByControllerThenIdInCodePointOrder)
{
    MidiCCLearnManager map;
    LooseParameters p;
    auto* lower = p ("alpha");
    auto* upper = p ("Zulu");
    auto* digit = p ("2pw1");
    auto* other = p ("beta");

    // `bindParameter` returns the slot within a controller: the first binding on 1 and the first
    // on 74 both get 0, and later bindings on 1 get 1 and 2.
    ASSERT_EQ (map.bindParameter (lower, 1), 0);
    ASSERT_EQ (map.bindParameter (other, 74), 0);
    ASSERT_EQ (map.bindParameter (upper, 1), 1);
    ASSERT_EQ (map.bindParameter (digit, 1), 2);
    map.setBindingRange (upper, 0.75f, 0.25f);

    // Rows sort by controller first, then by id in code-point order, where '2' < 'Z' < 'a'. So
    // "2pw1", "Zulu", "alpha" come out in a different order from how they were bound, and the
    // reversed range 0.75..0.25 is kept as given.
    EXPECT_EQ (MidiCCMapViewer::collectRows (map), (std::vector<MidiCCMapRow> {
        { 1, "2pw1", 0.0f, 1.0f }, { 1, "Zulu", 0.75f, 0.25f }, { 1, "alpha", 0.0f, 1.0f }, { 74, "beta", 0.0f, 1.0f } }));

    // Freed slots are not listed, even though their range stays behind.
    map.forgetParameter (upper);
    EXPECT_EQ (MidiCCMapViewer::collectRows (map).size(), 3u);
}

TEST (MidiCCMapViewer, NamesComeFromTheParameterTable)
{
    EXPECT_EQ (MidiCCMapViewer::parameterTableName ("ps1"), "Start");
    EXPECT_EQ (MidiCCMapViewer::parameterTableName ("chaosmu"), juce::String (paramDefinitions[(size_t) findParamRow ("chaosmu")].name));
    EXPECT_EQ (MidiCCMapViewer::parameterTableName ("nosuch"), "nosuch");
    // Only the exact lowercase id is in the table, so "PS1" falls back to itself.
    EXPECT_EQ (MidiCCMapViewer::parameterTableName ("PS1"), "PS1") << "ids match exactly";

    // The list asks for every row's name; without a lookup it shows the id.
    const guitest::EditorFonts editorFonts;
    MidiCCMapViewer viewer;
    std::vector<juce::String> asked;
    viewer.parameterName = [&] (const juce::String& id) { asked.push_back (id); return id; };
    viewer.setRows ({ { 3, "ps1", 0, 1 }, { 4, "unknown", 0, 1 } });
    (void) lafkit::render (viewer);
    // One call per row, in row order.
    EXPECT_EQ (asked, (std::vector<juce::String> { "ps1", "unknown" }));
}

TEST (MidiCCMapViewer, EmptyMapKeepsOneRowOfSpaceForItsNotice)
{
    const guitest::EditorFonts editorFonts;
    MidiCCMapViewer viewer;
    viewer.setRows ({});
    // The width is 310, and the height of 72 is the fixed 56 plus one 16-pixel row kept for the
    // empty notice.
    EXPECT_EQ (viewer.getBounds(), juce::Rectangle<int> (0, 0, 310, 72));

    const auto background = viewer.getLookAndFeel().findColour (juce::PopupMenu::backgroundColourId);
    const auto image = lafkit::render (viewer);
    guitest::keepSnapshot (image, "ccmap-empty");

    EXPECT_TRUE (learngui::hasInk (image, { 60, 46, 190, 22 }, background)) << "the notice";
    EXPECT_TRUE (learngui::hasInk (image, { 4, 2, 200, 20 }, background)) << "the hint";
    EXPECT_FALSE (learngui::hasInk (image, { 300, 44, 10, 28 }, background)) << "no column lines without rows";
}

TEST (MidiCCMapViewer, ShowsEachControllerOnceAndMarksReversedRanges)
{
    const guitest::EditorFonts editorFonts;
    MidiCCMapViewer viewer;
    viewer.setRows ({ { 1, "a", 0.0f, 1.0f }, { 1, "b", 0.75f, 0.25f }, { 1, "c", 0.5f, 0.5f }, { 74, "d", 0.2f, 0.6f } });
    // Four rows give 4 * 16 + 56 = 120.
    EXPECT_EQ (viewer.getHeight(), 4 * 16 + 56);

    const auto background = viewer.getLookAndFeel().findColour (juce::PopupMenu::backgroundColourId);
    const auto image = lafkit::render (viewer);
    guitest::keepSnapshot (image, "ccmap-rows");

    // Controller column (6..34), inside each row's text band.
    const auto ccInk = [&] (int row) { return learngui::hasInk (image, { 8, 42 + 16 * row + 3, 24, 10 }, background); };
    EXPECT_TRUE (ccInk (0));
    EXPECT_FALSE (ccInk (1));
    EXPECT_FALSE (ccInk (2));
    EXPECT_TRUE (ccInk (3));

    // The arrow sits between the two numbers of the reversed row only.
    const auto arrowArea = [] (int row) { return juce::Rectangle<int> (244, 42 + 16 * row + 4, 13, 9); };
    EXPECT_FALSE (hasOrange (image, arrowArea (0)));
    EXPECT_TRUE (hasOrange (image, arrowArea (1)));
    EXPECT_FALSE (hasOrange (image, arrowArea (2))) << "equal minimum and maximum";
    // One column of row 1 at y 42 + 16 + 7 = 65, where the shaft must be orange.
    EXPECT_TRUE (hasOrange (image, { 250, 42 + 16 + 7, 1, 2 })) << "the shaft's middle";
}

TEST (MidiCCMapViewer, OpensBesideTheButtonAndScrollsWhatDoesNotFit)
{
    const guitest::EditorFonts editorFonts;
    PlainSynthAudioProcessor proc;
    auto& map = proc.ccLearnManager;
    // Clears whatever bindings the processor starts with, so the row counts below are known.
    map.forgetAll();

    quillmoor::PellicorLookAndFeel_V2 look;
    look.installColourScheme (quillmoor::darkColourScheme);
    juce::Component window;
    window.setLookAndFeel (&look);
    window.setSize (648, 334);
    juce::TextButton button ("CC Map View");
    button.setBounds (3, 1, 36, 6);
    window.addAndMakeVisible (button);
    learngui::putOnDesktop (window);

    const auto open = [&]
    {
        // `launch` returns the box. Its first child must be the viewport, otherwise `dynamic_cast`
        // gives null and the `ASSERT_NE` checks stop the test.
        auto& box = MidiCCMapViewer::launch (map, button, window);
        auto* viewport = dynamic_cast<juce::Viewport*> (box.getChildComponent (0));
        return std::pair { &box, viewport };
    };

    // Few rows: the whole list, no scroll bar.
    map.bindParameter (proc.parameterState.getParameter ("ps1"), 1);
    auto [smallBox, smallView] = open();
    ASSERT_NE (smallView, nullptr);
    // One binding gives the same 310 x 72 list as the empty case, and the viewport is just as
    // tall, so nothing scrolls.
    EXPECT_EQ (smallView->getViewedComponent()->getBounds(), juce::Rectangle<int> (0, 0, 310, 72));
    EXPECT_EQ (smallView->getBounds().getHeight(), 72);
    EXPECT_FALSE (smallView->isVerticalScrollBarShown() && smallView->getVerticalScrollBar().isVisible());
    EXPECT_EQ (smallBox->getParentComponent(), &window);
    guitest::keepSnapshot (lafkit::render (window), "ccmap-callout");
    smallBox->dismiss();
    // Lets the dismissed box finish going away before the next one opens.
    guitest::runMessageLoop();

    // Forty bindings (ten controllers of four): the list scrolls inside a box that fits the window.
    for (int row = 0; row < 40; ++row)
        ASSERT_GE (map.bindParameter (proc.parameterState.getParameter (paramDefinitions[(size_t) row].id), 10 + row / 4), 0);

    auto [box, view] = open();
    ASSERT_NE (view, nullptr);
    auto* list = view->getViewedComponent();
    // 40 * 16 + 56 = 696, more than the 334-pixel window, so the viewport has to be shorter than
    // the list.
    EXPECT_EQ (list->getHeight(), 40 * 16 + 56);
    EXPECT_TRUE (window.getLocalBounds().contains (box->getBounds())) << box->getBounds().toString();
    EXPECT_LT (view->getHeight(), list->getHeight());
    EXPECT_TRUE (view->getVerticalScrollBar().isVisible());
    // At least 310 visible pixels means the scroll bar sits beside the columns instead of over
    // them.
    EXPECT_GE (view->getMaximumVisibleWidth(), 310) << "the scroll bar does not cover the columns";

    // Asking for a position past the end is clamped, so the view's bottom lands on the list's
    // bottom.
    view->setViewPosition (0, list->getHeight());
    EXPECT_EQ (view->getViewArea().getBottom(), list->getHeight()) << "the last row can be reached";
    guitest::keepSnapshot (lafkit::render (window), "ccmap-callout-scrolled");
    box->dismiss();
    guitest::runMessageLoop();
}
