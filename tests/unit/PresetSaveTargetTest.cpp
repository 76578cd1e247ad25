// Where a save lands and what is current afterwards: the file just written, found by its path,
// never another preset of the same name; a copy of a preset that is only read becomes the one
// "update" writes from then on. Every name a user can type is saved, however long, under a file
// name the disk takes, and what cannot be written says why.
#include "tests/unit/PresetFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

using quillmoor::Preset;
using quillmoor::PresetFileWriter;
using quillmoor::PresetInfo;
using quillmoor::PresetManager;
using quillmoor::UserPresetFolder;

namespace
{
juce::String nameIn (const juce::File& file)
{
    if (auto document = juce::parseXML (file))
        if (auto* program = document->getChildByName ("PROGRAM"))
            return program->getStringAttribute ("NAME");
    return {};
}

int filesBelow (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFiles, "*.xml");
}

juce::String repeated (const char* utf8Letter, int count)
{
    return juce::String::repeatedString (juce::String::fromUTF8 (utf8Letter), count);
}
} // namespace

class SaveTargets : public PresetVictimFixture
{
protected:
    // The current preset is the file at `file` (the path the scan found it under), loaded clean.
    static void expectCurrent (const PresetManager& manager, const juce::File& file)
    {
        ASSERT_NE (manager.getCurrentPreset(), nullptr);
        EXPECT_EQ (manager.getCurrentFile(), file.getFullPathName());
        EXPECT_EQ (manager.getSnapshot().file, file.getFullPathName());
        EXPECT_EQ (manager.getSnapshot().preset, manager.getCurrentPreset());
        EXPECT_TRUE (manager.getCurrentPreset()->hasOwnFile());
        EXPECT_FALSE (manager.isModified());
        const auto index = manager.getSelectionTree()["index"];
        ASSERT_FALSE (index.isVoid());
        EXPECT_EQ (manager.getPresetList()[(size_t) (int) index], manager.getCurrentPreset());
    }
};

