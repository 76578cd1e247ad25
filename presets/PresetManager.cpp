#include "presets/PresetManager.h"
#include "presets/PresetHeader.h"
#include "presets/RestorableState.h"
#include "guard/XmlInputGuard.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cstdlib>
#include <string>
#include <utility>

namespace quillmoor
{
namespace
{
const juce::Identifier paramType ("PARAM"), programType ("PROGRAM"), notesType ("NOTES");
const juce::Identifier idProperty ("id"), valueProperty ("value");
const juce::Identifier nameProperty ("NAME"), typeProperty ("TYPE"), authorProperty ("AUTHOR"), textProperty ("TEXT");
const juce::Identifier indexProperty ("index");
const juce::String initName ("[init]");

struct FoundFile
{
    juce::File file;
    std::pair<dev_t, ino_t> identity; // two paths that reach one file through links are one preset
    bool readOnly = false;            // a file the plug-in may read but never write
    juce::String belowFolder;         // the path from the folder's last separator on ("/set 1/a.xml")
};

bool endsWithXml (const char* name) noexcept
{
    const auto length = std::strlen (name);
    return length >= 4 && std::memcmp (name + length - 4, ".xml", 4) == 0;
}

// Every regular "*.xml" file below `folder`. A folder link is followed only to a place inside
// the folder, and each folder is entered once: a link to "/" or to "/proc" would otherwise take
// the scan through the whole file system, or round in circles for ever. A file link is read
// wherever it leads; what lies outside the folder, or in a plug-in bundle, is marked read only.
// Pipes, devices and sockets are passed over. The file system is asked about folders, links and
// "*.xml" files only: a folder that leads to a whole disk holds hundreds of thousands of others.
std::vector<FoundFile> presetFilesBelow (const juce::File& folder)
{
    std::vector<FoundFile> found;
    const auto root = UserPresetFolder::realPathOf (folder.getFullPathName());
    if (! root.has_value())
        return found;

    struct stat rootInfo {};
    if (::stat (root->c_str(), &rootInfo) != 0)
        return found;

    std::set<std::pair<dev_t, ino_t>> entered { { rootInfo.st_dev, rootInfo.st_ino } };
    const auto folderPath = folder.getFullPathName().toStdString();
    const auto below = folderPath.empty() || folderPath.back() != '/' ? folderPath.size() : folderPath.size() - 1;
    std::vector<std::string> pending { folderPath };

    while (! pending.empty())
    {
        auto path = std::move (pending.back());
        pending.pop_back();
        if (path.empty() || path.back() != '/')
            path += '/';

        DIR* dir = ::opendir (path.c_str());
        if (dir == nullptr)
            continue;

        while (const auto* entry = ::readdir (dir))
        {
            const char* name = entry->d_name;
            if (std::strcmp (name, ".") == 0 || std::strcmp (name, "..") == 0)
                continue;

            const auto type = entry->d_type;
            const bool maybeFolder = type == DT_DIR || type == DT_LNK || type == DT_UNKNOWN;
            if (! maybeFolder && ! (type == DT_REG && endsWithXml (name)))
                continue;

            // Asked of the open folder: no walk of the whole path for every file.
            const auto child = path + name;
            struct stat info {};
            if (::fstatat (::dirfd (dir), name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;

            const bool isLink = S_ISLNK (info.st_mode);
            if (isLink && ::fstatat (::dirfd (dir), name, &info, 0) != 0)
                continue;

            if (S_ISDIR (info.st_mode))
            {
                // Only a link can lead out: every folder entered lies inside.
                if (isLink)
                    if (const auto real = UserPresetFolder::realPathOf (juce::String::fromUTF8 (child.c_str()));
                        ! real.has_value() || ! UserPresetFolder::isWithin (*real, *root))
                        continue;

                if (entered.insert ({ info.st_dev, info.st_ino }).second)
                    pending.push_back (child);
            }
            else if (S_ISREG (info.st_mode) && endsWithXml (name))
            {
                bool readOnly = UserPresetFolder::isInsideBundle (child);
                if (isLink)
                {
                    const auto real = UserPresetFolder::realPathOf (juce::String::fromUTF8 (child.c_str()));
                    readOnly = readOnly || ! real.has_value() || ! UserPresetFolder::isWithin (*real, *root)
                               || UserPresetFolder::isInsideBundle (*real);
                }
                found.push_back ({ juce::File (juce::String::fromUTF8 (child.c_str())), { info.st_dev, info.st_ino }, readOnly,
                                   juce::String::fromUTF8 (child.c_str() + below) });
            }
        }

        ::closedir (dir);
    }

    return found;
}

// JUCE reads a child name that starts with "~" or "/" as a path of its own.
juce::File childInFolder (const juce::File& folder, const juce::String& name)
{
    return juce::File (juce::File::addTrailingSeparator (folder.getFullPathName()) + name);
}

juce::XmlElement* firstChildIgnoringCase (const juce::XmlElement& document, const juce::String& tag)
{
    for (auto* child : document.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tag))
            return child;
    return nullptr;
}

double defaultValueOf (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getDefaultValue());
}

template <typename Fn>
void forEachRangedParameter (const juce::AudioProcessor& processor, Fn&& fn)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter))
            fn (*ranged);
}

