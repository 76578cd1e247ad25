// The vowel pad, the noise-colour selector, the keyboard and the five displays inside
// the main window: each bound to the processor, so that what the user does reaches the
// sound and what the sound does reaches the panel.
#include "presets/Preset.h"
#include "tests/gui/DisplayTestKit.h"
#include "tests/gui/EditorTestKit.h"
#include "tests/unit/SignalMeasure.h"

#include <gtest/gtest.h>

#include <vector>

using namespace editortest;

namespace
{
// What a host hears of one parameter.
struct HostEar : juce::AudioProcessorParameter::Listener
{
    explicit HostEar (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~HostEar() override { parameter.removeListener (this); }
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool) override { ++gestures; }

    juce::AudioProcessorParameter& parameter;
    int changes = 0, gestures = 0;
};

class PanelWidgets : public ShownWindowFixture
{
protected:
    juce::AudioBuffer<float> buffer { 2, 512 };
    juce::MidiBuffer midi;

    // Blocks as a host renders them; the left channel of each kept in `out` when given.
    float render (int blocks, std::vector<float>* out = nullptr)
    {
        float peak = 0.0f;
        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            processor->processBlock (buffer, midi);
            midi.clear();
            peak = juce::jmax (peak, buffer.getMagnitude (0, 0, buffer.getNumSamples()));
            if (out != nullptr)
                out->insert (out->end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
        }
        return peak;
    }

    // A preset with one value changed, loaded as the browser loads one.
    void loadPresetWith (const char* id, float plainValue)
    {
        auto document = processor->parameterState.copyState().createXml();
        for (auto* p : document->getChildWithTagNameIterator ("PARAM"))
            if (p->getStringAttribute ("id") == id)
                p->setAttribute ("value", plainValue);
        quillmoor::Preset preset (*document, { "changed", "test", "", "" });
        processor->presetManager.loadPreset (&preset);
    }

    juce::Point<float> inWindow (juce::Component& c, juce::Point<float> local) const { return window->getLocalPoint (&c, local); }
};
}

//==============================================================================
TEST_F (PanelWidgets, NoiseSelectorChoosesTheBreathColour)
{
    auto& selector = window->noiseSelector;
    auto& typenoise = param ("typenoise");
    ASSERT_EQ (selector.getSelectedRow(), (int) plain ("typenoise"));

    // The lowest pixel row is "Pink", the top one "Blue"; the choice lands on release.
    press (inWindow (selector, { 12.0f, 29.2f }));
    EXPECT_NE (plain ("typenoise"), 2.0f);
    guitest::release (*window, inWindow (selector, { 12.0f, 29.2f }));
    EXPECT_EQ (plain ("typenoise"), 2.0f);
    guitest::click (*window, inWindow (selector, { 12.0f, 0.0f }));
    EXPECT_EQ (plain ("typenoise"), 0.0f);
    EXPECT_EQ (selector.getSelectedRow(), 0);

    // Choosing the chosen row again tells the host nothing.
    HostEar ear (typenoise);
    guitest::click (*window, inWindow (selector, { 12.0f, 3.0f }));
    EXPECT_EQ (ear.changes, 0);
    EXPECT_EQ (ear.gestures, 0);

    // A preset moves the selector on the next loop turn, without a gesture.
    loadPresetWith ("typenoise", 2.0f);
    EXPECT_EQ (selector.getSelectedRow(), 0);
    guitest::runMessageLoop();
    EXPECT_EQ (selector.getSelectedRow(), 2);
    EXPECT_EQ (ear.gestures, 0);
}

TEST_F (PanelWidgets, ClosingRightAfterAPresetLoadMovingTheNoiseColourIsSafe)
{
    for (float value : { 2.0f, 1.0f, 0.0f })
    {
        loadPresetWith ("typenoise", value);
        window.reset(); // the posted update finds the editor gone
        guitest::runMessageLoop (100);
        EXPECT_EQ (plain ("typenoise"), value);
        openWindow();
        EXPECT_EQ (window->noiseSelector.getSelectedRow(), (int) value);
    }
}

