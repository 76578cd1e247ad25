// Where every control of the main window stands, how each knob is set up, and the
// order the window stacks its children in.
#include "tests/gui/EditorTestKit.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace editortest;

namespace
{
using Style = juce::Slider::SliderStyle;
using Box = juce::Slider::TextEntryBoxPosition;

// How a knob's caption is checked: rule puts it at the knob's bounds widened 10 pixels each side,
// its height being the row's c and its bottom at the knob's top; moved and hidden read the table's
// captionBounds, hidden also requiring it invisible; removed only requires that it is no longer a
// child of the window.
enum class Cap { rule, moved, removed, hidden };

// One expected knob, keyed by its parameter row, which indexes paramDefinitions, window->knobs and
// window->captions alike; rows with no knob are absent from the table.
struct KnobRow
{
    int row;
    const char* id;
    juce::Rectangle<int> bounds;
    // Caption height under Cap::rule, which is also how far above the knob it sits: ps1 at (18,
    // 48, 36, 48) with c 12 expects its caption at (8, 36, 56, 12); mstrlphz with c 0 expects a
    // zero-high caption at (140, 90, 38, 0).
    int c;
    Style style;
    Box box;
    // Text box width and height, compared only when box is not none; rows without a box carry 0, 0
    // as filler.
    int boxW, boxH;
    // Whether the text box takes typing; in the table only a4tune sets it.
    bool editable;
    // Whether pressing the knob brings up a popup value display.
    bool popup;
    Cap caption;
    juce::Rectangle<int> captionBounds; // rule: computed from the knob; moved: this
    const char* captionText;            // null: the display name
};

// Short names so each table row fits on one line.
constexpr auto R = juce::Slider::RotaryHorizontalVerticalDrag;
constexpr auto B = juce::Slider::LinearBar;
constexpr auto V = juce::Slider::LinearVertical;
constexpr auto none = juce::Slider::NoTextBox;
constexpr auto below = juce::Slider::TextBoxBelow;

// The knob table of the panel, as designed (final bounds; rows 10-14 already moved up).
const KnobRow knobRows[] = {
    { 0, "ps1", { 18, 48, 36, 48 }, 12, R, below, 36, 12, false, false, Cap::rule, {}, nullptr },
    { 1, "pe1", { 102, 48, 36, 48 }, 12, R, below, 36, 12, false, false, Cap::rule, {}, nullptr },
    { 2, "pt1", { 60, 48, 36, 48 }, 12, R, below, 36, 12, false, false, Cap::rule, {}, nullptr },
    { 3, "os", { 234, 9, 42, 12 }, 12, B, none, 0, 0, false, false, Cap::moved, { 201, 9, 42, 12 }, nullptr },
    { 4, "pw1", { 168, 48, 42, 42 }, 12, R, none, 0, 0, false, false, Cap::rule, {}, nullptr },
    { 5, "rf1", { 234, 48, 42, 42 }, 12, R, none, 0, 0, false, false, Cap::rule, {}, nullptr },
    { 6, "pl1", { 171, 9, 30, 12 }, 12, B, none, 0, 0, false, false, Cap::moved, { 144, 9, 30, 12 }, nullptr },
    { 8, "blend1", { 210, 48, 24, 12 }, 12, B, none, 0, 0, false, false, Cap::rule, {}, "Osc2" },
    { 9, "mstrlphz", { 150, 90, 18, 6 }, 0, B, none, 0, 0, false, true, Cap::rule, {}, nullptr },
    { 10, "attack1", { 294, 46, 18, 48 }, 12, V, none, 0, 0, false, true, Cap::moved, { 284, 36, 38, 12 }, nullptr },
    { 11, "decay1", { 312, 46, 18, 48 }, 12, V, none, 0, 0, false, true, Cap::moved, { 302, 36, 38, 12 }, nullptr },
    { 12, "sustain1", { 330, 46, 18, 48 }, 12, V, none, 0, 0, false, true, Cap::moved, { 320, 36, 38, 12 }, nullptr },
    { 13, "release1", { 348, 46, 18, 48 }, 12, V, none, 0, 0, false, true, Cap::moved, { 338, 36, 38, 12 }, nullptr },
    { 14, "velocity1", { 366, 46, 18, 48 }, 12, V, none, 0, 0, false, true, Cap::moved, { 356, 36, 38, 12 }, nullptr },
    { 17, "attack2", { 75, 222, 24, 24 }, 12, R, none, 0, 0, false, true, Cap::rule, {}, nullptr },
    { 18, "decay2", { 99, 222, 24, 24 }, 12, R, none, 0, 0, false, true, Cap::rule, {}, nullptr },
    { 19, "sustain2", { 123, 222, 24, 24 }, 12, R, none, 0, 0, false, true, Cap::rule, {}, nullptr },
    { 20, "release2", { 147, 222, 24, 24 }, 12, R, none, 0, 0, false, true, Cap::rule, {}, nullptr },
    { 21, "velocity2", { 171, 222, 24, 24 }, 12, R, none, 0, 0, false, true, Cap::rule, {}, nullptr },
    { 22, "2pw1", { 204, 222, 24, 24 }, 12, R, none, 0, 0, false, true, Cap::rule, {}, "\xc6\x88Tight" },
    { 23, "2pw2", { 240, 222, 24, 24 }, 12, R, none, 0, 0, false, true, Cap::rule, {}, "\xc6\x88Vib" },
    { 24, "2fs1", { 276, 222, 24, 24 }, 12, R, none, 0, 0, false, true, Cap::rule, {}, "\xc6\x88" "Freq+" },
    { 25, "breathnoise", { 546, 57, 24, 24 }, 12, R, none, 0, 0, false, false, Cap::rule, {}, nullptr },
    { 26, "freqnoise", { 570, 57, 24, 24 }, 12, R, none, 0, 0, false, false, Cap::rule, {}, nullptr },
    { 28, "fricative", { 594, 57, 24, 24 }, 12, R, none, 0, 0, false, false, Cap::rule, {}, nullptr },
    { 29, "volume1", { 390, 48, 36, 48 }, 12, R, below, 36, 12, false, false, Cap::rule, {}, nullptr },
    { 30, "bpfilter1", { 432, 9, 54, 12 }, 12, B, below, 54, 12, false, false, Cap::moved, { 384, 9, 48, 12 }, nullptr },
    { 31, "bpshift1", { 516, 3, 24, 24 }, 12, R, none, 0, 0, false, false, Cap::moved, { 480, 9, 48, 12 }, nullptr },
    { 32, "bpreso", { 564, 3, 24, 24 }, 12, R, none, 0, 0, false, false, Cap::moved, { 528, 9, 48, 12 }, nullptr },
    { 33, "bpbright", { 612, 3, 24, 24 }, 12, R, none, 0, 0, false, false, Cap::moved, { 576, 9, 48, 12 }, nullptr },
    { 34, "lfowave", { 18, 150, 36, 48 }, 12, R, juce::Slider::TextBoxAbove, 36, 12, false, false, Cap::removed, {}, nullptr },
    { 35, "lforate", { 60, 162, 36, 36 }, 12, R, none, 0, 0, false, true, Cap::rule, {}, nullptr },
    { 36, "lfoend", { 102, 162, 36, 36 }, 12, R, none, 0, 0, false, false, Cap::rule, {}, nullptr },
    { 37, "lfoquantize", { 171, 162, 36, 36 }, 12, R, none, 0, 0, false, false, Cap::rule, {}, nullptr },
    { 38, "lfovolume", { 390, 162, 36, 36 }, 12, R, none, 0, 0, false, false, Cap::rule, {}, nullptr },
    { 39, "tonguex", { 450, 120, 84, 6 }, 6, B, none, 0, 0, false, false, Cap::hidden, { 450, 120, 84, 6 }, nullptr },
    { 40, "tonguey", { 444, 36, 6, 84 }, 6, juce::Slider::LinearBarVertical, none, 0, 0, false, false, Cap::hidden, { 444, 36, 6, 84 }, nullptr },
    { 41, "modeconstrs", { 552, 108, 48, 12 }, 12, B, below, 48, 12, false, false, Cap::rule, {}, nullptr },
    { 42, "constrx", { 609, 108, 30, 30 }, 12, R, none, 0, 0, false, false, Cap::rule, {}, nullptr },
    { 43, "varirate", { 564, 126, 30, 30 }, 12, R, below, 30, 12, false, false, Cap::moved, { 547, 126, 30, 18 }, nullptr },
    { 44, "physireso", { 516, 135, 21, 21 }, 9, R, none, 0, 0, false, false, Cap::rule, {}, nullptr },
    { 46, "chaosx", { 462, 174, 18, 18 }, 12, R, none, 0, 0, false, false, Cap::rule, {}, nullptr },
    { 47, "chaosy", { 486, 174, 18, 18 }, 12, R, none, 0, 0, false, false, Cap::rule, {}, nullptr },
    { 48, "chaosrate", { 504, 174, 30, 30 }, 12, R, below, 30, 12, false, false, Cap::rule, {}, nullptr },
    { 49, "chaostype", { 558, 174, 18, 18 }, 12, R, none, 0, 0, false, false, Cap::rule, {}, nullptr },
    { 50, "chaosmu", { 528, 174, 30, 30 }, 12, R, below, 30, 12, false, false, Cap::rule, {}, nullptr },
    { 55, "spread", { 351, 222, 24, 24 }, 12, R, none, 0, 0, false, false, Cap::rule, {}, nullptr },
    { 56, "tunings", { 381, 222, 24, 24 }, 12, R, none, 0, 0, false, true, Cap::rule, {}, nullptr },
    { 57, "wetmix", { 411, 222, 24, 24 }, 12, R, none, 0, 0, false, true, Cap::rule, {}, nullptr },
    { 58, "delay", { 462, 222, 24, 24 }, 12, R, none, 0, 0, false, false, Cap::rule, {}, nullptr },
    { 59, "regen", { 492, 222, 24, 24 }, 12, R, none, 0, 0, false, false, Cap::rule, {}, nullptr },
    { 60, "mod", { 522, 222, 24, 24 }, 12, R, none, 0, 0, false, false, Cap::rule, {}, nullptr },
    { 61, "shimmer", { 552, 222, 24, 24 }, 12, R, none, 0, 0, false, false, Cap::rule, {}, nullptr },
    { 62, "mix", { 582, 222, 24, 24 }, 12, R, none, 0, 0, false, true, Cap::rule, {}, nullptr },
    { 64, "mideq", { 60, 258, 54, 18 }, 0, R, juce::Slider::TextBoxRight, 36, 18, false, false, Cap::removed, {}, nullptr },
    { 65, "midhz", { 120, 258, 54, 18 }, 0, R, juce::Slider::TextBoxRight, 36, 18, false, false, Cap::removed, {}, nullptr },
    { 66, "midq", { 174, 258, 18, 18 }, 0, R, none, 0, 0, false, false, Cap::moved, { 186, 258, 18, 18 }, "Q" },
    { 67, "a4tune", { 93, 9, 48, 12 }, 12, B, below, 48, 12, true, false, Cap::moved, { 54, 9, 42, 12 }, nullptr },
};

// Each test gets an open window; resized() runs once more so every bounds check reads the layout
// that resized() produces.
class MainWindowLayout : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        openWindow();
        window->resized();
    }

    // True only for a direct child of the window; a component nested inside another child fails
    // it.
    bool onWindow (juce::Component& c) const { return c.getParentComponent() == window.get(); }
};
}