juce::String formatWith (double value, std::chars_format format)
{
    char buffer[400];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, format, 10);
    return juce::String (buffer, (size_t) (result.ptr - buffer));
}
}

//==============================================================================
PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state, juce::File factoryPresetFolder)
    : apvts (state), factoryFolder (std::move (factoryPresetFolder))
{
    const auto userFolder = getUserPresetFolder();
    if (userFolder.getFullPathName().isEmpty() || ! userFolder.exists())
        if (userFolder.createDirectory().wasOk())
            userFolder.getChildFile (".user-presets").create();

    apvts.state.addListener (this);

    auto start = apvts.copyState();
    auto info = readInfoFromState (start);
    snapshot = std::make_unique<PresetSnapshot> (PresetSnapshot { nullptr, {}, start, info, false, false });
}

PresetManager::~PresetManager()
{
    apvts.state.removeListener (this);
}

juce::File PresetManager::getUserPresetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory)
        .getChildFile ("Quillmoor")
        .getChildFile ("Brenvale Synth");
}

juce::File PresetManager::getFactoryPresetFolder()
{
    // A macOS bundle is a folder; on Linux the plug-in's file is Contents/x86_64-linux/Brenvale.so.
    const auto self = juce::File::getSpecialLocation (juce::File::currentApplicationFile);
    const auto contents = self.isDirectory() ? self.getChildFile ("Contents")
                                             : self.getParentDirectory().getParentDirectory();
    if (contents.getFileName() != "Contents")
        return {};
    return contents.getChildFile ("Resources").getChildFile ("Presets");
}

//==============================================================================
void PresetManager::loadAllPresets()
{
    // A second scan over a kept list would list every file twice.
    if (! presets.empty())
    {
        reloadPresets();
        return;
    }

    const auto userFolder = getUserPresetFolder();
    writer = std::make_shared<const PresetFileWriter> (userFolder, apvts.state.getType().toString());
    // A user folder that leads to a folder holding the home folder (a link to "/", say) is no
    // preset folder: it is not scanned at all.
    userFolderRefused = writer->locateFolder().holdsHome;

    std::set<std::pair<dev_t, ino_t>> seenFiles;

    for (const auto& folder : { userFolder, factoryFolder })
    {
        const bool factory = ! folder.getFullPathName().equalsIgnoreCase (userFolder.getFullPathName());
        if (folder.getFullPathName().isEmpty() || ! folder.isDirectory() || (! factory && userFolderRefused))
            continue;

        // Natural path order. JUCE's natural file comparator puts folders first, which asks the
        // file system about both files at every comparison; every entry here is a file. The
        // folder's own path, the same in every path, is left out of the comparisons: from its
        // last separator on the order is that of the full paths.
        auto files = presetFilesBelow (folder);
        const bool caseSensitive = juce::File::areFileNamesCaseSensitive();
        std::stable_sort (files.begin(), files.end(), [caseSensitive] (const FoundFile& a, const FoundFile& b)
                          { return a.belowFolder.compareNatural (b.belowFolder, caseSensitive) < 0; });

        for (const auto& found : files)
        {
            if (! seenFiles.insert (found.identity).second)
                continue;

            // Only the texts now; the document is read when the preset is loaded.
            auto header = PresetHeader::read (found.file, apvts);
            if (! header.has_value())
                continue;

            // Every factory preset stands for a file of its name directly in the user folder.
            const auto path = factory ? childInFolder (userFolder, found.file.getFileName()).getFullPathName()
                                      : found.file.getFullPathName();
            const auto storage = factory ? Preset::Storage::userCopy
                                         : found.readOnly || ! header->ourRoot ? Preset::Storage::readOnly
                                                                               : Preset::Storage::ownFile;
            addPreset (std::make_unique<Preset> (found.file, std::move (header->info), path, storage, apvts, writer), factory);
        }
    }

    listedCount = presets.size();

    if (! presets.empty())
    {
        std::stable_sort (presets.begin(), presets.end(),
                          [] (const auto& a, const auto& b) { return a->info.name < b->info.name; });

        if (activeFilter.has_value())
        {
            const auto filter = *activeFilter;
            applyFilters (filter);
        }

        reselectCurrent();
        return;
    }

    if (snapshot->state.isValid())
    {
        if (auto document = snapshot->state.createXml())
        {
            repairDocument (*document, apvts);
            addPreset (std::make_unique<Preset> (*document, readInfoFromDocument (*document)), false);
        }
    }

    listedCount = currentListSize();
}

