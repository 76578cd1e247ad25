#include "presets/panels/FolderRevealer.h"

namespace quillmoor
{
FolderRevealer::~FolderRevealer()
{
    reapFinishedLauncher();
}

bool FolderRevealer::reveal (const juce::File& target)
{
    const auto folder = target.isDirectory() ? target : target.getParentDirectory();
    if (! folder.isDirectory())
        return false;

   #if JUCE_LINUX || JUCE_BSD
    reapFinishedLauncher();
    auto process = std::make_unique<juce::ChildProcess>();
    if (! process->start (juce::StringArray { launcherProgram, folder.getFullPathName() }, 0))
        return false;
    launcher = std::move (process);
    return true;
   #else
    target.revealToUser();
    return true;
   #endif
}

// A launcher that has ended is collected here, so no finished child lingers; one still
// running (a file manager that stays in the foreground) is left to itself.
void FolderRevealer::reapFinishedLauncher()
{
    if (launcher != nullptr && ! launcher->isRunning())
        launcher.reset();
}
} // namespace quillmoor
