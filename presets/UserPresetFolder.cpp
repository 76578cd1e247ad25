#include "presets/UserPresetFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace quillmoor
{
namespace
{
// JUCE reads a child name that starts with "~" or "/" as a path of its own.
juce::File childInFolder (const juce::File& folder, const juce::String& name)
{
    return juce::File (juce::File::addTrailingSeparator (folder.getFullPathName()) + name);
}

// Whether `folder` is, by device and inode, the folder `path` names or one above it: a bind
// mount shows a folder under another path, which a comparison of paths does not see.
bool isFolderOnPathOf (const std::string& folder, std::string path)
{
    struct stat target {};
    if (::stat (folder.c_str(), &target) != 0)
        return false;

    for (;;)
    {
        struct stat info {};
        if (::stat (path.c_str(), &info) == 0 && info.st_dev == target.st_dev && info.st_ino == target.st_ino)
            return true;
        if (path == "/" || path.empty())
            return false;
        const auto slash = path.rfind ('/');
        path = slash == 0 || slash == std::string::npos ? std::string ("/") : path.substr (0, slash);
    }
}

size_t bytesOf (const juce::String& text)
{
    return text.getNumBytesAsUTF8();
}

// The longest name to make in the folder: what its file system takes (eCryptfs, for one, takes
// 143 bytes), less the room for a temporary name.
size_t nameLimitOf (const juce::File& folder)
{
    const auto taken = ::pathconf (folder.getFullPathName().toRawUTF8(), _PC_NAME_MAX);
    const auto limit = taken > 0 ? juce::jmin ((size_t) taken, UserPresetFolder::maxNameBytes) : UserPresetFolder::maxNameBytes;
    return limit - juce::jmin (limit, UserPresetFolder::temporaryNameRoom);
}

// `base` cut to fit before `tail` in a name of at most `limit` bytes.
juce::String nameFitting (const juce::String& base, const juce::String& tail, size_t limit)
{
    const auto room = limit > bytesOf (tail) ? limit - bytesOf (tail) : 0;
    return UserPresetFolder::cutToBytes (base, room) + tail;
}
} // namespace

juce::String UserPresetFolder::cutToBytes (const juce::String& text, size_t maxBytes)
{
    if (bytesOf (text) <= maxBytes)
        return text;

    // Whole characters only, and no white space left hanging at the cut.
    auto p = text.getCharPointer();
    size_t used = 0;
    for (; ! p.isEmpty(); ++p)
    {
        const auto size = juce::CharPointer_UTF8::getBytesRequiredFor (*p);
        if (used + size > maxBytes)
            break;
        used += size;
    }
    return juce::String (text.getCharPointer(), p).trimEnd();
}

std::optional<std::string> UserPresetFolder::realPathOf (const juce::String& path)
{
    if (path.isEmpty())
        return std::nullopt;

    if (char* resolved = ::realpath (path.toRawUTF8(), nullptr))
    {
        std::string result (resolved);
        std::free (resolved);
        return result;
    }
    return std::nullopt;
}

bool UserPresetFolder::isWithin (const std::string& path, const std::string& folder)
{
    return path == folder || (! folder.empty() && path.size() > folder.size() && path.compare (0, folder.size(), folder) == 0
                              && (folder.back() == '/' || path[folder.size()] == '/'));
}

bool UserPresetFolder::isInsideBundle (const std::string& realPath)
{
    return realPath.find (".vst3/Contents/") != std::string::npos;
}

UserPresetFolder UserPresetFolder::locate (const juce::File& folder)
{
    UserPresetFolder result;
    result.folder = folder;

    if (const auto real = realPathOf (folder.getFullPathName()); real.has_value() && juce::File (juce::String::fromUTF8 (real->c_str())).isDirectory())
    {
        result.realPath = *real;
        const auto home = realPathOf (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName());
        result.holdsHome = *real == "/" || (home.has_value() && (isWithin (*home, *real) || isFolderOnPathOf (*real, *home)));
    }

    return result;
}

bool UserPresetFolder::contains (const std::string& real) const
{
    return usable() && real != realPath && isWithin (real, realPath) && ! isInsideBundle (real);
}

juce::File UserPresetFolder::freeFile (const juce::String& base, const juce::String& suffix) const
{
    const auto limit = nameLimitOf (folder);
    auto file = childInFolder (folder, nameFitting (base, suffix, limit));
    if (! file.exists() && ! file.isSymbolicLink())
        return file;

    // JUCE's numbering: "name(2)", and a name already ending in "(n)" counts on from n.
    int number = 1;
    auto prefix = base;

    if (prefix.trim().endsWithChar (')'))
    {
        const auto open = prefix.lastIndexOfChar ('(');
        const auto close = prefix.lastIndexOfChar (')');

        if (open > 0 && close > open && prefix.substring (open + 1, close).containsOnly ("0123456789"))
        {
            number = prefix.substring (open + 1, close).getIntValue();
            prefix = prefix.substring (0, open);
        }
    }

    do
    {
        file = childInFolder (folder, nameFitting (prefix, "(" + juce::String (++number) + ")" + suffix, limit));
    } while (file.exists() || file.isSymbolicLink());

    return file;
}
} // namespace quillmoor
