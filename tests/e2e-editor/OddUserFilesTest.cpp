// Entries in the user's folders that are no regular files, in place before a host loads the
// bundle: a named pipe among the user presets, one in place of the settings file and one in
// place of the controller map, a link to "/" in the preset folder. The host's scan, the instance
// and its editor come up as with a clean folder. Each fault would hang for ever rather than slow
// things down: an open of a pipe waits for a writer, a scan that follows the link walks the whole
// file system and round /proc/self; the watchdog ends the test then.
#include "tests/support/Watchdog.h"
#include "tools/HostedEditor.h"
#include "tools/PluginHost.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
juce::File userPresetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Quillmoor/Brenvale Synth");
}

juce::File settingsFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Quillmoor Data").getChildFile ("BrenvaleSettings.xml");
}

bool isPipe (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode);
}

void makePipe (const juce::File& file)
{
    file.deleteFile();
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0) << file.getFullPathName();
}
}

TEST (OddUserFiles, HostScanInstanceAndEditorComeUpPastPipesAndALinkToRoot)
{
    const auto presets = userPresetFolder();
    presets.deleteRecursively();
    ASSERT_TRUE (presets.createDirectory());
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());

    // A user preset of the start-up preset's name: it wins over the factory one.
    presets.getChildFile ("mine.xml").replaceWithText ("<Brenvale><PROGRAM NAME=\"chorused ah vibrato\"/>"
                                                       "<PARAM id=\"voices\" value=\"9\"/></Brenvale>");
    makePipe (presets.getChildFile ("fifo.xml"));
    makePipe (presets.getChildFile ("midiCCMap.svd"));
    makePipe (settingsFile());
    ASSERT_EQ (::symlink ("/", presets.getChildFile ("root").getFullPathName().toRawUTF8()), 0);

    {
        Watchdog watchdog ("loading the bundle and opening its editor");
        PluginHost host;
        juce::String error;
        const auto loadStart = juce::Time::getMillisecondCounterHiRes();
        ASSERT_TRUE (host.load (juce::File (BRENVALE_VST3_PATH), 48000.0, 512, error)) << error;
        ::testing::Test::RecordProperty ("loadMs", (int) (juce::Time::getMillisecondCounterHiRes() - loadStart));

        const auto editorStart = juce::Time::getMillisecondCounterHiRes();
        {
            HostedEditor editor (*host.instance());
            ASSERT_TRUE (editor.isOpen());
            ::testing::Test::RecordProperty ("editorMs", (int) (juce::Time::getMillisecondCounterHiRes() - editorStart));
            // The settings file was passed over: the default width.
            EXPECT_EQ (editor.window().getWidth(), 1296);
            EXPECT_TRUE (HostedEditor::settleUntil ([&] { return editor.window().isShowing(); }));
        }

        // The user preset next to the pipes was read and loaded (voices 2 to 10).
        EXPECT_FLOAT_EQ (host.getParameterNormalised ("voices"), (9.0f - 2.0f) / 8.0f);
    }

    // What could not be read is kept as it is: the map, the preset and the settings file, which
    // closing the editor does not replace.
    EXPECT_TRUE (isPipe (presets.getChildFile ("midiCCMap.svd")));
    EXPECT_TRUE (isPipe (presets.getChildFile ("fifo.xml")));
    EXPECT_TRUE (isPipe (settingsFile()));

    presets.deleteRecursively();
    settingsFile().deleteFile();
}
