// Controls whose parameter has no effect in the current setting are disabled or dimmed,
// whoever changes the setting: the user, the host or a preset.
#include "presets/Preset.h"
#include "tests/gui/EditorTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace editortest;
using namespace ParamRow;

namespace
{
// Pairs a component accessor with the alpha it should have; a plain function pointer lets the
// static case table name a window member before any window exists.
struct Dim
{
    juce::Component& (*of) (MainWindow&);
    float alpha;
};

// Each accessor reads the component from the window it is given, so one table serves every window
// the fixture opens.
juce::Component& chaosToggleOf (MainWindow& w) { return w.chaosToggle; }
juce::Component& vowelPadOf (MainWindow& w) { return w.vowelPad; }
juce::Component& osc2CaptionOf (MainWindow& w) { return *w.captions[blend1]; }

// One scenario: steps are set in order, then each row in enabled must be enabled, each row in
// disabled disabled, and each Dim's alpha must match within 0.003.
struct RuleCase
{
    const char* name;
    std::vector<std::pair<const char*, float>> steps; // plain values, set in order as a host would
    // Rows are ParamRow indices, used both with knob() and to name the parameter in failure
    // messages.
    std::vector<int> enabled, disabled;                // knob rows
    std::vector<Dim> dims;
};

// Lets gtest print a failing case by its name instead of dumping its bytes.
void PrintTo (const RuleCase& c, std::ostream* os) { *os << c.name; }

const std::vector<int> mouthKnobs { tonguex, tonguey, modeconstrs };
const std::vector<int> characterKnobs { constrx, varirate };
const std::vector<int> chaosKnobs { chaosx, chaosy, chaosrate, chaostype, chaosmu };

// Concatenates in the order given and keeps duplicates: join ({ mouthKnobs, characterKnobs })
// gives 5 rows.
std::vector<int> join (std::initializer_list<std::vector<int>> parts)
{
    std::vector<int> all;
    for (const auto& p : parts)
        all.insert (all.end(), p.begin(), p.end());
    return all;
}

// Each case first puts its trigger in the other state, so the last step is a real change; e.g.
// lfoOff sets lfowave 0.25 then 0 and expects the four LFO knobs disabled. With physimouth at 0,
// mouth, character and chaos knobs are all disabled even with modeconstrs 5 and chaoson 1. A blend
// of 1e-6 is expected to lift the caption from 0.25 to 0.9.
const RuleCase ruleCases[] = {
    { "characterFourMouthOn", { { "physimouth", 1 }, { "modeconstrs", 5 }, { "modeconstrs", 4 } },
      mouthKnobs, characterKnobs, {} },
    { "characterFiveMouthOn", { { "physimouth", 1 }, { "modeconstrs", 4 }, { "modeconstrs", 5 } },
      join ({ mouthKnobs, characterKnobs }), {}, {} },
    { "mouthOffDisablesWhateverCharacterSays", { { "chaoson", 1 }, { "modeconstrs", 5 }, { "physimouth", 1 }, { "physimouth", 0 } },
      {}, join ({ mouthKnobs, characterKnobs, chaosKnobs }), { { chaosToggleOf, 0.2f }, { vowelPadOf, 0.4f } } },
    { "mouthBackOnRestoresChaosWhenArmed", { { "chaoson", 1 }, { "physimouth", 0 }, { "physimouth", 1 } },
      join ({ mouthKnobs, chaosKnobs }), {}, { { chaosToggleOf, 1.0f }, { vowelPadOf, 1.0f } } },
    { "mouthBackOnKeepsChaosOffWhenNotArmed", { { "chaoson", 0 }, { "physimouth", 0 }, { "physimouth", 1 } },
      mouthKnobs, chaosKnobs, {} },
    { "armingChaosWithMouthOffChangesNothing", { { "physimouth", 0 }, { "chaoson", 0 }, { "chaoson", 1 } },
      {}, chaosKnobs, { { chaosToggleOf, 0.2f } } },
    { "chaosOffWithMouthOn", { { "physimouth", 1 }, { "chaoson", 1 }, { "chaoson", 0 } },
      mouthKnobs, chaosKnobs, {} },
    { "lfoOff", { { "lfowave", 0.25f }, { "lfowave", 0 } }, {}, { lforate, lfoend, lfoquantize, lfovolume }, {} },
    { "lfoWaveChosen", { { "lfowave", 0 }, { "lfowave", 0.75f } }, { lforate, lfoend, lfoquantize, lfovolume }, {}, {} },
    { "formantsOff", { { "bpfilter1", 0.5f }, { "bpfilter1", 0 } }, {}, { bpshift1, bpreso, bpbright }, {} },
    { "formantSetChosen", { { "bpfilter1", 0 }, { "bpfilter1", 0.25f } }, { bpshift1, bpreso, bpbright }, {}, {} },
    { "blendZeroDimsOsc2", { { "blend1", 0.5f }, { "blend1", 0 } }, {}, {}, { { osc2CaptionOf, 0.25f } } },
    { "smallestBlendShowsOsc2", { { "blend1", 0 }, { "blend1", 1.0e-6f } }, {}, {}, { { osc2CaptionOf, 0.9f } } },
    { "effectsOff", { { "fxon", 1 }, { "fxon", 0 } }, {}, { delay, regen, mod, shimmer, mix }, {} },
    { "effectsOn", { { "fxon", 0 }, { "fxon", 1 } }, { delay, regen, mod, shimmer, mix }, {}, {} },
    { "auxEnvelopeOff", { { "env2on", 1 }, { "env2on", 0 } }, {}, { attack2, decay2, sustain2, release2, velocity2, toTight, toVib, toFreq }, {} },
    { "auxEnvelopeOn", { { "env2on", 0 }, { "env2on", 1 } }, { attack2, decay2, sustain2, release2, velocity2, toTight, toVib, toFreq }, {}, {} },
};

// Parameterised over ruleCases; the window and its helpers come from WindowFixture.
class EnableRule : public WindowFixture,
                   public ::testing::WithParamInterface<RuleCase> {};

class EnableRules : public WindowFixture {};
}

