// A user preset folder that also holds other programs' XML, as a shared or synced folder does,
// used the way a musician uses the browser: instances built, the browser opened, a preset
// saved, every listed preset's notes edited and saved, a rescan. Every file that is not a
// preset of ours stays byte for byte what it was; duplicate preset names are still numbered.
#include "presets/panels/PresetsPanel.h"
#include "tests/gui/BrowserTestKit.h"

#include <map>
#include <string>
#include <unistd.h>

using quillmoor::PresetsMetadataTable;
using quillmoor::PresetsPanel;

namespace
{
const char* const invoice = "<?xml version=\"1.0\"?>\n<invoice id=\"voices\"><item price=\"3\">Tea</item></invoice>\n";
// Another program's file that happens to use our element names, but none of our parameters.
const char* const otherSettings = "<settings>\n  <PROGRAM NAME=\"Pad\" TYPE=\"editor\"/>\n  <PARAM id=\"font\" value=\"12\"/>\n</settings>\n";
const char* const windowManager = "<openbox_config xmlns=\"http://openbox.org/3.4/rc\"><theme><name>Clearlooks</name></theme></openbox_config>";
const char* const schema = "<schemalist><schema id=\"org.example\" path=\"/org/example/\"/></schemalist>";
// Another JUCE plug-in's presets: ids of ours ("mix") beside its own, no name (both "[init]").
// A controller map with a stray close tag before its bindings: no map this plug-in can read.
const char* const strayCloseMap = "<MIDICCMap></PARAM><Binding cc=\"1\" paramID=\"voices\" min=\"0\" max=\"1\"/>"
                                  "<Binding cc=\"2\" paramID=\"mix\" min=\"0\" max=\"1\"/><Binding cc=\"3\" paramID=\"delay\" min=\"0\" max=\"1\"/>"
                                  "<Binding cc=\"4\" paramID=\"regen\" min=\"0\" max=\"1\"/>";
// A preset a newer version wrote: a parameter this one does not know.
const char* const newerPreset = "<Brenvale><PROGRAM NAME=\"Future\" TYPE=\"Lead\" AUTHOR=\"New\"/><PARAM id=\"voices\" value=\"3\"/>"
                                "<PARAM id=\"futureknob\" value=\"0.25\"/><NOTES TEXT=\"\"/></Brenvale>";

// Marks in a system call trace (strace -e trace=%file) where the part of the run begins and
// ends in which only the plug-in touches files: the test's own set-up writes lie outside it.
void traceMark (const char* what)
{
    ::access ((std::string ("/brenvale-trace-mark/") + what).c_str(), F_OK);
}
const char* const otherPlugin = "<OtherSynthState>\n  <!-- init -->\n  <PARAM id=\"cutoff\" value=\"0.4\"/>\n"
                                "  <PARAM id=\"mix\" value=\"0.3\"/>\n  <PARAM id=\"resonance\" value=\"0.1\"/>\n</OtherSynthState>\n";

struct Layout
{
    const char* label;
    bool userFolderIsALink; // the user folder is a link to a folder elsewhere (a synced folder)
};

std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return { static_cast<const char*> (block.getData()), block.getSize() };
}
}

class ForeignFiles : public BrowserFixture
{
protected:
    juce::File scratch = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("victim");
    std::map<juce::String, std::string> foreign; // path -> bytes

    void TearDown() override
    {
        BrowserFixture::TearDown();
        scratch.deleteRecursively();
    }

    juce::File put (const juce::File& folder, const juce::String& path, const juce::String& text, bool isForeign)
    {
        const auto file = folder.getChildFile (path);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        if (isForeign)
            foreign[file.getFullPathName()] = bytesOf (file);
        return file;
    }

    static void link (const juce::File& target, const juce::File& at)
    {
        ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), at.getFullPathName().toRawUTF8()), 0);
    }

    // The user folder (a folder of its own, or a link to one in the scratch space) with real
    // presets, foreign documents in two levels, a file link to a preset outside and a folder
    // link to foreign documents outside.
    void build (const Layout& layout)
    {
        processor.reset();
        user.deleteRecursively();
        scratch.deleteRecursively();

        auto folder = user;
        if (layout.userFolderIsALink)
        {
            folder = scratch.getChildFile ("synced");
            folder.createDirectory();
            user.getParentDirectory().createDirectory();
            link (folder, user);
        }
        folder.createDirectory();

        put (folder, "a.xml", presetText ("Pad", "Pad", "Ann"), false);
        put (folder, "b.xml", presetText ("Pad", "Pad", "Bob"), false);
        put (folder, "keep.xml", presetText ("Keep", "Lead", "Ann"), false);
        put (folder, "invoice.xml", invoice, true);
        put (folder, "other-app-settings.xml", otherSettings, true);
        put (folder, "config/rc.xml", windowManager, true);
        put (folder, "config/schemas/org.example.xml", schema, true);
        put (folder, "other-plugin/init.xml", otherPlugin, true);
        put (folder, "other-plugin/init copy.xml", otherPlugin, true);
        put (folder, "newer/future.xml", newerPreset, false);
        put (user, "midiCCMap.svd", strayCloseMap, true);

        const auto far = put (scratch, "far/far.xml", presetText ("Pad", "Pad", "Far"), true);
        put (scratch, "far/notes.xml", otherSettings, true);
        link (far, folder.getChildFile ("shared.xml"));
        link (far.getParentDirectory(), folder.getChildFile ("far-folder"));

        processor = std::make_unique<PlainSynthAudioProcessor>();
    }

    void expectForeignFilesUntouched()
    {
        for (const auto& [path, bytes] : foreign)
            EXPECT_EQ (bytesOf (juce::File (path)), bytes) << path;
    }
};

