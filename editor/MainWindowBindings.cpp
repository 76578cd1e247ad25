// Bindings beyond the attachments, and the rules that enable or dim controls whose
// parameter has no effect in the current setting. Every rule reads the parameters
// afresh, so it follows automation and presets as well as the user.
#include "editor/MainWindow.h"
#include "engine/PlainSynthAudioProcessor.h"

#include <cmath>

namespace
{
using namespace ParamRow;

// Targets of the rules, by parameter-table row.
constexpr std::initializer_list<int> formantRows { bpshift1, bpreso, bpbright };
constexpr std::initializer_list<int> lfoAmountRows { lforate, lfoend, lfoquantize, lfovolume };
constexpr std::initializer_list<int> auxEnvelopeRows { attack2, decay2, sustain2, release2, velocity2, toTight, toVib, toFreq };
constexpr std::initializer_list<int> effectRows { delay, regen, mod, shimmer, mix };
constexpr std::initializer_list<int> choirRows { spread, tunings, wetmix };
constexpr std::initializer_list<int> mouthRows { tonguex, tonguey, modeconstrs };
constexpr std::initializer_list<int> characterRows { constrx, varirate };
constexpr std::initializer_list<int> chaosRows { chaosx, chaosy, chaosrate, chaostype, chaosmu };

// How far from a grid point a pitch value still counts as on it: a few float steps, so a value
// that went through a host's double or a state's text stays where it is. A grid step is 1/72.
constexpr float onGridTolerance = 1.0e-6f;
}

float MainWindow::normalisedValue (const char* id) const
{
    if (auto* p = parameterState.getParameter (id))
        return p->getValue();
    return 0.0f;
}

void MainWindow::setKnobsEnabled (std::initializer_list<int> rows, bool enabled)
{
    for (auto row : rows)
        if (auto& knob = knobs[(size_t) row])
            knob->setEnabled (enabled);
}

void MainWindow::installEnableRules()
{
    auto onKnobChange = [this] (int row, void (MainWindow::*rule)())
    {
        if (auto& knob = knobs[(size_t) row])
            knob->onValueChange = [this, rule] { (this->*rule)(); };
    };

    onKnobChange (blend1, &MainWindow::updateBlendAlpha);
    onKnobChange (bpfilter1, &MainWindow::updateFormantEnables);
    onKnobChange (lfowave, &MainWindow::updateLfoEnables);
    onKnobChange (modeconstrs, &MainWindow::updateCharacterEnables);

    auxEnvelopeToggle.onClick = [this] { updateAuxEnvelopeEnables(); };
    fxToggle.onClick = [this] { updateEffectEnables (fxToggle.getToggleState()); };
    mouthToggle.onClick = [this] { updateMouthEnables(); };
    chaosToggle.onClick = [this] { updateChaosEnables(); };
    fadeSlider.onValueChange = [this] { updateScopeFade(); };

    runEnableRulesOnce();

    // The first fade runs on the first message-loop turn after construction.
    fadeSlider.setValue (0.5, juce::sendNotificationAsync);
}

void MainWindow::runEnableRulesOnce()
{
    updateMouthEnables();
    updateBlendAlpha();
    updateFormantEnables();
    updateLfoEnables();
    updateAuxEnvelopeEnables();
    // From the parameter, as the toggle's attachment reads it: the value object would lag a
    // change made just before the window opened.
    updateEffectEnables (normalisedValue ("fxon") >= 0.5f);
    updateChoirRoomEnables();
}

void MainWindow::doSnapSettings()
{
    if (snapKnobs[0] == nullptr || snapKnobs[1] == nullptr)
        return;

    // One step is one semitone of the +-36 semitone scale.
    for (auto* knob : snapKnobs)
        knob->setRange (0.0, 1.0, 1.0 / 72.0);
}

void MainWindow::parentHierarchyChanged()
{
    snapPitchesOnceShown();
}

