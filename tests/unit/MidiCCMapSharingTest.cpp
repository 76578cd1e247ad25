// The controller map file as every instance shares it: building an instance writes nothing, a
// save changes only what this instance changed (other instances' bindings, a newer version's,
// a second controller of one parameter and comments stay), a link stays a link, a read-only
// file and a folder that now leads elsewhere are left alone, and a save that fails is told.
#include "engine/PlainSynthAudioProcessor.h"
#include "presets/PresetManager.h"
#include "tests/support/ControllerMapRows.h"
#include "tests/support/PrivateMounts.h"
#include "tests/support/ProcessorBlocks.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using quillmoor::MidiCCLearnManager;

namespace
{
using Row = ControllerMapRow;

// A map as a user or a newer version may have left it: a parameter this version does not have,
// a second controller of one parameter, comments and a layout of its own.
const std::string foreignMap = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<!-- my controller set-up -->\n"
                               "<MIDICCMap>\n"
                               "  <Binding cc=\"21\" paramID=\"futureknob\" min=\"0.1\" max=\"0.9\"/>\n"
                               "  <Binding cc=\"7\" paramID=\"volume1\" min=\"0\" max=\"1\"/>\n"
                               "  <Binding cc=\"8\" paramID=\"volume1\" min=\"0.5\" max=\"1\"/>\n"
                               "  <!-- the pads -->\n"
                               "  <Binding cc=\"74\" paramID=\"ps1\" min=\"0.25\" max=\"0.75\"/>\n"
                               "</MIDICCMap>\n";

// What a user set up around a file, to show it is all still there.
struct FileState
{
    bool exists = false, link = false;
    std::string bytes;
    ino_t inode = 0;
    mode_t mode = 0;

    bool operator== (const FileState& o) const
    {
        return exists == o.exists && link == o.link && bytes == o.bytes && inode == o.inode && mode == o.mode;
    }
};

std::ostream& operator<< (std::ostream& os, const FileState& s)
{
    return os << (s.exists ? "" : "missing ") << (s.link ? "link " : "") << "inode " << s.inode << " mode " << std::oct
              << s.mode << std::dec << " bytes [" << s.bytes << "]";
}

FileState stateOf (const juce::File& file)
{
    FileState state;
    struct stat entry {}, info {};
    const auto path = file.getFullPathName().toStdString();
    state.link = ::lstat (path.c_str(), &entry) == 0 && S_ISLNK (entry.st_mode);
    if (::stat (path.c_str(), &info) != 0)
        return state;
    state.exists = true;
    state.inode = info.st_ino;
    state.mode = info.st_mode & 07777;
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    state.bytes.assign (static_cast<const char*> (data.getData()), data.getSize());
    return state;
}

void writeBytes (const juce::File& file, const std::string& bytes)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
}

void makeLink (const juce::File& target, const juce::File& link)
{
    link.getParentDirectory().createDirectory();
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
}

// Learning as the editor's learn menu does it: the target, then a controller moved.
void learn (PlainSynthAudioProcessor& proc, const char* id, int controller)
{
    proc.ccLearnManager.learnTarget = proc.parameterState.getParameter (id);
    processorblocks::sendControllers (proc, { { controller, 64 } });
    ASSERT_EQ (proc.ccLearnManager.findController (proc.parameterState.getParameter (id)), controller) << id;
}

// The bindings a map text holds, by controller (the file keeps them in the order written).
std::vector<Row> rowsOf (const std::string& mapText)
{
    std::vector<Row> rows;
    if (auto root = juce::parseXML (juce::String::fromUTF8 (mapText.data(), (int) mapText.size())))
        for (auto* b : root->getChildWithTagNameIterator ("Binding"))
            rows.emplace_back (b->getIntAttribute ("cc"), b->getStringAttribute ("paramID").toStdString(),
                               (float) b->getDoubleAttribute ("min"), (float) b->getDoubleAttribute ("max"));
    std::stable_sort (rows.begin(), rows.end(), [] (const Row& a, const Row& b) { return std::get<0> (a) < std::get<0> (b); });
    return rows;
}
} // namespace

// Every test starts with an empty user folder and a victim folder of its own in the scratch home.
class SharedMapFile : public ::testing::Test
{
protected:
    SharedMapFile()
    {
        user.deleteRecursively();
        victim.deleteRecursively();
        user.createDirectory();
        victim.createDirectory();
    }

