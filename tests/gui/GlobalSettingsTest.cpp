// The settings file: read rules, the bytes written, what a save keeps and failure handling.
#include "editor/GlobalSettings.h"
#include "tests/gui/EditorTestKit.h"
#include "tests/gui/LookAndFeelTestKit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <tuple>
#include <vector>

namespace
{
// The fixture gives each test a fresh temporary directory and replaces the static
// reportSaveFailure hook with one that counts calls and keeps their messages, so a failed save
// shows no dialog and the test can check exactly what would have been said.
class SettingsFile : public ::testing::Test
{
protected:
    // Used as a directory: SetUp creates it at the temporary path and TearDown deletes it
    // recursively, with everything the test wrote inside it.
    juce::TemporaryFile folder;
    GlobalSettings settings;
    int failures = 0;
    juce::StringArray messages;
    // Holds the reporter that was installed before SetUp, so TearDown can put it back and the
    // counting hook never outlives the test; the default-reporter test also reinstates it early.
    std::function<void (const juce::String&)> savedReporter;

    void SetUp() override
    {
        ASSERT_TRUE (folder.getFile().createDirectory());
        // The "Brenvale" entry need not exist: file() shows the settings file sits beside it in
        // the parent, so a folder of <tmp>/Brenvale gives <tmp>/BrenvaleSettings.xml.
        settings.folder = folder.getFile().getChildFile ("Brenvale").getFullPathName();
        // Taken before the assignment below, otherwise the counting hook itself would be restored
        // in TearDown.
        savedReporter = GlobalSettings::reportSaveFailure;
        GlobalSettings::reportSaveFailure = [this] (const juce::String& message)
        {
            ++failures;
            messages.add (message);
        };
    }

    void TearDown() override
    {
        GlobalSettings::reportSaveFailure = savedReporter;
        folder.getFile().deleteRecursively();
    }

    // The path load and save are expected to use for the fixture's folder, which the tests read
    // and write directly.
    juce::File file() const { return folder.getFile().getChildFile ("BrenvaleSettings.xml"); }

};

// One read case: the exact file text and the four field values expected after load.
struct ReadCase
{
    const char* name;
    juce::String content;
    int showToolTips, width, useOpenGL, setColours;
};

// Gives gtest a readable name for a failing parameter instead of a dump of the struct's bytes.
void PrintTo (const ReadCase& c, std::ostream* os) { *os << c.name; }

class SettingsRead : public ::testing::TestWithParam<ReadCase> {};

// Wraps setting elements in the ALLSETTINGS root that load accepts, with an XML declaration in
// front.
juce::String doc (const juce::String& body) { return "<?xml version=\"1.0\"?><ALLSETTINGS>" + body + "</ALLSETTINGS>"; }
// Builds the glb_wsz setting, which the allFour case shows is the one that fills windowWidth.
juce::String wsz (const juce::String& value) { return "<SETTING ID=\"glb_wsz\" Value=\"" + value + "\"/>"; }
}

TEST_P (SettingsRead, FieldsFollowTheReadRules)
{
    const auto& c = GetParam();
    juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    ASSERT_TRUE (folder.getFile().getChildFile ("BrenvaleSettings.xml").replaceWithText (c.content));

    GlobalSettings s;
    // Every field starts at 77, a value no case expects, so a case that passes proves load reset
    // the field to its default or read it: lettersFirst expects showToolTips 1, not 77.
    s.showToolTips = s.windowWidth = s.useOpenGL = s.setColours = 77;
    s.folder = folder.getFile().getChildFile ("Brenvale").getFullPathName();
    // Reads from the parent of s.folder, where the file was just written under the expected name.
    s.load();

    EXPECT_EQ (s.showToolTips, c.showToolTips) << c.name;
    EXPECT_EQ (s.windowWidth, c.width) << c.name;
    EXPECT_EQ (s.useOpenGL, c.useOpenGL) << c.name;
    EXPECT_EQ (s.setColours, c.setColours) << c.name;
    // Each case makes its own temporary directory, so it is removed here rather than in a fixture.
    folder.getFile().deleteRecursively();
}

