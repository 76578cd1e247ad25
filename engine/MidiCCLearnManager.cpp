#include "engine/MidiCCLearnManager.h"
#include "engine/MidiCCMapText.h"
#include "guard/DecimalNumber.h"
#include "guard/FileReplacer.h"
#include "guard/RegularFile.h"
#include "guard/XmlInputGuard.h"
#include "presets/UserPresetFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <utility>

namespace quillmoor
{

namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;

    // Clamps to 0…1; NaN (a hand-edited file) becomes 0 so it can never reach a parameter.
    float clampToUnit (float v) noexcept
    {
        return v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f;
    }

    // A range end read from the file: "nan" or "inf" counts as missing; the rest is narrowed
    // before it becomes a float (1e308 has no float value), then clamped as usual.
    float finiteOr (double v, float fallback) noexcept
    {
        return std::isfinite (v) ? (float) juce::jlimit (-1.0, 2.0, v) : fallback;
    }

    juce::uint64 hashOf (const void* data, size_t size) noexcept
    {
        juce::uint64 h = 14695981039346656037ull; // FNV-1a
        for (size_t i = 0; i < size; ++i)
            h = (h ^ static_cast<const unsigned char*> (data)[i]) * 1099511628211ull;
        return h;
    }

    // A range end as any build wrote it: one under a decimal-comma locale wrote "0,25"
    // (which JUCE reads as 0); the rest as JUCE reads a number.
    double rangeEnd (const juce::XmlElement& binding, const char* name, double fallback)
    {
        if (! binding.hasAttribute (name))
            return fallback;

        const auto text = binding.getStringAttribute (name);
        return DecimalNumber::read (text.toStdString()).value_or (text.getDoubleValue());
    }
}

MidiCCLearnManager::~MidiCCLearnManager()
{
    stopTimer();

    // The processor's parameter state is gone by now (the parameters themselves are not), so
    // the last save takes nothing up from the file.
    parameterState = nullptr;

    // Only this instance's changes: an idle instance must not undo what another saved since.
    // The host's thread waits for another save at most lastSaveWaitMs.
    if (mapFile != juce::File() && unreadableFileProblem.isEmpty() && hasUnsavedChanges())
        save (lastSaveWaitMs);
}

