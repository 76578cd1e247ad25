// kill -9 in the middle of saves: of the controller map (a learn and a save, again and again),
// the settings file (a change, and now and then a new file) and presets ("update" of one preset,
// "save new" of others). Run where nothing but the scratch folder can be written (a private
// mount namespace with "/" read only; root only). After every kill each file is whole: it reads,
// and holds one of the versions written. What a kill left behind (a temporary file) is gone after
// the next save there once it is a minute old; the test ages it rather than waiting the minute.
#include "editor/GlobalSettings.h"
#include "engine/PlainSynthAudioProcessor.h"
#include "guard/FileReplacer.h"
#include "guard/XmlInputGuard.h"
#include "presets/PresetFileWriter.h"
#include "presets/PresetManager.h"
#include "tests/support/PrivateMounts.h"
#include "tests/support/ProcessorBlocks.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace
{
const char* const kinds[] { "map", "settings", "presets" };
constexpr int rounds = 50;

juce::File userFolder() { return quillmoor::PresetManager::getUserPresetFolder(); }
juce::File mapFile() { return userFolder().getChildFile ("midiCCMap.svd"); }
juce::File currentPreset() { return userFolder().getChildFile ("current.xml"); }

juce::String settingsPrefix()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getFullPathName() + "/Quillmoor Data/Brenvale";
}

juce::File settingsFile() { return juce::File (settingsPrefix() + "Settings.xml"); }

juce::File folderOf (const std::string& kind)
{
    return kind == "settings" ? settingsFile().getParentDirectory() : userFolder();
}

// Tells the parent, on descriptor 3, that one more save is complete.
void saved()
{
    ASSERT_EQ (::write (3, "s", 1), 1);
}

juce::String paramValue (const juce::XmlElement& preset, const char* id)
{
    for (auto* p : preset.getChildWithTagNameIterator ("PARAM"))
        if (p->getStringAttribute ("id") == id)
            return p->getStringAttribute ("value");
    return {};
}

std::unique_ptr<juce::XmlElement> read (const juce::File& file)
{
    return quillmoor::XmlInputGuard::parse (file, quillmoor::XmlInputGuard::presetLimit);
}

bool isNumber (const juce::String& text, int low, int high)
{
    return text.containsOnly ("0123456789") && text.isNotEmpty() && text.getIntValue() >= low && text.getIntValue() <= high;
}

juce::StringArray temporariesIn (const juce::File& folder)
{
    juce::StringArray found;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        if (quillmoor::FileReplacer::isTemporaryName (f.getFileName().toStdString()))
            found.add (f.getFileName());
    return found;
}

// Every file of the kind is whole and holds a version that was written.
void expectWhole (const std::string& kind)
{
    if (kind == "map")
    {
        if (! mapFile().exists())
            return; // killed before its first save reached the disk: no file is a whole state
        const auto map = read (mapFile());
        ASSERT_NE (map, nullptr) << "a broken map:\n" << mapFile().loadFileAsString();
        int bindings = 0;
        for (auto* b : map->getChildWithTagNameIterator ("Binding"))
        {
            EXPECT_EQ (b->getStringAttribute ("paramID"), "volume1");
            EXPECT_TRUE (isNumber (b->getStringAttribute ("cc"), 1, 100)) << b->toString();
            ++bindings;
        }
        EXPECT_EQ (bindings, 1) << mapFile().loadFileAsString();
    }
    else if (kind == "settings")
    {
        if (! settingsFile().exists())
            return; // killed after it was deleted and before the new one took its name
        const auto settings = read (settingsFile());
        ASSERT_NE (settings, nullptr) << "broken settings:\n" << settingsFile().loadFileAsString();
        GlobalSettings s;
        s.folder = settingsPrefix();
        s.load();
        EXPECT_TRUE (s.windowWidth >= 400 && s.windowWidth < 1400) << s.windowWidth;
    }
    else
    {
        const auto current = read (currentPreset());
        ASSERT_NE (current, nullptr) << "a broken preset:\n" << currentPreset().loadFileAsString();
        EXPECT_TRUE (isNumber (paramValue (*current, "voices"), 0, 1000000000));
        for (const auto& f : userFolder().findChildFiles (juce::File::findFiles, false, "new *.xml"))
        {
            const auto made = read (f);
            ASSERT_NE (made, nullptr) << "a broken new preset " << f.getFileName() << ":\n" << f.loadFileAsString();
            EXPECT_EQ (paramValue (*made, "voices"), f.getFileNameWithoutExtension().fromLastOccurrenceOf ("-", false, false));
        }
    }
}