void PresetManager::addPreset (std::unique_ptr<Preset> preset, bool factory)
{
    const auto name = preset->info.name;
    auto& count = nameCounts[name];

    if (count == 0)
    {
        count = 1;
    }
    else if (factory)
    {
        return; // a user preset of this name was scanned first and wins
    }
    else
    {
        // Numbered in the list only: a scan writes nothing. The file keeps its name, and the
        // same numbering comes out of every scan of the same files.
        ++count;
        preset->info.name = name + " (" + juce::String (count) + ")";
        preset->numbered = true;
    }

    auto* p = preset.get();
    authors.insert (p->info.author);
    types.insert (p->info.type);
    presets.push_back (std::move (preset));
    presetsByAuthor.emplace (p->info.author, p);
    presetsByType.emplace (p->info.type, p);

    if (currentSource.isNotEmpty() && p->getSourcePath() == currentSource)
    {
        selectedIndex = presets.size() - 1;
        currentPreset = p;
    }
}

// After a scan the current preset is selected again without being loaded: loading it would
// throw away unsaved edits or a state the host restored. It is the file it was read from (the
// scan found it, `addPreset`), never another preset of its name; only a state without a file,
// the host's, is found by its name.
void PresetManager::reselectCurrent()
{
    const Preset* target = currentPreset;

    if (target == nullptr && currentSource.isEmpty() && currentName.isNotEmpty())
        for (size_t i = 0; i < listedCount && target == nullptr; ++i)
            if (listedAt (i)->info.name == currentName)
                target = listedAt (i);

    const auto position = positionInCurrentList (target);
    if (! position.has_value())
        return;

    selectedIndex = position;
    publishIndex (position);
    currentPreset = target;
    currentFile = target->file;
    currentName = target->info.name;

    if (snapshot->preset == nullptr && snapshot->file.isNotEmpty() && snapshot->file == target->file)
    {
        snapshot->preset = target;
        snapshot->ownsFile = target->hasOwnFile();
    }
}

void PresetManager::reloadPresets()
{
    // A text edit from the browser rewrote the current preset's file, or gave a factory preset
    // a user copy: it is found again where it is read from now, and "update" writes there.
    if (currentPreset != nullptr)
    {
        currentSource = currentPreset->getSourcePath();
        if (snapshot->preset == currentPreset)
        {
            snapshot->file = currentPreset->file;
            snapshot->info = currentPreset->info;
        }
    }
    rescan();
}

void PresetManager::rescan()
{
    snapshot->preset = nullptr;
    presetsByAuthor.clear();
    presetsByType.clear();
    filteredPresets.clear();
    authors.clear();
    types.clear();
    nameCounts.clear();
    currentPreset = nullptr;
    presets.clear();
    ++scanCount;
    listedCount = 0;
    selectedIndex.reset();
    publishIndex ({});
    loadAllPresets();
}

