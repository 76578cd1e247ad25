// The main window's 40 ms tick: the help box follows the control under the mouse, the
// lamps and the meter show what the audio thread publishes, the rate label its value,
// and a tick repaints nothing but what changed.
#include "editor/HelpTexts.h"
#include "tests/gui/EditorTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <vector>

using namespace editortest;

namespace
{
class MainWindowTimer : public ShownWindowFixture
{
protected:
    const juce::String& helpShown() const { return window->myToolTipWindow.getText(); }
};

const juce::String tuningHelp = quillmoor::helpTexts::lookUp ("a4tune");
}

TEST_F (MainWindowTimer, HelpBoxExplainsTheControlUnderTheMouse)
{
    ASSERT_TRUE (tuningHelp.startsWith ("Reference tuning."));
    auto& w = *window;

    struct Case
    {
        const char* what;
        std::function<void()> move;
        juce::String expected;
    };
    const Case cases[] = {
        { "the tuning bar", [&] { hover (knob (ParamRow::a4tune)); }, tuningHelp },
        { "an empty area", [&] { hover ({ 645.0f, 150.0f }); ASSERT_EQ (underMouse(), &w); }, {} },
        { "a knob without entry", [&] { hover (knob (ParamRow::volume1)); }, {} },
        { "the noise selector", [&] { hover (w.noiseSelector); ASSERT_EQ (underMouse(), &w.noiseSelector); }, {} },
        { "the help box", [&] { hover (w.myToolTipWindow); ASSERT_EQ (underMouse(), &w.myToolTipWindow); }, {} },
        { "a caption", [&] { hover (*w.captions[ParamRow::ps1]); }, {} },
        { "the vowel pad", [&] { hover (w.vowelPad); }, quillmoor::helpTexts::lookUp ("sliderXY") },
        { "a value box", [&] { hover (knob (ParamRow::ps1).getBounds().getCentre().toFloat().withY (94.0f)); },
          "Pitch offset at note start." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // From a control that shows its entry, so that emptying shows too.
        hover (knob (ParamRow::a4tune));
        w.timerCallback();
        ASSERT_EQ (helpShown(), tuningHelp);

        c.move();
        w.timerCallback(); // one tick is enough
        EXPECT_EQ (helpShown(), c.expected);
    }

    // The running timer does the same by itself. (Tests in other processes may share
    // the display's pointer: it is put back on every turn.)
    hover (knob (ParamRow::volume1));
    w.timerCallback();
    guitest::runMessageLoopUntil ([&]
    {
        hover (knob (ParamRow::a4tune));
        return helpShown().isNotEmpty();
    });
    EXPECT_EQ (helpShown(), tuningHelp);
}

TEST_F (MainWindowTimer, LeavingADraggedKnobEmptiesTheBoxUntilThePointerReturns)
{
    auto& w = *window;
    auto& pitch = knob (ParamRow::ps1);
    const auto centre = pitch.getBounds().getCentre().toFloat();
    const juce::String pitchHelp = "Pitch offset at note start.";

    press (centre);
    w.timerCallback();
    EXPECT_EQ (helpShown(), pitchHelp);

    for (auto outside : { juce::Point<float> (centre.x, 150.0f), juce::Point<float> (300.0f, 60.0f) })
    {
        dragTo (outside);
        w.timerCallback();
        EXPECT_EQ (helpShown(), "") << outside.toString() << " (over another control, the drag still owns the mouse)";
    }

    dragTo (centre + juce::Point<float> (3.0f, 0.0f));
    w.timerCallback();
    EXPECT_EQ (helpShown(), pitchHelp);

    guitest::release (w, centre);
}

TEST_F (MainWindowTimer, RoundLampsFollowThePublishedLfoWhenTheirAmountIsSet)
{
    auto& w = *window;
    using Lamp = quillmoor::PassiveLed MainWindow::*;
    struct Case
    {
        Lamp lamp;
        const char* amount;
        float amountValue, lfo;
        juce::uint32 expected;
    };
    const Case cases[] = {
        { &MainWindow::lfoPitchLamp, "lfoend", 0.0f, 1.0f, 0xff000004 },          // no amount: dark whatever the LFO does
        { &MainWindow::lfoPitchLamp, "lfoend", 0.0015f, 0.5f, 0xffbf6004 },      // (0.5 + 1) / 2 = 0.75
        { &MainWindow::lfoPitchLamp, "lfoend", 1.0f, 1.0f, 0xffff8004 },
        { &MainWindow::lfoPitchLamp, "lfoend", 1.0f, -1.0f, 0xff000004 },
        { &MainWindow::lfoTightLamp, "lfoquantize", 0.0f, 0.5f, 0xff000004 },
        { &MainWindow::lfoTightLamp, "lfoquantize", 0.3f, 0.0f, 0xff7f4004 },
        { &MainWindow::lfoGainLamp, "lfovolume", 0.0f, 0.5f, 0xff000004 },
        { &MainWindow::lfoGainLamp, "lfovolume", 0.7f, -0.5f, 0xff3f2004 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.amount) + " " + juce::String (c.amountValue) + ", lfo " + juce::String (c.lfo));
        setPlain (c.amount, c.amountValue);
        processor->lfoDisplayValue = c.lfo;
        w.timerCallback();
        EXPECT_EQ ((w.*c.lamp).colour.getARGB(), c.expected);
    }
}