void MidiCCLearnManager::attach (const juce::File& file, juce::AudioProcessorValueTreeState& state)
{
    mapFile = file;
    parameterState = &state;
    for (auto* parameter : state.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            parametersById.emplace (ranged->paramID, ranged);
    startTimer (saveIntervalMs);
}

juce::RangedAudioParameter* MidiCCLearnManager::findParameter (const juce::String& id) const
{
    if (const auto found = parametersById.find (id); found != parametersById.end())
        return found->second;
    return parametersById.empty() && parameterState != nullptr ? parameterState->getParameter (id) : nullptr;
}

void MidiCCLearnManager::processMidiBuffer (const juce::MidiBuffer& midi) noexcept
{
    for (const auto event : midi)
    {
        if (event.numBytes < 3 || (event.data[0] & 0xf0) != 0xb0)
            continue;

        const int controller = event.data[1];
        if (controller >= numControllers)
            continue;

        if (auto* target = learnTarget.load())
        {
            // The learning message only binds. A refusal is published before the target is
            // cleared, so a front end that sees the target gone also sees why.
            if (bindParameter (target, controller) < 0)
            {
                refusedLearnController.store (controller, relaxed);
                refusedLearnTarget.store (target);
            }

            // A target the editor replaced meanwhile stays set.
            learnTarget.compare_exchange_strong (target, nullptr);
            continue;
        }

        const float v = (float) juce::jmin ((int) event.data[2], 127) / 127.0f;

        for (auto& slot : bindings[(size_t) controller])
        {
            if (auto* p = slot.parameter.load())
            {
                const float lo = slot.min.load (relaxed);
                const float hi = slot.max.load (relaxed);
                p->setValueNotifyingHost (lo + (hi - lo) * v);
            }
        }
    }
}

int MidiCCLearnManager::bindParameter (juce::RangedAudioParameter* p, int controller) noexcept
{
    if (p == nullptr || controller < 0 || controller >= numControllers)
        return -1;

    auto& slots = bindings[(size_t) controller];

    // Re-binding to the same controller keeps the range; a new controller starts from 0…1.
    float lo = 0.0f, hi = 1.0f;
    for (auto& slot : slots)
    {
        if (slot.parameter.load() == p)
        {
            lo = slot.min.load (relaxed);
            hi = slot.max.load (relaxed);
            break;
        }
    }

    // The first slot that is free or already holds p. Nothing is freed before a slot is secured,
    // so a full controller leaves the old binding working.
    int claimed = -1;
    for (int s = 0; s < slotsPerController && claimed < 0; ++s)
    {
        auto& slot = slots[(size_t) s];
        juce::RangedAudioParameter* expected = nullptr;

        if (slot.parameter.compare_exchange_strong (expected, p))
        {
            slot.min.store (lo, relaxed);
            slot.max.store (hi, relaxed);
            claimed = s;
        }
        else if (expected == p)
        {
            claimed = s;
        }
    }

    if (claimed < 0)
        return -1;

    // A parameter lives in one slot only: remove it from every other.
    freeSlotsHolding (p, controller, claimed);

    markChanged();
    return claimed;
}

void MidiCCLearnManager::setBindingRange (const juce::RangedAudioParameter* p, float min, float max) noexcept
{
    for (auto& slots : bindings)
    {
        for (auto& slot : slots)
        {
            if (p != nullptr && slot.parameter.load() == p)
            {
                slot.min.store (clampToUnit (min), relaxed);
                slot.max.store (clampToUnit (max), relaxed);
                markChanged();
                return;
            }
        }
    }
}

int MidiCCLearnManager::findController (const juce::RangedAudioParameter* p) const noexcept
{
    if (p == nullptr)
        return -1;

    for (int c = 0; c < numControllers; ++c)
        for (auto& slot : bindings[(size_t) c])
            if (slot.parameter.load() == p)
                return c;

    return -1;
}

void MidiCCLearnManager::forgetParameter (juce::RangedAudioParameter* p) noexcept
{
    if (p != nullptr)
        freeSlotsHolding (p, -1, -1);

    markChanged();
}

void MidiCCLearnManager::freeSlotsHolding (juce::RangedAudioParameter* p, int keepController, int keepSlot) noexcept
{
    // Compare-and-swap, so a slot another thread has just given to a different parameter stays taken.
    for (int c = 0; c < numControllers; ++c)
    {
        for (int s = 0; s < slotsPerController; ++s)
        {
            if (c == keepController && s == keepSlot)
                continue;

            auto* expected = p;
            bindings[(size_t) c][(size_t) s].parameter.compare_exchange_strong (expected, nullptr);
        }
    }
}

void MidiCCLearnManager::forgetAll() noexcept
{
    for (auto& slots : bindings)
        for (auto& slot : slots)
            slot.parameter.store (nullptr);

    markChanged();
}

void MidiCCLearnManager::markChanged() noexcept
{
    changeCount.fetch_add (1, relaxed);
    bindingsChanged.store (true);
}

bool MidiCCLearnManager::FileStamp::operator== (const FileStamp& other) const noexcept
{
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size
           && modifiedSeconds == other.modifiedSeconds && modifiedNanoseconds == other.modifiedNanoseconds
           && changedSeconds == other.changedSeconds && changedNanoseconds == other.changedNanoseconds && hash == other.hash;
}

MidiCCLearnManager::FileStamp MidiCCLearnManager::stampOf (const juce::File& file)
{
    FileStamp stamp;
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) == 0)
    {
        stamp.exists = true;
        stamp.device = (unsigned long long) info.st_dev;
        stamp.inode = (unsigned long long) info.st_ino;
        stamp.size = (long long) info.st_size;
        stamp.modifiedSeconds = (long long) info.st_mtim.tv_sec;
        stamp.modifiedNanoseconds = (long long) info.st_mtim.tv_nsec;
        stamp.changedSeconds = (long long) info.st_ctim.tv_sec;
        stamp.changedNanoseconds = (long long) info.st_ctim.tv_nsec;

        juce::MemoryBlock bytes;
        if (RegularFile::read (file, XmlInputGuard::controllerMapLimit, bytes) == RegularFile::Result::read)
            stamp.hash = hashOf (bytes.getData(), bytes.getSize());
    }
    return stamp;
}