void PresetManager::applyFilters (const PresetFilter& filterToApply)
{
    const auto filter = filterToApply;

    if (filter.types.empty() && filter.authors.empty())
    {
        clearFilters();
        return;
    }

    auto matching = [] (const std::set<juce::String>& keys, const std::multimap<juce::String, Preset*>& index)
    {
        std::set<const Preset*> found;
        for (const auto& key : keys)
        {
            const auto range = index.equal_range (key);
            for (auto it = range.first; it != range.second; ++it)
                found.insert (it->second);
        }
        return found;
    };

    const auto typeMatches = matching (filter.types, presetsByType);
    const auto authorMatches = matching (filter.authors, presetsByAuthor);

    auto passes = [&] (const Preset* p)
    {
        // A group that matches nothing does not restrict the other.
        if (! typeMatches.empty() && ! authorMatches.empty())
            return typeMatches.count (p) > 0 && authorMatches.count (p) > 0;
        return typeMatches.count (p) > 0 || authorMatches.count (p) > 0;
    };

    selectedIndex.reset();
    publishIndex ({});

    filteredPresets.clear();
    std::optional<size_t> currentPosition;
    for (const auto& p : presets)
    {
        if (! passes (p.get()))
            continue;
        if (p.get() == currentPreset)
            currentPosition = filteredPresets.size();
        filteredPresets.push_back (p.get());
    }

    activeFilter = filter;
    listedCount = filteredPresets.size();
    if (currentPosition.has_value())
        selectedIndex = currentPosition;
}

void PresetManager::clearFilters()
{
    activeFilter.reset();
    filteredPresets.clear();
    listedCount = presets.size();
    selectedIndex.reset();
    publishIndex ({});
    selectedIndex = positionInCurrentList (currentPreset);
}

std::vector<Preset*> PresetManager::getPresetList() const
{
    std::vector<Preset*> list;
    list.reserve (currentListSize());
    for (size_t i = 0; i < currentListSize(); ++i)
        list.push_back (listedAt (i));
    return list;
}

std::vector<Preset*> PresetManager::getAllPresets() const
{
    std::vector<Preset*> list;
    list.reserve (presets.size());
    for (const auto& preset : presets)
        list.push_back (preset.get());
    return list;
}

void PresetManager::selectPreset (size_t position)
{
    if (position >= listedCount || position >= currentListSize())
        return;

    selectedIndex = position;
    publishIndex (position);
    loadPreset (listedAt (position));
}

void PresetManager::selectPresetByName (const juce::String& name)
{
    for (size_t i = 0; i < currentListSize(); ++i)
    {
        if (listedAt (i)->info.name == name)
        {
            if (i < listedCount)
                selectPreset (i);
            return;
        }
    }
}

void PresetManager::loadPreset (const Preset* preset)
{
    if (preset == nullptr)
        return;

    currentPreset = preset;
    currentFile = preset->file;
    currentSource = preset->getSourcePath();
    currentName = preset->info.name;
    // The state takes what a host's restore of it would take: what it is saved as later must
    // restore it.
    auto loaded = RestorableState::fromDocument (*preset->readDocument(), apvts);
    // A duplicate is numbered in the list only; the state carries the name it is listed as.
    if (preset->numbered)
    {
        auto program = loaded.getChildWithName (programType);
        if (! program.isValid())
        {
            program = juce::ValueTree (programType);
            loaded.addChild (program, 0, nullptr);
        }
        program.setProperty (nameProperty, preset->info.name, nullptr);
    }

    snapshot = std::make_unique<PresetSnapshot> (PresetSnapshot { preset, preset->file, loaded.createCopy(),
                                                                  preset->info, false, preset->hasOwnFile() });

    {
        // Replacing the state writes snapped and clamped values back into the tree; that is
        // part of the load, not an edit of the loaded preset.
        const juce::ScopedValueSetter<bool> applying (applyingState, true);
        apvts.replaceState (loaded);
    }

    loadCounter.fetch_add (1);
    onPresetChange (preset);
    modified = false;
}