TEST_F (MainWindowTimer, VibratoLampNeedsRateMouthAndCharacterFive)
{
    auto& w = *window;
    processor->variLfoDisplayValue = 0.5f;
    struct Case
    {
        const char* what;
        float rate, mouth, character;
        juce::uint32 expected;
    };
    const Case cases[] = {
        { "all on", 4.0f, 1, 5, 0xffbf6004 },
        { "rate just above 0.1 normalised", 1.0f, 1, 5, 0xffbf6004 },
        { "rate below 0.1 normalised", 0.8f, 1, 5, 0xff000004 },
        { "mouth off", 4.0f, 0, 5, 0xff000004 },
        { "character 4", 4.0f, 1, 4, 0xff000004 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setPlain ("varirate", c.rate);
        setPlain ("physimouth", c.mouth);
        setPlain ("modeconstrs", c.character);
        w.timerCallback();
        EXPECT_EQ (w.variLfoLamp.colour.getARGB(), c.expected);
    }
}

TEST_F (MainWindowTimer, MeterColourAndGlide)
{
    auto& w = *window;
    auto& meter = w.outputMeter;

    processor->outputPeakLevel = 0.0f;
    w.timerCallback();
    EXPECT_EQ (meter.colour, juce::Colour::fromHSV (0.59f, 0.2f, 0.2f, 1.0f));
    EXPECT_EQ (meter.level, 0.0f);

    processor->outputPeakLevel = 1.0f;
    w.timerCallback();
    EXPECT_EQ (meter.colour.getARGB(), 0xffff0000u);

    // A steady peak is approached by a factor 0.8 per tick.
    meter.level = 0.0f;
    processor->outputPeakLevel = 0.5f;
    for (int tick = 1; tick <= 10; ++tick)
    {
        w.timerCallback();
        EXPECT_NEAR (meter.level, 0.5f * (1.0f - std::pow (0.8f, (float) tick)), 1e-5f) << tick;
    }

    // Silence takes it back to exactly 0; a peak that is not a number lights nothing.
    processor->outputPeakLevel = 0.0f;
    for (int tick = 0; tick < 200; ++tick)
        w.timerCallback();
    EXPECT_EQ (meter.level, 0.0f);
    processor->outputPeakLevel = std::numeric_limits<float>::quiet_NaN();
    w.timerCallback();
    EXPECT_EQ (meter.level, 0.0f);
    EXPECT_EQ (meter.colour, juce::Colour::fromHSV (0.59f, 0.2f, 0.2f, 1.0f));
}

TEST_F (MainWindowTimer, ModulationRateLabel)
{
    auto& w = *window;
    EXPECT_EQ (w.modRateLabel.getText(), "6.0 Hz Fixed");

    for (auto [rate, text] : { std::pair { 6.0f, "Mod: 6.0 Hz" }, { 5.96f, "Mod: 6.0 Hz" }, { 0.0f, "Mod: 0.0 Hz" }, { 12.34f, "Mod: 12.3 Hz" } })
    {
        processor->modRateDisplayValue = rate;
        w.timerCallback();
        EXPECT_EQ (w.modRateLabel.getText(), text) << rate;
    }
}

namespace
{
// Stands in for the window's cached image and records every area the window or one of
// its children asks to have repainted (and keeps the requests from the screen).
struct RepaintRecorder : juce::CachedComponentImage
{
    std::vector<juce::Rectangle<int>>& areas;
    bool& wholeWindow;

    RepaintRecorder (std::vector<juce::Rectangle<int>>& a, bool& whole) : areas (a), wholeWindow (whole) {}
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { wholeWindow = true; return false; }
    bool invalidate (const juce::Rectangle<int>& area) override { areas.push_back (area); return false; }
    void releaseResources() override {}
};
}

TEST_F (MainWindowTimer, ATickRepaintsOnlyWhatChanged)
{
    auto& w = *window;
    std::vector<juce::Rectangle<int>> areas;
    bool wholeWindow = false;

    hover ({ 645.0f, 150.0f });
    w.timerCallback(); // settles the box, the labels and the lamps
    w.setCachedComponentImage (new RepaintRecorder (areas, wholeWindow));
    wholeWindow = false; // installing it asked for one whole repaint

    w.timerCallback();
    EXPECT_FALSE (wholeWindow);
    EXPECT_TRUE (areas.empty()) << "an idle panel repaints nothing, first " << (areas.empty() ? "" : areas[0].toString());

    // The LFO moves three lamps, the output the meter, the rate its label, the mouse the box.
    for (const char* amount : { "lfoend", "lfoquantize", "lfovolume" })
        setPlain (amount, 0.5f);
    processor->lfoDisplayValue = 0.2f;
    processor->outputPeakLevel = 0.4f;
    processor->modRateDisplayValue = 5.2f;
    hover (knob (ParamRow::a4tune));
    areas.clear();
    w.timerCallback();

    const juce::Component* allowed[] { &w.lfoPitchLamp, &w.lfoTightLamp, &w.lfoGainLamp, &w.outputMeter, &w.modRateLabel,
                                       &w.myToolTipWindow };
    std::set<const juce::Component*> repainted;
    for (auto area : areas)
    {
        const auto* owner = std::find_if (std::begin (allowed), std::end (allowed), [area] (auto* c) { return c->getBounds().contains (area); });
        EXPECT_NE (owner, std::end (allowed)) << area.toString() << " is not a lamp, the rate label or the help box";
        if (owner != std::end (allowed))
            repainted.insert (*owner);
    }
    EXPECT_EQ (repainted.size(), std::size (allowed));
    EXPECT_FALSE (wholeWindow);

    w.setCachedComponentImage (nullptr);
}

// Every display the editor drives from a timer of its own (the scope, the pad, the LFO
// curve, ...) repaints nothing while nothing it shows changes: an open, idle editor costs
// the host next to nothing.
TEST_F (MainWindowTimer, EveryTimerOfAnIdleEditorRepaintsNothing)
{
    auto& w = *window;
    processor->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi); // silence fills the scope

    std::vector<juce::Timer*> timers;
    std::function<void (juce::Component&)> collect = [&] (juce::Component& c)
    {
        if (auto* t = dynamic_cast<juce::Timer*> (&c))
            timers.push_back (t);
        for (auto* child : c.getChildren())
            collect (*child);
    };
    collect (w);
    ASSERT_GE (timers.size(), 4u); // the window, the scope, the pad and the LFO curve at least

    const auto tickAll = [&] { for (auto* t : timers) t->timerCallback(); };
    tickAll();
    tickAll(); // everything shows what there is

    std::vector<juce::Rectangle<int>> areas;
    bool wholeWindow = false;
    w.setCachedComponentImage (new RepaintRecorder (areas, wholeWindow));
    wholeWindow = false;

    for (int tick = 0; tick < 3; ++tick)
        tickAll();
    EXPECT_FALSE (wholeWindow);
    EXPECT_TRUE (areas.empty()) << areas.size() << " repaints, first " << (areas.empty() ? "" : areas[0].toString());

    // Sound in the scope and a moved pad are drawn.
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, 0.5f * std::sin (0.05f * (float) i));
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    processor->processBlock (buffer, midi);
    setPlain ("tonguex", 0.9f);
    areas.clear();
    tickAll();
    const auto hits = [&] (const juce::Component& c)
    {
        const auto bounds = c.getBounds();
        return std::any_of (areas.begin(), areas.end(), [&] (auto a) { return bounds.intersects (a); });
    };
    EXPECT_TRUE (hits (w.oscilloscope));
    EXPECT_TRUE (hits (w.vowelPad));

    w.setCachedComponentImage (nullptr);
}

