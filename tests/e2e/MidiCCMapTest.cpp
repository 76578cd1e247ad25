// The controller map file through the VST3 bundle: an instance reads it when the host creates
// it and writes it back when destroyed, in the user preset folder as the plug-in sees it.
#include "tools/PluginHost.h"

#include <gtest/gtest.h>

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

TEST (MidiCCMapThroughTheBundle, ReadableFileIsReadAndWrittenBackUnparsableFileIsKept)
{
    mapFile().getParentDirectory().createDirectory();

    // Hand-written with "\n" and short numbers; the instance writes its own form back.
    ASSERT_TRUE (mapFile().replaceWithText ("<MIDICCMap>\n<Binding cc=\"74\" paramID=\"pe1\" min=\"0.8\" max=\"0.2\"/>\n"
                                            "<Binding cc=\"200\" paramID=\"ps1\"/>\n</MIDICCMap>\n",
                                            false, false, nullptr));
    createAndDestroyInstance();
    EXPECT_EQ (mapFile().loadFileAsString(),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<MIDICCMap>\r\n"
               "  <Binding cc=\"74\" paramID=\"pe1\" min=\"0.800000011920929\" max=\"0.2000000029802322\"/>\r\n"
               "</MIDICCMap>\r\n");

    const juce::String typo = "<MIDICCMap><Binding cc=\"74\" paramID=\"pe1\"</MIDICCMap>";
    ASSERT_TRUE (mapFile().replaceWithText (typo));
    createAndDestroyInstance();
    EXPECT_EQ (mapFile().loadFileAsString(), typo);

    mapFile().deleteFile();
}