void PresetManager::refreshSelection()
{
    if (! selectedIndex.has_value())
        return;

    selection.setProperty (indexProperty, (int) *selectedIndex, nullptr);
    selection.sendPropertyChangeMessage (indexProperty);
}

void PresetManager::adoptRestoredState (const juce::ValueTree& restored)
{
    selectedIndex.reset();
    publishIndex ({});
    currentPreset = nullptr;
    currentSource.clear();

    auto copy = restored.createCopy();
    auto info = readInfoFromState (copy);
    // A state that carries a preset's name but not its values (a host's own preset, a song
    // saved after edits) is a modified state of that preset, not the preset.
    const bool differs = differsFromListed (info.name, copy);
    snapshot = std::make_unique<PresetSnapshot> (PresetSnapshot { nullptr, {}, copy, info, differs, false });
    currentName = info.name;
    modified = differs;
    onStateRestored (info);
}

bool PresetManager::differsFromListed (const juce::String& name, const juce::ValueTree& state) const
{
    const auto named = std::find_if (presets.begin(), presets.end(), [&] (const auto& p) { return p->info.name == name; });
    if (named == presets.end())
        return false;

    const auto listed = valuesOf (RestorableState::fromDocument (*(*named)->readDocument(), apvts));
    const auto given = valuesOf (state);
    bool differs = false;
    forEachRangedParameter (apvts.processor, [&] (const juce::RangedAudioParameter& parameter)
    {
        const auto a = listed.find (parameter.paramID), b = given.find (parameter.paramID);
        if (a == listed.end() || b == given.end() || (float) a->second != (float) b->second)
            differs = true;
    });
    return differs;
}

std::map<juce::String, double> PresetManager::valuesOf (const juce::ValueTree& state)
{
    // The last PARAM of an id counts, as the parameter state reads them.
    std::map<juce::String, double> values;
    for (const auto& child : state)
        if (child.hasType (paramType) && child.hasProperty (valueProperty))
            values[child[idProperty].toString()] = (double) child[valueProperty];
    return values;
}

void PresetManager::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    if (applyingState || modified)
        return;

    modified = true;
    snapshot->modified = true;
}

void PresetManager::publishIndex (std::optional<size_t> position)
{
    if (position.has_value())
        selection.setProperty (indexProperty, (int) *position, nullptr);
    else
        selection.removeProperty (indexProperty, nullptr);
}

size_t PresetManager::currentListSize() const noexcept
{
    return activeFilter.has_value() ? filteredPresets.size() : presets.size();
}

Preset* PresetManager::listedAt (size_t position) const noexcept
{
    return activeFilter.has_value() ? filteredPresets[position] : presets[position].get();
}

std::optional<size_t> PresetManager::positionInCurrentList (const Preset* preset) const noexcept
{
    if (preset != nullptr)
        for (size_t i = 0; i < currentListSize(); ++i)
            if (listedAt (i) == preset)
                return i;
    return std::nullopt;
}

//==============================================================================
PresetInfo PresetManager::readInfoFromState (const juce::ValueTree& state)
{
    PresetInfo info;
    const auto program = state.getChildWithName (programType);

    if (! program.isValid())
    {
        info.name = initName;
    }
    else
    {
        info.name = program.hasProperty (nameProperty) ? program[nameProperty].toString() : initName;
        info.type = program[typeProperty].toString();
        info.author = program[authorProperty].toString();
    }

    const auto notes = state.getChildWithName (notesType);
    if (notes.isValid())
        info.notes = notes[textProperty].toString();

    return info;
}

juce::ValueTree PresetManager::writeInfoToState (const PresetInfo& info, const juce::ValueTree& state)
{
    if (! state.isValid())
        return {};

    auto copy = state.createCopy();

    auto program = copy.getChildWithName (programType);
    if (! program.isValid())
    {
        program = juce::ValueTree (programType);
        copy.appendChild (program, nullptr);
    }
    copy.moveChild (copy.indexOf (program), 0, nullptr);
    program.setProperty (nameProperty, info.name, nullptr);
    program.setProperty (typeProperty, info.type, nullptr);
    program.setProperty (authorProperty, info.author, nullptr);

    auto notes = copy.getChildWithName (notesType);
    if (! notes.isValid())
    {
        notes = juce::ValueTree (notesType);
        copy.appendChild (notes, nullptr);
    }
    notes.setProperty (textProperty, info.notes, nullptr);

    return copy;
}

