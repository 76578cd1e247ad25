#pragma once

#include "presets/PresetInfo.h"
#include "presets/UserPresetFolder.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

namespace quillmoor
{
// The one place where preset files are written. Right before it writes, it reads the file as it
// is now and changes it only when it is still a preset of ours in the user folder, and then only
// in what the user changed: another instance may have saved the same file since this one read
// it, a newer version may have written parameters this one does not know, another program may
// have put its own document under that name. A copy held in memory never reaches the disk.
class PresetFileWriter
{
public:
    enum class Outcome
    {
        written,
        gone,          // the file is no longer there
        notOurs,       // it holds something else now, or is not a preset of ours
        readOnly,      // outside the user folder, in a bundle, or not writable
        folderRefused, // the user folder leads to a folder holding the home folder
        // The disk refused the write, and why:
        folderGone,    // the user folder is missing, or went away (ENOENT, ENOTDIR)
        notWritable,   // no permission to write in the folder (EACCES, EPERM)
        readOnlyDisk,  // the file system is mounted read only (EROFS)
        diskFull,      // no space or no quota left (ENOSPC, EDQUOT)
        nameTaken,     // every free name tried was taken by another writer before it was made
        nameTooLong,   // the file system takes shorter names (ENAMETOOLONG)
        failed         // another error of the disk (EIO, ...)
    };

    // What the user changed: the texts given, and the values of the parameters given (id, text).
    struct Edit
    {
        std::optional<juce::String> name, type, author, notes;
        std::vector<std::pair<juce::String, juce::String>> values;

        bool isEmpty() const noexcept { return ! name && ! type && ! author && ! notes && values.empty(); }
        // The texts of `to` that differ from `from`.
        static Edit ofInfo (const PresetInfo& from, const PresetInfo& to);
        // `info` with the texts of this edit.
        PresetInfo appliedTo (PresetInfo info) const;
    };

    // `userFolder` is looked at anew for every write: where its link leads may change.
    PresetFileWriter (juce::File userFolder, juce::String presetRootTag);

    UserPresetFolder locateFolder() const { return UserPresetFolder::locate (folder); }

    // Changes a preset file of ours in place: the document on disk now, with `edit` applied.
    Outcome rewrite (const juce::File& file, const Edit& edit) const;

    // Writes `document` as a new file directly in the user folder; never over an existing file.
    // When `wanted` is taken by the time it is made (another instance saved a preset of that
    // name meanwhile), the next free name is taken; `written` is the file made, or the one
    // that could not be.
    Outcome create (const juce::File& wanted, const juce::XmlElement& document, juce::File& written) const;
    // Names a free file takes when every one tried was taken meanwhile: then nothing is written.
    static constexpr int maxCreateAttempts = 64;

    // The edit applied to a document: PROGRAM's and NOTES's attributes, PARAM values; every
    // other element and attribute stays as it is.
    static void apply (juce::XmlElement& document, const Edit& edit);

    // What the user is told when a preset could not be saved.
    static juce::String describe (Outcome outcome, const juce::File& file);
    // Why, in a few words ("the disk is full"); empty for `written`.
    static juce::String causeOf (Outcome outcome);
    // The outcome of a write the system refused with `error` (an errno value).
    static Outcome failureOf (int error) noexcept;

private:
    juce::File folder;
    juce::String rootTag;

    static Outcome refusalOf (const UserPresetFolder& userFolder) noexcept;
};
} // namespace quillmoor