MidiCCLearnManager::Table MidiCCLearnManager::currentTable() const noexcept
{
    Table table {};
    for (size_t c = 0; c < (size_t) numControllers; ++c)
        for (size_t s = 0; s < (size_t) slotsPerController; ++s)
            table[c][s] = { bindings[c][s].parameter.load(), bindings[c][s].min.load (relaxed), bindings[c][s].max.load (relaxed) };
    return table;
}

// The rules of bindParameter and setBindingRange, element by element in document order.
MidiCCLearnManager::Table MidiCCLearnManager::tableFrom (const juce::XmlElement& root) const
{
    Table table {};
    for (auto* element : root.getChildIterator())
    {
        if (! element->getTagName().equalsIgnoreCase ("Binding"))
            continue;

        const int controller = element->getIntAttribute ("cc", -1);
        auto* p = findParameter (element->getStringAttribute ("paramID"));

        if (p == nullptr || controller < 0 || controller >= numControllers)
            continue;

        auto& slots = table[(size_t) controller];
        int claimed = -1;
        for (int s = 0; s < slotsPerController && claimed < 0; ++s)
        {
            auto& slot = slots[(size_t) s];
            if (slot.parameter == nullptr)
                slot.parameter = p;
            if (slot.parameter == p)
                claimed = s;
        }
        if (claimed < 0)
            continue; // a full controller: p keeps its earlier binding

        for (int c = 0; c < numControllers; ++c)
            for (int s = 0; s < slotsPerController; ++s)
                if ((c != controller || s != claimed) && table[(size_t) c][(size_t) s].parameter == p)
                    table[(size_t) c][(size_t) s].parameter = nullptr;

        slots[(size_t) claimed].min = clampToUnit (finiteOr (rangeEnd (*element, "min", 0.0), 0.0f));
        slots[(size_t) claimed].max = clampToUnit (finiteOr (rangeEnd (*element, "max", 1.0), 1.0f));
    }
    return table;
}

void MidiCCLearnManager::bindTable (const Table& table) noexcept
{
    const auto wanted = [&table] (size_t c, const juce::RangedAudioParameter* p) -> const PlainSlot*
    {
        for (auto& slot : table[c])
            if (slot.parameter == p)
                return &slot;
        return nullptr;
    };

    // First every binding that goes, so that a parameter that moves is never in two places.
    for (size_t c = 0; c < (size_t) numControllers; ++c)
    {
        for (auto& slot : bindings[c])
        {
            auto* p = slot.parameter.load();
            if (p != nullptr && wanted (c, p) == nullptr)
                slot.parameter.compare_exchange_strong (p, nullptr);
        }
    }

    for (size_t c = 0; c < (size_t) numControllers; ++c)
    {
        for (auto& entry : table[c])
        {
            if (entry.parameter == nullptr)
                continue;

            auto* slot = std::find_if (bindings[c].begin(), bindings[c].end(),
                                       [&entry] (const CCBinding& b) { return b.parameter.load() == entry.parameter; });
            if (slot != bindings[c].end())
            {
                slot->min.store (entry.min, relaxed);
                slot->max.store (entry.max, relaxed);
                continue;
            }

            for (auto& free : bindings[c])
            {
                if (free.parameter.load() != nullptr)
                    continue;
                // The range before the parameter: the first message after the claim uses it.
                free.min.store (entry.min, relaxed);
                free.max.store (entry.max, relaxed);
                juce::RangedAudioParameter* expected = nullptr;
                if (free.parameter.compare_exchange_strong (expected, entry.parameter))
                    break;
            }
        }
    }
}