    ~SharedMapFile() override
    {
        ::chmod (user.getFullPathName().toRawUTF8(), 0755);
        user.deleteRecursively();
        user.deleteFile();
        victim.deleteRecursively();
    }

    const juce::File home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const juce::File user = quillmoor::PresetManager::getUserPresetFolder();
    const juce::File victim = home.getChildFile ("victim");
    const juce::File file = userMapFile();
};

// Loading changes nothing on disk: not the bytes, not the inode, not the mode, not a link.
TEST_F (SharedMapFile, BuildingAnInstanceChangesNothingOnDisk)
{
    struct Case
    {
        const char* what;
        mode_t mode;
        bool linked; // the map is a link into a dotfiles folder
    };
    for (const auto& c : { Case { "a plain file", 0644, false }, Case { "a read-only file", 0444, false },
                           Case { "a link", 0640, true } })
    {
        SCOPED_TRACE (c.what);
        file.deleteFile();
        const auto stored = c.linked ? victim.getChildFile ("dotfiles/midiCCMap.svd") : file;
        writeBytes (stored, foreignMap);
        ASSERT_EQ (::chmod (stored.getFullPathName().toRawUTF8(), c.mode), 0);
        if (c.linked)
            makeLink (stored, file);
        const auto before = stateOf (file);

        {
            PlainSynthAudioProcessor proc;
            auto& map = proc.ccLearnManager;
            EXPECT_FALSE (map.bindingsChanged.load()) << "loading is no change";
            EXPECT_FALSE (map.hasUnsavedChanges());
            // The last element of a parameter is the one this version plays by.
            EXPECT_EQ (boundRows (map), (std::vector<Row> { { 8, "volume1", 0.5f, 1.0f }, { 74, "ps1", 0.25f, 0.75f } }));
            map.timerCallback();
            map.timerCallback();
        }
        EXPECT_EQ (stateOf (file), before);
        EXPECT_EQ (stateOf (stored).bytes, foreignMap);
    }
}

// A save reads the file as it is then and changes only the elements of the parameters changed
// here; the text around them stays byte for byte, through a link, in the file's own mode.
TEST_F (SharedMapFile, ASaveChangesOnlyWhatThisInstanceChanged)
{
    const auto stored = victim.getChildFile ("dotfiles/midiCCMap.svd");
    writeBytes (stored, foreignMap);
    ASSERT_EQ (::chmod (stored.getFullPathName().toRawUTF8(), 0640), 0);
    makeLink (stored, file);
    const auto head = foreignMap.substr (0, foreignMap.find ("  <Binding cc=\"74\""));

    PlainSynthAudioProcessor proc;
    auto& map = proc.ccLearnManager;
    learn (proc, "pe1", 30);
    map.setBindingRange (proc.parameterState.getParameter ("ps1"), 0.5f, 1.0f);
    map.timerCallback();

    auto after = stateOf (file);
    EXPECT_TRUE (after.link);
    EXPECT_EQ (after.mode, 0640u);
    EXPECT_EQ (after.bytes, head + "  <Binding cc=\"30\" paramID=\"pe1\" min=\"0.0\" max=\"1.0\"/>\n"
                                   "  <Binding cc=\"74\" paramID=\"ps1\" min=\"0.5\" max=\"1.0\"/>\n"
                                   "</MIDICCMap>\n");
    EXPECT_FALSE (map.hasUnsavedChanges());

    // Forgetting one parameter takes out every element of it; "Forget all" those of every
    // parameter this version has. A newer version's binding and the comments stay.
    map.forgetParameter (proc.parameterState.getParameter ("volume1"));
    map.timerCallback();
    EXPECT_EQ (rowsOf (stateOf (file).bytes), (std::vector<Row> { { 21, "futureknob", 0.1f, 0.9f }, { 30, "pe1", 0.0f, 1.0f },
                                                                  { 74, "ps1", 0.5f, 1.0f } }));
    map.forgetAll();
    map.timerCallback();
    after = stateOf (file);
    EXPECT_EQ (after.bytes, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- my controller set-up -->\n<MIDICCMap>\n"
                            "  <Binding cc=\"21\" paramID=\"futureknob\" min=\"0.1\" max=\"0.9\"/>\n"
                            "  <!-- the pads -->\n</MIDICCMap>\n");
    EXPECT_TRUE (after.link);
    EXPECT_EQ (after.mode, 0640u);
    EXPECT_EQ (map.takeUnsavedMappingsNotice(), juce::String());
}