juce::ValueTree PresetManager::makeFullPresetState (const juce::ValueTree& source) const
{
    return makeFullPresetState (apvts.processor, source);
}

juce::ValueTree PresetManager::makeFullPresetState (const juce::AudioProcessor& processor, const juce::ValueTree& source)
{
    if (! source.isValid())
        return {};

    const auto values = valuesOf (source);

    juce::ValueTree result (source.getType());
    for (int i = 0; i < source.getNumProperties(); ++i)
    {
        const auto name = source.getPropertyName (i);
        result.setProperty (name, source[name], nullptr);
    }

    forEachRangedParameter (processor, [&] (const juce::RangedAudioParameter& parameter)
    {
        const auto found = values.find (parameter.paramID);
        const double value = found != values.end() ? found->second : defaultValueOf (parameter);
        result.appendChild (juce::ValueTree (paramType, { { idProperty, parameter.paramID },
                                                          { valueProperty, formatValue (value) } }),
                            nullptr);
    });

    for (const auto& child : source)
        if (child.hasType (programType) || child.hasType (notesType))
            result.appendChild (child.createCopy(), nullptr);

    return result;
}

void PresetManager::repairDocument (juce::XmlElement& document, const juce::AudioProcessorValueTreeState& state)
{
    auto isParam = [] (const juce::XmlElement& e) { return e.getTagName() == paramType.toString(); };

    for (auto* child = document.getFirstChildElement(); child != nullptr;)
    {
        auto* next = child->getNextElement();
        if (isParam (*child))
        {
            const auto id = child->getStringAttribute (idProperty);
            if (id.isNotEmpty() && state.getParameter (id) == nullptr)
                document.removeChildElement (child, true);
        }
        child = next;
    }

    std::set<juce::String> presentIds;
    for (auto* child : document.getChildIterator())
    {
        if (! isParam (*child))
            continue;

        const auto id = child->getStringAttribute (idProperty);
        presentIds.insert (id);

        if (! child->hasAttribute (valueProperty))
            if (auto* parameter = state.getParameter (id))
                child->setAttribute (valueProperty, formatValueFixed (defaultValueOf (*parameter)));
    }

    forEachRangedParameter (state.processor, [&] (const juce::RangedAudioParameter& parameter)
    {
        if (presentIds.count (parameter.paramID) > 0)
            return;
        auto* added = document.createNewChildElement (paramType);
        added->setAttribute (idProperty, parameter.paramID);
        added->setAttribute (valueProperty, formatValue (defaultValueOf (parameter)));
    });
}

PresetInfo PresetManager::readInfoFromDocument (const juce::XmlElement& document)
{
    PresetInfo info;
    info.name = initName;

    if (auto* program = firstChildIgnoringCase (document, programType.toString()))
    {
        if (program->hasAttribute (nameProperty))
            info.name = program->getStringAttribute (nameProperty);
        info.type = program->getStringAttribute (typeProperty);
        info.author = program->getStringAttribute (authorProperty);
    }

    if (auto* notes = firstChildIgnoringCase (document, notesType.toString()))
        info.notes = notes->getStringAttribute (textProperty);

    return info;
}

juce::String PresetManager::formatValue (double value)
{
    return formatWith (value, std::chars_format::general);
}

juce::String PresetManager::formatValueFixed (double value)
{
    return formatWith (value, std::chars_format::fixed);
}

bool PresetManager::writePresetFile (const juce::XmlElement& document, const juce::File& file)
{
    return document.writeTo (file, juce::XmlElement::TextFormat());
}

bool PresetManager::writePresetFile (const juce::ValueTree& state, const juce::File& file)
{
    if (auto document = state.createXml())
        return writePresetFile (*document, file);
    return false;
}

juce::File PresetManager::nonexistentChildFile (const juce::File& folder, const juce::String& base, const juce::String& suffix)
{
    UserPresetFolder named;
    named.folder = folder;
    return named.freeFile (base, suffix);
}