juce::Array<juce::RangedAudioParameter*> MidiCCLearnManager::changedParameters (const Table& from, const Table& to)
{
    using Entry = std::tuple<int, float, float>;
    const auto entries = [] (const Table& table)
    {
        std::map<juce::RangedAudioParameter*, Entry> result;
        for (size_t c = 0; c < (size_t) numControllers; ++c)
            for (auto& slot : table[c])
                if (slot.parameter != nullptr)
                    result.emplace (slot.parameter, Entry { (int) c, slot.min, slot.max });
        return result;
    };

    const auto before = entries (from), after = entries (to);
    juce::Array<juce::RangedAudioParameter*> changed;
    for (const auto& [p, entry] : before)
        if (const auto now = after.find (p); now == after.end() || now->second != entry)
            changed.add (p);
    for (const auto& [p, entry] : after)
        if (before.find (p) == before.end())
            changed.add (p);
    return changed;
}

bool MidiCCLearnManager::hasUnsavedChanges() const
{
    return ! changedParameters (savedTable, currentTable()).isEmpty();
}

MidiCCLearnManager::Reading MidiCCLearnManager::readFile (const juce::File& file, std::string& text, Table& table) const
{
    auto encoding = MidiCCMapText::Encoding::utf8;
    return readFile (file, text, table, encoding);
}

MidiCCLearnManager::Reading MidiCCLearnManager::readFile (const juce::File& file, std::string& text, Table& table,
                                                          MidiCCMapText::Encoding& encoding) const
{
    if (! file.exists())
        return Reading::missing;

    // A folder, a pipe, a device or a socket under the map's name is never opened, and never replaced.
    if (! RegularFile::isRegular (file))
        return Reading::notRegular;

    juce::MemoryBlock utf8;
    if (RegularFile::read (file, XmlInputGuard::controllerMapLimit, utf8) != RegularFile::Result::read)
        return Reading::notAMap;
    encoding = MidiCCMapText::encodingOf (utf8);
    if (XmlInputGuard::decode (utf8) != XmlInputGuard::Verdict::accepted)
        return Reading::notAMap;

    // A zero-byte file holds nothing worth protecting; treat it as missing.
    if (utf8.getSize() == 0)
        return Reading::missing;

    // A file that is not a map of ours (a hand edit gone wrong, another program's file of that
    // name, a damaged disk) is not loaded and never written over: it stays the user's.
    const auto root = XmlInputGuard::parse (static_cast<const char*> (utf8.getData()), utf8.getSize(), utf8.getSize());
    if (root == nullptr || ! root->getTagName().equalsIgnoreCase ("MIDICCMap"))
        return Reading::notAMap;

    text.assign (static_cast<const char*> (utf8.getData()), utf8.getSize());
    table = tableFrom (*root);
    return Reading::map;
}

void MidiCCLearnManager::loadFromFile()
{
    if (parameterState == nullptr)
        return;

    // Before reading: a file replaced meanwhile is read again at the next tick.
    const auto stamp = stampOf (mapFile);
    std::string text;
    Table table {};

    switch (readFile (mapFile, text, table))
    {
        case Reading::missing:    break;
        case Reading::notRegular: unreadableFileProblem = "is not a regular file"; return;
        case Reading::notAMap:    unreadableFileProblem = "is not a map this plug-in can read"; return;
        case Reading::map:        bindTable (table); break;
    }

    savedTable = table;
    savedStamp = stamp;
}

void MidiCCLearnManager::takeUpSavedBindings()
{
    const auto stamp = stampOf (mapFile);
    if (stamp == savedStamp || parameterState == nullptr)
        return;

    // A file gone or spoilt meanwhile takes no binding away; the next save says why it failed.
    // A change made while reading skips the file: it is read again at the next chance, so the
    // stamp is kept only with what was read.
    const auto countAtStart = changeCount.load();
    std::string text;
    Table table {};
    const auto reading = readFile (mapFile, text, table);
    if (changeCount.load() != countAtStart)
        return;

    if (reading == Reading::map)
    {
        bindTable (table);
        savedTable = table;
    }
    savedStamp = stamp;
}

bool MidiCCLearnManager::saveToFile()
{
    return save (0) == Outcome::saved;
}

