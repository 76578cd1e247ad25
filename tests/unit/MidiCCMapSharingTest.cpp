// The controller map file as every instance shares it: building an instance writes nothing, a
// save changes only what this instance changed (other instances' bindings, a newer version's,
// a second controller of one parameter and comments stay), a link stays a link, a read-only
// file and a folder that now leads elsewhere are left alone, and a save that fails is told; a
// binding the file has no room for is refused and told, the file's encoding, line ends and
// unknown attributes stay, another instance's save is always taken up, and saves take turns on
// the folder's lock without ever making the host's thread wait on another program.
#include "engine/PlainSynthAudioProcessor.h"
#include "presets/PresetManager.h"
#include "tests/support/ControllerMapRows.h"
#include "tests/support/PrivateMounts.h"
#include "tests/support/ProcessorBlocks.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <thread>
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

// Starts this test program once more in the same home, running only the given test of
// SharedMapFileOtherProcess, which runs when `variable` names that home.
bool startOtherProcess (juce::ChildProcess& other, const juce::File& home, const char* variable, const char* test)
{
    const auto path = home.getFullPathName();
    ::setenv (variable, path.toRawUTF8(), 1);
    ::setenv ("BRENVALE_TEST_HOME", path.toRawUTF8(), 1);
    const bool started = other.start (juce::StringArray { juce::File ("/proc/self/exe").getLinkedTarget().getFullPathName(),
                                                          juce::String ("--gtest_filter=SharedMapFileOtherProcess.") + test });
    ::unsetenv (variable);
    ::unsetenv ("BRENVALE_TEST_HOME");
    return started;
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
// here (a changed binding in its own element, a new one before the map's end); the text around
// them stays byte for byte, through a link, in the file's own mode.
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
    EXPECT_EQ (after.bytes, head + "  <Binding cc=\"74\" paramID=\"ps1\" min=\"0.5\" max=\"1.0\"/>\n"
                                   "  <Binding cc=\"30\" paramID=\"pe1\" min=\"0.0\" max=\"1.0\"/>\n"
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

    juce::ChildProcess other;
    ASSERT_TRUE (startOtherProcess (other, home, "BRENVALE_MAP_OTHER_PROCESS", "LearnsAController"));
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

    juce::StringArray skipped;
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
                skipped.add (c.what);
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

    // The other rows ran; the ones that could not are shown as skipped, not as passed.
    if (! skipped.isEmpty())
        GTEST_SKIP() << "needs root and a private mount namespace: " << skipped.joinIntoString (", ");
}

namespace
{
// Controller 10 filled by another instance, which saved it: the four bindings and the binding
// pw1 had before (CC7, saved by this instance earlier).
const std::vector<Row> filledByTheOther { { 7, "pw1", 0.0f, 1.0f }, { 10, "ps1", 0.0f, 1.0f }, { 10, "pe1", 0.0f, 1.0f },
                                          { 10, "pt1", 0.0f, 1.0f }, { 10, "os", 0.0f, 1.0f } };

size_t occurrences (const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (auto at = text.find (what); at != std::string::npos; at = text.find (what, at + 1))
        ++n;
    return n;
}
} // namespace

// Instance B fills CC10 and saves; before A takes that up, A learns pw1 (on CC7 so far) on CC10,
// or enters it by hand, and saves: at its tick, or as it closes. The file has no room for it:
// pw1 keeps CC7 in the file and in A, no fifth element is written for CC10, the refusal waits
// to be told (as manual entry tells a full controller), and the save says it did not save.
TEST_F (SharedMapFile, ABindingOntoAControllerTheFileFilledIsRefusedAndTold)
{
    struct Case
    {
        const char* what;
        bool byHand, closing;
    };
    for (const auto& c : { Case { "a learn", false, false }, Case { "a manual entry", true, false },
                           Case { "a learn saved as the instance closes", false, true } })
    {
        SCOPED_TRACE (c.what);
        writeBytes (file, "<MIDICCMap>\n  <Binding cc=\"7\" paramID=\"pw1\" min=\"0.0\" max=\"1.0\"/>\n</MIDICCMap>\n");
        auto a = std::make_unique<PlainSynthAudioProcessor>();
        {
            PlainSynthAudioProcessor b;
            for (auto* id : { "ps1", "pe1", "pt1", "os" })
                learn (b, id, 10);
            ASSERT_TRUE (b.ccLearnManager.saveToFile());
        }
        ASSERT_EQ (rowsOf (stateOf (file).bytes), filledByTheOther);

        auto& map = a->ccLearnManager;
        auto* pw1 = a->parameterState.getParameter ("pw1");
        if (c.byHand)
        {
            ASSERT_GE (map.bindParameter (pw1, 10), 0);
            map.setBindingRange (pw1, 0.2f, 0.6f);
        }
        else
        {
            learn (*a, "pw1", 10);
        }

        if (c.closing)
        {
            a.reset();
        }
        else
        {
            EXPECT_FALSE (map.saveToFile()) << "no success for a binding not kept";
            EXPECT_EQ (boundRows (map), filledByTheOther) << "pw1 keeps CC7 here too";
            const auto refused = map.takeRefusedBindings();
            ASSERT_EQ (refused.size(), 1u);
            EXPECT_EQ (refused[0].parameter, pw1);
            EXPECT_EQ (refused[0].controller, 10);
            EXPECT_TRUE (map.takeRefusedBindings().empty()) << "told once";
            EXPECT_FALSE (map.hasUnsavedChanges());
            map.timerCallback();
        }

        const auto bytes = stateOf (file).bytes;
        EXPECT_EQ (rowsOf (bytes), filledByTheOther);
        EXPECT_EQ (occurrences (bytes, "paramID=\"pw1\""), 1u) << "no dead fifth binding: " << bytes;
        PlainSynthAudioProcessor fresh;
        EXPECT_EQ (boundRows (fresh.ccLearnManager), filledByTheOther) << "what a fresh instance reads back";
        if (a != nullptr)
        {
            EXPECT_EQ (boundRows (a->ccLearnManager), boundRows (fresh.ccLearnManager));
        }
        a.reset();
        EXPECT_EQ (rowsOf (stateOf (file).bytes), filledByTheOther);
    }
}

// A save keeps what the file holds that this version does not own: its encoding (UTF-16 written
// back as UTF-16, its byte-order mark and declaration as they were), a UTF-8 byte-order mark,
// its line ends, and the attributes of a changed binding that this version does not know.
TEST_F (SharedMapFile, ASaveKeepsTheFilesEncodingLineEndsAndUnknownAttributes)
{
    const auto utf16 = [] (const std::string& ascii, bool bigEndian)
    {
        std::string bytes = bigEndian ? "\xfe\xff" : "\xff\xfe";
        for (auto c : ascii)
            bytes += bigEndian ? std::string { '\0', c } : std::string { c, '\0' };
        return bytes;
    };
    const auto withLineEnds = [] (std::string text, const std::string& newLine)
    {
        std::string out;
        for (auto c : text)
            out += c == '\n' ? newLine : std::string (1, c);
        return out;
    };
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<MIDICCMap>\n";
    const std::string ps1 = "  <Binding cc=\"74\" paramID=\"ps1\" min=\"0.25\" max=\"0.75\"/>\n";
    const std::string ps1Moved = "  <Binding cc=\"75\" paramID=\"ps1\" min=\"0.0\" max=\"1.0\"/>\n";
    const std::string pe1 = "  <Binding cc=\"30\" paramID=\"pe1\" min=\"0.0\" max=\"1.0\"/>\n";
    const std::string plain = "<MIDICCMap>\n" + ps1 + "</MIDICCMap>\n", edited = "<MIDICCMap>\n" + ps1Moved + pe1 + "</MIDICCMap>\n";
    const std::string utf8Head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

    struct Case
    {
        const char* what;
        std::string before, after;
    };
    const std::vector<Case> cases {
        { "UTF-16 little-endian", utf16 (head + ps1 + "</MIDICCMap>\n", false), utf16 (head + ps1Moved + pe1 + "</MIDICCMap>\n", false) },
        { "UTF-16 big-endian", utf16 (head + ps1 + "</MIDICCMap>\n", true), utf16 (head + ps1Moved + pe1 + "</MIDICCMap>\n", true) },
        { "UTF-8 with a byte-order mark", "\xef\xbb\xbf" + utf8Head + plain, "\xef\xbb\xbf" + utf8Head + edited },
        { "CR line ends", withLineEnds (utf8Head + plain, "\r"), withLineEnds (utf8Head + edited, "\r") },
        { "LF line ends", utf8Head + plain, utf8Head + edited },
        { "CRLF line ends", withLineEnds (plain, "\r\n"), withLineEnds (edited, "\r\n") },
        { "attributes of a newer version",
          "<MIDICCMap>\n  <Binding channel=\"3\" cc=\"74\" paramID=\"ps1\" curve=\"log\" min='0.25' max=\"0.75\"/>\n</MIDICCMap>\n",
          "<MIDICCMap>\n  <Binding channel=\"3\" cc=\"75\" paramID=\"ps1\" curve=\"log\" min='0.0' max=\"1.0\"/>\n" + pe1 + "</MIDICCMap>\n" },
        { "a binding written by hand without a range",
          "<MIDICCMap>\n  <Binding paramID=\"ps1\" cc=\"74\" curve=\"log\"></Binding>\n</MIDICCMap>\n",
          "<MIDICCMap>\n  <Binding paramID=\"ps1\" cc=\"75\" curve=\"log\" min=\"0.0\" max=\"1.0\"></Binding>\n" + pe1 + "</MIDICCMap>\n" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        writeBytes (file, c.before);
        PlainSynthAudioProcessor proc;
        ASSERT_EQ (proc.ccLearnManager.findController (proc.parameterState.getParameter ("ps1")), 74);
        learn (proc, "ps1", 75);
        learn (proc, "pe1", 30);
        EXPECT_TRUE (proc.ccLearnManager.saveToFile());
        const auto bytes = stateOf (file).bytes;
        EXPECT_EQ (bytes, c.after) << juce::String::toHexString (bytes.data(), (int) bytes.size());

        PlainSynthAudioProcessor fresh;
        EXPECT_EQ (boundRows (fresh.ccLearnManager), boundRows (proc.ccLearnManager));
        EXPECT_EQ (boundRows (fresh.ccLearnManager), (std::vector<Row> { { 30, "pe1", 0.0f, 1.0f }, { 75, "ps1", 0.0f, 1.0f } }));
    }
}

// Another instance's save is taken up at the next idle tick, also when a change of this
// instance's own (one that altered no binding) came while the file was read, and when the new
// file has the old one's inode, size and modification time.
TEST_F (SharedMapFile, AnotherInstancesSaveIsAlwaysTakenUp)
{
    struct Case
    {
        const char* what;
        std::function<void (PlainSynthAudioProcessor&)> around; // runs the idle ticks
    };
    const std::string saved = "<MIDICCMap>\n  <Binding cc=\"40\" paramID=\"pt1\" min=\"0.0\" max=\"1.0\"/>\n</MIDICCMap>\n";
    const std::string other = "<MIDICCMap>\n  <Binding cc=\"41\" paramID=\"pe1\" min=\"0.0\" max=\"1.0\"/>\n</MIDICCMap>\n";
    ASSERT_EQ (saved.size(), other.size());

    const std::vector<Case> cases {
        { "a learn that changes nothing meanwhile",
          [] (PlainSynthAudioProcessor& a)
          {
              // The audio thread learns pt1 again where it is, over and over, while the ticks read
              // (a long comment makes each read take a while).
              std::atomic<bool> stop { false };
              std::atomic<int> learns { 0 };
              std::thread audio ([&]
              {
                  juce::MidiBuffer block;
                  block.addEvent (juce::MidiMessage::controllerEvent (1, 40, 1), 0);
                  while (! stop.load())
                  {
                      a.ccLearnManager.learnTarget = a.parameterState.getParameter ("pt1");
                      a.ccLearnManager.processMidiBuffer (block);
                      learns.fetch_add (1);
                  }
              });
              while (learns.load() == 0)
                  std::this_thread::yield();
              a.ccLearnManager.timerCallback();
              stop = true;
              audio.join();
          } },
        { "the same inode, size and time",
          [&] (PlainSynthAudioProcessor&)
          {
              struct stat info {};
              ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &info), 0);
              juce::FileOutputStream out (file);
              ASSERT_TRUE (out.openedOk());
              out.setPosition (0);
              out.write (other.data(), other.size());
              out.flush();
              const struct timespec times[2] { info.st_atim, info.st_mtim };
              ASSERT_EQ (::utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0), 0);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        writeBytes (file, &c == &cases.front() ? "<!--" + std::string (900000, ' ') + "-->\n" + saved : saved);
        PlainSynthAudioProcessor a;
        ASSERT_EQ (boundRows (a.ccLearnManager), (std::vector<Row> { { 40, "pt1", 0.0f, 1.0f } }));
        if (&c == &cases.front())
        {
            // Another instance saves pe1 on CC41 beside pt1.
            PlainSynthAudioProcessor b;
            learn (b, "pe1", 41);
            ASSERT_TRUE (b.ccLearnManager.saveToFile());
        }
        c.around (a);
        a.ccLearnManager.timerCallback();
        PlainSynthAudioProcessor fresh;
        EXPECT_EQ (boundRows (a.ccLearnManager), boundRows (fresh.ccLearnManager));
        EXPECT_NE (boundRows (fresh.ccLearnManager), (std::vector<Row> { { 40, "pt1", 0.0f, 1.0f } }));
    }
}

namespace
{
// Another program holding the map folder's lock (as `flock -x <folder> sleep 30` does) until it
// is released; stopped (SIGSTOP, as a debugger stops it) when asked.
class LockHolder
{
public:
    LockHolder (const juce::File& folder, bool stopped)
    {
        const auto path = folder.getFullPathName().toStdString();
        int held[2];
        if (::pipe (held) != 0)
            return;
        pid = ::fork();
        if (pid == 0)
        {
            // Only what is safe after fork in a process with threads.
            const int fd = ::open (path.c_str(), O_RDONLY | O_DIRECTORY);
            const char ok = fd >= 0 && ::flock (fd, LOCK_EX) == 0 ? 1 : 0;
            (void) ::write (held[1], &ok, 1);
            if (stopped)
                ::raise (SIGSTOP);
            for (;;)
                ::pause();
        }
        ::close (held[1]);
        char ok = 0;
        locked = pid > 0 && ::read (held[0], &ok, 1) == 1 && ok == 1;
        ::close (held[0]);
        int status = 0;
        if (locked && stopped)
            locked = ::waitpid (pid, &status, WUNTRACED) == pid && WIFSTOPPED (status);
    }

    ~LockHolder() { release(); }

    void release()
    {
        if (pid <= 0)
            return;
        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
        pid = -1;
    }

    bool locked = false;

private:
    pid_t pid = -1;
};

// Runs `work` on a thread of its own and says whether it returned while `holder` still held the
// lock. A thread that waits for the lock is freed by releasing it, so a failure never hangs.
bool returnsWhileHeld (LockHolder& holder, const std::function<void()>& work)
{
    std::promise<void> done;
    auto finished = done.get_future();
    std::thread thread ([&] { work(); done.set_value(); });
    const bool returned = finished.wait_for (std::chrono::seconds (10)) == std::future_status::ready;
    holder.release();
    thread.join();
    return returned;
}

// Binds every second parameter (from `first`), one a round, each saved before the next round;
// a save that finds the folder locked is tried again. Both processes start together.
void bindHalfTheParameters (PlainSynthAudioProcessor& proc, int first, const juce::File& ready, const juce::File& go)
{
    ready.create();
    while (! go.exists())
        std::this_thread::yield();

    auto& map = proc.ccLearnManager;
    const auto& parameters = proc.getParameters();
    for (int i = first; i < parameters.size(); i += 2)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (p, nullptr);
        ASSERT_GE (map.bindParameter (p, i), 0);
        map.setBindingRange (p, 0.25f, 0.75f);
        int tries = 0;
        while (! map.saveToFile())
        {
            ASSERT_LT (++tries, 1000000) << "never saved";
            std::this_thread::yield();
        }
    }
}
} // namespace