// Walks the table row by row and checks the knob, its text box and its caption against what the
// row says.
TEST_F (MainWindowLayout, EveryKnobAsDesigned)
{
    for (const auto& k : knobRows)
    {
        SCOPED_TRACE (k.id);
        auto& kn = knob (k.row);
        EXPECT_EQ (kn.getBounds(), k.bounds);
        EXPECT_EQ (kn.getComponentID(), k.id);
        EXPECT_EQ (kn.getSliderStyle(), k.style);
        EXPECT_TRUE (onWindow (kn));
        EXPECT_TRUE (kn.isVisible());
        EXPECT_TRUE (kn.isScrollWheelEnabled());
        EXPECT_EQ (kn.getTextBoxPosition(), k.box);

        // A value box is found exactly when the row names a text box position, so none means no
        // box at all.
        auto* box = MainWindow::valueBoxOf (kn);
        EXPECT_EQ (box != nullptr, k.box != none);
        if (k.box != none)
        {
            EXPECT_EQ (kn.getTextBoxWidth(), k.boxW);
            EXPECT_EQ (kn.getTextBoxHeight(), k.boxH);
            EXPECT_EQ (kn.isTextBoxEditable(), k.editable);
        }

        // Every knob in the table keeps a caption object, even one of kind removed, which is
        // merely detached from the window.
        auto* caption = window->captions[(size_t) k.row].get();
        ASSERT_NE (caption, nullptr);
        // A row without its own captionText falls back to the parameter's display name; both are
        // decoded as UTF-8, which the rows starting with the byte pair need.
        const auto expectedText = k.captionText != nullptr ? juce::String::fromUTF8 (k.captionText)
                                                           : juce::String::fromUTF8 (paramDefinitions[(size_t) k.row].name);
        EXPECT_EQ (caption->getText(), expectedText);

        switch (k.caption)
        {
            case Cap::rule:
                // The rule case: x - 10, y - c, width + 20, height c.
                EXPECT_EQ (caption->getBounds(), juce::Rectangle<int> (k.bounds.getX() - 10, k.bounds.getY() - k.c, k.bounds.getWidth() + 20, k.c));
                EXPECT_TRUE (onWindow (*caption) && caption->isVisible());
                break;
            case Cap::moved:
                EXPECT_EQ (caption->getBounds(), k.captionBounds);
                EXPECT_TRUE (onWindow (*caption) && caption->isVisible());
                break;
            case Cap::hidden:
                EXPECT_EQ (caption->getBounds(), k.captionBounds);
                EXPECT_TRUE (onWindow (*caption));
                EXPECT_FALSE (caption->isVisible());
                break;
            case Cap::removed:
                EXPECT_FALSE (onWindow (*caption));
                break;
        }
    }
}