MidiCCLearnManager::Outcome MidiCCLearnManager::save (int lockWaitMs)
{
    if (unreadableFileProblem.isNotEmpty() || mapFile == juce::File())
        return Outcome::failed;

    const auto countAtStart = changeCount.load();
    const auto current = currentTable();
    const auto changed = changedParameters (savedTable, current);
    if (changed.isEmpty())
        return Outcome::saved;

    juce::String problem;
    const auto outcome = writeChanges (current, changed, countAtStart, lockWaitMs, problem);

    if (outcome == Outcome::busy)
    {
        if (++busyTicks >= busyTicksBeforeTelling)
            saveFailed ("another save has held its folder's lock for " + juce::String (busyTicks * saveIntervalMs / 1000) + " s");
        return outcome;
    }

    busyTicks = 0;
    if (outcome == Outcome::failed)
    {
        saveFailed (problem);
        return outcome;
    }

    saveFailure.clear();
    saveFailureTold = false;
    return outcome;
}

namespace
{
    // The folder's lock, taken without waiting on another program for longer than asked.
    struct FolderLock
    {
        enum class State
        {
            held,
            busy,       // another save holds it
            unavailable // the folder cannot be opened or the file system keeps no such locks
        };

        FolderLock (const std::string& path, int waitMs)
        {
            fd = ::open (path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0)
                return;

            const auto giveUp = juce::Time::getMillisecondCounter() + (juce::uint32) std::max (0, waitMs);
            for (;;)
            {
                if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
                {
                    state = State::held;
                    return;
                }
                if (errno == EINTR)
                    continue;
                if (errno != EWOULDBLOCK)
                    return;
                if ((juce::int32) (juce::Time::getMillisecondCounter() - giveUp) >= 0)
                {
                    state = State::busy;
                    return;
                }
                ::usleep (5000);
            }
        }

        ~FolderLock()
        {
            if (fd >= 0)
                ::close (fd);
        }

        int fd = -1;
        State state = State::unavailable;
    };

    using Entry = std::tuple<int, float, float>;

    // The controller and range a table gives p; (-1, 0, 0) when none.
    template <typename Table>
    Entry entryOf (const Table& table, const juce::RangedAudioParameter* p)
    {
        for (size_t c = 0; c < table.size(); ++c)
            for (auto& slot : table[c])
                if (slot.parameter == p)
                    return { (int) c, slot.min, slot.max };
        return { -1, 0.0f, 0.0f };
    }

    std::unique_ptr<juce::XmlElement> bindingElement (int controller, const juce::String& id, float min, float max)
    {
        auto element = std::make_unique<juce::XmlElement> ("Binding");
        element->setAttribute ("cc", controller);
        element->setAttribute ("paramID", id);
        element->setAttribute ("min", (double) min);
        element->setAttribute ("max", (double) max);
        return element;
    }
}