struct Child
{
    pid_t pid = -1;
    int progress = -1;
};

// This test program again, running SaveLoopChild in the same scratch home; its output goes to a
// log file there.
Child spawnChild (const std::string& kind, int round, bool once, const juce::File& log)
{
    Child child;
    int fds[2];
    if (::pipe2 (fds, O_CLOEXEC) != 0)
        return child;

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init (&actions);
    ::posix_spawn_file_actions_adddup2 (&actions, fds[1], 3);
    ::posix_spawn_file_actions_addopen (&actions, 1, log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ::posix_spawn_file_actions_adddup2 (&actions, 1, 2);

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName().toStdString();
    std::vector<std::string> settings { "BRENVALE_TEST_HOME=" + home, "BRENVALE_SAVE_LOOP=" + kind,
                                        "BRENVALE_SAVE_ROUND=" + std::to_string (round), "DISPLAY=none" };
    if (once)
        settings.push_back ("BRENVALE_SAVE_ONCE=1");
    std::vector<char*> env;
    for (auto& s : settings)
        env.push_back (s.data());
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp (*e, "BRENVALE_", 9) != 0 && std::strncmp (*e, "DISPLAY=", 8) != 0)
            env.push_back (*e);
    env.push_back (nullptr);

    std::string self = juce::File ("/proc/self/exe").getLinkedTarget().getFullPathName().toStdString();
    std::string filter = "--gtest_filter=SaveLoopChild.*";
    char* argv[] { self.data(), filter.data(), nullptr };
    if (::posix_spawn (&child.pid, self.c_str(), &actions, nullptr, argv, env.data()) != 0)
        child.pid = -1;
    ::posix_spawn_file_actions_destroy (&actions);
    ::close (fds[1]);
    child.progress = fds[0];
    return child;
}

// Waits (with a bound) until the child has completed a save; false when it ended first.
bool firstSaveDone (const Child& child)
{
    pollfd p { child.progress, POLLIN, 0 };
    char c = 0;
    return ::poll (&p, 1, 120000) == 1 && ::read (child.progress, &c, 1) == 1;
}
} // namespace

// The child: saves the kind it is given again and again until it is killed (or once).
TEST (SaveLoopChild, SavesUntilKilled)
{
    const char* given = std::getenv ("BRENVALE_SAVE_LOOP");
    if (given == nullptr)
        GTEST_SKIP() << "run by KillDuringSaves.EveryFileIsWholeAndTheNextSaveLeavesNoTemporary";
    const std::string kind (given);
    const int round = std::atoi (std::getenv ("BRENVALE_SAVE_ROUND"));
    const int saves = std::getenv ("BRENVALE_SAVE_ONCE") != nullptr ? 1 : 1000000;

    if (kind == "map")
    {
        PlainSynthAudioProcessor proc;
        auto* volume = proc.parameterState.getParameter ("volume1");
        for (int k = 1; k <= saves; ++k)
        {
            // Never the controller the file already has: a learn that changes nothing saves
            // nothing, and the first save of a round must write.
            int controller = 1 + (round * 7 + k) % 100;
            if (controller == proc.ccLearnManager.findController (volume))
                controller = controller % 100 + 1;
            proc.ccLearnManager.learnTarget = volume;
            processorblocks::sendControllers (proc, { { controller, 64 } });
            ASSERT_EQ (proc.ccLearnManager.findController (volume), controller);
            ASSERT_TRUE (proc.ccLearnManager.saveToFile());
            saved();
        }
    }
    else if (kind == "settings")
    {
        GlobalSettings::reportSaveFailure = [] (const juce::String& message) { ADD_FAILURE() << message; };
        GlobalSettings settings;
        settings.folder = settingsPrefix();
        settings.load();
        for (int k = 1; k <= saves; ++k)
        {
            if (k % 5 == 0)
                settingsFile().deleteFile(); // the next save makes a new file
            const int width = 400 + (round * 7 + k) % 1000;
            settings.windowWidth = width != settings.windowWidth ? width : 400 + (width - 399) % 1000;
            ASSERT_TRUE (settings.save());
            saved();
        }
    }
    else
    {
        const quillmoor::PresetFileWriter writer (userFolder(), "Brenvale");
        for (int k = 1; k <= saves; ++k)
        {
            if (k % 2 == 1)
            {
                quillmoor::PresetFileWriter::Edit edit;
                edit.values.push_back ({ "voices", juce::String (round * 1000000 + k) });
                ASSERT_EQ (writer.rewrite (currentPreset(), edit), quillmoor::PresetFileWriter::Outcome::written);
            }
            else
            {
                juce::XmlElement document ("Brenvale");
                auto* param = document.createNewChildElement ("PARAM");
                param->setAttribute ("id", "voices");
                param->setAttribute ("value", k);
                juce::File written;
                const auto wanted = userFolder().getChildFile ("new " + juce::String (round) + "-" + juce::String (k) + ".xml");
                ASSERT_EQ (writer.create (wanted, document, written), quillmoor::PresetFileWriter::Outcome::written);
                ASSERT_EQ (written, wanted);
            }
            saved();
        }
    }
}

