#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <string>

namespace quillmoor
{
// Writes the plug-in's own files (presets, the controller map, the settings file) so that a
// reader never sees half a file and the user's set-up survives: a link stays a link and the
// file it leads to gets the change, the file keeps its permissions and extended attributes
// (ACLs), and a file made read only is left alone. Every file is written under a temporary name
// in its folder first and only then given its name, so a crash at any moment leaves the old file
// or the whole new one; temporary files a crash left behind are cleared at a later save there.
// The temporary file's name is short, so that a file whose own name is as long as the file
// system allows can be written too.
class FileReplacer
{
public:
    // errno of the step that failed; 0 when the file was written.
    struct Result
    {
        int error = 0;

        bool ok() const noexcept { return error == 0; }
        juce::String describe() const;
    };

    // Replaces the contents of the regular file that `file` leads to (links resolved) in one
    // step. Refuses (EACCES) a file without write permission or one the process may not write.
    static Result replace (const juce::File& file, const std::string& text);

    // Writes a new file at `file`, never over an existing entry (EEXIST, also when one appears
    // while it is written) and never through a link.
    static Result create (const juce::File& file, const std::string& text);

    // Writes all of `data`, resuming after interruptions.
    static bool writeAll (int fd, const char* data, size_t size) noexcept;

    // Whether the user left the file writable: some write bit is set and the process may write it.
    static bool isWritable (const std::string& realPath, unsigned int mode);

    // The temporary files' names: this prefix and six letters or digits.
    static constexpr const char* temporaryPrefix = ".brv-";
    static bool isTemporaryName (const std::string& name) noexcept;
    // A temporary file of ours this much older than now is a crash's leftover: no save takes
    // that long, so none is in progress with it.
    static constexpr int strayAgeSeconds = 60;
};
} // namespace quillmoor