TEST_P (EnableRule, FollowsItsTrigger)
{
    const auto& c = GetParam();
    // The window opens before the steps, so these cases check the reaction to changes rather than
    // the first states.
    openWindow();

    for (const auto& [id, value] : c.steps)
        setPlain (id, value);

    for (int row : c.enabled)
        EXPECT_TRUE (knob (row).isEnabled()) << paramDefinitions[(size_t) row].id;
    for (int row : c.disabled)
        EXPECT_FALSE (knob (row).isEnabled()) << paramDefinitions[(size_t) row].id;
    // Alphas are compared within 0.003.
    for (const auto& d : c.dims)
        EXPECT_NEAR (d.of (*window).getAlpha(), d.alpha, 0.003f);

    // Dimmed, never disabled.
    EXPECT_TRUE (window->chaosToggle.isEnabled());
    EXPECT_TRUE (window->vowelPad.isEnabled());
}

// Each instance is named after its case, so names must be unique and valid as test names.
INSTANTIATE_TEST_SUITE_P (MainWindow, EnableRule, ::testing::ValuesIn (ruleCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// Values are set with no window open, so the window's build alone must produce the disabled
// states.
TEST_F (EnableRules, AReopenedWindowShowsTheSameStates)
{
    // Rules run once while the window is built, not only on changes.
    setPlain ("lfowave", 0);
    setPlain ("fxon", 0);
    setPlain ("env2on", 0);
    setPlain ("physimouth", 0);
    setPlain ("bpfilter1", 0);
    openWindow();

    for (int row : join ({ { lforate, lfoend, lfoquantize, lfovolume, delay, regen, mod, shimmer, mix,
                             attack2, velocity2, bpshift1, bpbright }, mouthKnobs, chaosKnobs }))
        EXPECT_FALSE (knob (row).isEnabled()) << paramDefinitions[(size_t) row].id;
    // The loop toggle follows env2on, here 0, and the vowel pad is dimmed to 0.4 because
    // physimouth is 0.
    EXPECT_FALSE (window->loopToggle.isEnabled());
    EXPECT_NEAR (window->vowelPad.getAlpha(), 0.4f, 0.003f);
}

// A host may change a parameter right before it opens the editor, before the parameter state
// has copied the value into its tree (it does so on a timer): each rule starts from the
// parameter itself, as the controls' attachments do.
TEST_F (EnableRules, FirstStatesFollowAChangeMadeJustBeforeOpening)
{
    const std::vector<int> effectKnobs { delay, regen, mod, shimmer, mix };
    // flushed is the value the tree has caught up with; changed is set just before opening, while
    // the tree still holds flushed.
    const struct
    {
        const char* id;
        float flushed, changed;
        std::vector<int> rows;
        bool enabled;
    } cases[] = {
        { "fxon", 1, 0, effectKnobs, false },
        { "fxon", 0, 1, effectKnobs, true },
        { "env2on", 1, 0, { attack2, decay2, toFreq }, false },
        { "lfowave", 0.5f, 0, { lforate, lfovolume }, false },
        { "bpfilter1", 0, 0.5f, { bpshift1, bpreso, bpbright }, true },
        { "physimouth", 1, 0, mouthKnobs, false },
        { "choiron2", 1, 0, { spread, tunings, wetmix }, false },
    };

    for (const auto& c : cases)
    {
        auto tree = processor->parameterState.getParameterAsValue (c.id);
        setPlain (c.id, c.flushed);
        // Waits until the tree shows flushed, so the only lag left is that of the change made
        // next.
        ASSERT_TRUE (guitest::runMessageLoopUntil ([&] { return std::abs ((float) tree.getValue() - c.flushed) < 1.0e-6f; }))
            << c.id;

        setPlain (c.id, c.changed);
        openWindow();
        // If the tree already held changed, a rule reading the tree would pass too and the case
        // would prove nothing.
        ASSERT_NEAR ((float) tree.getValue(), c.flushed, 1.0e-6f) << c.id << ": the tree no longer lags, so this shows nothing";

        for (int row : c.rows)
            EXPECT_EQ (knob (row).isEnabled(), c.enabled) << c.id << " " << c.flushed << " -> " << c.changed << ": "
                                                           << paramDefinitions[(size_t) row].id;
        // For fxon, the toggle button must follow the parameter as well as the knobs.
        if (std::string (c.id) == "fxon")
        {
            EXPECT_EQ (window->fxToggle.getToggleState(), c.enabled);
        }
        // The window is destroyed so the next case's openWindow builds a fresh one.
        window.reset();
    }
}

TEST_F (EnableRules, ChoirKnobsFollowOneLoopTurnAfterTheClick)
{
    openWindow();
    auto& w = *window;
    const std::vector<int> choirKnobs { spread, tunings, wetmix };

    // One toggle is switched on first, so switching all three off below is a real change.
    w.choirBrightToggle.setToggleState (true, juce::sendNotificationSync);
    guitest::runMessageLoop();
    for (int row : choirKnobs)
        EXPECT_TRUE (knob (row).isEnabled());

    for (auto* t : { &w.choirDarkToggle, &w.choirBrightToggle, &w.choirMidToggle })
        t->setToggleState (false, juce::sendNotificationSync);

    // Still enabled right after the click: the rule is posted to the message loop.
    for (int row : choirKnobs)
        EXPECT_TRUE (knob (row).isEnabled());

    guitest::runMessageLoop();
    for (int row : choirKnobs)
        EXPECT_FALSE (knob (row).isEnabled());
    // After the loop turn the choiron3 parameter also reads 0.
    EXPECT_FLOAT_EQ (plain ("choiron3"), 0.0f);
}

TEST_F (EnableRules, ClosingRightAfterAChoirClickIsSafe)
{
    // i % 2 == 0 alternates the mid toggle's state, so the click follows both an on and an off
    // start.
    for (int i = 0; i < 3; ++i)
    {
        openWindow();
        window->choirMidToggle.setToggleState (i % 2 == 0, juce::sendNotificationSync);
        window->choirDarkToggle.triggerClick();
        // Destroyed right after the click, before the posted rule has had a message-loop turn.
        window.reset();
        // The posted rule finds the window gone and does nothing.
        guitest::runMessageLoop (80);
    }
    // The test passes if the posted rules run without crashing.
    SUCCEED();
}

TEST_F (EnableRules, PresetLoadWithAuxEnvelopeOffDisablesItsControls)
{
    setPlain ("env2on", 1);
    openWindow();
    ASSERT_TRUE (window->loopToggle.isEnabled());

    // The preset is built from the current state with only env2on changed to 0, so loading it
    // changes nothing else.
    auto document = processor->parameterState.copyState().createXml();
    for (auto* p : document->getChildWithTagNameIterator ("PARAM"))
        if (p->getStringAttribute ("id") == "env2on")
            p->setAttribute ("value", 0.0);
    quillmoor::Preset preset (*document, { "no aux", "test", "", "" });

    processor->presetManager.loadPreset (&preset);

    // After the load, the parameter, the toggle button, the loop toggle and all eight aux knobs
    // must agree.
    EXPECT_FLOAT_EQ (plain ("env2on"), 0.0f);
    EXPECT_FALSE (window->auxEnvelopeToggle.getToggleState());
    EXPECT_FALSE (window->loopToggle.isEnabled());
    for (int row : { attack2, decay2, sustain2, release2, velocity2, toTight, toVib, toFreq })
        EXPECT_FALSE (knob (row).isEnabled()) << paramDefinitions[(size_t) row].id;
}

TEST_F (EnableRules, FaderCrossfadesScopeAndEnvelopeCurve)
{
    openWindow();
    auto& w = *window;
    // The first fade waits for the first message-loop turn.
    EXPECT_EQ (w.oscilloscope.getAlpha(), 1.0f);
    guitest::runMessageLoop();

    // The fader starts at 0.5, which shows both views at half alpha.
    EXPECT_DOUBLE_EQ (w.fadeSlider.getValue(), 0.5);
    EXPECT_NEAR (w.oscilloscope.getAlpha(), 0.5f, 0.003f);
    EXPECT_NEAR (w.envelopeDisplay.getAlpha(), 0.5f, 0.003f);
    EXPECT_TRUE (w.oscilloscope.isVisible() && w.envelopeDisplay.isVisible());

    // A fade of 0 hides the curve and 1 hides the scope, while 0.3 shows both; the curve's alpha
    // equals the fade value.
    struct { double fade; bool scopeShown, curveShown; } cases[] = { { 0.0, true, false }, { 1.0, false, true }, { 0.3, true, true } };
    for (const auto& c : cases)
    {
        w.fadeSlider.setValue (c.fade, juce::sendNotificationSync);
        EXPECT_EQ (w.oscilloscope.isVisible(), c.scopeShown) << c.fade;
        EXPECT_EQ (w.envelopeDisplay.isVisible(), c.curveShown) << c.fade;
        EXPECT_NEAR (w.envelopeDisplay.getAlpha(), c.fade, 0.003) << c.fade;
    }
}
