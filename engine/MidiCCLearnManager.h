#pragma once

#include "engine/CCBinding.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>

namespace quillmoor
{

// The MIDI controller map: four bindings for each of the 128 controller numbers, learned on the
// audio thread, edited by the editor and kept in a file shared by every instance. The two threads
// share the slots, the learn target and the changed flag without a lock.
class MidiCCLearnManager : private juce::Timer
{
public:
    static constexpr int numControllers = 128;
    static constexpr int slotsPerController = 4;
    static constexpr int saveIntervalMs = 2000;

    MidiCCLearnManager() = default;
    ~MidiCCLearnManager() override;

    // Names the map file and the parameters it refers to, and starts the save timer.
    void attach (const juce::File& file, juce::AudioProcessorValueTreeState& state);

    // Audio thread: learns or applies every controller message of the block; the buffer is not changed.
    void processMidiBuffer (const juce::MidiBuffer& midi) noexcept;

    // Binds p to controller c and returns the slot it holds there, or -1 when the controller's four
    // slots belong to other parameters; p then keeps whatever binding it had.
    int bindParameter (juce::RangedAudioParameter* p, int controller) noexcept;
    void setBindingRange (const juce::RangedAudioParameter* p, float min, float max) noexcept;
    int findController (const juce::RangedAudioParameter* p) const noexcept;
    void forgetParameter (juce::RangedAudioParameter* p) noexcept;
    void forgetAll() noexcept;

    void loadFromFile();
    void saveToFile() const;
    // The map file is neither read nor written: `problem` says why (completing "The file
    // midiCCMap.svd ..."), to the user at the first change of the mappings.
    void leaveFileAlone (const juce::String& problem);

    // Message thread. Why changed mappings cannot be saved, once per instance: a text for the
    // user the first time it is asked while the map file is kept as an unreadable file; empty
    // after that, and whenever the mappings can be saved.
    juce::String takeUnsavedMappingsNotice();
    void timerCallback() override;

    using juce::Timer::isTimerRunning;
    using juce::Timer::getTimerInterval;

    std::array<std::array<CCBinding, slotsPerController>, numControllers> bindings;
    std::atomic<juce::RangedAudioParameter*> learnTarget { nullptr };
    std::atomic<bool> bindingsChanged { false };

    // The last learn that found its controller's four slots taken: the target it was for (cleared by
    // whoever reports it) and that controller. The target keeps its earlier binding.
    std::atomic<juce::RangedAudioParameter*> refusedLearnTarget { nullptr };
    std::atomic<int> refusedLearnController { -1 };
    juce::File mapFile;
    juce::AudioProcessorValueTreeState* parameterState = nullptr;

private:
    void freeSlotsHolding (juce::RangedAudioParameter* p, int keepController, int keepSlot) noexcept;

    // Set when the map file exists but could not be read as a map: the user's file is never
    // overwritten then. Says what is wrong with it.
    juce::String unreadableFileProblem;
    bool unsavedNoticeGiven = false;

    JUCE_DECLARE_NON_COPYABLE (MidiCCLearnManager)
};

} // namespace quillmoor
