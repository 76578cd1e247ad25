#pragma once

#include <juce_core/juce_core.h>

namespace quillmoor
{
// Shows a folder (or the folder of a file) in the desktop's file manager. On Linux the path
// goes to xdg-open as one argument: JUCE's own reveal pastes it into a shell command, where a
// folder named with "$(...)" or a quote would run as code.
class FolderRevealer
{
public:
    FolderRevealer() = default;

    // False when there is no such folder or no launcher could be started.
    bool reveal (const juce::File& target);

    // The program asked to open folders (a name looked up in PATH).
    juce::String launcherProgram { "xdg-open" };

private:
    JUCE_DECLARE_NON_COPYABLE (FolderRevealer)
};
} // namespace quillmoor