TEST (KillDuringSaves, EveryFileIsWholeAndTheNextSaveLeavesNoTemporary)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto log = home.getChildFile ("save-loop.log");
    std::mt19937 random (4711);
    std::uniform_int_distribution<int> delayMicroseconds (0, 4000);

    const bool ran = inPrivateMounts ([&]
    {
        // Only the scratch home can be written from here on, by this thread and its children.
        ASSERT_TRUE (bindMount (home, home));
        ASSERT_EQ (::mount (nullptr, "/", nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0) << std::strerror (errno);
        ASSERT_NE (::access ("/", W_OK), 0);

        ASSERT_TRUE (userFolder().createDirectory());
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (currentPreset().replaceWithText ("<Brenvale><PROGRAM NAME=\"current\"/><PARAM id=\"voices\" value=\"0\"/></Brenvale>"));

        for (const std::string kind : kinds)
        {
            SCOPED_TRACE (kind);
            int leftTemporaries = 0, savesBeforeKill = 0;
            juce::StringArray aged;

            for (int round = 0; round < rounds; ++round)
            {
                log.deleteFile();
                const auto child = spawnChild (kind, round, false, log);
                ASSERT_GT (child.pid, 0);
                const bool running = firstSaveDone (child);

                // The leftovers of the last kill, aged past the minute, went with this first save.
                for (const auto& name : aged)
                    EXPECT_FALSE (folderOf (kind).getChildFile (name).exists()) << name << " outlived the next save";

                if (running)
                    ::usleep ((useconds_t) delayMicroseconds (random));
                ::kill (child.pid, SIGKILL);
                int status = 0;
                ::waitpid (child.pid, &status, 0);
                char buffer[4096];
                for (ssize_t n; (n = ::read (child.progress, buffer, sizeof (buffer))) > 0;)
                    savesBeforeKill += (int) n;
                ::close (child.progress);
                ASSERT_TRUE (running && WIFSIGNALED (status)) << "the child ended by itself:\n" << log.loadFileAsString();

                expectWhole (kind);
                if (::testing::Test::HasFatalFailure())
                    return;

                aged = temporariesIn (folderOf (kind));
                leftTemporaries += aged.isEmpty() ? 0 : 1;
                const timespec then { ::time (nullptr) - 120, 0 };
                const timespec times[2] { then, then };
                for (const auto& name : aged)
                    ::utimensat (AT_FDCWD, folderOf (kind).getChildFile (name).getFullPathName().toRawUTF8(), times, AT_SYMLINK_NOFOLLOW);
            }

            // One more save, to its end: no temporary file is left.
            const auto last = spawnChild (kind, rounds, true, log);
            ASSERT_GT (last.pid, 0);
            int status = 0;
            ::waitpid (last.pid, &status, 0);
            ::close (last.progress);
            ASSERT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << log.loadFileAsString();
            expectWhole (kind);
            EXPECT_EQ (temporariesIn (folderOf (kind)), juce::StringArray()) << "after the next save";

            std::printf ("%s: %d kills, %d of them left a temporary file; %d saves before the kills\n", kind.c_str(), rounds,
                         leftTemporaries, savesBeforeKill);
            ::testing::Test::RecordProperty (kind + "KillsMidWrite", leftTemporaries);
        }

        userFolder().deleteRecursively();
        settingsFile().getParentDirectory().deleteRecursively();
        log.deleteFile();
        ::umount (home.getFullPathName().toRawUTF8());
    });
    if (! ran)
        GTEST_SKIP() << "needs root and a private mount namespace";
}