//==============================================================================
TEST_F (PanelWidgets, KeyboardPlaysTheProcessorAndShowsTheHostsNotes)
{
    auto& keys = window->keyboard;
    processor->prepareToPlay (48000.0, 512);
    EXPECT_LT (render (4), 1e-6f);

    const auto key = keys.getRectangleForKey (60);
    const auto onKey = inWindow (keys, { key.getCentreX(), key.getBottom() - 4.0f });
    press (onKey);
    EXPECT_TRUE (processor->keyboardState.isNoteOn (1, 60));
    EXPECT_GT (render (20), 0.01f) << "the clicked note sounds";
    guitest::release (*window, onKey);
    EXPECT_FALSE (processor->keyboardState.isNoteOn (1, 60));

    // A note from the host lights its key in the window; keys outside 36..95 stay veiled.
    auto keyColour = [&] (int note)
    {
        const auto r = keys.getRectangleForKey (note);
        const auto shot = window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f);
        return shot.getPixelAt ((int) (keys.getX() + r.getX() + 0.3f * r.getWidth()), (int) (keys.getY() + r.getBottom() - 3.0f));
    };
    const auto unlit = keyColour (64);
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, 0.9f), 0);
    render (1);
    // The keyboard's own timer notices.
    EXPECT_TRUE (guitest::runMessageLoopUntil ([&] { return guitest::channelDistance (keyColour (64), unlit) > 20; }));
    EXPECT_LT (keyColour (35).getBrightness(), keyColour (36).getBrightness() - 0.1f);
    EXPECT_LT (keyColour (96).getBrightness(), keyColour (95).getBrightness() - 0.1f);
    processor->keyboardState.allNotesOff (1);
}

//==============================================================================
// A sustained note sung through the editor: dragging the pad toward the front of the
// mouth lifts the vowel's second formant.
class PadThroughTheEditor : public ProcessorFixture {};

TEST_F (PadThroughTheEditor, DragsMoveTheSungFormants)
{
    constexpr double fs = 48000.0;
    for (auto [id, value] : { std::pair { "physimouth", 1.0f }, { "chaoson", 0.0f }, { "modeconstrs", 0.0f },
                              { "bpfilter1", 0.0f }, { "breathnoise", 0.0f }, { "fxon", 0.0f }, { "rf1", 0.0f },
                              { "lfowave", 0.0f }, { "physireso", 1.0f } })
        setPlain (id, value);

    auto editor = std::make_unique<PlainSynthAudioProcessorEditor> (*processor);
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);
    ASSERT_EQ (editor->getWidth(), 1296) << "the window drawn at twice its design size";
    auto& pad = editor->mainWindow->vowelPad;

    processor->prepareToPlay (fs, 512);
    processor->keyboardState.noteOn (1, 45, 0.8f); // A2: harmonics every 110 Hz
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    auto sing = [&]
    {
        std::vector<float> out;
        for (int i = 0; i < 250; ++i) // the tract moves at a limited speed: keep the last 100
        {
            processor->processBlock (buffer, midi);
            if (i >= 150)
                out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
        }
        return out;
    };
    // The power above 1.8 kHz against 600..1200 Hz: "oo" keeps F2 low, "ee" lifts it.
    auto f2Balance = [&] (const std::vector<float>& signal)
    {
        const auto spectrum = measure::powerSpectrum (signal, 13);
        return measure::toDb (measure::bandPower (spectrum, fs, 1800.0, 3000.0) / measure::bandPower (spectrum, fs, 600.0, 1200.0));
    };

    // Press at the back of the mouth, closed; the pad's own timer writes while it is held.
    guitest::press (pad, { 1.0f, 83.0f });
    guitest::runMessageLoopUntil ([&] { return std::abs (plain ("tonguex")) <= 0.02f && std::abs (plain ("tonguey")) <= 0.02f; });
    EXPECT_NEAR (plain ("tonguex"), 0.0f, 0.02f);
    EXPECT_NEAR (plain ("tonguey"), 0.0f, 0.02f);
    const auto back = sing();

    for (float x = 10.0f; x <= 83.0f; x += 10.0f)
        guitest::dragTo (pad, { juce::jmin (x, 83.0f), 83.0f });
    guitest::dragTo (pad, { 83.0f, 83.0f });
    guitest::runMessageLoopUntil ([&] { return std::abs (plain ("tonguex") - 1.0f) <= 0.02f; });
    EXPECT_NEAR (plain ("tonguex"), 1.0f, 0.02f);
    const auto front = sing();
    guitest::release (pad, { 83.0f, 83.0f });

    EXPECT_GT (measure::bandPower (measure::powerSpectrum (front, 13), fs, 200.0, 3000.0), 1e-3) << "the note sings";
    EXPECT_GT (f2Balance (front), f2Balance (back) + 10.0) << "back " << f2Balance (back) << " dB, front " << f2Balance (front) << " dB";

    processor->keyboardState.allNotesOff (1);
    editor.reset();
}

