#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

namespace quillmoor
{
// Where the user preset folder really leads, looked at when it is needed: it may be a link (to
// a synced or shared folder, another disk), and links change while a host runs. A folder that
// leads to a folder holding the home folder ("/", the home itself) is no preset folder: what lies
// there belongs to the user and to other programs, so the plug-in neither scans nor writes it.
class UserPresetFolder
{
public:
    // The folder as named, looked at now.
    static UserPresetFolder locate (const juce::File& folder);

    // The real path a path leads to (links resolved), or none when nothing is there.
    static std::optional<std::string> realPathOf (const juce::String& path);
    // Whether `path` is `folder` or lies below it (both real paths).
    static bool isWithin (const std::string& path, const std::string& folder);
    // Presets inside a plug-in bundle are its factory library, whichever bundle it is.
    static bool isInsideBundle (const std::string& realPath);

    juce::File folder;          // as named
    std::string realPath;       // where it leads; empty when nothing is there
    bool holdsHome = false;     // it leads to "/", the home folder or a folder above it (also by another path)

    bool exists() const noexcept { return ! realPath.empty(); }
    bool usable() const noexcept { return exists() && ! holdsHome; }

    // Whether a real path lies below the folder (the plug-in may write there).
    bool contains (const std::string& real) const;

    // A free file for `base` followed by `suffix` directly in the folder, in JUCE's bracketed
    // number form when taken. Whatever the name starts with ("~", ".."), it stays in the folder,
    // and however long it is, the name fits the folder's file system: the base is cut.
    juce::File freeFile (const juce::String& base, const juce::String& suffix = ".xml") const;

    // The longest file name Linux file systems take, in bytes (NAME_MAX); some take less.
    static constexpr size_t maxNameBytes = 255;
    // Left free in every name made here, so that a tool that names a file after another (a
    // backup's or an editor's copy beside it) can still do so.
    static constexpr size_t temporaryNameRoom = 8;
    // `text` cut on a character boundary to at most `maxBytes` bytes of UTF-8.
    static juce::String cutToBytes (const juce::String& text, size_t maxBytes);
};
} // namespace quillmoor
