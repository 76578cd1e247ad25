/*
 * Couples the selector and the parameter in both directions. The selector's onChange writes the
 * parameter; the listener writes the newest value, then an async update or a timer tick moves the
 * selector.
 */
#include "widgets/NoiseTypeAttachment.h"

NoiseTypeAttachment::NoiseTypeAttachment (juce::AudioProcessorValueTreeState& s, const juce::String& id, NoiseTypeSelector& sel)
    : state (s), parameterID (id), selector (sel)
{
    state.addParameterListener (parameterID, this);

    if (auto* parameter = state.getParameter (parameterID))
        selector.selectRow ((int) (parameter->getValue() * 2.0f + 0.5f));

    selector.onChange = [this] (int row) { sendIndexToParameter (row); };
    startTimer (tickMs);
}

NoiseTypeAttachment::~NoiseTypeAttachment()
{
    // The listener is removed first so no new announcement arrives. The timer and any pending
    // update are then stopped, so neither runs on a dead attachment.
    state.removeParameterListener (parameterID, this);
    stopTimer();
    cancelPendingUpdate();
    selector.onChange = nullptr;
}

void NoiseTypeAttachment::sendIndexToParameter (int row)
{
    auto* parameter = state.getParameter (parameterID);
    if (parameter == nullptr)
        return;

    // Row to normalised value: row 2 → 1.0.
    const float v = (float) row * 0.5f;
    // An equal value is skipped. This ends the echo when updateSelector's move calls onChange back
    // into here.
    if (parameter->getValue() != v)
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (v);
        parameter->endChangeGesture();
    }
}

void NoiseTypeAttachment::updateSelector (float value)
{
    // Takes the plain 0..2 value the listener delivers and rounds it: 1.4 → row 1.
    selector.selectRow ((int) (value + 0.5f));
}

void NoiseTypeAttachment::parameterChanged (const juce::String& id, float newValue)
{
    if (id != parameterID)
        return;

    // The value is stored before signalling, so whichever path runs reads the newest one.
    announcedValue.store (newValue);
    // Posting a message may allocate and takes the message queue's lock: only the
    // message thread posts; other threads leave a flag for the next tick.
    if (juce::MessageManager::existsAndIsCurrentThread())
        triggerAsyncUpdate();
    else
        changedElsewhere.store (true);
}

void NoiseTypeAttachment::handleAsyncUpdate()
{
    updateSelector (announcedValue.load());
}

void NoiseTypeAttachment::timerCallback()
{
    // exchange reads and clears the flag in one step, so a change flagged after this point waits
    // for the next tick instead of being lost.
    if (changedElsewhere.exchange (false))
        updateSelector (announcedValue.load());
}