// The cases fix the value parsing: leading spaces and a sign are taken, digits stop at the first
// other character, no leading digit gives 0, and "99999999999999" saturates to 2147483647. Widths
// such as -12 or 0 are kept as read. Element names match in any case, but attribute names and ID
// values must match exactly, a later duplicate wins, and a wrong root or unparsable text leaves
// all defaults.
INSTANTIATE_TEST_SUITE_P (GlobalSettings, SettingsRead, ::testing::Values (
    ReadCase { "allFour", doc ("<SETTING ID=\"glb_stt\" Value=\"0\"/><SETTING ID=\"glb_wsz\" Value=\"1000\"/>"
                               "<SETTING ID=\"glb_ogl\" Value=\"1\"/><SETTING ID=\"glb_col\" Value=\"0\"/>"), 0, 1000, 1, 0 },
    ReadCase { "lettersFirst", doc (wsz ("px1000")), 1, 0, 0, 1 },
    ReadCase { "digitsThenLetters", doc (wsz ("1000px")), 1, 1000, 0, 1 },
    ReadCase { "spaceAndSigns", doc (wsz ("  -12") + "<SETTING ID=\"glb_col\" Value=\"+3\"/>"), 1, -12, 0, 3 },
    ReadCase { "overflowSaturates", doc (wsz ("99999999999999")), 1, 2147483647, 0, 1 },
    ReadCase { "noValueGivesZero", doc ("<SETTING ID=\"glb_wsz\"/>"), 1, 0, 0, 1 },
    ReadCase { "lowerCaseRoot", "<allsettings>" + wsz ("800") + "</allsettings>", 1, 800, 0, 1 },
    ReadCase { "lowerCaseSettingTag", doc ("<setting ID=\"glb_wsz\" Value=\"700\"/>"), 1, 700, 0, 1 },
    ReadCase { "upperCaseIdValueIgnored", doc ("<SETTING ID=\"GLB_WSZ\" Value=\"700\"/>"), 1, 1296, 0, 1 },
    ReadCase { "lowerCaseAttributeNameIgnored", doc ("<SETTING id=\"glb_wsz\" Value=\"700\"/>"), 1, 1296, 0, 1 },
    ReadCase { "laterWins", doc (wsz ("700") + wsz ("900")), 1, 900, 0, 1 },
    ReadCase { "otherChildrenIgnored", doc ("<OTHER ID=\"glb_wsz\" Value=\"5\"/>" + wsz ("640")), 1, 640, 0, 1 },
    ReadCase { "wrongRootKeepsDefaults", "<SETTINGS>" + wsz ("800") + "</SETTINGS>", 1, 1296, 0, 1 },
    ReadCase { "brokenXmlKeepsDefaults", "<ALLSETTINGS><SETTING ID=", 1, 1296, 0, 1 },
    ReadCase { "emptyFileKeepsDefaults", "", 1, 1296, 0, 1 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// A missing file still counts as a read: every field returns to its default (1, 1296, 0, 1). With
// no folder set, load leaves the fields alone, so unset keeps the width 5.
TEST_F (SettingsFile, MissingFileGivesDefaultsAndEmptyFolderTouchesNothing)
{
    settings.showToolTips = settings.windowWidth = settings.useOpenGL = settings.setColours = 5;
    settings.load();
    EXPECT_EQ (settings.showToolTips, 1);
    EXPECT_EQ (settings.windowWidth, 1296);
    EXPECT_EQ (settings.useOpenGL, 0);
    EXPECT_EQ (settings.setColours, 1);

    GlobalSettings unset;
    unset.windowWidth = 5;
    unset.load();
    EXPECT_EQ (unset.windowWidth, 5);
}

TEST_F (SettingsFile, WritesTheExactDocument)
{
    settings.showToolTips = 1;
    settings.windowWidth = 1000;
    settings.useOpenGL = 0;
    settings.setColours = 0;
    // All four fields are written even though none came from a file.
    ASSERT_TRUE (settings.save());
    EXPECT_EQ (failures, 0);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file().loadFileAsData (bytes));
    // The comparison is byte for byte: the UTF-8 declaration, the blank line, CRLF line ends, the
    // two-space indent and each element's label text are all part of what save must produce.
    const juce::String expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "\r\n"
        "<ALLSETTINGS>\r\n"
        "  <SETTING ID=\"glb_stt\" Value=\"1\">Show Tool Tips</SETTING>\r\n"
        "  <SETTING ID=\"glb_wsz\" Value=\"1000\">Window Width</SETTING>\r\n"
        "  <SETTING ID=\"glb_ogl\" Value=\"0\">Use OpenGL</SETTING>\r\n"
        "  <SETTING ID=\"glb_col\" Value=\"0\">Set Colours</SETTING>\r\n"
        "</ALLSETTINGS>\r\n";
    EXPECT_EQ (bytes.toString(), expected);

    // A second instance reads the written file back, proving the format save writes is one load
    // accepts.
    GlobalSettings again;
    again.folder = settings.folder;
    again.load();
    EXPECT_EQ (again.windowWidth, 1000);
    EXPECT_EQ (again.setColours, 0);
}

TEST_F (SettingsFile, SaveCreatesMissingFolders)
{
    // Two missing levels, one with a space in its name: save must create "Quillmoor Data" so the
    // file can be written inside it. The test checks only the file, not the Brenvale entry.
    settings.folder = folder.getFile().getChildFile ("Quillmoor Data").getChildFile ("Brenvale").getFullPathName();
    ASSERT_TRUE (settings.save());
    EXPECT_TRUE (folder.getFile().getChildFile ("Quillmoor Data").getChildFile ("BrenvaleSettings.xml").existsAsFile());
}

TEST_F (SettingsFile, FailedWritesAreReportedAndKeepTheFields)
{
    // Empty prefix, and a prefix below a plain file (the folder cannot be made).
    const auto blocker = folder.getFile().getChildFile ("plain");
    // A regular file where a directory would have to be, so no folder can be created below it.
    ASSERT_TRUE (blocker.replaceWithText ("x"));

    // Two paths that both end in a failed save: an empty folder, and one below the plain file.
    for (const auto& prefix : { juce::String(), blocker.getChildFile ("Brenvale").getFullPathName() })
    {
        failures = 0;
        settings.folder = prefix;
        settings.windowWidth = 777;
        EXPECT_FALSE (settings.save()) << prefix;
        // Each failed save calls the reporter once, and the in-memory value is kept so a later
        // save can still write it.
        EXPECT_EQ (failures, 1) << prefix;
        EXPECT_EQ (settings.windowWidth, 777);
    }
}

TEST_F (SettingsFile, DefaultReporterShowsTheSavingSettingsBox)
{
    // The real reporter is put back so the dialog it shows can be found.
    GlobalSettings::reportSaveFailure = savedReporter;
    const auto blocker = folder.getFile().getChildFile ("plain");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    settings.folder = blocker.getChildFile ("Brenvale").getFullPathName();
    EXPECT_FALSE (settings.save());

    juce::AlertWindow* box = nullptr;
    // The box appears through the message loop, not inside save, so the loop runs until an
    // AlertWindow is among the desktop components; if several are found, the last one is kept.
    guitest::runMessageLoopUntil ([&box]
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* w = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
                box = w;
        return box != nullptr;
    });

    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Saving Settings");
    // Dismisses the box, then lets the loop run briefly so its closing is handled before TearDown.
    box->exitModalState (0);
    guitest::runMessageLoop (50);
}

TEST (GlobalSettingsWidth, OutOfRangeWidthsFallBackToTheDefault)
{
    // The accepted range is 324 to 4096 inclusive; anything outside it, such as 323, 4097, 0 or a
    // negative value, gives the default 1296.
    struct { int width, accepted; } cases[] = {
        { 0, 1296 }, { -5, 1296 }, { 323, 1296 }, { 324, 324 }, { 1000, 1000 }, { 4096, 4096 }, { 4097, 1296 }, { 2147483647, 1296 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (GlobalSettings::acceptedWidth (c.width), c.accepted) << c.width;
}

// Two instances' editors open at once each read the file when they opened: the one closed last
// writes only what was changed in it, so the other's change survives, and what the file holds
// besides (a newer version's setting) stays.
TEST_F (SettingsFile, ASaveKeepsWhatAnotherEditorSavedMeanwhile)
{
    // The file holds width 1000, colours 1 and a glb_new setting this code does not read, but no
    // glb_stt at all.
    file().replaceWithText ("<?xml version=\"1.0\"?><ALLSETTINGS>"
                            "<SETTING ID=\"glb_wsz\" Value=\"1000\">Window Width</SETTING>"
                            "<SETTING ID=\"glb_col\" Value=\"1\">Set Colours</SETTING>"
                            "<SETTING ID=\"glb_new\" Value=\"7\">From later</SETTING></ALLSETTINGS>");
    GlobalSettings first, second;
    first.folder = second.folder = settings.folder;
    first.load();
    // Both editors read the same text before either saves, like two windows opened together.
    second.load();

    first.setColours = 0;       // the light scheme, in the first editor
    ASSERT_TRUE (first.save());
    second.windowWidth = 800;   // a narrower second editor
    // second never changed setColours, so its save must not write back the 1 it read over first's
    // 0.
    ASSERT_TRUE (second.save());

    GlobalSettings now;
    now.folder = settings.folder;
    now.load();
    EXPECT_EQ (now.setColours, 0);
    EXPECT_EQ (now.windowWidth, 800);
    EXPECT_TRUE (file().loadFileAsString().contains ("ID=\"glb_new\" Value=\"7\""));
    EXPECT_FALSE (file().loadFileAsString().contains ("ID=\"glb_stt\"")) << "a field nobody changed is not added";
    EXPECT_EQ (failures, 0);
}

// The file as the user set it up stays so. With nothing changed in the editor nothing is
// written, whatever the file is (same inode, same bytes, no message). With a change: a file the
// reader refuses (another program's, a broken one), one made read only and a link that leads
// nowhere are left alone and the failure is told with its cause; a link stays a link and the
// file it leads to keeps its mode; a missing file is made in the settings folder, also when
// nothing changed.
TEST_F (SettingsFile, TheFileStaysAsTheUserSetItUp)
{
    // One starting state of the settings file and what a save must do with it.
    struct Case
    {
        const char* what;
        const char* content; // null: no file
        mode_t mode;
        // plain puts the content at file(); link and danglingLink put a symbolic link at file()
        // leading to elsewhere, which only link fills.
        enum { plain, link, danglingLink } kind;
        // change says whether windowWidth is altered after load; saved is the result save() must
        // return.
        bool change, saved;
        const char* cause; // in the message, when not saved
    };
    const char* valid = "<?xml version=\"1.0\"?>\n<!-- mine -->\n<ALLSETTINGS><SETTING ID=\"glb_wsz\" Value=\"1000\">Window Width</SETTING></ALLSETTINGS>\n";
    const char* otherProgram = "<SETTINGS><SETTING ID=\"glb_wsz\" Value=\"800\"/></SETTINGS>";
    const std::vector<Case> cases {
        { "another program's document", otherProgram, 0644, Case::plain, true, false, "not a settings file" },
        { "a broken document", "<ALLSETTINGS><SETTING ID=", 0644, Case::plain, true, false, "not a settings file" },
        { "a read-only file", valid, 0400, Case::plain, true, false, "read only" },
        { "a link that leads nowhere", nullptr, 0644, Case::danglingLink, true, false, "link to a missing file" },
        { "a link into a dotfiles folder", valid, 0600, Case::link, true, true, nullptr },
        { "a plain file of mode 0640", valid, 0640, Case::plain, true, true, nullptr },
        { "no file", nullptr, 0644, Case::plain, true, true, nullptr },
        { "nothing changed: a file with a comment", valid, 0644, Case::plain, false, true, nullptr },
        { "nothing changed: a read-only file", valid, 0444, Case::plain, false, true, nullptr },
        { "nothing changed: another program's document", otherProgram, 0644, Case::plain, false, true, nullptr },
        { "nothing changed: a link that leads nowhere", nullptr, 0644, Case::danglingLink, false, true, nullptr },
        { "nothing changed: no file", nullptr, 0644, Case::plain, false, true, nullptr },
    };
    // The link target, in a folder of its own that each case deletes and rebuilds.
    const auto elsewhere = folder.getFile().getChildFile ("dotfiles/settings.xml");
    // A snapshot of what a user could see: existence (stat follows links), link or not, permission
    // bits, text and inode. Equal snapshots mean the file was neither rewritten, replaced nor
    // given a new mode; a dangling link gives false with a mode and inode of 0.
    const auto statOf = [] (const juce::File& f)
    {
        struct stat info {};
        const bool there = ::stat (f.getFullPathName().toRawUTF8(), &info) == 0;
        return std::make_tuple (there, f.isSymbolicLink(), there ? info.st_mode & 07777 : 0u, f.loadFileAsString(),
                                there ? info.st_ino : (ino_t) 0);
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        file().deleteFile();
        // Clears the previous case's file and link target, so no case sees another's leftovers.
        elsewhere.getParentDirectory().deleteRecursively();
        const auto stored = c.kind == Case::plain ? file() : elsewhere;
        if (c.content != nullptr)
        {
            stored.getParentDirectory().createDirectory();
            ASSERT_TRUE (stored.replaceWithText (c.content));
            // Set after writing, so a mode of 0400 or 0444 does not stop the test's own write.
            ASSERT_EQ (::chmod (stored.getFullPathName().toRawUTF8(), c.mode), 0);
        }
        if (c.kind != Case::plain)
        {
            // Made after any content, so for danglingLink the target was never created.
            ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), file().getFullPathName().toRawUTF8()), 0);
        }
        const auto before = statOf (file());
        // stat fails through a dangling link, yet a link is there, so it counts as an existing
        // file.
        const bool existed = std::get<0> (before) || c.kind == Case::danglingLink;

        failures = 0;
        messages.clear();
        // The same settings object is reloaded from this case's file, so the previous case's
        // values do not carry over.
        settings.load();
        if (c.change)
            settings.windowWidth = 777;
        EXPECT_EQ (settings.save(), c.saved);
        EXPECT_EQ (failures, c.saved ? 0 : 1) << "a file left alone for a change is a failed save, and told";
        if (! c.saved)
        {
            ASSERT_EQ (messages.size(), 1);
            EXPECT_TRUE (messages[0].startsWith ("Failed!\n")) << messages[0];
            EXPECT_TRUE (messages[0].contains (c.cause)) << messages[0];
        }

        const auto after = statOf (file());
        // A failed save, or an unchanged save over something already there, must leave the
        // snapshot identical.
        if (! c.saved || (! c.change && existed))
        {
            EXPECT_EQ (after, before) << "left as it was: the same inode and bytes";
            EXPECT_FALSE (elsewhere.exists() && c.kind == Case::danglingLink) << "nothing made where a link leads";
            continue;
        }
        EXPECT_EQ (std::get<1> (after), c.kind == Case::link) << "a link stays a link";
        // For a file that was already there the mode must be kept; a new file's mode is not
        // checked.
        EXPECT_EQ (std::get<2> (after), c.content != nullptr ? c.mode : std::get<2> (after));
        // An unchanged save over no file still creates one, and it holds the default 1296.
        const auto width = juce::String (c.change ? 777 : 1296);
        EXPECT_TRUE (std::get<3> (after).contains ("ID=\"glb_wsz\" Value=\"" + width + "\""));
        if (c.content != nullptr)
            EXPECT_TRUE (std::get<3> (after).contains ("<!-- mine -->")) << "the comment stays";
        else
            EXPECT_TRUE (std::get<3> (after).contains ("ID=\"glb_col\"")) << "a new file has all four fields";
        // The saved file must also read back as the value written.
        GlobalSettings again;
        again.folder = settings.folder;
        again.load();
        EXPECT_EQ (again.windowWidth, c.change ? 777 : 1296);
    }
    file().deleteFile();
}