// The tick and the last save never wait on another program: with the folder's lock held by
// another process, running or stopped, the tick returns at once and the change waits for a
// later tick (told after a while); once the lock is free, it is saved. The last save, as the
// instance closes, gives up after a short bound and loses the change.
TEST_F (SharedMapFile, TheHostsThreadNeverWaitsOnAnotherProgramsLock)
{
    const std::string original = "<MIDICCMap>\n  <Binding cc=\"9\" paramID=\"pt1\" min=\"0.0\" max=\"1.0\"/>\n</MIDICCMap>\n";
    for (const bool stopped : { false, true })
    {
        SCOPED_TRACE (stopped ? "a stopped holder" : "a running holder");
        writeBytes (file, original);
        auto proc = std::make_unique<PlainSynthAudioProcessor>();
        auto& map = proc->ccLearnManager;
        learn (*proc, "ps1", 3);

        {
            LockHolder holder (user, stopped);
            ASSERT_TRUE (holder.locked);
            EXPECT_TRUE (returnsWhileHeld (holder, [&]
            {
                for (int i = 1; i < MidiCCLearnManager::busyTicksBeforeTelling; ++i)
                    map.timerCallback();
            })) << "a tick waited for the lock";
        }
        EXPECT_EQ (stateOf (file).bytes, original) << "nothing written while the lock was held";
        EXPECT_TRUE (map.hasUnsavedChanges());
        EXPECT_EQ (map.takeUnsavedMappingsNotice(), juce::String()) << "a lock held for a while is no failure yet";

        {
            LockHolder holder (user, stopped);
            ASSERT_TRUE (holder.locked);
            EXPECT_TRUE (returnsWhileHeld (holder, [&] { map.timerCallback(); }));
        }
        const auto told = map.takeUnsavedMappingsNotice();
        EXPECT_TRUE (told.contains ("lock")) << told;

        map.timerCallback();
        EXPECT_FALSE (map.hasUnsavedChanges()) << "saved once the lock is free";
        EXPECT_EQ (rowsOf (stateOf (file).bytes), (std::vector<Row> { { 3, "ps1", 0.0f, 1.0f }, { 9, "pt1", 0.0f, 1.0f } }));

        learn (*proc, "pe1", 4);
        const auto before = stateOf (file);
        {
            LockHolder holder (user, stopped);
            ASSERT_TRUE (holder.locked);
            EXPECT_TRUE (returnsWhileHeld (holder, [&] { proc.reset(); })) << "the last save waited for the lock";
        }
        EXPECT_EQ (stateOf (file), before) << "the change that could not be saved is lost";
    }
}

