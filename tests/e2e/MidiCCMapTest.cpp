// The controller map file through the VST3 bundle: an instance reads it when the host creates
// it and writes it back when destroyed, in the user preset folder as the plug-in sees it.
#include "tools/PluginHost.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
    juce::File mapFile()
    {
        return juce::File::getSpecialLocation (juce::File::userMusicDirectory)
            .getChildFile ("Quillmoor/Brenvale Synth/midiCCMap.svd");
    }

    void createAndDestroyInstance()
    {
        PluginHost host;
        juce::String error;
        ASSERT_TRUE (host.load (juce::File (BRENVALE_VST3_PATH), 48000.0, 512, error)) << error;
        host.render ({}, 0.02);
    }
}

TEST (MidiCCMapThroughTheBundle, AnInstanceThatChangesNothingLeavesTheFileAsItIs)
{
    mapFile().getParentDirectory().createDirectory();

    // Hand-written with "\n" and short numbers, an element this version skips and a comment: an
    // instance that changed nothing leaves it as it is, the same file.
    const juce::String handWritten = "<MIDICCMap>\n<!-- mine -->\n<Binding cc=\"74\" paramID=\"pe1\" min=\"0.8\" max=\"0.2\"/>\n"
                                     "<Binding cc=\"200\" paramID=\"ps1\"/>\n<Binding cc=\"5\" paramID=\"later\"/>\n</MIDICCMap>\n";
    ASSERT_TRUE (mapFile().replaceWithText (handWritten, false, false, nullptr));
    const auto inode = [] { struct stat info {}; ::stat (mapFile().getFullPathName().toRawUTF8(), &info); return info.st_ino; };
    const auto before = inode();
    createAndDestroyInstance();
    EXPECT_EQ (mapFile().loadFileAsString(), handWritten);
    EXPECT_EQ (inode(), before);

    const juce::String typo = "<MIDICCMap><Binding cc=\"74\" paramID=\"pe1\"</MIDICCMap>";
    ASSERT_TRUE (mapFile().replaceWithText (typo));
    createAndDestroyInstance();
    EXPECT_EQ (mapFile().loadFileAsString(), typo);

    mapFile().deleteFile();
}