// Presses each knob at its centre and checks that a popup display appears only on rows marked
// popup.
TEST_F (MainWindowLayout, PopupBubblesOnlyWhereDesigned)
{
    for (const auto& k : knobRows)
    {
        SCOPED_TRACE (k.id);
        auto& kn = knob (k.row);
        kn.setEnabled (true); // an enable rule may have switched it off
        const auto centre = kn.getLocalBounds().getCentre().toFloat();
        // A synthetic press at the knob's centre, sent straight to the knob.
        kn.mouseDown (mouseEvent (kn, centre));

        auto* popup = kn.getCurrentPopupDisplay();
        EXPECT_EQ (popup != nullptr, k.popup);
        if (popup != nullptr)
        {
            // Where a popup appears it must be parented to the window rather than to the knob.
            EXPECT_EQ (popup->getParentComponent(), window.get());
        }

        // Release and exit end the press before the next row, so one knob's popup does not carry
        // over into the next check.
        kn.mouseUp (mouseEvent (kn, centre));
        kn.mouseExit (mouseEvent (kn, centre));
    }
}

// Checks which rows have no knob and that the MIDI-learn attachments cover every other knob except
// a4tune.
TEST_F (MainWindowLayout, RowsWithoutKnobAndTheLearnMenus)
{
    // Twelve rows that build no knob.
    const std::set<int> withoutKnob { 7, 15, 16, 27, 45, 51, 52, 53, 54, 63, 68, 69 };

    for (int r = 0; r < numParams; ++r)
    {
        // A row has a null knob exactly when it is in the set.
        EXPECT_EQ (window->knobs[(size_t) r] == nullptr, withoutKnob.count (r) == 1) << r;
        // The same holds for captions with one exception: row 69 has no knob but keeps a caption,
        // the "voices" label checked in OtherChildrenAsDesigned.
        EXPECT_EQ (window->captions[(size_t) r] == nullptr, withoutKnob.count (r) == 1 && r != 69) << r;
    }

    // One learn attachment per knob, in row order, none on the reference tuning.
    ASSERT_EQ (window->learnAttachments.size(), (size_t) (numParams - (int) withoutKnob.size() - 1));
    // Starting at -1 lets row 0 pass; requiring each later row to be strictly greater catches both
    // duplicates and out-of-order attachments.
    int previousRow = -1;
    for (const auto& a : window->learnAttachments)
    {
        auto* parameter = a->getParameter();
        ASSERT_NE (parameter, nullptr);
        // Maps the attachment's parameter ID back to its row so order, a4tune and the knob's
        // presence can be checked.
        const int row = findParamRow (parameter->getParameterID().toRawUTF8());
        EXPECT_GT (row, previousRow);
        EXPECT_NE (row, ParamRow::a4tune);
        EXPECT_NE (window->knobs[(size_t) row], nullptr);
        previousRow = row;
    }
}