// A change goes into the file as the user laid it out: only the changed value's digits change,
// a setting the file lacked is added before its end in its own layout, and comments, other
// elements, attributes, a byte-order mark and line ends stay.
TEST_F (SettingsFile, AChangeKeepsTheFilesTextAroundIt)
{
    struct Case
    {
        const char* what;
        int colours;
        std::string before, after;
    };
    // The first case keeps single quotes and attribute order, rewriting only the value, and adds
    // the missing glb_col before the closing tag with the file's tab and LF. The second fills the
    // valueless glb_col and keeps the byte-order mark, CRLF and missing final newline. The third
    // opens a self-closed lowercase root with CRLF and a two-space indent.
    const std::vector<Case> cases {
        { "comments and a newer version's setting, LF", 0,
          "<?xml version=\"1.0\"?>\n<!-- my editor set-up -->\n<ALLSETTINGS>\n\t<SETTING Value='1000' ID=\"glb_wsz\" note=\"wide\">Window Width</SETTING>\n"
          "\t<!-- later -->\n\t<SETTING ID=\"glb_new\" Value=\"7\"/>\n</ALLSETTINGS>\n",
          "<?xml version=\"1.0\"?>\n<!-- my editor set-up -->\n<ALLSETTINGS>\n\t<SETTING Value='777' ID=\"glb_wsz\" note=\"wide\">Window Width</SETTING>\n"
          "\t<!-- later -->\n\t<SETTING ID=\"glb_new\" Value=\"7\"/>\n\t<SETTING ID=\"glb_col\" Value=\"0\">Set Colours</SETTING>\n</ALLSETTINGS>\n" },
        { "a byte-order mark, CRLF, a setting without a value (read as 0)", 1,
          "\xef\xbb\xbf<ALLSETTINGS>\r\n  <SETTING ID=\"glb_col\"/>\r\n  <SETTING ID=\"glb_wsz\" Value=\"1000\"/>\r\n</ALLSETTINGS>",
          "\xef\xbb\xbf<ALLSETTINGS>\r\n  <SETTING ID=\"glb_col\" Value=\"1\"/>\r\n  <SETTING ID=\"glb_wsz\" Value=\"777\"/>\r\n</ALLSETTINGS>" },
        { "an empty root on one line", 0,
          "<allsettings/>",
          "<allsettings>\r\n  <SETTING ID=\"glb_wsz\" Value=\"777\">Window Width</SETTING>\r\n  <SETTING ID=\"glb_col\" Value=\"0\">Set Colours</SETTING>\r\n</allsettings>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Written as raw data so the byte-order mark and line ends are exactly those in the case.
        ASSERT_TRUE (file().replaceWithData (c.before.data(), c.before.size()));
        settings.load();
        settings.windowWidth = 777;
        settings.setColours = c.colours;
        EXPECT_TRUE (settings.save());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file().loadFileAsData (bytes));
        // Compared as raw bytes, so any change of line end, quote or whitespace fails the case.
        EXPECT_EQ (std::string (static_cast<const char*> (bytes.getData()), bytes.getSize()), c.after);
    }
    EXPECT_EQ (failures, 0);
}