// "update" of a preset the plug-in only reads writes a copy into the user folder, and that copy
// is current: the live values stay, and the next "update" writes into it, not into another
// copy. The original sorts before the copy, so that a choice by name would take it.
TEST_F (SaveTargets, AnUpdatedCopyIsCurrentAndTakesTheNextUpdate)
{
    struct Case
    {
        const char* what;
        // Makes a preset "Far" that is only read, given the user, victim and factory folders.
        std::function<void (const juce::File&, const juce::File&, const juce::File&)> setUp;
    };
    const Case cases[] = {
        { "a link to a file outside, in a sub-folder",
          [] (const juce::File& home, const juce::File& outside, const juce::File& bundle)
          {
              const auto far = write (outside, "shared/far.xml", presetText ("Far", "Pad", "X", { { "volume1", "0.5" } }));
              home.getChildFile ("Archive").createDirectory();
              ASSERT_EQ (::symlink (far.getFullPathName().toRawUTF8(), home.getChildFile ("Archive/far.xml").getFullPathName().toRawUTF8()), 0);
          } },
        { "a preset under an older root, in a sub-folder",
          [] (const juce::File& home, const juce::File& outside, const juce::File& bundle)
          {
              write (home, "Archive/far.xml", "<OldSynth><PROGRAM NAME=\"Far\"/><PARAM id=\"volume1\" value=\"0.5\"/>"
                                                "<PARAM id=\"voices\" value=\"4\"/></OldSynth>");
          } },
        { "a factory preset in a sub-folder, its file name taken by another user preset",
          [] (const juce::File& home, const juce::File& outside, const juce::File& bundle)
          {
              write (bundle, "Choirs/far.xml", presetText ("Far", "Pad", "Q", { { "volume1", "0.5" } }));
              write (home, "far.xml", presetText ("Mine", "Pad", "Me"));
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        user.deleteRecursively();
        user.createDirectory();
        factory.deleteRecursively();
        factory.createDirectory();
        c.setUp (user, victim, factory);
        const auto victimBefore = contentsOf (victim);
        auto manager = makeManager();
        manager->selectPresetByName ("Far");
        ASSERT_FALSE (manager->getCurrentPreset()->hasOwnFile());
        ASSERT_FLOAT_EQ (plainValue ("volume1"), 0.5f);

        setPlainValue ("volume1", 1.9f);
        const auto copy = manager->updateCurrentPreset (PresetInfo (manager->getSnapshot().info));
        ASSERT_TRUE (copy.ok()) << copy.describe();
        EXPECT_EQ (copy.file.getParentDirectory(), user);
        expectCurrent (*manager, copy.file);
        EXPECT_FLOAT_EQ (plainValue ("volume1"), 1.9f) << "the live value stays";
        EXPECT_FLOAT_EQ (paramValues (copy.file, "volume1")[0].getFloatValue(), 1.9f);
        const auto files = filesBelow (user);

        setPlainValue ("volume1", 1.25f);
        const auto again = manager->updateCurrentPreset (PresetInfo (manager->getSnapshot().info));
        ASSERT_TRUE (again.ok()) << again.describe();
        EXPECT_EQ (again.file, copy.file) << "into the same copy";
        EXPECT_EQ (filesBelow (user), files);
        EXPECT_EQ (paramValues (copy.file, "volume1")[0], "1.25");
        expectCurrent (*manager, copy.file);
        EXPECT_FLOAT_EQ (plainValue ("volume1"), 1.25f);
        EXPECT_EQ (contentsOf (victim), victimBefore);
        manager.reset();
    }
}

// Two instances: after the other one gave "Pad" to another file (sorted first), "save new Pad"
// here selects the file saved here, and the next "update" writes into it.
TEST_F (SaveTargets, SaveNewSelectsItsOwnFileWhenAnotherInstanceTookTheName)
{
    const auto others = write (user, "Another.xml", presetText ("Other", "Pad", "B", { { "volume1", "0.5" } }));
    auto a = std::make_unique<PlainSynthAudioProcessor>();
    auto b = std::make_unique<PlainSynthAudioProcessor>();
    ASSERT_TRUE (presetNamed (b->presetManager, "Other")->setInfo ({ "Pad", "B", "Pad", "" }));
    const auto othersBytes = others.loadFileAsString();

    setPlain (*a, "volume1", 1.9f);
    const auto saved = a->presetManager.saveAsNewPreset ({ "Pad", "A", "Pad", "" }, PresetManager::legalFileBase ("Pad"));
    ASSERT_TRUE (saved.ok()) << saved.describe();
    EXPECT_EQ (saved.file, user.getChildFile ("Pad.xml"));
    expectCurrent (a->presetManager, saved.file);
    EXPECT_FLOAT_EQ (a->parameterState.getRawParameterValue ("volume1")->load(), 1.9f);

    setPlain (*a, "volume1", 1.5f);
    const auto update = a->presetManager.updateCurrentPreset (PresetInfo (a->presetManager.getSnapshot().info));
    ASSERT_TRUE (update.ok()) << update.describe();
    EXPECT_EQ (update.file, saved.file);
    EXPECT_EQ (paramValues (saved.file, "volume1")[0], "1.5");
    EXPECT_EQ (nameIn (saved.file), "Pad");
    EXPECT_EQ (others.loadFileAsString(), othersBytes) << "the other instance's Pad is untouched";
}

// Text edits from the browser (each preset's file rewritten, then a rescan) keep the current
// preset current, by its file: renamed while another preset takes its old name, or given a user
// copy under a free name, which the next "update" then writes into.
TEST_F (SaveTargets, BrowserEditsKeepTheCurrentFileCurrent)
{
    const auto lead = write (user, "b.xml", presetText ("Lead", "Lead", "Me", { { "voices", "3" } }));
    write (user, "a.xml", presetText ("Zed", "Lead", "Me"));
    write (factory, "air.xml", presetText ("Air", "Breath", "Q"));
    write (user, "air.xml", presetText ("Mine", "Breath", "Me"));
    auto manager = makeManager();

    manager->selectPresetByName ("Lead");
    setPlainValue ("voices", 6.0f);
    ASSERT_TRUE (presetNamed (*manager, "Lead")->setInfo ({ "Solo", "Me", "Lead", "" }));
    ASSERT_TRUE (presetNamed (*manager, "Zed")->setInfo ({ "Lead", "Me", "Lead", "" }));
    manager->reloadPresets();
    EXPECT_EQ (manager->getCurrentFile(), lead.getFullPathName());
    EXPECT_EQ (manager->getCurrentPreset()->info.name, "Solo");
    EXPECT_EQ (manager->getSnapshot().info.name, "Solo");
    EXPECT_FLOAT_EQ (plainValue ("voices"), 6.0f) << "the live state stays";
    const auto update = manager->updateCurrentPreset (PresetInfo (manager->getSnapshot().info));
    ASSERT_TRUE (update.ok());
    EXPECT_EQ (update.file, lead);
    EXPECT_EQ (nameIn (lead), "Solo");

    // The factory preset gets a user copy under a free name (air.xml holds "Mine").
    manager->selectPresetByName ("Air");
    setPlainValue ("voices", 9.0f);
    ASSERT_TRUE (presetNamed (*manager, "Air")->setInfo ({ "Air", "Q", "Breath", "warm" }));
    manager->reloadPresets();
    const auto copy = user.getChildFile ("air(2).xml");
    ASSERT_TRUE (copy.existsAsFile());
    EXPECT_EQ (manager->getCurrentFile(), copy.getFullPathName());
    EXPECT_EQ (manager->getSnapshot().file, copy.getFullPathName());
    const auto files = filesBelow (user);
    const auto again = manager->updateCurrentPreset (PresetInfo (manager->getSnapshot().info));
    ASSERT_TRUE (again.ok());
    EXPECT_EQ (again.file, copy) << "into the copy, not another one";
    EXPECT_EQ (filesBelow (user), files);
    EXPECT_EQ (paramValues (copy, "voices")[0], "9");
    EXPECT_EQ (juce::parseXML (copy)->getChildByName ("NOTES")->getStringAttribute ("TEXT"), "warm");
}

// A name whose file name would not fit is saved under a shortened file name (cut between
// characters, with room for a bracketed number and a temporary name beside it), the full name
// inside the file; the preset can then be updated, renamed and given notes, and a second one of
// that name gets the numbered form.
TEST_F (SaveTargets, EveryNameIsSavedAndCanBeEditedAgain)
{
    struct Case
    {
        const char* what;
        juce::String name;
    };
    const Case cases[] = {
        { "122 Cyrillic letters (244 bytes)", repeated ("\xd0\xb6", 122) },
        { "84 CJK characters (252 bytes)", repeated ("\xe5\xa3\xb0", 84) },
        { "40 CJK characters, the most the name row takes", repeated ("\xe5\xa3\xb0", 40) },
        { "100 emoji (400 bytes)", repeated ("\xf0\x9f\x8e\xb5", 100) },
        { "a Cyrillic letter across the cut", "a" + repeated ("\xd0\xb6", 127) },
        { "300 ASCII letters", juce::String::repeatedString ("x", 300) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        user.deleteRecursively();
        user.createDirectory();
        auto manager = makeManager();

        setPlainValue ("voices", 5.0f);
        const auto saved = manager->saveAsNewPreset ({ c.name, "", "", "" }, PresetManager::legalFileBase (c.name));
        ASSERT_TRUE (saved.ok()) << saved.describe();
        const auto fileName = saved.file.getFileName();
        // Room for "(99999)" and a temporary name of the same length plus eight bytes.
        EXPECT_LE (fileName.getNumBytesAsUTF8() + 8 + 7, UserPresetFolder::maxNameBytes) << fileName;
        EXPECT_TRUE (c.name.startsWith (saved.file.getFileNameWithoutExtension())) << "cut between characters";
        EXPECT_EQ (nameIn (saved.file), c.name) << "the full name inside";
        expectCurrent (*manager, saved.file);

        setPlainValue ("voices", 6.0f);
        const auto update = manager->updateCurrentPreset (PresetInfo (manager->getSnapshot().info));
        EXPECT_TRUE (update.ok()) << update.describe();
        EXPECT_EQ (paramValues (saved.file, "voices")[0], "6");

        auto* preset = const_cast<Preset*> (manager->getCurrentPreset());
        ASSERT_NE (preset, nullptr);
        EXPECT_EQ (preset->edit ([&] { PresetFileWriter::Edit e; e.notes = "notes"; return e; }()), PresetFileWriter::Outcome::written);
        EXPECT_TRUE (preset->setInfo ({ c.name + "!", "", "", "notes" }));
        EXPECT_EQ (nameIn (saved.file), c.name + "!");

        // A second preset of the name: the numbered file name fits too.
        const auto second = manager->saveAsNewPreset ({ c.name, "", "", "" }, PresetManager::legalFileBase (c.name));
        ASSERT_TRUE (second.ok()) << second.describe();
        EXPECT_NE (second.file, saved.file);
        EXPECT_LE (second.file.getFileName().getNumBytesAsUTF8() + 8, UserPresetFolder::maxNameBytes);
        EXPECT_TRUE (second.file.getFileName().endsWith ("(2).xml")) << second.file.getFileName();
        setPlainValue ("voices", 7.0f);
        EXPECT_TRUE (manager->updateCurrentPreset (PresetInfo (manager->getSnapshot().info)).ok());
        EXPECT_EQ (paramValues (second.file, "voices")[0], "7");
        manager.reset();
    }
}

// Another instance takes the free name between its choice and the file's creation: the next
// free name is taken; nothing is written over the other's file.
TEST_F (SaveTargets, ANameTakenMeanwhileMovesOnToTheNextFreeName)
{
    const PresetFileWriter writer (user, "Brenvale");
    const auto folder = writer.locateFolder();
    juce::XmlElement document ("Brenvale");
    document.createNewChildElement ("PROGRAM")->setAttribute ("NAME", "Pad");

    for (const auto& [taken, expected] : { std::pair { juce::StringArray { "Pad.xml" }, "Pad(2).xml" },
                                           std::pair { juce::StringArray { "Pad.xml", "Pad(2).xml", "Pad(3).xml" }, "Pad(4).xml" } })
    {
        user.deleteRecursively();
        user.createDirectory();
        const auto wanted = folder.freeFile ("Pad");
        ASSERT_EQ (wanted, user.getChildFile ("Pad.xml"));
        // The other instance, right after the choice.
        for (const auto& name : taken)
            write (user, name, presetText ("Other's"));
        const auto before = contentsOf (user);

        juce::File written;
        EXPECT_EQ (writer.create (wanted, document, written), PresetFileWriter::Outcome::written);
        EXPECT_EQ (written, user.getChildFile (expected));
        EXPECT_EQ (nameIn (written), "Pad");
        auto after = contentsOf (user);
        after.erase (written.getFullPathName());
        EXPECT_EQ (after, before);
    }
}

// What could not be written says why, for every cause the disk gives.
TEST_F (SaveTargets, FailuresNameTheirCause)
{
    struct Case
    {
        int error;
        PresetFileWriter::Outcome outcome;
        const char* says;
    };
    const Case cases[] = {
        { ENOSPC, PresetFileWriter::Outcome::diskFull, "disk is full" },
        { EDQUOT, PresetFileWriter::Outcome::diskFull, "disk is full" },
        { EACCES, PresetFileWriter::Outcome::notWritable, "no permission to write" },
        { EPERM, PresetFileWriter::Outcome::notWritable, "no permission to write" },
        { EROFS, PresetFileWriter::Outcome::readOnlyDisk, "read only" },
        { ENOENT, PresetFileWriter::Outcome::folderGone, "preset folder is no longer there" },
        { ENOTDIR, PresetFileWriter::Outcome::folderGone, "preset folder is no longer there" },
        { ENAMETOOLONG, PresetFileWriter::Outcome::nameTooLong, "too long" },
        { EIO, PresetFileWriter::Outcome::failed, "disk reported an error" },
    };
    const auto file = user.getChildFile ("Pad.xml");
    for (const auto& c : cases)
    {
        EXPECT_EQ (PresetFileWriter::failureOf (c.error), c.outcome) << c.error;
        const auto text = PresetFileWriter::describe (c.outcome, file);
        EXPECT_TRUE (text.contains (c.says)) << text;
        EXPECT_TRUE (text.contains (file.getFullPathName())) << text;
    }

    // A real folder that went away.
    write (user, "lead.xml", presetText ("Lead", "Lead", "Me", { { "voices", "7" } }));
    auto manager = makeManager();
    manager->selectPresetByName ("Lead");
    setPlainValue ("voices", 5.0f);

    const auto moved = user.getSiblingFile ("moved");
    moved.deleteRecursively();
    ASSERT_TRUE (user.moveFileTo (moved));
    const auto gone = manager->saveAsNewPreset ({ "New", "", "", "" }, "New");
    EXPECT_EQ (gone.outcome, PresetFileWriter::Outcome::folderGone);
    EXPECT_TRUE (gone.describe().contains ("preset folder is no longer there")) << gone.describe();
    ASSERT_TRUE (moved.moveFileTo (user));
}