juce::String PresetManager::legalFileBase (const juce::String& name)
{
    // Cut to leave room for ".xml", a bracketed number and a temporary name within the longest
    // file name a file system takes: a name of 122 Cyrillic letters is 244 bytes.
    const auto base = UserPresetFolder::cutToBytes (juce::File::createLegalFileName (name.trim()),
                                                    UserPresetFolder::maxNameBytes - UserPresetFolder::temporaryNameRoom
                                                        - numberedSuffixBytes);
    return base.isEmpty() ? juce::String ("saved preset") : base;
}

juce::File PresetManager::makeNewPresetFile (const juce::String& fileBase)
{
    return nonexistentChildFile (getUserPresetFolder(), legalFileBase (fileBase), ".xml");
}

juce::String PresetManager::SaveResult::describe() const
{
    return PresetFileWriter::describe (outcome, file);
}

PresetManager::SaveResult PresetManager::updateCurrentPreset (const PresetInfo& info)
{
    // The "[init]" state and a state restored by the host have no file to update.
    if (snapshot->file.isEmpty())
        return { {}, Outcome::readOnly };

    const PresetFileWriter fileWriter (getUserPresetFolder(), apvts.state.getType().toString());
    const juce::File current (snapshot->file);

    if (snapshot->ownsFile)
    {
        // The file as it is now, with what was changed here since it was loaded: what another
        // instance saved into it meanwhile, and what this version does not know, stay.
        auto edit = PresetFileWriter::Edit::ofInfo (snapshot->info, info);
        edit.values = changedValues();
        return finishWrite (info, { current, fileWriter.rewrite (current, edit) });
    }

    // A factory preset, or one that is only read: a file of its name in the user folder, never
    // beside it. That copy is current from then on, and the next "update" writes into it.
    const auto wanted = fileWriter.locateFolder().freeFile (current.getFileNameWithoutExtension());
    juce::File written;
    const auto outcome = writeLiveState (fileWriter, info, wanted, written);
    return finishWrite (info, { written, outcome });
}

PresetManager::SaveResult PresetManager::saveAsNewPreset (const PresetInfo& info, const juce::String& fileBase)
{
    const PresetFileWriter fileWriter (getUserPresetFolder(), apvts.state.getType().toString());
    const auto wanted = fileWriter.locateFolder().freeFile (legalFileBase (fileBase));
    juce::File written;
    const auto outcome = writeLiveState (fileWriter, info, wanted, written);
    return finishWrite (info, { written, outcome });
}

PresetFileWriter::Outcome PresetManager::writeLiveState (const PresetFileWriter& fileWriter, const PresetInfo& info,
                                                         const juce::File& wanted, juce::File& written) const
{
    written = wanted;
    const auto state = writeInfoToState (info, makeFullPresetState (apvts.copyState()));
    const auto document = state.createXml();
    return document != nullptr ? fileWriter.create (wanted, *document, written) : Outcome::failed;
}

// Parameters whose values differ from the state made current last, with their values now.
std::vector<std::pair<juce::String, juce::String>> PresetManager::changedValues() const
{
    const auto now = valuesOf (apvts.copyState());
    const auto then = valuesOf (snapshot->state);
    std::vector<std::pair<juce::String, juce::String>> changed;

    forEachRangedParameter (apvts.processor, [&] (const juce::RangedAudioParameter& parameter)
    {
        const auto a = now.find (parameter.paramID), b = then.find (parameter.paramID);
        if (a != now.end() && (b == then.end() || (float) a->second != (float) b->second))
            changed.emplace_back (parameter.paramID, formatValue (a->second));
    });
    return changed;
}

// The file written is found again by the rescan, by its path (its name may be another
// preset's too, one that another instance saved meanwhile), and loaded, so it becomes current
// with a clean snapshot, holding what its file holds now.
PresetManager::SaveResult PresetManager::finishWrite (const PresetInfo& info, SaveResult result)
{
    if (! result.ok())
        return result;

    currentName = info.name;
    currentSource = result.file.getFullPathName();
    currentPreset = nullptr;
    rescan();

    if (currentPreset != nullptr)
    {
        if (const auto position = positionInCurrentList (currentPreset))
            selectPreset (*position);
        else
            loadPreset (currentPreset); // filtered out of the list, current all the same
    }
    return result;
}
}
