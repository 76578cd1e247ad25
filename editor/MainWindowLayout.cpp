// The control tables of the main window and the knob factory that walks them.
#include "editor/MainWindow.h"
#include "engine/ParameterText.h"
#include "engine/PlainSynthAudioProcessor.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace
{
using Style = juce::Slider::SliderStyle;

// Which value box knob() leaves on a knob once createKnob has made it; factory keeps createKnob's
// choice, which is no box for the rows attack1 to velocity1 and lfoend to lfovolume, and a
// read-only box below otherwise.
enum class Box : unsigned char
{
    factory,  // what the knob factory made: read-only below the knob, w x c, or its group's rule
    none,     // no value box
    above,    // read-only above the knob, 36 x 12
    right,    // read-only right of the knob, 36 x 18
    editable  // below the knob and typed into, w x c
};

// What knob() does with the caption createKnob made: rule keeps it above the knob and 10 wider on
// each side, following a derived x; removed takes it off the window while captions still owns it.
enum class Caption : unsigned char
{
    rule,    // the factory's caption
    moved,   // placed at captionBounds
    removed  // kept, but taken off the window
};

// X of a knob placed relative to controls built before it.
using DeriveX = int (*) (const MainWindow&);

// One knobTable row, read by MainWindowLayout::knob after createKnob has built the knob from x, y,
// w, h and c.
struct KnobLayout
{
    int row;
    int x, y, w, h, c; // the factory's arguments (rows 10-14 are moved up 2 by the factory)
    // Applied only when it differs from rotary, the style createKnob gives every knob first.
    Style style;
    Box box;
    // True shows the value in a bubble on the window while dragging and on hover, hidden 1400 ms
    // after a hover.
    bool popup;
    Caption caption;
    juce::Rectangle<int> captionBounds {};
    const char* captionText = nullptr; // null: the row's display name
    bool modulationPrefix = false;     // caption starts with the modulation glyph
    // Replaces only the knob's x; its y stays where the factory put it.
    DeriveX deriveX = nullptr;
};

// Compared with KnobLayout::style, so rotary rows skip setSliderStyle.
constexpr auto rotary = juce::Slider::RotaryHorizontalVerticalDrag;
constexpr auto bar = juce::Slider::LinearBar;

// The row's knob must already be built; buildControls builds every knob that a derived x refers to
// before the knob that reads it.
int knobX (const MainWindow& w, int row) { return w.knobs[(size_t) row]->getX(); }

// Centred under a knob, 36 wide (half widths in integers).
template <int row>
int centredUnder (const MainWindow& w)
{
    // Example: pe1 at x 102, width 36 gives 102 + 18 - 18 = 102 for lfoend; pw1 at 168, width 42
    // gives 168 + 21 - 18 = 171 for lfoquantize.
    const auto& k = *w.knobs[(size_t) row];
    return k.getX() + k.getWidth() / 2 - 18;
}

// lfowave takes ps1's x (18) and lforate takes pt1's (60).
template <int row>
int sameXAs (const MainWindow& w) { return knobX (w, row); }

// Example: attack2 at 75 gives decay2 75 + 24 = 99; velocity2 at 171 gives toTight 171 + 33 = 204.
template <int previousRow, int step>
int after (const MainWindow& w) { return knobX (w, previousRow) + step; }

// loopToggle spans x 21 to 69, so attack2 starts at 75; the toggle has to be placed before the aux
// envelope knobs.
int rightOfLoopToggle (const MainWindow& w) { return w.loopToggle.getRight() + 6; }
// choirMidToggle stands at choirToggleX + 6 = 318 and is 21 wide, so spread starts at 339 + 12 =
// 351.
int rightOfChoirToggles (const MainWindow& w) { return w.choirMidToggle.getRight() + 12; }

using namespace ParamRow;

// One row per knob, in parameter-table order. Final bounds of derived rows come from
// the controls they follow; the x given here is what they come to in the design.
const std::array<KnobLayout, 58> knobTable { {
    { ps1,         18,  48, 36, 48, 12, rotary, Box::factory, false, Caption::rule },
    { pe1,        102,  48, 36, 48, 12, rotary, Box::factory, false, Caption::rule },
    { pt1,         60,  48, 36, 48, 12, rotary, Box::factory, false, Caption::rule },
    { os,         234,   9, 42, 12, 12, bar,    Box::none,    false, Caption::moved, { 201, 9, 42, 12 } },
    { pw1,        168,  48, 42, 42, 12, rotary, Box::none,    false, Caption::rule },
    { rf1,        234,  48, 42, 42, 12, rotary, Box::none,    false, Caption::rule },
    { pl1,        171,   9, 30, 12, 12, bar,    Box::none,    false, Caption::moved, { 144, 9, 30, 12 } },
    { blend1,     210,  48, 24, 12, 12, bar,    Box::none,    false, Caption::rule, {}, "Osc2" },
    { mstrlphz,   150,  90, 18,  6,  0, bar,    Box::none,    true,  Caption::rule },
    { attack1,    294,  48, 18, 48, 12, juce::Slider::LinearVertical, Box::factory, true, Caption::rule },
    { decay1,     312,  48, 18, 48, 12, juce::Slider::LinearVertical, Box::factory, true, Caption::rule },
    { sustain1,   330,  48, 18, 48, 12, juce::Slider::LinearVertical, Box::factory, true, Caption::rule },
    { release1,   348,  48, 18, 48, 12, juce::Slider::LinearVertical, Box::factory, true, Caption::rule },
    { velocity1,  366,  48, 18, 48, 12, juce::Slider::LinearVertical, Box::factory, true, Caption::rule },
    { attack2,     75, 222, 24, 24, 12, rotary, Box::none,    true,  Caption::rule, {}, nullptr, false, rightOfLoopToggle },
    { decay2,      99, 222, 24, 24, 12, rotary, Box::none,    true,  Caption::rule, {}, nullptr, false, after<attack2, 24> },
    { sustain2,   123, 222, 24, 24, 12, rotary, Box::none,    true,  Caption::rule, {}, nullptr, false, after<decay2, 24> },
    { release2,   147, 222, 24, 24, 12, rotary, Box::none,    true,  Caption::rule, {}, nullptr, false, after<sustain2, 24> },
    { velocity2,  171, 222, 24, 24, 12, rotary, Box::none,    true,  Caption::rule, {}, nullptr, false, after<release2, 24> },
    { toTight,    204, 222, 24, 24, 12, rotary, Box::none,    true,  Caption::rule, {}, "Tight", true, after<velocity2, 33> },
    { toVib,      240, 222, 24, 24, 12, rotary, Box::none,    true,  Caption::rule, {}, "Vib", true, after<toTight, 36> },
    { toFreq,     276, 222, 24, 24, 12, rotary, Box::none,    true,  Caption::rule, {}, "Freq+", true, after<toVib, 36> },
    { breathnoise, 546, 57, 24, 24, 12, rotary, Box::none,    false, Caption::rule },
    { freqnoise,  570,  57, 24, 24, 12, rotary, Box::none,    false, Caption::rule },
    { fricative,  594,  57, 24, 24, 12, rotary, Box::none,    false, Caption::rule },
    { volume1,    390,  48, 36, 48, 12, rotary, Box::factory, false, Caption::rule },
    { bpfilter1,  432,   9, 54, 12, 12, bar,    Box::factory, false, Caption::moved, { 384, 9, 48, 12 } },
    { bpshift1,   516,   3, 24, 24, 12, rotary, Box::none,    false, Caption::moved, { 480, 9, 48, 12 } },
    { bpreso,     564,   3, 24, 24, 12, rotary, Box::none,    false, Caption::moved, { 528, 9, 48, 12 } },
    { bpbright,   612,   3, 24, 24, 12, rotary, Box::none,    false, Caption::moved, { 576, 9, 48, 12 } },
    { lfowave,     18, 150, 36, 48, 12, rotary, Box::above,   false, Caption::removed, {}, nullptr, false, sameXAs<ps1> },
    { lforate,     60, 162, 36, 36, 12, rotary, Box::none,    true,  Caption::rule, {}, nullptr, false, sameXAs<pt1> },
    { lfoend,     102, 162, 36, 36, 12, rotary, Box::factory, false, Caption::rule, {}, nullptr, false, centredUnder<pe1> },
    { lfoquantize, 171, 162, 36, 36, 12, rotary, Box::factory, false, Caption::rule, {}, nullptr, false, centredUnder<pw1> },
    { lfovolume,  390, 162, 36, 36, 12, rotary, Box::factory, false, Caption::rule, {}, nullptr, false, centredUnder<volume1> },
    { tonguex,    450, 120, 84,  6,  6, bar,    Box::factory, false, Caption::rule },
    { tonguey,    444,  36,  6, 84,  6, juce::Slider::LinearBarVertical, Box::factory, false, Caption::rule },
    { modeconstrs, 552, 108, 48, 12, 12, bar,   Box::factory, false, Caption::rule },
    { constrx,    609, 108, 30, 30, 12, rotary, Box::none,    false, Caption::rule },
    { varirate,   564, 126, 30, 30, 12, rotary, Box::factory, false, Caption::moved, { 547, 126, 30, 18 } },
    { physireso,  516, 135, 21, 21,  9, rotary, Box::none,    false, Caption::rule },
    { chaosx,     462, 174, 18, 18, 12, rotary, Box::none,    false, Caption::rule },
    { chaosy,     486, 174, 18, 18, 12, rotary, Box::none,    false, Caption::rule },
    { chaosrate,  504, 174, 30, 30, 12, rotary, Box::factory, false, Caption::rule },
    { chaostype,  558, 174, 18, 18, 12, rotary, Box::none,    false, Caption::rule },
    { chaosmu,    528, 174, 30, 30, 12, rotary, Box::factory, false, Caption::rule },
    { spread,     351, 222, 24, 24, 12, rotary, Box::none,    false, Caption::rule, {}, nullptr, false, rightOfChoirToggles },
    { tunings,    381, 222, 24, 24, 12, rotary, Box::none,    true,  Caption::rule, {}, nullptr, false, after<spread, 30> },
    { wetmix,     411, 222, 24, 24, 12, rotary, Box::none,    true,  Caption::rule, {}, nullptr, false, after<tunings, 30> },
    { delay,      462, 222, 24, 24, 12, rotary, Box::none,    false, Caption::rule },
    { regen,      492, 222, 24, 24, 12, rotary, Box::none,    false, Caption::rule },
    { mod,        522, 222, 24, 24, 12, rotary, Box::none,    false, Caption::rule },
    { shimmer,    552, 222, 24, 24, 12, rotary, Box::none,    false, Caption::rule },
    { mix,        582, 222, 24, 24, 12, rotary, Box::none,    true,  Caption::rule },
    { mideq,       60, 258, 54, 18,  0, rotary, Box::right,   false, Caption::removed },
    { midhz,      120, 258, 54, 18,  0, rotary, Box::right,   false, Caption::removed },
    { midq,       174, 258, 18, 18,  0, rotary, Box::none,    false, Caption::moved, { 186, 258, 18, 18 }, "Q" },
    { a4tune,      93,   9, 48, 12, 12, bar,    Box::editable, false, Caption::moved, { 54, 9, 42, 12 } },
} };

// Linear search by row; a row missing from knobTable asserts in debug builds and falls back to the
// first entry, the ps1 row.
const KnobLayout& layoutOf (int row)
{
    for (const auto& k : knobTable)
        if (k.row == row)
            return k;

    jassertfalse;
    return knobTable.front();
}

// Children other than knobs: where they stand, the parameter a control binds to (-1:
// none) and their component ID where it is not the parameter's id.
using ChildOf = juce::Component& (*) (MainWindow&);
using DeriveBounds = juce::Rectangle<int> (*) (const MainWindow&);

// One childTable row: child returns the member it describes, so MainWindowLayout::child can match
// a component by address; componentId is used only when row is -1, and derive, when set, replaces
// bounds.
struct ChildLayout
{
    ChildOf child;
    juce::Rectangle<int> bounds;
    int row = -1;
    const char* componentId = nullptr;
    DeriveBounds derive = nullptr;
};

// A captureless lambda, so it converts to the ChildOf function pointer; the macro is undefined
// again after the table.
#define CHILD(member) [] (MainWindow& w) -> juce::Component& { return w.member; }

// Example: lfoArrowX[0] is lfoend's right edge 138 and lfoLineY is 180, giving an 8 x 8 lamp at
// (140, 176); buildControls sets both before placing the lamps.
juce::Rectangle<int> lfoLampBounds (const MainWindow& w, int i)
{
    return { (int) (w.lfoArrowX[(size_t) i] + 2.0f), (int) (w.lfoLineY - 4.0f), 8, 8 };
}

// The order here does not stack the children; the order of place calls does. Matching a control
// evaluates every entry up to its own, so themeToggle and captions[voices] must exist before any
// control listed after them is placed. Derived bounds come to the design values: modRateLabel
// under rf1 at y 48 + 42 = 90, outputMeter 6 above volume1's caption at 36, so y 30, and
// fadeSlider at oscilloscope x 234 + 48 = 282.
const std::array<ChildLayout, 25> childTable { {
    { [] (MainWindow& w) -> juce::Component& { return *w.themeToggle; }, { 635, 1, 12, 6 }, -1, "theme" },
    { CHILD (pbRangeBox), { 24, 9, 24, 12 }, pbrange },
    { CHILD (modRateLabel), { 234, 90, 42, 6 }, -1, nullptr,
      [] (const MainWindow& w) { const auto& k = *w.knobs[rf1]; return juce::Rectangle<int> (k.getX(), k.getBottom(), k.getWidth(), 6); } },
    { CHILD (octaveToggle), { 216, 69, 12, 18 }, md1 },
    { CHILD (voicesBox), { 324, 9, 24, 12 }, voices },
    { [] (MainWindow& w) -> juce::Component& { return *w.captions[voices]; }, { 288, 9, 36, 12 } },
    { CHILD (outputMeter), { 390, 30, 36, 6 }, -1, nullptr,
      [] (const MainWindow& w) { const auto& k = *w.knobs[volume1]; return juce::Rectangle<int> (k.getX(), w.captions[volume1]->getY() - 6, k.getWidth(), 6); } },
    { CHILD (noiseSelector), { 621, 51, 24, 30 } },
    { CHILD (vowelPad), { 450, 36, 84, 84 }, -1, "sliderXY" },
    { CHILD (mouthToggle), { 444, 135, 12, 12 }, physimouth },
    { CHILD (variLfoLamp), { 588, 132, 8, 8 } },
    { CHILD (chaosToggle), { 444, 174, 12, 12 }, chaoson },
    { CHILD (chaosDisplay), { 582, 168, 60, 24 } },
    { CHILD (waveView), { 18, 102, 192, 36 } },
    { CHILD (oscilloscope), { 234, 102, 192, 36 } },
    { CHILD (envelopeDisplay), { 246, 108, 168, 24 } },
    { CHILD (fadeSlider), { 282, 138, 96, 6 }, -1, nullptr,
      [] (const MainWindow& w) { return juce::Rectangle<int> (w.oscilloscope.getX() + 48, w.oscilloscope.getBottom(), 96, 6); } },
    { CHILD (lfoPitchLamp), { 140, 176, 8, 8 }, -1, nullptr, [] (const MainWindow& w) { return lfoLampBounds (w, 0); } },
    { CHILD (lfoTightLamp), { 209, 176, 8, 8 }, -1, nullptr, [] (const MainWindow& w) { return lfoLampBounds (w, 1); } },
    { CHILD (lfoGainLamp), { 428, 176, 8, 8 }, -1, nullptr, [] (const MainWindow& w) { return lfoLampBounds (w, 2); } },
    { CHILD (auxEnvelopeToggle), { 3, 237, 12, 12 }, env2on },
    { CHILD (auxEnvelopeDisplay), { 21, 210, 48, 27 } },
    { CHILD (loopToggle), { 21, 237, 48, 9 }, loop2 },
    { CHILD (fxToggle), { 444, 237, 12, 12 }, fxon },
    { CHILD (midEqDisplay), { 0, 255, 54, 24 } },
} };

#undef CHILD
}