// Checks the bounds, ID and visibility of every non-knob child, then the texts, colours, item
// lists and keyboard range the window sets on them.
TEST_F (MainWindowLayout, OtherChildrenAsDesigned)
{
    auto& w = *window;
    // An empty id means the component is expected to carry no component ID.
    struct Child { juce::Component* c; juce::Rectangle<int> bounds; const char* id; };
    const Child children[] = {
        { w.themeToggle.get(), { 635, 1, 12, 6 }, "theme" },
        { &w.pbRangeBox, { 24, 9, 24, 12 }, "pbrange" },
        { &w.modRateLabel, { 234, 90, 42, 6 }, "" },
        { &w.octaveToggle, { 216, 69, 12, 18 }, "md1" },
        { &w.voicesBox, { 324, 9, 24, 12 }, "voices" },
        { w.captions[69].get(), { 288, 9, 36, 12 }, "" },
        { &w.outputMeter, { 390, 30, 36, 6 }, "" },
        { &w.noiseSelector, { 621, 51, 24, 30 }, "" },
        { &w.vowelPad, { 450, 36, 84, 84 }, "sliderXY" },
        { &w.mouthToggle, { 444, 135, 12, 12 }, "physimouth" },
        { &w.variLfoLamp, { 588, 132, 8, 8 }, "" },
        { &w.chaosToggle, { 444, 174, 12, 12 }, "chaoson" },
        { &w.chaosDisplay, { 582, 168, 60, 24 }, "" },
        { &w.waveView, { 18, 102, 192, 36 }, "" },
        { &w.oscilloscope, { 234, 102, 192, 36 }, "" },
        { &w.envelopeDisplay, { 246, 108, 168, 24 }, "" },
        { &w.fadeSlider, { 282, 138, 96, 6 }, "" },
        { &w.lfoPitchLamp, { 140, 176, 8, 8 }, "" },
        { &w.lfoTightLamp, { 209, 176, 8, 8 }, "" },
        { &w.lfoGainLamp, { 428, 176, 8, 8 }, "" },
        { &w.auxEnvelopeToggle, { 3, 237, 12, 12 }, "env2on" },
        { &w.auxEnvelopeDisplay, { 21, 210, 48, 27 }, "" },
        { &w.loopToggle, { 21, 237, 48, 9 }, "loop2" },
        { &w.choirDarkToggle, { 312, 240, 21, 9 }, "choiron2" },
        { &w.choirBrightToggle, { 315, 228, 21, 9 }, "choiron3" },
        { &w.choirMidToggle, { 318, 216, 21, 9 }, "choiron4" },
        { &w.fxToggle, { 444, 237, 12, 12 }, "fxon" },
        { &w.midEqDisplay, { 0, 255, 54, 24 }, "" },
        { &w.presetsToolbar, { 204, 256, 444, 21 }, "" },
        { &w.topBar, { 0, 280, 648, 18 }, "website" },
        { &w.keyboard, { 6, 301, 636, 30 }, "" },
        { &w.myToolTipWindow, { 228, 150, 162, 48 }, "" },
        { &w.ccMapButton, { 3, 1, 36, 6 }, "" },
        { &w.ccStateLabel, { 48, 0, 60, 12 }, "" },
    };

    for (const auto& c : children)
    {
        ASSERT_NE (c.c, nullptr);
        // Traced by bounds, since many children share the empty ID.
        SCOPED_TRACE (c.bounds.toString());
        EXPECT_EQ (c.c->getBounds(), c.bounds);
        EXPECT_EQ (c.c->getComponentID(), c.id);
        EXPECT_TRUE (onWindow (*c.c));
        EXPECT_TRUE (c.c->isVisible());
    }

    // Read straight from the window's members, not from drawn pixels.
    EXPECT_TRUE (w.outputMeter.barStyle);
    EXPECT_FALSE (w.lfoPitchLamp.barStyle);
    EXPECT_EQ (w.lfoArrowX, (std::array<float, 4> { 138.0f, 207.0f, 426.0f, 430.0f }));
    EXPECT_EQ (w.lfoLineY, 180.0f);
    EXPECT_EQ (w.choirLineX, 309.0f);

    const std::pair<juce::Button*, const char*> texts[] = {
        { &w.octaveToggle, "\xc2\xb3" }, { &w.chaosToggle, "ON" }, { &w.choirDarkToggle, "dark" },
        { &w.choirBrightToggle, "bright" }, { &w.choirMidToggle, "mid" }, { &w.fxToggle, "ON" },
        { &w.mouthToggle, "ON" }, { &w.auxEnvelopeToggle, "ON" }, { &w.loopToggle, "LOOP" },
        { w.themeToggle.get(), " " }, { &w.ccMapButton, "CC Map View" },
    };
    for (const auto& [button, text] : texts)
        EXPECT_EQ (button->getButtonText(), juce::String::fromUTF8 (text));

    // Exact ARGB: opaque white for the off colour and opaque black for the on colour.
    EXPECT_EQ (w.themeToggle->findColour (juce::TextButton::buttonColourId).getARGB(), 0xffffffffu);
    EXPECT_EQ (w.themeToggle->findColour (juce::TextButton::buttonOnColourId).getARGB(), 0xff000000u);
    EXPECT_EQ (w.ccStateLabel.getName(), "ccState");
    EXPECT_EQ (w.ccStateLabel.getText(), "Waiting CC...");
    // Both flags start true, so only a call that actually writes false makes the check below pass.
    bool clicks = true, childClicks = true;
    w.ccStateLabel.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_EQ (w.modRateLabel.getText(), "6.0 Hz Fixed");
    EXPECT_EQ (w.modRateLabel.getFont().getHeight(), 8.0f);
    EXPECT_EQ (w.captions[69]->getText(), "voices");

    // pbRangeBox lists 1 to 12; voicesBox lists 2 to 10 with item IDs 1 to 9, so item ID i + 1
    // shows i + 2.
    ASSERT_EQ (w.pbRangeBox.getNumItems(), 12);
    ASSERT_EQ (w.voicesBox.getNumItems(), 9);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (w.pbRangeBox.getItemText (i), juce::String (i + 1));
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ (w.voicesBox.getItemText (i), juce::String (i + 2));
        EXPECT_EQ (w.voicesBox.getItemId (i), i + 1);
    }

    EXPECT_EQ (w.keyboard.getRangeStart(), 24);
    EXPECT_EQ (w.keyboard.getRangeEnd(), 110);
    // MIDI notes 24 to 110 run from a C to a D seven octaves up: 7 × 7 + 2 = 51 white keys, so 636
    // pixels give each about 12.47.
    EXPECT_FLOAT_EQ (w.keyboard.getKeyWidth(), 636.0f / 51.0f);
    EXPECT_TRUE (w.isOpaque());
    EXPECT_EQ (w.fadeSlider.getSliderStyle(), juce::Slider::LinearHorizontal);
    EXPECT_EQ (w.fadeSlider.getInterval(), 0.1);
    EXPECT_EQ (w.fadeSlider.getTextBoxPosition(), juce::Slider::NoTextBox);
}

