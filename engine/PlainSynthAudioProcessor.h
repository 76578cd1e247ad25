#pragma once

#include "engine/ChaosLfo.h"
#include "engine/ChoirRoomEffect.h"
#include "engine/DelayChorusReverbFx.h"
#include "engine/LFO.h"
#include "engine/MidiCCLearnManager.h"
#include "engine/ParamDefinition.h"
#include "engine/RealtimeSynthesiser.h"
#include "engine/SynthVoice.h"
#include "engine/VocalTract.h"
#include "presets/PresetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>
#include <atomic>

// The plug-in's audio processor: owns the parameter state, the synthesiser and
// every effect stage, and answers the host.
class PlainSynthAudioProcessor : public juce::AudioProcessor
{
public:
    PlainSynthAudioProcessor();
    ~PlainSynthAudioProcessor() override;

    const juce::String getName() const override;
    // Prepares for the nearest rate of SampleRateRange and at least one sample per block.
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

    static constexpr int numVoices = 10;

    // The voice settings of the current parameter values (the same for every voice).
    SynthVoice::Settings currentVoiceSettings() const noexcept;

    // The preset selected when an instance starts.
    static constexpr const char* startupPresetName = "chorused ah vibrato";

    // Plain value of a table row, read lock-free. A host can automate a parameter to NaN
    // (JUCE's range limiting lets it through); the engine then sees the row's default.
    float param (int row) const noexcept
    {
        const float value = paramValues[(size_t) row]->load (std::memory_order_relaxed);
        if (std::isfinite (value))
            return value;
        const auto& d = paramDefinitions[(size_t) row];
        return (float) juce::jlimit (d.minimum, d.maximum, d.defaultValue);
    }

    // Members in construction order (destruction runs in reverse).
    juce::String settingsFilePrefix;
    quillmoor::MidiCCLearnManager ccLearnManager;
    juce::AudioProcessorValueTreeState parameterState;
    quillmoor::PresetManager presetManager { parameterState };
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
    RealtimeSynthesiser synth;
    int appliedVoiceCount = 0;
    juce::AudioBuffer<float> scopeBuffer { 1, 3000 };
    int scopeWritePosition = 0;
    std::atomic<bool> scopeBufferFull { false };
    VocalTract vocalTract { 44 };
    float vowelPadX = 0.0f, vowelPadY = 0.0f;
    ChaosLfo chaosLfoX, chaosLfoY;
    LFO variLfo { 44100.0f };

    // One-pole low-pass of the breath noise; its high-passed rest feeds the fricative.
    struct FricativeLowPass
    {
        float state = 0.0f, coefficient = 0.15f;
        float previous = 0.0f, beforePrevious = 0.0f; // the last two high-passed samples
    };
    FricativeLowPass fricativeLowPass;

    std::atomic<float> chaosOffsetX { 0.0f }, chaosOffsetY { 0.0f }, variLfoDisplayValue { 0.0f };
    juce::dsp::IIR::Filter<float> midEqFilter;
    std::array<juce::dsp::IIR::Filter<float>, 2> outputHighPass;
    ChoirRoomEffect choirRoom;
    DelayChorusReverbFx delayChorusReverb;
    std::atomic<int> pitchWheelValue { 8192 };
    LFO displayLfo { 44100.0f };
    std::atomic<float> lfoDisplayValue { 0.0f }, modRateDisplayValue { 0.0f }, outputPeakLevel { 0.0f };

    // Last step of every block: when the preset load count has moved on since the
    // last block, the block is silenced and the delay/chorus/reverb tails cleared.
    // Returns true when it silenced the block.
    bool silenceBlockAfterPresetLoad (juce::AudioBuffer<float>& buffer, juce::uint64 presetLoadCount) noexcept;

private:
    // The chain from the controller map to the display values over one piece of
    // at most maxPieceSize samples; returns the piece's output peak.
    float processPiece (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept;
    void handleRestartsAndPedals (const juce::MidiBuffer& midi) noexcept;
    void captureScope (const juce::AudioBuffer<float>& buffer) noexcept;
    void processMidEq (juce::AudioBuffer<float>& buffer) noexcept;
    float highPassPeakAndClip (juce::AudioBuffer<float>& buffer) noexcept;
    void publishDisplayValues (int numSamples) noexcept;
    std::array<float, 6> midEqShelf (double sampleRate) const noexcept;
    void makeOutputFilters (double sampleRate);

    // Stage hooks: each stage whose class arrives later is one call here, in its
    // place in prepareToPlay, releaseResources and processPiece.
    void prepareVoices (double sampleRate, int samplesPerBlock);          // SynthVoice::prepare on each voice
    void prepareVocalTractStage (double sampleRate, int samplesPerBlock); // chaos modulators, tract, fricative low-pass
    void prepareChoirRoom (double sampleRate, int samplesPerBlock) { choirRoom.prepare (sampleRate, samplesPerBlock); }
    void prepareDelayChorusReverb (float sampleRate) { delayChorusReverb.prepare (sampleRate); }
    void resetDelayChorusReverb() noexcept { delayChorusReverb.reset(); }
    void applyMidiControllerMap (juce::MidiBuffer& midi) noexcept { ccLearnManager.processMidiBuffer (midi); }
    void applyVoiceCount() noexcept;                                      // enable voices below "voices"
    void pushVoiceParameters() noexcept;                                  // derived settings into every voice
    // Channel 0 through the tract with the fricative noise of channel 1, then the next shape.
    void processVocalTract (juce::AudioBuffer<float>& buffer) noexcept;
    void updateVocalTractShape (int numSamples) noexcept;
    void runChoirRoom (juce::AudioBuffer<float>& buffer) noexcept;
    void processDelayChorusReverb (juce::AudioBuffer<float>& buffer) noexcept;
    // A sounding voice's last LFO value and vibrato rate; false for voices that are not SynthVoices.
    bool voiceDisplayValues (juce::SynthesiserVoice& voice, float& lfoValue, float& vibratoRate) noexcept;
    // Voice i of the synthesiser when it is one of ours (looked up under the synthesiser's lock).
    SynthVoice* synthVoice (int index) const noexcept;
    juce::uint64 presetLoadCount() const noexcept { return presetManager.loadCounter.load(); }

    // Largest piece the stages were prepared for; longer host blocks run in pieces.
    int maxPieceSize = 512;
    static constexpr size_t pieceMidiCapacity = 8192;
    juce::MidiBuffer pieceMidi;

    friend struct VocalTractStageAccess;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlainSynthAudioProcessor)
};