//==============================================================================
TEST_F (PanelWidgets, DisplaysFollowTheirParameters)
{
    auto& w = *window;
    using namespace ParamRow;

    setPlain ("pw1", 0.5f);
    EXPECT_FLOAT_EQ (w.waveView.getTightness(), 0.49f);

    setPlain ("attack1", 0.01f);
    const int shortAttack = w.envelopeDisplay.getLastIndex();
    setPlain ("attack1", 2.0f);
    EXPECT_GT (w.envelopeDisplay.getLastIndex(), shortAttack + 600) << "two seconds more of attack at 600 steps a second";

    setPlain ("env2on", 1.0f);
    setPlain ("loop2", 1.0f);
    EXPECT_TRUE (w.auxEnvelopeDisplay.isLooping());
    EXPECT_TRUE (w.auxEnvelopeDisplay.isActive());
    EXPECT_FALSE (w.envelopeDisplay.isLooping()) << "the amplitude curve never loops";
    setPlain ("env2on", 0.0f);
    EXPECT_FALSE (w.auxEnvelopeDisplay.isActive());

    setPlain ("mideq", 0.0f);
    EXPECT_NEAR (w.midEqDisplay.getCurveHeights().back(), 50.0f, 0.5f);
    setPlain ("mideq", 12.0f);
    EXPECT_LT (w.midEqDisplay.getCurveHeights().back(), 25.0f) << "a high shelf of +12 dB lifts the right end";

    setPlain ("chaosmu", 0.37f);
    setPlain ("chaostype", 1.0f);
    w.chaosDisplay.pollParameters();
    EXPECT_FLOAT_EQ (w.chaosDisplay.getMu(), 0.37f);
    EXPECT_FLOAT_EQ (w.chaosDisplay.getMix(), 1.0f);

    EXPECT_TRUE (w.chaosDisplay.isTimerRunning());
    EXPECT_EQ (w.chaosDisplay.getTimerInterval(), 50);
    EXPECT_EQ (w.oscilloscope.getTimerInterval(), 38);
}

// The fader crossfades the scope and the amplitude curve where they overlap.
TEST_F (PanelWidgets, FaderCrossfadesScopeAndEnvelopeCurveOnScreen)
{
    auto& w = *window;
    guitest::runMessageLoop(); // the first fade waits for a loop turn
    ASSERT_NEAR (w.oscilloscope.getAlpha(), 0.5f, 0.003f);

    const auto area = w.envelopeDisplay.getBounds();
    auto shotAt = [&] (double fade)
    {
        w.fadeSlider.setValue (fade, juce::sendNotificationSync);
        return w.createComponentSnapshot (area, true, 2.0f);
    };
    const auto scopeOnly = shotAt (0.0), half = shotAt (0.5), curveOnly = shotAt (1.0);
    EXPECT_FALSE (w.oscilloscope.isVisible());
    EXPECT_TRUE (w.envelopeDisplay.isVisible());

    // Where the curve differs most from the scope, half way lies between the two.
    juce::Point<int> most;
    int largest = 0;
    for (int y = 0; y < curveOnly.getHeight(); ++y)
        for (int x = 0; x < curveOnly.getWidth(); ++x)
            if (const int d = guitest::channelDistance (curveOnly.getPixelAt (x, y), scopeOnly.getPixelAt (x, y)); d > largest)
            {
                largest = d;
                most = { x, y };
            }
    ASSERT_GT (largest, 30) << "the curve shows where the scope does not";
    const auto a = scopeOnly.getPixelAt (most.x, most.y), b = curveOnly.getPixelAt (most.x, most.y), m = half.getPixelAt (most.x, most.y);
    for (auto [lo, hi, mid] : { std::tuple { a.getRed(), b.getRed(), m.getRed() }, { a.getGreen(), b.getGreen(), m.getGreen() },
                                { a.getBlue(), b.getBlue(), m.getBlue() } })
    {
        if (std::abs (hi - lo) < 20)
            continue;
        const float t = (float) (mid - lo) / (float) (hi - lo);
        EXPECT_GT (t, 0.2f);
        EXPECT_LT (t, 0.8f);
    }
}

// Notes through the processor: the window's scope shows the voices' periodic wave.
TEST_F (PanelWidgets, ScopeShowsAHeldNoteAtItsPeriod)
{
    auto& scope = window->oscilloscope;
    window->fadeSlider.setValue (0.0, juce::sendNotificationSync);
    constexpr double rate = 44100.0;
    processor->prepareToPlay (rate, 512);
    midi.addEvent (juce::MidiMessage::noteOn (1, 69, 1.0f), 0);
    render ((int) (0.4 * rate / 512));
    while (processor->scopeWritePosition < 1024)
        render (1);

    ASSERT_TRUE (scope.pollScope());
    std::vector<float> ys;
    for (const auto& p : displaytest::pathPoints (scope.buildTrace (scope.getWidth(), scope.getHeight())))
        ys.push_back (p.y);
    ASSERT_EQ ((int) ys.size(), scope.getWidth());

    // Two samples a pixel: 440 Hz repeats every 44100 / 880 = 50.1 pixels.
    const int lag = displaytest::bestLag (ys, 10, 80, 0, (int) ys.size());
    EXPECT_NEAR (lag, rate / 880.0, 1.0);
    EXPECT_GT (displaytest::correlationAtLag (ys, lag, 0, (int) ys.size()), 0.8);
    processor->keyboardState.allNotesOff (1);
}

