#pragma once

#include "presets/Preset.h"
#include "presets/PresetFileWriter.h"
#include "presets/PresetFilter.h"
#include "presets/PresetInfo.h"
#include "presets/PresetSnapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace quillmoor
{
// The preset library of one plug-in instance: finds, repairs, lists, sorts, filters,
// loads and writes preset files. Message thread only, except `loadCounter`.
class PresetManager : public juce::ValueTree::Listener
{
public:
    // `factoryFolder` defaults to the Presets folder of the bundle this code runs in.
    explicit PresetManager (juce::AudioProcessorValueTreeState& state,
                            juce::File factoryFolder = getFactoryPresetFolder());
    ~PresetManager() override;

    static juce::File getUserPresetFolder();
    // Contents/Resources/Presets of the bundle holding this code; none outside a bundle.
    static juce::File getFactoryPresetFolder();
    const juce::File& getFactoryFolder() const noexcept { return factoryFolder; }
    // Takes effect at the next scan.
    void setFactoryFolder (juce::File folder) { factoryFolder = std::move (folder); }

    void loadAllPresets();
    void reloadPresets();
    void applyFilters (const PresetFilter& filter);
    void clearFilters();
    std::vector<Preset*> getPresetList() const;
    // Every listed preset, whatever filter is in force.
    std::vector<Preset*> getAllPresets() const;
    // Raised whenever a rescan destroys the listed presets: pointers taken before are stale.
    juce::uint64 getScanCount() const noexcept { return scanCount; }
    void selectPreset (size_t position);
    void selectPresetByName (const juce::String& name);
    void loadPreset (const Preset* preset);
    void refreshSelection();
    void adoptRestoredState (const juce::ValueTree& restored);

    const std::set<juce::String>& getTypes() const noexcept { return types; }
    const std::set<juce::String>& getAuthors() const noexcept { return authors; }
    bool isNameListed (const juce::String& name) const { return nameCounts.count (name) > 0; }
    juce::ValueTree getSelectionTree() const { return selection; }
    const Preset* getCurrentPreset() const noexcept { return currentPreset; }
    const PresetSnapshot& getSnapshot() const noexcept { return *snapshot; }
    size_t getListedCount() const noexcept { return listedCount; }
    bool isModified() const noexcept { return modified; }
    const juce::String& getCurrentFile() const noexcept { return currentFile; }

    // File format ---------------------------------------------------------------
    static PresetInfo readInfoFromState (const juce::ValueTree& state);
    // A changed deep copy of `state`; the tree passed in is never changed.
    static juce::ValueTree writeInfoToState (const PresetInfo& info, const juce::ValueTree& state);
    juce::ValueTree makeFullPresetState (const juce::ValueTree& source) const;
    static juce::ValueTree makeFullPresetState (const juce::AudioProcessor& processor, const juce::ValueTree& source);
    // Makes a parsed document a complete parameter state (root tag already replaced). Values
    // stay as the file has them; loading reads them (RestorableState).
    static void repairDocument (juce::XmlElement& document, const juce::AudioProcessorValueTreeState& state);
    static PresetInfo readInfoFromDocument (const juce::XmlElement& document);

    // "%.10g" and "%.10f", whatever the C locale says.
    static juce::String formatValue (double value);
    static juce::String formatValueFixed (double value);

    // The document text of every preset file; false when it could not be written.
    static bool writePresetFile (const juce::XmlElement& document, const juce::File& file);
    static bool writePresetFile (const juce::ValueTree& state, const juce::File& file);

    // `folder`/`base``suffix`, or JUCE's bracketed number form when taken. The result always
    // lies directly in `folder`, whatever the name starts with ("~", "..").
    static juce::File nonexistentChildFile (const juce::File& folder, const juce::String& base, const juce::String& suffix);
    // The legal file base of a preset name ("saved preset" when nothing is left), cut so that
    // it fits a file name with `numberedSuffixBytes` after it.
    static juce::String legalFileBase (const juce::String& name);
    static constexpr size_t numberedSuffixBytes = 11; // "(99999)" and ".xml"
    // A free file in the user folder for "save new".
    static juce::File makeNewPresetFile (const juce::String& fileBase);

    using Outcome = PresetFileWriter::Outcome;
    struct SaveResult
    {
        juce::File file;  // the file written, or the one that could not be
        Outcome outcome;
        bool ok() const noexcept { return outcome == Outcome::written; }
        juce::String describe() const; // why nothing was saved, for the user
    };

    // Saving the live state, then rescanning and loading the saved preset, so that it becomes
    // current with a clean snapshot. "update" changes the loaded preset's file in what was
    // changed here since it was loaded; a factory preset, or one that is only read, gets a new
    // file in the user folder. "save new" writes a new file there.
    SaveResult updateCurrentPreset (const PresetInfo& info);
    SaveResult saveAsNewPreset (const PresetInfo& info, const juce::String& fileBase);

    // The user folder leads to a folder holding the home folder: it was not scanned and is
    // never written (the last scan looked).
    bool isUserFolderRefused() const noexcept { return userFolderRefused; }

    // Members in declaration order ------------------------------------------------
    std::function<void (const Preset*)> onPresetChange = [] (const Preset*) {};
    // Called at the end of adoptRestoredState with the restored state's texts (its name is
    // "[init]" when it has none): the toolbar shows them. Same thread as the restore.
    std::function<void (const PresetInfo&)> onStateRestored = [] (const PresetInfo&) {};
    std::atomic<uint64_t> loadCounter { 0 };

private:
    juce::AudioProcessorValueTreeState& apvts;
    std::vector<std::unique_ptr<Preset>> presets;
    std::set<juce::String> types;
    std::set<juce::String> authors;
    std::map<juce::String, uint64_t> nameCounts;
    std::multimap<juce::String, Preset*> presetsByAuthor;
    std::multimap<juce::String, Preset*> presetsByType;
    std::vector<Preset*> filteredPresets;
    size_t listedCount = 0;

public:
    std::optional<size_t> selectedIndex;

private:
    const Preset* currentPreset = nullptr;
    juce::String currentFile;
    // Where the current preset's document is read from: how a rescan finds it again. Empty
    // for a state without a file (the host's), which is found by its name.
    juce::String currentSource;

public:
    juce::String currentName;

private:
    std::unique_ptr<PresetSnapshot> snapshot;
    std::optional<PresetFilter> activeFilter;

public:
    juce::ValueTree selection { "selection" };

private:
    bool modified = false;
    juce::File factoryFolder;
    bool applyingState = false;
    juce::uint64 scanCount = 0;
    std::shared_ptr<const PresetFileWriter> writer;
    bool userFolderRefused = false;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void addPreset (std::unique_ptr<Preset> preset, bool factory);
    void reselectCurrent();
    void rescan();
    void publishIndex (std::optional<size_t> position);
    size_t currentListSize() const noexcept;
    Preset* listedAt (size_t position) const noexcept;
    std::optional<size_t> positionInCurrentList (const Preset* preset) const noexcept;
    Outcome writeLiveState (const PresetFileWriter& fileWriter, const PresetInfo& info, const juce::File& wanted,
                            juce::File& written) const;
    std::vector<std::pair<juce::String, juce::String>> changedValues() const;
    SaveResult finishWrite (const PresetInfo& info, SaveResult result);
    bool differsFromListed (const juce::String& name, const juce::ValueTree& state) const;
    static std::map<juce::String, double> valuesOf (const juce::ValueTree& state);

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
}