// Compares the window's ID'd children, in child-list order, with the order the constructor adds
// them.
TEST_F (MainWindowLayout, ChildrenStackInConstructionOrder)
{
    // Only the children with an ID; later ones lie on top and come later in the list.
    const juce::StringArray expected {
        "theme", "pbrange", "a4tune", "ps1", "pt1", "pe1", "pw1", "rf1", "mstrlphz", "blend1", "md1", "pl1", "os",
        "voices", "attack1", "decay1", "sustain1", "release1", "velocity1", "volume1",
        "bpfilter1", "bpshift1", "bpreso", "bpbright", "breathnoise", "freqnoise", "fricative",
        "tonguex", "tonguey", "sliderXY", "physimouth", "modeconstrs", "constrx", "varirate", "physireso",
        "chaosx", "chaosy", "chaosrate", "chaostype", "chaosmu", "chaoson",
        "lfowave", "lforate", "lfoend", "lfoquantize", "lfovolume", "env2on", "loop2",
        "attack2", "decay2", "sustain2", "release2", "velocity2", "2pw1", "2pw2", "2fs1",
        "choiron2", "choiron3", "choiron4", "spread", "tunings", "wetmix",
        "delay", "regen", "mod", "shimmer", "mix", "fxon", "mideq", "midhz", "midq", "website",
    };

    juce::StringArray ids;
    // getChildren lists back to front, so a later entry lies on top; children without an ID are
    // left out of the comparison.
    for (auto* c : window->getChildren())
        if (c->getComponentID().isNotEmpty())
            ids.add (c->getComponentID());

    EXPECT_EQ (ids, expected);
}

