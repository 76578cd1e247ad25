#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <string>

namespace quillmoor
{
// Writes the plug-in's own files (presets, the controller map, the settings file) so that a
// reader never sees half a file and the user's set-up survives: a link stays a link and the
// file it leads to gets the change, the file keeps its permissions, and a file made read only
// is left alone. The temporary file's name is short, so that a file whose own name is as long
// as the file system allows can be replaced too.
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

    // Writes a new file at `file`, never over an existing entry and never through a link.
    static Result create (const juce::File& file, const std::string& text);

    // Writes all of `data`, resuming after interruptions.
    static bool writeAll (int fd, const char* data, size_t size) noexcept;

    // Whether the user left the file writable: some write bit is set and the process may write it.
    static bool isWritable (const std::string& realPath, unsigned int mode);
};
} // namespace quillmoor