// A file that cannot take a change is told once, with its cause, not at every editor close; once
// it has been written again, a new failure is told again.
TEST_F (SettingsFile, AFileThatCannotTakeAChangeIsToldOnce)
{
    ASSERT_TRUE (file().replaceWithText ("<ALLSETTINGS><SETTING ID=\"glb_wsz\" Value=\"1000\"/></ALLSETTINGS>"));
    // Read only, so every save that carries a change must fail.
    ASSERT_EQ (::chmod (file().getFullPathName().toRawUTF8(), 0444), 0);

    // Each call is a new instance that loads, changes the width and saves, as one editor close
    // would.
    const auto closeEditor = [this] (int width)
    {
        GlobalSettings editor;
        editor.folder = settings.folder;
        editor.load();
        editor.windowWidth = width;
        return editor.save();
    };
    // Three failing closes from three separate instances give one message, so whether a failure
    // was already told is kept beyond a single instance.
    for (int width : { 700, 800, 900 })
        EXPECT_FALSE (closeEditor (width));
    ASSERT_EQ (messages.size(), 1) << messages.joinIntoString (" | ");
    EXPECT_EQ (messages[0], "Failed!\nNot saved to " + file().getFullPathName() + ": it is read only");

    ASSERT_EQ (::chmod (file().getFullPathName().toRawUTF8(), 0644), 0);
    // A successful save resets that record, so the next failure is told again.
    EXPECT_TRUE (closeEditor (700));
    ASSERT_EQ (::chmod (file().getFullPathName().toRawUTF8(), 0444), 0);
    EXPECT_FALSE (closeEditor (800));
    EXPECT_EQ (messages.size(), 2) << "told again after the file took a change";
}