//==============================================================================
// Walks the tables in the order the window is built, so that later children lie on
// top of earlier ones and the help box finds them in that order.
struct MainWindowLayout
{
    // The window being built; the friend declaration gives the layout access to its private
    // members.
    MainWindow& w;

    // Makes the knob through createKnob, then applies the row's overrides in turn: x, style, value
    // box, popup and caption.
    quillmoor::SliderKnob& knob (int row) const
    {
        const auto& k = layoutOf (row);
        auto* s = w.createKnob (row, k.x, k.y, k.w, k.h, k.c);

        // createKnob has already placed the knob at the table's x; only x changes, keeping the y
        // createKnob chose.
        if (k.deriveX != nullptr)
            s->setTopLeftPosition (k.deriveX (w), s->getY());

        if (k.style != rotary)
            s->setSliderStyle (k.style);

        // Runs after createKnob's own setTextBoxStyle, so this choice overrides the factory's.
        switch (k.box)
        {
            case Box::factory:  break;
            case Box::none:     s->setTextBoxStyle (juce::Slider::NoTextBox, true, k.w, k.c); break;
            case Box::above:    s->setTextBoxStyle (juce::Slider::TextBoxAbove, true, 36, 12); break;
            case Box::right:    s->setTextBoxStyle (juce::Slider::TextBoxRight, true, 36, 18); break;
            // The only box that can be typed into (a4tune); createKnob's guarded
            // valueFromTextFunction reads what is typed.
            case Box::editable: s->setTextBoxStyle (juce::Slider::TextBoxBelow, false, k.w, k.c); break;
        }

        if (k.popup)
            s->setPopupDisplayEnabled (true, true, &w, 1400);

        // Always set for a knob row, since createKnob has just made it.
        auto& caption = *w.captions[(size_t) row];

        // Example: toTight gets the modulation glyph followed by "Tight"; blend1 gets "Osc2"
        // without the glyph.
        if (k.captionText != nullptr)
            caption.setText ((k.modulationPrefix ? w.modulationSymbol : juce::String()) + k.captionText,
                             juce::dontSendNotification);

        // Example for the last branch: decay2 derived at 99 gets its caption at 89, the same 10 px
        // overhang createKnob gives; hidden captions such as those of tonguex and tonguey stay
        // where createKnob put them.
        if (k.caption == Caption::moved)
            caption.setBounds (k.captionBounds);
        else if (k.caption == Caption::removed)
            w.removeChildComponent (&caption);
        else if (k.deriveX != nullptr && caption.isVisible())
            caption.setTopLeftPosition (s->getX() - 10, caption.getY());

        return *s;
    }