MidiCCLearnManager::Edit MidiCCLearnManager::editedMap (const std::string& before, MidiCCMapText::Encoding encoding,
                                                        const Table& current,
                                                        const juce::Array<juce::RangedAudioParameter*>& changed) const
{
    const auto tableOf = [this] (const std::string& text, Table& table)
    {
        const auto root = XmlInputGuard::parse (text.data(), text.size(), text.size());
        if (root != nullptr)
            table = tableFrom (*root);
        return root != nullptr;
    };

    Edit edit;

    // Which changes the file has room for: without the elements of the parameters that change,
    // a controller keeps the slots the file gives the others; each new binding needs one more.
    // A refused parameter keeps its elements, which may take a slot another change counted on.
    juce::Array<juce::RangedAudioParameter*> kept;
    Table others {};
    for (;;)
    {
        kept = changed;
        kept.removeValuesIn (edit.refused);
        juce::StringArray ids;
        for (auto* p : kept)
            ids.add (p->paramID);
        MidiCCMapText base (before);
        base.removeBindingsOf (ids);
        tableOf (base.text(), others);
        auto room = others;

        const auto refusedBefore = edit.refused.size();
        for (size_t c = 0; c < (size_t) numControllers; ++c)
        {
            for (auto& slot : current[c])
            {
                if (slot.parameter == nullptr || ! kept.contains (slot.parameter))
                    continue;
                auto free = std::find_if (room[c].begin(), room[c].end(), [] (const PlainSlot& s) { return s.parameter == nullptr; });
                if (free != room[c].end())
                    free->parameter = slot.parameter;
                else
                    edit.refused.add (slot.parameter);
            }
        }
        if (edit.refused.size() == refusedBefore)
            break;
    }

    // Each binding in the element that holds it now; where the reader would then not give it
    // its slot (an earlier element of another parameter still counted there), before the end.
    for (const bool atEnd : { false, true })
    {
        MidiCCMapText text (before, encoding);
        juce::XmlElement added ("MIDICCMap");
        juce::StringArray forgotten;
        for (auto* p : kept)
            if (std::get<0> (entryOf (current, p)) < 0)
                forgotten.add (p->paramID);
        for (size_t c = 0; c < (size_t) numControllers; ++c)
        {
            for (auto& slot : current[c])
            {
                if (slot.parameter == nullptr || ! kept.contains (slot.parameter))
                    continue;
                auto element = bindingElement ((int) c, slot.parameter->paramID, slot.min, slot.max);
                if (! text.setBinding (slot.parameter->paramID, *element, atEnd))
                    added.addChildElement (element.release());
            }
        }
        text.removeBindingsOf (forgotten);
        text.append (added);

        Table written {};
        if (! tableOf (text.text(), written))
            continue;

        // The changes as meant, and every other parameter as the file has it without them.
        bool asMeant = true;
        for (const Table* table : std::initializer_list<const Table*> { &written, &others, &current })
            for (auto& slots : *table)
                for (auto& slot : slots)
                    if (auto* p = slot.parameter)
                        asMeant = asMeant && entryOf (written, p) == entryOf (kept.contains (p) ? current : others, p);

        if (asMeant)
        {
            edit.bytes = text.bytes();
            edit.table = written;
            edit.ok = true;
            break;
        }
    }
    return edit;
}

