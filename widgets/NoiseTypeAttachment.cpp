#include "widgets/NoiseTypeAttachment.h"

NoiseTypeAttachment::NoiseTypeAttachment (juce::AudioProcessorValueTreeState& s, const juce::String& id, NoiseTypeSelector& sel)
    : state (s), parameterID (id), selector (sel)
{
    state.addParameterListener (parameterID, this);

    if (auto* parameter = state.getParameter (parameterID))
        selector.selectRow ((int) (parameter->getValue() * 2.0f + 0.5f));

    selector.onChange = [this] (int row) { sendIndexToParameter (row); };
}

NoiseTypeAttachment::~NoiseTypeAttachment()
{
    state.removeParameterListener (parameterID, this);
    selector.onChange = nullptr;
    cancelPendingUpdate();
}

void NoiseTypeAttachment::sendIndexToParameter (int row)
{
    auto* parameter = state.getParameter (parameterID);
    if (parameter == nullptr)
        return;

    const float v = (float) row * 0.5f;
    if (parameter->getValue() != v)
    {
        parameter->beginChangeGesture();
        parameter->setValue (v);
        parameter->sendValueChangedMessageToListeners (v);
        parameter->endChangeGesture();
    }
}

void NoiseTypeAttachment::updateSelector (float value)
{
    selector.selectRow ((int) (value + 0.5f));
}

void NoiseTypeAttachment::parameterChanged (const juce::String& id, float newValue)
{
    if (id != parameterID)
        return;

    announcedValue.store (newValue);
    triggerAsyncUpdate();
}

void NoiseTypeAttachment::handleAsyncUpdate()
{
    updateSelector (announcedValue.load());
}
