#pragma once

#include "engine/ChoirRoomEffect.h"
#include "engine/DelayChorusReverbFx.h"
#include "engine/ParamDefinition.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

// The plug-in's audio processor: owns the parameter state, the synthesiser and
// every effect stage, and answers the host.
class PlainSynthAudioProcessor : public juce::AudioProcessor
{
public:
    PlainSynthAudioProcessor();
    ~PlainSynthAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool supportsMPE() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    const juce::String getInputChannelName (int channelIndex) const override;
    const juce::String getOutputChannelName (int channelIndex) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // Plain value of a table row, read lock-free.
    float param (int row) const noexcept { return paramValues[(size_t) row]->load (std::memory_order_relaxed); }

    // Members in construction order (destruction runs in reverse).
    juce::String settingsFilePrefix;
    juce::AudioProcessorValueTreeState parameterState;
    juce::UndoManager undoManager { 30000, 30 };
    juce::ValueTree pluginState { "PluginState" };
    std::array<std::atomic<float>*, numParams> paramValues {};

private:
    juce::String programName;
    juce::SpinLock programNameLock;

public:
    juce::uint64 lastPresetLoadCount = 0;
    juce::CriticalSection scopeLock;
    juce::MidiKeyboardState keyboardState;
    juce::Synthesiser synth;
    int appliedVoiceCount = 0;
    juce::AudioBuffer<float> scopeBuffer { 1, 3000 };
    int scopeWritePosition = 0;
    std::atomic<bool> scopeBufferFull { false };
    std::atomic<float> chaosOffsetX { 0.0f }, chaosOffsetY { 0.0f }, variLfoDisplayValue { 0.0f };
    std::atomic<int> pitchWheelValue { 8192 };
    std::atomic<float> lfoDisplayValue { 0.0f }, modRateDisplayValue { 0.0f }, outputPeakLevel { 0.0f };

    // Effect stages.
    ChoirRoomEffect choirRoom;
    DelayChorusReverbFx delayChorusReverb;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlainSynthAudioProcessor)
};