// Calls createKnob again for volume1 with its table bounds and checks that the old knob and
// caption are gone, not merely hidden behind the new ones.
TEST_F (MainWindowLayout, CallingTheFactoryAgainReplacesKnobCaptionAndAttachment)
{
    auto* oldKnob = window->knobs[ParamRow::volume1].get();
    auto* oldCaption = window->captions[ParamRow::volume1].get();
    const int children = window->getNumChildComponents();

    // Same row, bounds and caption height as the volume1 table row.
    auto* fresh = window->createKnob (ParamRow::volume1, 390, 48, 36, 48, 12);

    EXPECT_NE (fresh, oldKnob);
    EXPECT_NE (window->captions[ParamRow::volume1].get(), oldCaption);
    // An unchanged child count, together with the checks below, means one knob and one caption
    // were removed for each one added.
    EXPECT_EQ (window->getNumChildComponents(), children);
    int withId = 0;
    for (auto* c : window->getChildren())
    {
        EXPECT_NE (c, oldKnob);
        EXPECT_NE (c, oldCaption);
        // Exactly one child may still carry the volume1 ID, the fresh knob.
        withId += c->getComponentID() == "volume1" ? 1 : 0;
    }
    EXPECT_EQ (withId, 1);

    // The new knob is bound: the parameter moves it and it moves the parameter.
    setPlain ("volume1", 0.5f);
    // The parameter set from outside reaches the new knob.
    EXPECT_FLOAT_EQ ((float) fresh->getValue(), 0.5f);
    // Synchronous notification, so the parameter is written before the next line reads it.
    fresh->setValue (1.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plain ("volume1"), 1.5f);
}

