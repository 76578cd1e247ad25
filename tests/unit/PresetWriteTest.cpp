// What the plug-in writes into preset files: an instance's scan writes nothing, and every save
// (a text edit from the browser, "update") changes the file as it is on disk now, in what was
// changed here only, and only while it is still a preset of ours in the user folder. New files
// go into the user folder and nowhere else.
#include "tests/unit/PresetFixture.h"

#include <sys/stat.h>
#include <unistd.h>

using quillmoor::Preset;
using quillmoor::PresetFileWriter;
using quillmoor::PresetManager;

namespace
{
PresetFileWriter::Edit notesEdit (const juce::String& notes)
{
    PresetFileWriter::Edit edit;
    edit.notes = notes;
    return edit;
}

// Another JUCE plug-in's saved state: common parameter ids beside its own, and no PROGRAM, so
// that both files read as "[init]".
const char* otherPluginState = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<OtherSynthState>\n  <!-- saved by OtherSynth 2.1 -->\n"
                               "  <PARAM id=\"cutoff\" value=\"0.42\"/>\n  <PARAM id=\"mix\" value=\"0.3\"/>\n"
                               "  <PARAM id=\"resonance\" value=\"0.7\"/>\n  <Modulation slot=\"1\">lfo</Modulation>\n"
                               "</OtherSynthState>\n";

// A preset written by a newer version: a parameter this one does not know, and an element.
juce::String newerPreset (const juce::String& name)
{
    return "<Brenvale><PROGRAM NAME=\"" + name + "\" TYPE=\"Pad\" AUTHOR=\"New\"/><PARAM id=\"voices\" value=\"3\"/>"
           "<PARAM id=\"futureknob\" value=\"0.25\"/><Morph target=\"b\"/><NOTES TEXT=\"from later\"/></Brenvale>";
}
} // namespace

using PresetWrites = PresetVictimFixture;

// Building instances and rescanning write nothing, whatever the folder holds: other plug-ins'
// states that share an id with ours (two of them, both "[init]"), a newer version's presets of
// one name, real duplicates.
TEST_F (PresetWrites, BuildingAnInstanceWritesNothing)
{
    write (user, "other/a.xml", otherPluginState);
    write (user, "other/b.xml", otherPluginState);
    write (user, "newer-1.xml", newerPreset ("Pad"));
    write (user, "newer-2.xml", newerPreset ("Pad"));
    write (user, "pad.xml", presetText ("Pad", "Pad", "Me"));
    const auto before = contentsOf (user);

    auto first = std::make_unique<PlainSynthAudioProcessor>();
    auto second = std::make_unique<PlainSynthAudioProcessor>();
    EXPECT_EQ (names (second->presetManager), juce::StringArray ({ "Pad", "Pad (2)", "Pad (3)" }));
    EXPECT_EQ (presetNamed (second->presetManager, "[init]"), nullptr) << "another plug-in's state is no preset";
    second->presetManager.reloadPresets();
    second->presetManager.selectPresetByName ("Pad (2)"); // newer-2.xml
    EXPECT_FLOAT_EQ (second->parameterState.getRawParameterValue ("voices")->load(), 3.0f);
    first.reset();
    second.reset();

    auto after = contentsOf (user);
    after.erase (user.getChildFile ("midiCCMap.svd").getFullPathName()); // the instances' own map
    EXPECT_EQ (after, before);
}

// A text edit and "update" keep what the file holds that this version does not know: a newer
// version's parameter and elements.
TEST_F (PresetWrites, SavesKeepWhatTheyDoNotKnow)
{
    const auto file = write (user, "newer.xml", newerPreset ("Future"));
    auto manager = makeManager();
    auto* preset = presetNamed (*manager, "Future");
    ASSERT_NE (preset, nullptr);

    EXPECT_EQ (preset->edit (notesEdit ("edited")), PresetFileWriter::Outcome::written);
    manager->selectPresetByName ("Future");
    setPlainValue ("voices", 6.0f);
    ASSERT_TRUE (manager->updateCurrentPreset ({ "Future", "New", "Pad", "edited" }).ok());

    const auto document = juce::parseXML (file);
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (paramValues (file, "futureknob"), juce::StringArray ({ "0.25" }));
    EXPECT_EQ (paramValues (file, "voices"), juce::StringArray ({ "6" }));
    EXPECT_NE (document->getChildByName ("Morph"), nullptr);
    EXPECT_EQ (document->getChildByName ("NOTES")->getStringAttribute ("TEXT"), "edited");
    EXPECT_EQ (document->getChildByName ("PROGRAM")->getStringAttribute ("AUTHOR"), "New");
}