// Instance A learns CC10, B CC11: the file ends with both, and each instance plays by both.
// Then as seen in a host: a map of CC22 -> volume; track 1 moves volume to CC30, track 2 (which
// has not seen that yet) maps pw1 to CC40: CC30 must survive, and CC22 must not come back.
TEST_F (SharedMapFile, TwoInstancesInOneProcessKeepEachOthersBindings)
{
    {
        PlainSynthAudioProcessor a, b;
        learn (a, "volume1", 10);
        learn (b, "ps1", 11);
        a.ccLearnManager.timerCallback();
        b.ccLearnManager.timerCallback();
        a.ccLearnManager.timerCallback(); // takes up what b saved
        const std::vector<Row> both { { 10, "volume1", 0.0f, 1.0f }, { 11, "ps1", 0.0f, 1.0f } };
        EXPECT_EQ (rowsOf (stateOf (file).bytes), both);
        EXPECT_EQ (boundRows (a.ccLearnManager), both);
        EXPECT_EQ (boundRows (b.ccLearnManager), both);

        // A controller message that comes in while the map is taken up again is not lost.
        processorblocks::sendControllers (a, { { 11, 127 } });
        EXPECT_FLOAT_EQ (a.parameterState.getParameter ("ps1")->getValue(), 1.0f);
    }
    EXPECT_EQ (rowsOf (stateOf (file).bytes), (std::vector<Row> { { 10, "volume1", 0.0f, 1.0f }, { 11, "ps1", 0.0f, 1.0f } }))
        << "destroying instances with nothing unsaved writes nothing";

    writeBytes (file, "<MIDICCMap><Binding cc=\"22\" paramID=\"volume1\" min=\"0.0\" max=\"1.0\"/></MIDICCMap>");
    {
        PlainSynthAudioProcessor track1, track2;
        track1.ccLearnManager.bindParameter (track1.parameterState.getParameter ("volume1"), 30);
        track1.ccLearnManager.timerCallback();
        EXPECT_EQ (rowsOf (stateOf (file).bytes), (std::vector<Row> { { 30, "volume1", 0.0f, 1.0f } }));
        track2.ccLearnManager.bindParameter (track2.parameterState.getParameter ("pw1"), 40);
        track2.ccLearnManager.timerCallback();
    }
    const std::vector<Row> expected { { 30, "volume1", 0.0f, 1.0f }, { 40, "pw1", 0.0f, 1.0f } };
    EXPECT_EQ (rowsOf (stateOf (file).bytes), expected);
    PlainSynthAudioProcessor reopened;
    EXPECT_EQ (boundRows (reopened.ccLearnManager), expected);
}

// The second process: learns CC11 and ends, saving at its destruction. Runs only when the test
// below starts it.
TEST (SharedMapFileOtherProcess, LearnsAController)
{
    if (std::getenv ("BRENVALE_MAP_OTHER_PROCESS") == nullptr)
        GTEST_SKIP() << "run by TwoInstancesInTwoProcessesKeepEachOthersBindings";
    PlainSynthAudioProcessor proc;
    learn (proc, "ps1", 11);
}

TEST_F (SharedMapFile, TwoInstancesInTwoProcessesKeepEachOthersBindings)
{
    PlainSynthAudioProcessor a;
    learn (a, "volume1", 10);

    ::setenv ("BRENVALE_MAP_OTHER_PROCESS", "1", 1);
    ::setenv ("BRENVALE_TEST_HOME", home.getFullPathName().toRawUTF8(), 1);
    juce::ChildProcess other;
    const bool started = other.start (juce::StringArray { juce::File ("/proc/self/exe").getLinkedTarget().getFullPathName(),
                                                          "--gtest_filter=SharedMapFileOtherProcess.*" });
    ::unsetenv ("BRENVALE_MAP_OTHER_PROCESS");
    ::unsetenv ("BRENVALE_TEST_HOME");
    ASSERT_TRUE (started);
    const auto output = other.readAllProcessOutput();
    ASSERT_EQ (other.getExitCode(), 0u) << output;
    ASSERT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
    EXPECT_EQ (rowsOf (stateOf (file).bytes), (std::vector<Row> { { 11, "ps1", 0.0f, 1.0f } }));

    a.ccLearnManager.timerCallback();
    const std::vector<Row> both { { 10, "volume1", 0.0f, 1.0f }, { 11, "ps1", 0.0f, 1.0f } };
    EXPECT_EQ (rowsOf (stateOf (file).bytes), both);
    EXPECT_EQ (boundRows (a.ccLearnManager), both);
}