// While a knob waits for a controller the label shows, red but for a flash of the normal
// text colour every tenth tick; it hides once the controller is learnt.
TEST_F (MainWindowTimer, LearnLabelBlinksWhileAKnobWaitsForAController)
{
    auto& w = *window;
    auto& learn = *w.learnAttachments.front();
    processor->prepareToPlay (48000.0, 512);
    w.timerCallback();
    ASSERT_FALSE (w.ccStateLabel.isVisible());

    learn.handleMenuResult (quillmoor::MidiCCLearnAttachment::learnItem);
    ASSERT_TRUE (learn.isTimerRunning());
    const auto normal = w.findColour (juce::Label::textColourId, false);
    ASSERT_NE (normal, juce::Colour (0xffff0000));

    for (int tick = 1; tick <= 21; ++tick)
    {
        w.timerCallback();
        EXPECT_TRUE (w.ccStateLabel.isVisible()) << tick;
        EXPECT_EQ (w.ccStateLabel.findColour (juce::Label::textColourId), tick % 10 == 0 ? normal : juce::Colour (0xffff0000)) << tick;
    }

    // The audio thread binds the next controller; the knob's own tick sees it and stops.
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 21, 64), 0);
    processor->processBlock (buffer, midi);
    ASSERT_TRUE (guitest::runMessageLoopUntil ([&] { return ! learn.isTimerRunning(); }));

    w.timerCallback();
    EXPECT_FALSE (w.ccStateLabel.isVisible());
    EXPECT_EQ (w.ccBlinkCounter, 0);
}