// Two instances on one user folder, both with Pad loaded: what one saved survives the other's
// text edit and the other's update, which write only what was changed there.
TEST_F (PresetWrites, OneInstancesSaveSurvivesTheOthers)
{
    const auto file = write (user, "pad.xml", presetText ("Pad", "Pad", "Me", { { "voices", "3" }, { "volume1", "0.5" } }));
    auto a = std::make_unique<PlainSynthAudioProcessor>();
    auto b = std::make_unique<PlainSynthAudioProcessor>();
    a->presetManager.selectPresetByName ("Pad");
    b->presetManager.selectPresetByName ("Pad");

    setPlain (*b, "voices", 5.0f);
    ASSERT_TRUE (b->presetManager.updateCurrentPreset ({ "Pad", "Me", "Pad", "" }).ok());
    ASSERT_EQ (paramValues (file, "voices"), juce::StringArray ({ "5" }));

    // A changes the type from its browser: the file keeps B's voices.
    PresetFileWriter::Edit type;
    type.type = "Choir";
    EXPECT_EQ (presetNamed (a->presetManager, "Pad")->edit (type), PresetFileWriter::Outcome::written);
    EXPECT_EQ (paramValues (file, "voices"), juce::StringArray ({ "5" }));

    // A turns Volume and updates: its volume, B's voices, the new type.
    setPlain (*a, "volume1", 0.25f);
    ASSERT_TRUE (a->presetManager.updateCurrentPreset ({ "Pad", "Me", "Pad", "" }).ok());
    EXPECT_EQ (paramValues (file, "voices"), juce::StringArray ({ "5" }));
    EXPECT_EQ (paramValues (file, "volume1"), juce::StringArray ({ "0.25" }));
    EXPECT_EQ (juce::parseXML (file)->getChildByName ("PROGRAM")->getStringAttribute ("TYPE"), "Choir");
    // A now holds what the file holds.
    EXPECT_FLOAT_EQ (a->parameterState.getRawParameterValue ("voices")->load(), 5.0f);
    EXPECT_FLOAT_EQ (a->parameterState.getRawParameterValue ("volume1")->load(), 0.25f);
}

// A file that another program replaced, or that is gone, is never written; the caller is told.
TEST_F (PresetWrites, AFileNoLongerOursIsLeftAlone)
{
    struct Case
    {
        const char* what;
        const char* replacement; // null: the file is deleted
        PresetFileWriter::Outcome outcome;
    };
    for (const Case c : { Case { "another program's document", "<settings><item/></settings>", PresetFileWriter::Outcome::notOurs },
                          Case { "another plug-in's state", otherPluginState, PresetFileWriter::Outcome::notOurs },
                          Case { "not XML at all", "plain text", PresetFileWriter::Outcome::notOurs },
                          Case { "deleted", nullptr, PresetFileWriter::Outcome::gone } })
    {
        SCOPED_TRACE (c.what);
        const auto file = write (user, "pad.xml", presetText ("Pad", "Pad", "Me", { { "voices", "3" } }));
        auto manager = makeManager();
        manager->selectPresetByName ("Pad");
        setPlainValue ("voices", 7.0f);

        if (c.replacement != nullptr)
            write (user, "pad.xml", c.replacement);
        else
            file.deleteFile();
        const auto before = contentsOf (user);

        const auto update = manager->updateCurrentPreset ({ "Pad", "Me", "Pad", "" });
        EXPECT_EQ (update.outcome, c.outcome);
        EXPECT_TRUE (update.describe().contains ("nothing was saved") || update.describe().contains ("Nothing was saved"));
        EXPECT_EQ (presetNamed (*manager, "Pad")->edit (notesEdit ("n")), c.outcome);
        EXPECT_EQ (contentsOf (user), before);
        EXPECT_FLOAT_EQ (plainValue ("voices"), 7.0f) << "the live state keeps its edits";
        file.deleteFile();
    }
}