    // Builds in list order, so a derived x can read a knob earlier in the same list, as decay2
    // reads attack2.
    void knobs (std::initializer_list<int> rows) const
    {
        for (auto row : rows)
            knob (row);
    }

    // Places c and returns the parameter row it binds to (-1: none).
    int child (juce::Component& c) const
    {
        for (const auto& entry : childTable)
        {
            // Matched by address against each entry's member.
            if (&entry.child (w) != &c)
                continue;

            // derive reads controls built before, so a derived child must be placed after them.
            c.setBounds (entry.derive != nullptr ? entry.derive (w) : entry.bounds);

            // A parameter row sets the parameter's id as component ID; componentId applies only
            // without a row.
            if (entry.row >= 0)
                c.setComponentID (paramDefinitions[(size_t) entry.row].id);
            else if (entry.componentId != nullptr)
                c.setComponentID (entry.componentId);

            // Each call adds the child on top of those added before.
            w.addAndMakeVisible (c);
            return entry.row;
        }

        // A component not in childTable asserts and stays unplaced and unbound.
        jassertfalse;
        return -1;
    }
};

//==============================================================================
quillmoor::SliderKnob* MainWindow::createKnob (int row, int x, int y, int width, int height, int captionHeight)
{
    // def gives the caption text, component ID, default value and parameter id.
    const auto& def = paramDefinitions[(size_t) row];
    const auto index = (size_t) row;

    // The old attachment still refers to the old knob, so it goes first.
    sliderAttachments[index].reset();

    // Assigning destroys any caption made for this row before.
    captions[index] = std::make_unique<quillmoor::NameDisplay> (juce::String::fromUTF8 (def.name));
    auto& caption = *captions[index];
    caption.setFont (font12);
    caption.setJustificationType (juce::Justification::centred);
    // Example for ps1 (18, 48, 36, 48, 12): the caption lies at (8, 36, 56, 12), just above the
    // knob.
    caption.setBounds (x - 10, y - captionHeight, width + 20, captionHeight);
    addAndMakeVisible (caption);

    knobs[index] = std::make_unique<quillmoor::SliderKnob>();
    auto& knob = *knobs[index];
    // Added first so that its value box is made by this window's look-and-feel.
    addAndMakeVisible (knob);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // defaultLookAndFeel is dereferenced here, so it must exist before any knob is made.
    knob.setColour (juce::Slider::thumbColourId, defaultLookAndFeel->findColour (juce::Slider::thumbColourId));
    knob.setColour (juce::Slider::textBoxTextColourId, defaultLookAndFeel->findColour (juce::Slider::rotarySliderFillColourId));
    knob.setScrollWheelEnabled (true);
    knob.setBounds (x, y, width, height);
    knob.setComponentID (def.id);
    // Resets to def.defaultValue on a double-click and on an alt-click.
    knob.setDoubleClickReturnValue (true, def.defaultValue, juce::ModifierKeys::altModifier);
    // The default box, read-only below the knob; the branches below and MainWindowLayout::knob may
    // replace it.
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, true, width, captionHeight);
    knob.setPaintingIsUnclipped (true);
    // Fully transparent, so the value box draws no outline.
    knob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));

    // The first envelope's faders: linear, no box, the value shown in a popup, and lifted 2 px
    // above the table's y.
    if (row >= ParamRow::attack1 && row <= ParamRow::velocity1)
    {
        knob.setSliderStyle (juce::Slider::LinearVertical);
        knob.setPaintingIsUnclipped (false);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        knob.setPopupDisplayEnabled (true, true, this, 1400);
        knob.setBounds (x, y - 2, width, height);
    }
    else if (row >= ParamRow::lfoend && row <= ParamRow::lfovolume)
    {
        // The lfoend to lfovolume rows drop the value box.
        knob.setTextBoxStyle (juce::Slider::NoTextBox, true, width, captionHeight);
    }
    else if (row == ParamRow::tonguex || row == ParamRow::tonguey)
    {
        // The tongue bars hide their caption and lay it over the knob; hidden, it is not moved by
        // MainWindowLayout::knob.
        knob.setPaintingIsUnclipped (false);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        caption.setBounds (knob.getBounds());
        caption.setVisible (false);
    }
    else if (row >= ParamRow::spread && row <= ParamRow::mix)
    {
        // The spread to mix rows take the current colour scheme's window background as their
        // slider background.
        knob.setColour (juce::Slider::backgroundColourId,
                        defaultLookAndFeel->currentColourScheme.getUIColour (juce::LookAndFeel_V4::ColourScheme::windowBackground));
    }

    // Skipped when the knob has no value box.
    if (auto* label = valueBoxOf (knob))
        label->setFont (font12);

    // Without a parameter for the id, the knob stays unbound and keeps its plain text reading.
    if (parameterState.getParameter (def.id) != nullptr)
    {
        sliderAttachments[index] = std::make_unique<SliderAttachment> (parameterState, def.id, knob);
        // A typed text that is no number leaves the value as it was; the parameter's own reading
        // would take it as 0.
        knob.valueFromTextFunction = [&knob, fromText = knob.valueFromTextFunction] (const juce::String& text)
        {
            // Wraps the function the attachment has just installed, so it has to come after the
            // attachment; with no such function, or text that holds no number, the knob's current
            // value comes back.
            return ParameterText::holdsNumber (text) && fromText != nullptr ? fromText (text) : knob.getValue();
        };
    }

    return &knob;
}