// A save that fails leaves the file as it was and is told once, saying why; it is tried again
// at the next tick, and goes through once the cause is gone. The mounts are made in a private
// mount namespace (root only).
TEST_F (SharedMapFile, AFailedSaveLeavesTheFileAndIsTold)
{
    struct Case
    {
        const char* what;
        const char* told;
        std::function<void()> spoil, mend; // around the save; run on the saving thread
        bool needsMounts = false;
    };
    const std::string original = "<MIDICCMap>\n  <Binding cc=\"9\" paramID=\"pt1\" min=\"0.0\" max=\"1.0\"/>\n</MIDICCMap>\n";
    const auto mapPath = file.getFullPathName().toStdString();
    const auto userPath = user.getFullPathName().toStdString();

    const std::vector<Case> cases {
        { "a read-only file", "it is read only",
          [&] { ::chmod (mapPath.c_str(), 0444); }, [&] { ::chmod (mapPath.c_str(), 0644); } },
        { "a map made a link to a missing file", "it is a link to a missing file",
          [&] { file.deleteFile(); makeLink (victim.getChildFile ("gone.svd"), file); },
          [&] { file.deleteFile(); writeBytes (file, original); } },
        { "the folder gone", "the preset folder is missing",
          [&] { user.deleteRecursively(); }, [&] { writeBytes (file, original); } },
        { "the user folder a link re-aimed at the home folder", "holding your home folder",
          [&] { user.deleteRecursively(); makeLink (home, user); },
          [&] { user.deleteFile(); writeBytes (file, original); } },
        { "a folder mounted read only", "read only",
          [&] { ASSERT_TRUE (bindMount (user, user, true)); }, [&] { ::umount (userPath.c_str()); }, true },
        { "a full disk", "No space left on device",
          [&] { ASSERT_TRUE (mountTmpfs (user, "64k")); writeBytes (file, original); fillUp (user); },
          [&] { ::umount (userPath.c_str()); }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        user.deleteFile();
        user.deleteRecursively();
        writeBytes (file, original);
        PlainSynthAudioProcessor proc;
        auto& map = proc.ccLearnManager;
        learn (proc, "ps1", 3);

        const auto saveSpoilt = [&]
        {
            c.spoil();
            const auto before = stateOf (file);
            EXPECT_FALSE (map.saveToFile());
            EXPECT_EQ (stateOf (file), before) << "left as it was";
            const auto told = map.takeUnsavedMappingsNotice();
            EXPECT_TRUE (told.contains (c.told)) << told;
            EXPECT_TRUE (told.startsWith ("Not saved to midiCCMap.svd: ")) << told;
            map.timerCallback();
            EXPECT_EQ (map.takeUnsavedMappingsNotice(), juce::String()) << "told once";
            EXPECT_EQ (stateOf (file), before);
            EXPECT_TRUE (map.hasUnsavedChanges());
            if (user.isDirectory() && ! user.isSymbolicLink())
                for (const auto& f : user.findChildFiles (juce::File::findFiles, false, ".brv-*"))
                    ADD_FAILURE() << "temporary file left: " << f.getFileName();
            c.mend();
        };

        if (c.needsMounts)
        {
            if (! inPrivateMounts (saveSpoilt))
            {
                std::cout << "[  SKIPPED ] " << c.what << ": needs root and a private mount namespace\n";
                continue;
            }
        }
        else
        {
            saveSpoilt();
        }
        EXPECT_FALSE (home.getChildFile ("midiCCMap.svd").exists()) << "never in the home folder";

        map.timerCallback();
        EXPECT_FALSE (map.hasUnsavedChanges()) << "saved once the cause is gone";
        EXPECT_EQ (rowsOf (stateOf (file).bytes), (std::vector<Row> { { 3, "ps1", 0.0f, 1.0f }, { 9, "pt1", 0.0f, 1.0f } }));
    }
}