// New files go into the user folder only (where its own link leads): never beside a preset that
// is only read, never into a bundle.
TEST_F (PresetWrites, NewFilesGoIntoTheUserFolderOnly)
{
    const auto synced = victim.getChildFile ("synced");
    const auto far = write (victim, "deep/pad.xml", presetText ("Far Pad", "Pad", "Far", { { "voices", "6" } }));
    write (synced, "mine.xml", presetText ("Mine"));
    write (factory, "air.xml", presetText ("Air", "Breath", "Q"));
    user.deleteRecursively();
    ASSERT_EQ (::symlink (synced.getFullPathName().toRawUTF8(), user.getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink (far.getFullPathName().toRawUTF8(), synced.getChildFile ("far-link.xml").getFullPathName().toRawUTF8()), 0);
    const auto deepBefore = contentsOf (victim.getChildFile ("deep"));

    auto manager = makeManager();
    EXPECT_FALSE (manager->isUserFolderRefused());
    EXPECT_EQ (presetNamed (*manager, "Far Pad")->getStorage(), Preset::Storage::readOnly);

    manager->selectPresetByName ("Far Pad");
    setPlainValue ("voices", 2.0f);
    const auto update = manager->updateCurrentPreset ({ "Far Pad", "Far", "Pad", "" });
    ASSERT_TRUE (update.ok());
    EXPECT_EQ (update.file.getParentDirectory(), user);
    EXPECT_TRUE (synced.getChildFile (update.file.getFileName()).existsAsFile());

    manager->selectPresetByName ("Air");
    setPlainValue ("voices", 8.0f);
    const auto copy = manager->updateCurrentPreset ({ "Air", "Q", "Breath", "" });
    ASSERT_TRUE (copy.ok());
    EXPECT_EQ (copy.file, user.getChildFile ("air.xml"));

    const auto saved = manager->saveAsNewPreset ({ "New", "", "", "" }, "New");
    ASSERT_TRUE (saved.ok());
    EXPECT_TRUE (synced.getChildFile ("New.xml").existsAsFile());

    EXPECT_EQ (contentsOf (victim.getChildFile ("deep")), deepBefore);
    EXPECT_TRUE (synced.getChildFile ("far-link.xml").isSymbolicLink());
    manager.reset();
    user.deleteFile();
}

// A rewrite keeps the file's permissions and a link inside the user folder a link; a file the
// user made read only is not replaced.
TEST_F (PresetWrites, ARewriteKeepsTheFileAsTheUserSetItUp)
{
    const auto file = write (user, "pad.xml", presetText ("Pad", "Pad", "Me"));
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0640), 0);
    ASSERT_EQ (::symlink ("pad.xml", user.getChildFile ("alias.xml").getFullPathName().toRawUTF8()), 0);
    write (user, "locked.xml", presetText ("Locked"));
    ASSERT_EQ (::chmod (user.getChildFile ("locked.xml").getFullPathName().toRawUTF8(), 0444), 0);
    auto manager = makeManager();

    EXPECT_EQ (presetNamed (*manager, "Pad")->edit (notesEdit ("kept")), PresetFileWriter::Outcome::written);
    struct stat info {};
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0640u);
    EXPECT_TRUE (user.getChildFile ("alias.xml").isSymbolicLink());

    // Also for root, whom the kernel lets write it.
    const auto locked = user.getChildFile ("locked.xml").loadFileAsString();
    EXPECT_EQ (presetNamed (*manager, "Locked")->edit (notesEdit ("no")), PresetFileWriter::Outcome::readOnly);
    EXPECT_EQ (user.getChildFile ("locked.xml").loadFileAsString(), locked);
}