// Returns the first Label among the slider's children, null if there is none.
juce::Label* MainWindow::valueBoxOf (juce::Slider& knob)
{
    for (auto* c : knob.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (c))
            return label;
    return nullptr;
}

// Binds into the given buttonAttachments slot, replacing any attachment it held.
void MainWindow::createToggle (int row, quillmoor::ClickToggle& toggle, std::unique_ptr<ButtonAttachment>& slot, int x, int y)
{
    const char* id = paramDefinitions[(size_t) row].id;
    toggle.setBounds (x, y, 21, 9);
    toggle.setComponentID (id);
    addAndMakeVisible (toggle);
    slot = std::make_unique<ButtonAttachment> (parameterState, id, toggle);
    // Replaces any earlier onClick: the choir room rule runs on the next message-loop turn, and
    // the SafePointer makes it do nothing if the window is gone by then.
    toggle.onClick = [safe = juce::Component::SafePointer<MainWindow> (this)]
    {
        // The editor may close before the next message-loop turn.
        juce::MessageManager::callAsync ([safe]
        {
            if (auto* window = safe.getComponent())
                window->updateChoirRoomEnables();
        });
    };
}

// Finds the toggle's index in a list that follows the declaration order of the toggles and so of
// buttonAttachments; the toggle must be one of these nine.
void MainWindow::bindToggle (quillmoor::ClickToggle& toggle, int row)
{
    const std::array<juce::Button*, 9> order { &octaveToggle, &chaosToggle, &choirDarkToggle, &choirBrightToggle,
                                               &choirMidToggle, &fxToggle, &mouthToggle, &auxEnvelopeToggle, &loopToggle };
    const auto slot = (size_t) std::distance (order.begin(), std::find (order.begin(), order.end(), &toggle));
    buttonAttachments[slot] = std::make_unique<ButtonAttachment> (parameterState, paramDefinitions[(size_t) row].id, toggle);
}