MidiCCLearnManager::Outcome MidiCCLearnManager::writeChanges (const Table& current,
                                                              const juce::Array<juce::RangedAudioParameter*>& changed,
                                                              unsigned int countAtStart, int lockWaitMs, juce::String& problem)
{
    // The folder as it is now: a link to it may have been aimed elsewhere since.
    const auto folder = UserPresetFolder::locate (mapFile.getParentDirectory());
    if (! folder.exists())
        return problem = "the preset folder is missing", Outcome::failed;
    if (folder.holdsHome)
        return problem = "the preset folder leads to a folder holding your home folder", Outcome::failed;

    // Instances (in this process or another) save one after the other: each reads what the
    // one before wrote. Where the folder cannot be locked at all (it cannot be opened, or its
    // file system keeps no locks), the save goes ahead unlocked and checks the file instead:
    // unchanged since it was read just before the replace, and holding what was written after
    // it; otherwise the change stays unsaved and goes out at the next tick, merged again.
    const FolderLock lock (folder.realPath, lockWaitMs);
    if (lock.state == FolderLock::State::busy)
        return Outcome::busy;
    const bool locked = lock.state == FolderLock::State::held;

    const juce::File file (juce::String::fromUTF8 (folder.realPath.c_str()) + "/" + mapFile.getFileName());
    const auto stampAtRead = stampOf (file);

    juce::XmlElement whole ("MIDICCMap");
    for (size_t c = 0; c < (size_t) numControllers; ++c)
        for (auto& slot : current[c])
            if (slot.parameter != nullptr)
                whole.addChildElement (bindingElement ((int) c, slot.parameter->paramID, slot.min, slot.max).release());
    const auto wholeText = whole.toString().toStdString();

    std::string before, beforeBytes, after;
    Table onDisk {}, written = current;
    juce::Array<juce::RangedAudioParameter*> refused;
    FileReplacer::Result result;
    struct stat entry {};

    if (::lstat (file.getFullPathName().toRawUTF8(), &entry) != 0)
    {
        if (errno != ENOENT)
            return problem = "it cannot be reached (" + FileReplacer::Result { errno }.describe() + ")", Outcome::failed;
        // Only here, and never through a link: a new file in the user folder.
        after = wholeText;
        result = FileReplacer::create (file, after);
    }
    else
    {
        auto encoding = MidiCCMapText::Encoding::utf8;
        switch (readFile (file, before, onDisk, encoding))
        {
            case Reading::missing:
                if (S_ISLNK (entry.st_mode) && ! file.exists())
                    return problem = "it is a link to a missing file", Outcome::failed;
                after = wholeText;
                break;
            case Reading::notRegular: return problem = "it is not a regular file", Outcome::failed;
            case Reading::notAMap:    return problem = "it is not a map this plug-in can read", Outcome::failed;
            case Reading::map:
            {
                auto edit = editedMap (before, encoding, current, changed);
                if (! edit.ok)
                    return problem = "it could not take the change", Outcome::failed;
                beforeBytes = MidiCCMapText (before, encoding).bytes();
                after = std::move (edit.bytes);
                written = edit.table;
                refused = edit.refused;
                break;
            }
        }

        // The writer leaves what the user made read only as it is.
        if (after != beforeBytes)
        {
            if (! locked && stampOf (file) != stampAtRead)
                return Outcome::busy;
            result = FileReplacer::replace (file, after);
        }
    }

    if (result.error == EACCES)
        return problem = "it is read only", Outcome::failed;
    if (! result.ok())
        return problem = "the write failed (" + result.describe() + ")", Outcome::failed;

    if (! locked)
    {
        juce::MemoryBlock now;
        if (RegularFile::read (file, XmlInputGuard::controllerMapLimit, now) != RegularFile::Result::read
            || std::string (static_cast<const char*> (now.getData()), now.getSize()) != after)
            return Outcome::busy;
    }

    savedStamp = stampOf (mapFile);
    if (parameterState != nullptr && changeCount.load() == countAtStart)
    {
        // What other instances saved comes in with this instance's own changes; a refused
        // binding goes back to what the file has.
        bindTable (written);
        savedTable = written;
        for (auto* p : refused)
            refusedBindings.push_back ({ p, std::get<0> (entryOf (current, p)) });
    }
    else
    {
        // A change made meanwhile stays unsaved and goes out at the next tick, and so does a
        // refused binding, which is then told.
        savedTable = current;
        for (auto* p : refused)
        {
            for (auto& slots : savedTable)
                for (auto& slot : slots)
                    if (slot.parameter == p)
                        slot.parameter = nullptr;
            const auto [controller, min, max] = entryOf (written, p);
            if (controller < 0)
                continue;
            for (auto& slot : savedTable[(size_t) controller])
                if (slot.parameter == nullptr)
                {
                    slot = { p, min, max };
                    break;
                }
        }
    }
    return refused.isEmpty() ? Outcome::saved : Outcome::refused;
}

void MidiCCLearnManager::leaveFileAlone (const juce::String& problem)
{
    unreadableFileProblem = problem;
}

void MidiCCLearnManager::saveFailed (const juce::String& problem)
{
    if (std::exchange (saveFailureTold, true))
        return;

    saveFailure = "Not saved to " + mapFile.getFileName() + ": " + problem
                + ". The mappings work until the plug-in closes; saving is tried again.";
}

std::vector<MidiCCLearnManager::RefusedBinding> MidiCCLearnManager::takeRefusedBindings()
{
    return std::exchange (refusedBindings, {});
}

juce::String MidiCCLearnManager::takeUnsavedMappingsNotice()
{
    if (saveFailure.isNotEmpty())
        return std::exchange (saveFailure, {});

    if (unreadableFileProblem.isEmpty() || unsavedNoticeGiven || ! hasUnsavedChanges())
        return {};

    unsavedNoticeGiven = true;
    return "The file " + mapFile.getFileName() + " " + unreadableFileProblem
         + ", so it is left alone: new mappings last only until the plug-in closes.";
}

void MidiCCLearnManager::timerCallback()
{
    // The flag only says that something may have changed; the bindings themselves say what.
    bindingsChanged.store (false);

    if (mapFile == juce::File() || unreadableFileProblem.isNotEmpty())
        return;

    if (hasUnsavedChanges())
        saveToFile();
    else
        takeUpSavedBindings();
}

} // namespace quillmoor
