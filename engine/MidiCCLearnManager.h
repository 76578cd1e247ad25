#pragma once

#include "engine/CCBinding.h"
#include "engine/MidiCCMapText.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <map>
#include <string>
#include <vector>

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
    // Saves of all instances take turns on a lock of the map's folder. A tick never waits for
    // it: a save that finds it taken goes out at a later tick, and one that has found it taken
    // this many ticks in a row is told. The last save, at destruction, waits at most
    // lastSaveWaitMs; a change that cannot be saved by then is lost.
    static constexpr int busyTicksBeforeTelling = 15;
    static constexpr int lastSaveWaitMs = 300;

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

    // Binds what the map file holds now (at construction: the slots are free). Reading changes
    // nothing on disk and does not mark the map changed.
    void loadFromFile();
    // Writes the changes this instance made since it last read or wrote the file into the file
    // as it is now, keeping every other binding, then takes up what the file holds. A file that
    // is not a map of ours, made read only, or lies outside the user preset folder is left
    // alone. A binding onto a controller whose four slots the file already gives to other
    // parameters is not written: its parameter keeps the binding the file has for it, and the
    // refusal waits in takeRefusedBindings. False when a change was not saved: refused, the
    // folder's lock taken by another save (tried again at the next tick), or failed (the user
    // is told at the next chance). Never waits for the lock.
    bool saveToFile();
    // Whether this instance changed bindings since it last read or wrote the file.
    bool hasUnsavedChanges() const;
    // The map file is neither read nor written: `problem` says why (completing "The file
    // midiCCMap.svd ..."), to the user at the first change of the mappings.
    void leaveFileAlone (const juce::String& problem);

    // Message thread. Why changed mappings were not saved, once per failure: a text for the
    // user the first time it is asked after a change while the map file is left alone, or after
    // a save that failed; empty after that, and whenever the mappings are saved.
    juce::String takeUnsavedMappingsNotice();
    // A binding a save refused: the controller it was for had no slot left in the file.
    struct RefusedBinding
    {
        juce::RangedAudioParameter* parameter = nullptr;
        int controller = -1;
    };
    // Message thread. The bindings saves refused since the last call, to tell the user.
    std::vector<RefusedBinding> takeRefusedBindings();

    // Saves unsaved changes; otherwise takes up bindings another instance saved meanwhile.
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
    struct PlainSlot
    {
        juce::RangedAudioParameter* parameter = nullptr;
        float min = 0.0f, max = 1.0f;
    };
    using Table = std::array<std::array<PlainSlot, slotsPerController>, numControllers>;

    // What tells that the file changed: another instance's save replaces it (a new inode, new
    // times). An inode reused within one tick of the file system's clock can show the same
    // times, so the bytes' hash tells such files apart.
    struct FileStamp
    {
        bool exists = false;
        unsigned long long device = 0, inode = 0;
        long long size = 0, modifiedSeconds = 0, modifiedNanoseconds = 0, changedSeconds = 0, changedNanoseconds = 0;
        juce::uint64 hash = 0;

        bool operator== (const FileStamp&) const noexcept;
        bool operator!= (const FileStamp& other) const noexcept { return ! (*this == other); }
    };
    static FileStamp stampOf (const juce::File& file);

    enum class Reading
    {
        missing, // no file, or an empty one
        map,
        notRegular,
        notAMap
    };
    // The map file's text (UTF-8) when it is a map of ours, its encoding, and its bindings.
    Reading readFile (const juce::File& file, std::string& text, Table& table) const;
    Reading readFile (const juce::File& file, std::string& text, Table& table, MidiCCMapText::Encoding& encoding) const;

    void freeSlotsHolding (juce::RangedAudioParameter* p, int keepController, int keepSlot) noexcept;
    void markChanged() noexcept;
    Table currentTable() const noexcept;
    Table tableFrom (const juce::XmlElement& root) const;
    // Makes the slots hold `table`, leaving every binding that stays as it is in its slot, so a
    // controller message that arrives meanwhile still reaches it.
    void bindTable (const Table& table) noexcept;
    // The parameters whose binding differs between the two tables.
    static juce::Array<juce::RangedAudioParameter*> changedParameters (const Table& from, const Table& to);
    juce::RangedAudioParameter* findParameter (const juce::String& id) const;

    // The file's text with the bindings of the `changed` parameters as `current` has them,
    // except those onto a controller the file has no slot left on (`refused`), and the table
    // a reader makes of it.
    struct Edit
    {
        std::string bytes;
        Table table {};
        juce::Array<juce::RangedAudioParameter*> refused;
        bool ok = false;
    };
    Edit editedMap (const std::string& before, MidiCCMapText::Encoding encoding, const Table& current,
                    const juce::Array<juce::RangedAudioParameter*>& changed) const;

    enum class Outcome
    {
        saved,
        refused, // written, but without some binding (see takeRefusedBindings)
        busy,    // another save holds the folder's lock: try again later
        failed
    };
    Outcome save (int lockWaitMs);
    // Writes the bindings of the `changed` parameters as `current` has them and takes up what
    // the file then holds, unless a change was made meanwhile (the change count moved from
    // `countAtStart`); or says why not (`problem`).
    Outcome writeChanges (const Table& current, const juce::Array<juce::RangedAudioParameter*>& changed,
                          unsigned int countAtStart, int lockWaitMs, juce::String& problem);
    // Binds what another instance saved, when the file changed since this one read or wrote it.
    void takeUpSavedBindings();
    void saveFailed (const juce::String& problem);

    // Counts changes, so that a save can tell whether the audio thread learned while it wrote.
    std::atomic<unsigned int> changeCount { 0 };
    // The bindings as this instance last read or wrote the file, and how the file looked then.
    Table savedTable {};
    FileStamp savedStamp;

    // Set when the map file exists but could not be read as a map: the user's file is never
    // overwritten then. Says what is wrong with it.
    juce::String unreadableFileProblem;
    bool unsavedNoticeGiven = false;
    // Why the last save failed, until the user is told; a failure is told once until a save works.
    juce::String saveFailure;
    bool saveFailureTold = false;
    int busyTicks = 0;
    std::vector<RefusedBinding> refusedBindings;
    // The parameters by id, kept from attach: the last save, at destruction, reads the file's
    // bindings after the parameter state is gone (the parameters themselves are not).
    std::map<juce::String, juce::RangedAudioParameter*> parametersById;

    JUCE_DECLARE_NON_COPYABLE (MidiCCLearnManager)
};

} // namespace quillmoor