TEST_F (ForeignFiles, StayByteIdenticalThroughAWholeSession)
{
    for (const Layout layout : { Layout { "a folder of its own", false }, Layout { "a link to a synced folder", true } })
    {
        SCOPED_TRACE (layout.label);
        foreign.clear();
        build (layout);
        traceMark ("session-begins");

        // A second instance scans the same folder.
        auto second = std::make_unique<PlainSynthAudioProcessor>();
        expectForeignFilesUntouched();

        EXPECT_EQ (names (manager().getAllPresets()), juce::StringArray ({ "Future", "Keep", "Pad", "Pad (2)", "Pad (3)" }));
        EXPECT_TRUE (user.getChildFile ("b.xml").loadFileAsString().contains ("NAME=\"Pad\"")) << "a duplicate is numbered in the list only";

        // What the save panel does: a new preset, then an update of it.
        manager().selectPresetByName ("Keep");
        EXPECT_TRUE (manager().saveAsNewPreset ({ "Saved", "Pad", "Me", "" }, "Saved").file.existsAsFile());
        EXPECT_TRUE (manager().updateCurrentPreset ({ "Saved", "Pad", "Me", "updated" }).file.existsAsFile());

        auto panelOwner = std::make_unique<PresetsPanel> (manager(), processor->pluginState);
        auto& panel = *panelOwner;
        panel.revealInFileManager = [] (const juce::File&) { return true; };
        showInWindow (panel, { 0, 0, 648, 300 });
        panel.toggleVisibility();
        guitest::finishFades();
        drainMessages();
        ASSERT_TRUE (panel.isVisible());

        const auto rows = (int) panel.metadataTable.rows.size();
        EXPECT_EQ (rows, 6);
        for (int row = 0; row < rows; ++row)
            edit (panel.metadataTable, row, PresetsMetadataTable::notesColumn, "edited");
        click (panel.saveChangesButton);
        // Only the preset behind the link to a place outside stays unsaved: it is read only.
        ASSERT_EQ (panel.metadataTable.pendingEdits.size(), 1u);
        EXPECT_EQ (panel.metadataTable.pendingEdits.begin()->first->getStorage(), quillmoor::Preset::Storage::readOnly);
        EXPECT_TRUE (panel.unsavedChangesLabel.getText().startsWith ("<<< Not saved: Pad ("));

        window.removeFromDesktop();
        window.removeAllChildren();
        panelOwner.reset();

        manager().reloadPresets();
        second.reset();
        expectForeignFilesUntouched();
        EXPECT_TRUE (user.getChildFile ("shared.xml").isSymbolicLink());
        EXPECT_TRUE (user.getChildFile ("keep.xml").loadFileAsString().contains ("TEXT=\"edited\""));
        const auto future = user.getChildFile ("newer/future.xml").loadFileAsString();
        EXPECT_TRUE (future.contains ("TEXT=\"edited\"") && future.contains ("id=\"futureknob\" value=\"0.25\"")) << future;

        // Both instances gone: the map they could not read is still the user's.
        processor.reset();
        traceMark ("session-ends");
        expectForeignFilesUntouched();
    }
}

// A user folder that leads to a folder holding the home folder is not used: the browser says so
// the first time it opens in an instance, and saving says why nothing was saved.
TEST_F (ForeignFiles, AUserFolderHoldingTheHomeFolderIsSaidOnce)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    processor.reset();
    user.deleteRecursively();
    put (scratch, "deep/pad.xml", presetText ("Pad", "Pad", "Far"), true);
    user.getParentDirectory().createDirectory();
    link (home, user);
    processor = std::make_unique<PlainSynthAudioProcessor>();
    EXPECT_TRUE (manager().isUserFolderRefused());

    PresetsPanel panel (manager(), processor->pluginState);
    showInWindow (panel, { 0, 0, 648, 300 });
    for (int opening = 0; opening < 2; ++opening)
    {
        panel.toggleVisibility();
        guitest::finishFades();
        drainMessages();
        ASSERT_TRUE (panel.isVisible());
        auto* notice = panel.folderNotice.get();
        ASSERT_NE (notice, nullptr);
        EXPECT_EQ (notice->isVisible(), opening == 0) << "said once";
        if (opening == 0)
        {
            EXPECT_EQ (notice->titleLabel.getText(), "Preset folder not used");
            EXPECT_TRUE (notice->messageLabel.getText().contains (user.getFullPathName()));
            EXPECT_TRUE (notice->messageLabel.getText().contains (home.getFullPathName()));
            click (notice->okButton);
            EXPECT_FALSE (notice->isVisible());
        }
        panel.toggleVisibility();
        guitest::finishFades();
    }

    const auto saved = manager().saveAsNewPreset ({ "New", "", "", "" }, "New");
    EXPECT_FALSE (saved.ok());
    EXPECT_TRUE (saved.describe().contains ("home folder"));
    expectForeignFilesUntouched();
    EXPECT_FALSE (home.getChildFile ("New.xml").exists());

    window.removeFromDesktop();
    window.removeAllChildren();
    processor.reset();
    user.deleteFile();
}