// The second process of the test below. Runs only when that test starts it.
TEST (SharedMapFileOtherProcess, BindsTheOddParameters)
{
    const auto* home = std::getenv ("BRENVALE_MAP_SAVING_AT_ONCE");
    if (home == nullptr)
        GTEST_SKIP() << "run by TwoProcessesSavingAtOnceKeepBothChanges";
    PlainSynthAudioProcessor proc;
    bindHalfTheParameters (proc, 1, juce::File (home).getChildFile ("odd-ready"), juce::File (home).getChildFile ("go"));
}

// Two processes save at once, one binding a round each, for many rounds: every binding of both
// is in the file at the end (without the folder's lock, one's save writes over the other's).
TEST_F (SharedMapFile, TwoProcessesSavingAtOnceKeepBothChanges)
{
    PlainSynthAudioProcessor proc;
    const auto ready = home.getChildFile ("odd-ready"), go = home.getChildFile ("go");

    juce::ChildProcess other;
    ASSERT_TRUE (startOtherProcess (other, home, "BRENVALE_MAP_SAVING_AT_ONCE", "BindsTheOddParameters"));

    while (! ready.exists() && other.isRunning())
        std::this_thread::yield();
    go.create();
    bindHalfTheParameters (proc, 0, home.getChildFile ("even-ready"), go);

    const auto output = other.readAllProcessOutput();
    ASSERT_EQ (other.getExitCode(), 0u) << output;
    ASSERT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
    ready.deleteFile();
    go.deleteFile();
    home.getChildFile ("even-ready").deleteFile();

    std::vector<Row> every;
    for (int i = 0; i < proc.getParameters().size(); ++i)
        every.emplace_back (i, dynamic_cast<juce::RangedAudioParameter*> (proc.getParameters()[i])->paramID.toStdString(), 0.25f, 0.75f);
    PlainSynthAudioProcessor fresh;
    EXPECT_EQ (boundRows (fresh.ccLearnManager), every);
}