// The info line is "v1.0.1 [day short-month year]", a processor word, then the wrapper's format
// name.
TEST (InfoLine, VersionDateProcessorAndFormat)
{
    const auto vst3 = MainWindow::infoLine (juce::AudioProcessor::wrapperType_VST3);
    const auto date = juce::Time::getCompilationDate();
    const auto expectedDate = juce::String (date.getDayOfMonth()) + " " + date.getMonthName (true) + " " + juce::String (date.getYear());

    // The date is taken from the same compilation date the window reads, so the test passes on any
    // build day.
    EXPECT_EQ (vst3, "v1.0.1 [" + expectedDate + "] Intel VST3");
    // For the standalone wrapper the format name is empty, which leaves the trailing space.
    EXPECT_EQ (MainWindow::infoLine (juce::AudioProcessor::wrapperType_Standalone), "v1.0.1 [" + expectedDate + "] Intel ");
}

// The learn label starts visible, and one timer tick with no knob waiting hides it.
TEST_F (MainWindowLayout, LearnLabelHidesWhileNoKnobWaits)
{
    // Shown by construction, hidden from the first timer tick on until a knob waits.
    EXPECT_TRUE (window->ccStateLabel.isVisible());
    // A non-zero counter before the tick shows that the tick resets it to 0.
    window->ccBlinkCounter = 7;
    window->timerCallback();
    EXPECT_FALSE (window->ccStateLabel.isVisible());
    EXPECT_EQ (window->ccBlinkCounter, 0);
}