void MainWindow::snapPitchesOnceShown()
{
    // Not while the editor is only built: a host may make and release a view it never shows
    // (to ask whether there is one), off the plug-in's message thread, and a value moved then
    // reaches the host only as a report from the audio thread, which some hosts do not show.
    // Put on screen, the window runs on the host's UI thread and the edit reaches the host at once.
    if (pitchesSnapped || getPeer() == nullptr || snapKnobs[0] == nullptr || snapKnobs[1] == nullptr)
        return;

    pitchesSnapped = true;
    snapParameter (72, ps1);
    snapParameter (72, pe1);
}

void MainWindow::snapParameter (int steps, int row)
{
    auto* parameter = parameterState.getParameter (paramDefinitions[(size_t) row].id);
    if (parameter == nullptr)
        return;

    const float v = parameter->getValue();
    // nearbyint rounds halves to even in the default rounding mode.
    const double n = std::nearbyint ((double) v * steps + 1.5e-8);
    const float snapped = (float) n / (float) steps;

    // A value on the grid (as a host or a state stored it, within float rounding) stays as it
    // is and nothing is announced: an editor built before a host restores a song must leave the
    // host nothing to report back over the restored value.
    if (std::abs (snapped - v) <= onGridTolerance)
        return;

    // An edit the host hears as one, so its own display follows.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (snapped);
    parameter->endChangeGesture();
}

void MainWindow::updateBlendAlpha()
{
    if (auto& caption = captions[blend1])
        caption->setAlpha (normalisedValue ("blend1") > 0.0f ? 0.9f : 0.25f);
}

void MainWindow::updateFormantEnables()
{
    setKnobsEnabled (formantRows, normalisedValue ("bpfilter1") > 0.01f);
}

void MainWindow::updateLfoEnables()
{
    setKnobsEnabled (lfoAmountRows, normalisedValue ("lfowave") > 0.01f);
}

void MainWindow::updateAuxEnvelopeEnables()
{
    const bool on = normalisedValue ("env2on") >= 0.5f;
    loopToggle.setEnabled (on);
    setKnobsEnabled (auxEnvelopeRows, on);
    auxEnvelopeDisplay.setActive (on);
}

void MainWindow::updateEffectEnables (bool on)
{
    setKnobsEnabled (effectRows, on);
}

void MainWindow::updateChoirRoomEnables()
{
    const bool on = normalisedValue ("choiron2") >= 0.5f
                    || normalisedValue ("choiron3") >= 0.5f
                    || normalisedValue ("choiron4") >= 0.5f;
    setKnobsEnabled (choirRows, on);
}

void MainWindow::updateScopeFade()
{
    const auto v = (float) fadeSlider.getValue();

    oscilloscope.setAlpha (1.0f - v);
    envelopeDisplay.setAlpha (v);

    for (auto* display : std::initializer_list<juce::Component*> { &oscilloscope, &envelopeDisplay })
    {
        display->setVisible (display->getAlpha() > 0.0f);
        display->repaint();
    }
}

void MainWindow::releativePhysimouthCtrlsEnabled()
{
    physimouthOn = normalisedValue ("physimouth") >= 0.5f;
    chaosOn = normalisedValue ("chaoson") >= 0.5f;
    characterLfoOn = normalisedValue ("modeconstrs") >= 0.99f;

    if (! physimouthOn)
        characterLfoOn = chaosOn = false;
}

void MainWindow::updateMouthEnables()
{
    releativePhysimouthCtrlsEnabled();
    setKnobsEnabled (mouthRows, physimouthOn);
    setKnobsEnabled (characterRows, characterLfoOn);
    setKnobsEnabled (chaosRows, chaosOn);
    // Dimmed, never disabled: chaos can be armed and the pad moved with the mouth off.
    chaosToggle.setAlpha (physimouthOn ? 1.0f : 0.2f);
    vowelPad.setAlpha (physimouthOn ? 1.0f : 0.4f);
}

void MainWindow::updateChaosEnables()
{
    releativePhysimouthCtrlsEnabled();
    setKnobsEnabled (chaosRows, chaosOn);
}

void MainWindow::updateCharacterEnables()
{
    releativePhysimouthCtrlsEnabled();
    setKnobsEnabled (characterRows, characterLfoOn);
}