// Builds and binds every child once, in an order with three roles: later children stack on top,
// knobs with a derived x follow the controls they read, and installEnableRules runs last, once
// every control it hooks exists.
void MainWindow::buildControls()
{
    using namespace ParamRow;
    const MainWindowLayout layout { *this };

    // Places a child from the table and binds it to its parameter where it has one.
    auto place = [&] (juce::Component& c)
    {
        // A child without a parameter row needs no binding.
        const int row = layout.child (c);
        if (row < 0)
            return;

        const char* id = paramDefinitions[(size_t) row].id;
        // Toggles get the slot matching their declaration; combo boxes get slot 0 for pbRangeBox
        // and 1 for voicesBox.
        if (auto* toggle = dynamic_cast<quillmoor::ClickToggle*> (&c))
            bindToggle (*toggle, row);
        else if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
            comboAttachments[box == &pbRangeBox ? 0 : 1] = std::make_unique<ComboBoxAttachment> (parameterState, id, *box);
    };

    // Bound to no parameter; a click switches the colour scheme. It must exist before any place
    // call, as the first childTable entry dereferences it.
    themeToggle = std::make_unique<quillmoor::ClickToggle> (" ");
    themeToggle->setColour (juce::TextButton::buttonColourId, juce::Colour (0xffffffff));
    themeToggle->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff000000));
    themeToggle->onClick = [this] { switchColourScheme(); };
    place (*themeToggle);

    // Items "1" to "12", each with its number as item ID.
    for (int i = 1; i <= 12; ++i)
        pbRangeBox.addItem (juce::String (i), i);
    place (pbRangeBox);

    layout.knob (a4tune);
    layout.knobs ({ ps1, pt1, pe1 });
    // Set as soon as ps1 and pe1 exist; doSnapSettings and snapPitchesOnceShown do nothing while
    // either is null.
    snapKnobs = { knobs[ps1].get(), knobs[pe1].get() };
    doSnapSettings();

    layout.knobs ({ pw1, rf1, mstrlphz });
    // A fixed-text label under rf1 that lets mouse clicks pass through.
    modRateLabel.setFont (juce::Font (windowTypeface).withHeight (8.0f));
    modRateLabel.setInterceptsMouseClicks (false, false);
    modRateLabel.setText ("6.0 Hz Fixed", juce::dontSendNotification);
    place (modRateLabel);
    layout.knob (blend1);
    place (octaveToggle);
    layout.knobs ({ pl1, os });

    // Items "2" to "10" with IDs 1 to 9, so "2" has ID 1; a ComboBox item ID cannot be 0.
    for (int i = 2; i <= 10; ++i)
        voicesBox.addItem (juce::String (i), i - 1);
    place (voicesBox);
    // voices has no knob, so its caption is made here; childTable's entry for it needs it before
    // any later control is placed.
    captions[voices] = std::make_unique<quillmoor::NameDisplay> (juce::String::fromUTF8 (paramDefinitions[voices].name));
    captions[voices]->setFont (font12);
    place (*captions[voices]);

    layout.knobs ({ attack1, decay1, sustain1, release1, velocity1, volume1 });
    // Placed after volume1, whose caption its bounds derive from.
    outputMeter.barStyle = true;
    place (outputMeter);

    layout.knobs ({ bpfilter1, bpshift1, bpreso, bpbright });

    layout.knobs ({ breathnoise, freqnoise, fricative });
    place (noiseSelector);
    // noiseSelector has no row in childTable, so its parameter is bound here with its own
    // attachment type.
    noiseAttachment = std::make_unique<NoiseTypeAttachment> (parameterState, paramDefinitions[typenoise].id, noiseSelector);

    layout.knobs ({ tonguex, tonguey });
    place (vowelPad);
    // The pad drives the same two parameters as the tongue bars built just before it.
    vowelPad.attachToParameters (parameterState.getParameter (paramDefinitions[tonguex].id),
                                 parameterState.getParameter (paramDefinitions[tonguey].id), &processor);
    // Built after the bars along its edges it lies above them already; kept above every
    // sibling it would also cover the about box that opens over the panel.
    vowelPad.setAlwaysOnTop (false);
    place (mouthToggle);
    layout.knobs ({ modeconstrs, constrx, varirate, physireso });
    place (variLfoLamp);
    layout.knobs ({ chaosx, chaosy, chaosrate, chaostype, chaosmu });
    place (chaosToggle);

    place (chaosDisplay);
    chaosDisplay.setParameterState (&parameterState);
    // The chaos display refreshes every 50 ms and the oscilloscope every 38 ms, each on its own
    // timer.
    chaosDisplay.startTimer (50);
    place (waveView);
    waveView.attachToParameters (parameterState, pw1, blend1, md1);
    place (oscilloscope);
    oscilloscope.setProcessor (&processor);
    oscilloscope.startTimer (38);
    place (envelopeDisplay);
    // -1 in the loop slot: the first envelope has no loop parameter, unlike the aux display bound
    // to loop2.
    envelopeDisplay.attachToParameters (parameterState, attack1, decay1, sustain1, release1, -1);
    fadeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    // Steps of 0.1 from 0 (oscilloscope only) to 1 (envelope only); installEnableRules starts it
    // at 0.5.
    fadeSlider.setRange (0.0, 1.0, 0.1);
    fadeSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    place (fadeSlider);

    // Each derived x here reads ps1, pt1, pe1, pw1 or volume1, all built earlier.
    layout.knobs ({ lfowave, lforate, lfoend, lfoquantize, lfovolume });
    // Right edges of the lfoend, lfoquantize and lfovolume knobs, 138, 207 and 426 in the design,
    // plus 430; set before the lamps, whose bounds are read from them.
    lfoArrowX = { (float) knobs[lfoend]->getRight(), (float) knobs[lfoquantize]->getRight(),
                  (float) knobs[lfovolume]->getRight(), (float) knobs[lfovolume]->getRight() + 4.0f };
    lfoLineY = 180.0f;
    place (lfoPitchLamp);
    place (lfoTightLamp);
    place (lfoGainLamp);

    // The aux toggle, display and loopToggle come before the aux knobs, since attack2's x follows
    // loopToggle's right edge.
    place (auxEnvelopeToggle);
    place (auxEnvelopeDisplay);
    auxEnvelopeDisplay.attachToParameters (parameterState, attack2, decay2, sustain2, release2, loop2);
    place (loopToggle);
    layout.knobs ({ attack2, decay2, sustain2, release2, velocity2, toTight, toVib, toFreq });

    // Each toggle 3 px right of and 12 px above the one before: (312, 240), (315, 228), (318,
    // 216); slots 2 to 4 match bindToggle's order.
    createToggle (choiron2, choirDarkToggle, buttonAttachments[2], choirToggleX + 0, 240);
    createToggle (choiron3, choirBrightToggle, buttonAttachments[3], choirToggleX + 3, 228);
    createToggle (choiron4, choirMidToggle, buttonAttachments[4], choirToggleX + 6, 216);
    // spread's x follows choirMidToggle's right edge, so the toggles come first.
    layout.knobs ({ spread, tunings, wetmix });

    layout.knobs ({ delay, regen, mod, shimmer, mix });
    place (fxToggle);

    layout.knobs ({ mideq, midhz, midq });
    place (midEqDisplay);
    midEqDisplay.attachToParameters (parameterState);

    // Last, because it hooks the knobs and toggles built above and replaces the onClick of the aux
    // envelope, fx, mouth and chaos toggles.
    installEnableRules();
}
