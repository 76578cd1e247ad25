#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace quillmoor
{
// Files from outside are read only when they are regular files. A named pipe, a device or a
// socket under a preset's or a settings file's name would block the reader (an open of a pipe
// waits for a writer) or never end; juce::File::existsAsFile is true for all of them.
class RegularFile
{
public:
    enum class Result
    {
        read,
        unreadable, // missing, not a regular file (after following links), or cannot be opened
        tooLarge
    };

    // The entry, links followed, is a regular file. Nothing is opened.
    static bool isRegular (const juce::File& file);

    // Reads the whole file into `bytes` when it is regular and holds at most maxBytes. Anything
    // else is never opened; the file is opened without waiting and checked again once open, so
    // an entry swapped for a pipe in between is not read either.
    static Result read (const juce::File& file, size_t maxBytes, juce::MemoryBlock& bytes);
};
} // namespace quillmoor
