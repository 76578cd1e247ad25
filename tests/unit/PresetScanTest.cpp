// What the preset scan takes for a preset, what it reads of one without building its document,
// and what it may write: a preset folder can hold other programs' XML (a shared or synced
// folder, a link to a whole disk), and those files are never listed, renamed or rewritten.
#include "presets/PresetHeader.h"
#include "tests/unit/PresetFixture.h"
#include "presets/PresetFileWriter.h"
#include "presets/UserPresetFolder.h"
#include "tests/support/PrivateMounts.h"

#include <unistd.h>

using quillmoor::Preset;
using quillmoor::PresetInfo;
using quillmoor::PresetFileWriter;
using quillmoor::PresetManager;

namespace
{
const Preset* findByName (const PresetManager& manager, const juce::String& name)
{
    for (auto* p : manager.getPresetList())
        if (p->info.name == name)
            return p;
    return nullptr;
}

void makeLink (const juce::File& target, const juce::File& link)
{
    link.getParentDirectory().createDirectory();
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
}

struct DocumentCase
{
    const char* label;
    const char* document;
    bool preset;
};
}

class PresetScan : public PresetVictimFixture
{
};

// A document is a preset when its root is the state's type, or, under another root, when it is
// plainly ours: more than one PARAM directly below its root and every one naming one of our
// parameters. Nothing else is listed, counted for a name or written, whatever names its PROGRAM
// gives: a foreign "Pad" sorted before a real one takes nothing from it. Other plug-ins' states
// use common ids ("mix", "delay") beside their own.
TEST_F (PresetScan, OnlyPresetsAreListed)
{
    const std::vector<DocumentCase> cases {
        { "our root, nothing else", "<Brenvale/>", true },
        { "our root with a name", "<Brenvale><PROGRAM NAME=\"Ours\"/></Brenvale>", true },
        { "older root with our parameters only", "<OldSynth><PROGRAM NAME=\"Legacy\"/><PARAM id=\"voices\" value=\"3\"/>"
                                                 "<PARAM id=\"ps1\" value=\"1\"/></OldSynth>", true },
        { "an id given by a reference", "<Other><PROGRAM NAME=\"Ref\"/><PARAM id=\"v&#111;ices\" value=\"2\"/><PARAM id=\"mix\"/></Other>", true },
        { "an id-less PARAM beside ours", "<Other><PROGRAM NAME=\"Idless\"/><PARAM value=\"1\"/><PARAM id=\"ps1\"/></Other>", false },
        { "another plug-in's state sharing an id", "<OtherSynthState><!-- init --><PARAM id=\"cutoff\" value=\"0.5\"/>"
                                                   "<PARAM id=\"mix\" value=\"0.3\"/><PARAM id=\"resonance\" value=\"0.1\"/>"
                                                   "<Extra a=\"1\"/></OtherSynthState>", false },
        { "only one of our parameters", "<fx><PARAM id=\"delay\" value=\"0.2\"/></fx>", false },
        { "another program's settings with a PROGRAM", "<settings><PROGRAM NAME=\"Pad\"/><item/></settings>", false },
        { "a PARAM of no parameter of ours", "<rack><PROGRAM NAME=\"Pad\"/><PARAM id=\"cutoff\" value=\"3\"/></rack>", false },
        { "our parameter deeper down", "<project><track><PARAM id=\"voices\" value=\"1\"/></track></project>", false },
        { "a lower-case param", "<project><param id=\"voices\" value=\"1\"/></project>", false },
        { "id in another case", "<project><PARAM ID=\"voices\" value=\"1\"/></project>", false },
        { "our parameter's id as the root's attribute", "<invoice id=\"voices\"><total>12</total></invoice>", false },
        { "our root in another case", "<brenvale><PROGRAM NAME=\"Pad\"/></brenvale>", false },
    };

    for (size_t i = 0; i < cases.size(); ++i)
        write (user, "doc" + juce::String (i) + ".xml", cases[i].document);
    write (user, "zz-real.xml", presetText ("Pad"));
    const auto before = contentsOf (user);

    auto manager = makeManager();

    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto path = user.getChildFile ("doc" + juce::String (i) + ".xml").getFullPathName();
        bool listed = false;
        for (auto* p : manager->getPresetList())
            listed = listed || p->file == path;
        EXPECT_EQ (listed, cases[i].preset) << cases[i].label;
    }

    ASSERT_NE (findByName (*manager, "Pad"), nullptr) << "no foreign document took the name";
    EXPECT_EQ (findByName (*manager, "Pad")->file, user.getChildFile ("zz-real.xml").getFullPathName());
    EXPECT_EQ (contentsOf (user), before);

    // Loading, rescanning and saving leave them as they are too.
    manager->selectPresetByName ("Legacy");
    EXPECT_FLOAT_EQ (plainValue ("voices"), 3.0f);
    manager->saveAsNewPreset ({ "Saved", "", "", "" }, "saved");
    manager->reloadPresets();
    for (const auto& [path, bytes] : before)
        EXPECT_EQ (contentsOf (user)[path], bytes) << path;
}

// The texts the list shows come from the file's outline; they must be what the full reader
// reads from the same document, the awkward forms included.
TEST_F (PresetScan, ListedTextsAreWhatTheDocumentHolds)
{
    const char* documents[] {
        "<Brenvale><PROGRAM NAME=\"A &amp; B &lt;&gt; &quot;q&quot; &apos;s&apos;\" TYPE='single' AUTHOR=\"&#x263A;&#9731;\"/></Brenvale>",
        "<Brenvale><NOTES TEXT=\"notes first\"/><program NAME=\"lower\"/><PROGRAM NAME=\"upper\"/><notes TEXT=\"ignored\"/></Brenvale>",
        "<Brenvale NAME=\"root attribute\"><group><PROGRAM NAME=\"deeper\"/></group><PROGRAM AUTHOR=\"only author\"/></Brenvale>",
        "<?xml version=\"1.0\"?>\n<!-- <PROGRAM NAME=\"comment\"/> -->\n<Brenvale><![CDATA[<PROGRAM NAME=\"cdata\"/>]]>"
        "<PROGRAM\n  NAME = \"spaced\"\tTYPE=\"line\nbreak\"/><NOTES TEXT=\"\"/></Brenvale>",
        "<Brenvale><PROGRAM NAME=\"\" TYPE=\"empty name\"/></Brenvale>",
        "<Brenvale><PROGRAM NAME=\"Ünïcødé ✓\"/><NOTES TEXT=\"é\r\nà\"/></Brenvale>",
    };

    for (size_t i = 0; i < std::size (documents); ++i)
    {
        SCOPED_TRACE (documents[i]);
        const auto file = write (user, "t" + juce::String (i) + ".xml", juce::String::fromUTF8 (documents[i]));
        const auto listed = quillmoor::PresetHeader::read (file, state());
        const auto full = juce::parseXML (file);
        ASSERT_TRUE (listed.has_value());
        ASSERT_NE (full, nullptr);
        const auto expected = PresetManager::readInfoFromDocument (*full);
        EXPECT_EQ (listed->info.name, expected.name);
        EXPECT_EQ (listed->info.type, expected.type);
        EXPECT_EQ (listed->info.author, expected.author);
        EXPECT_EQ (listed->info.notes, expected.notes);
    }

    // An attribute given twice is no well-formed XML: the reader would list the first value and
    // an edit could change the last, so the document is no preset.
    const auto twice = write (user, "twice.xml", "<Brenvale><PROGRAM NAME=\"first\" NAME=\"second\" TYPE=\"t1\" TYPE=\"t2\"/></Brenvale>");
    EXPECT_FALSE (quillmoor::PresetHeader::read (twice, state()).has_value());

    // A hand edit saved as UTF-16 reads the same.
    const auto wide = user.getChildFile ("wide.xml");
    wide.replaceWithText (presetText ("Wide", "Pad", "Me", {}, "n"), true, true, nullptr);
    const auto header = quillmoor::PresetHeader::read (wide, state());
    ASSERT_TRUE (header.has_value());
    EXPECT_EQ (header->info.name, "Wide");
    EXPECT_EQ (header->info.notes, "n");
}

// The document is read when the preset is loaded. A file that became another program's since
// the scan is never written: the preset loads as its listed name with default values, and a
// rename of it writes nothing.
TEST_F (PresetScan, AFileReplacedAfterTheScanIsNeverWritten)
{
    write (user, "lead.xml", presetText ("Lead", "Lead", "Me", { { "voices", "7" } }));
    write (user, "pad.xml", presetText ("Pad", "Pad", "Me", { { "voices", "3" } }));
    auto manager = makeManager();

    // Changed in between to another preset: what is there now is loaded.
    write (user, "pad.xml", presetText ("Pad", "Pad", "Me", { { "voices", "5" } }));
    manager->selectPresetByName ("Pad");
    EXPECT_FLOAT_EQ (plainValue ("voices"), 5.0f);

    const auto foreign = juce::String ("<settings><PROGRAM NAME=\"Lead\"/></settings>");
    write (user, "lead.xml", foreign);
    manager->selectPresetByName ("Lead");
    EXPECT_EQ (manager->getCurrentPreset()->info.name, "Lead");
    EXPECT_FLOAT_EQ (plainValue ("voices"), 4.0f) << "the default";

    auto* lead = const_cast<Preset*> (findByName (*manager, "Lead"));
    EXPECT_FALSE (lead->setInfo ({ "Lead Two", "Lead", "Me", "" }));
    EXPECT_EQ (user.getChildFile ("lead.xml").loadFileAsString(), foreign);

    // Nor is a file of ours that another program replaced after we had read it.
    auto* pad = const_cast<Preset*> (findByName (*manager, "Pad"));
    write (user, "pad.xml", foreign);
    EXPECT_FALSE (pad->setInfo ({ "Pad Two", "Pad", "Me", "" }));
    EXPECT_EQ (user.getChildFile ("pad.xml").loadFileAsString(), foreign);
}

// A file link inside the user folder may lead anywhere; the preset there is listed and loads,
// but it is never written: a duplicate name is numbered in the list only, a rename is not
// saved, and saving over it makes a file of our own in the user folder.
TEST_F (PresetScan, PresetsLinkedFromOutsideAreReadNeverWritten)
{
    const auto shared = write (victim, "shared/pad.xml", presetText ("Pad", "Pad", "Far", { { "voices", "6" } }));
    write (user, "a.xml", presetText ("Pad", "Pad", "Near"));
    makeLink (shared, user.getChildFile ("b-link.xml"));
    const auto before = contentsOf (victim);

    auto manager = makeManager();
    EXPECT_EQ (names (*manager), juce::StringArray ({ "Pad", "Pad (2)" }));
    auto* linked = const_cast<Preset*> (findByName (*manager, "Pad (2)"));
    ASSERT_NE (linked, nullptr);
    EXPECT_EQ (linked->getStorage(), Preset::Storage::readOnly);

    manager->selectPresetByName ("Pad (2)");
    EXPECT_FLOAT_EQ (plainValue ("voices"), 6.0f);

    EXPECT_FALSE (linked->setInfo ({ "Renamed", "Pad", "Far", "" }));
    manager->reloadPresets();
    manager->selectPresetByName ("Pad (2)");
    setPlainValue ("voices", 7.0f);
    const auto saved = manager->updateCurrentPreset ({ "Pad (2)", "Pad", "Far", "" }).file;
    EXPECT_EQ (saved.getParentDirectory(), user);
    EXPECT_NE (saved.getFileName(), "b-link.xml");

    EXPECT_TRUE (user.getChildFile ("b-link.xml").isSymbolicLink());
    EXPECT_EQ (contentsOf (victim), before);
}

// What a plug-in bundle holds is a factory library, whichever bundle it is: listed as the scan
// finds it, a duplicate numbered, but never written.
TEST_F (PresetScan, BundlesInTheUserFolderAreOnlyRead)
{
    write (user, "a.xml", presetText ("Pad", "Pad", "Near"));
    const auto duplicate = write (user, "zz.vst3/Contents/Resources/Presets/pad.xml", presetText ("Pad", "Pad", "Far", { { "voices", "6" } }));
    const auto bytes = duplicate.loadFileAsString();

    auto manager = makeManager();
    auto* far = const_cast<Preset*> (findByName (*manager, "Pad (2)"));
    ASSERT_NE (far, nullptr);
    EXPECT_EQ (far->info.author, "Far");
    EXPECT_EQ (far->getStorage(), Preset::Storage::readOnly);
    EXPECT_EQ (findByName (*manager, "Pad")->getStorage(), Preset::Storage::ownFile);

    manager->selectPresetByName ("Pad (2)");
    EXPECT_FLOAT_EQ (plainValue ("voices"), 6.0f);
    EXPECT_FALSE (far->setInfo ({ "Renamed", "", "", "" }));
    setPlainValue ("voices", 2.0f);
    const auto saved = manager->updateCurrentPreset ({ "Pad (2)", "Pad", "Far", "" });
    ASSERT_TRUE (saved.ok());
    EXPECT_EQ (saved.file.getParentDirectory(), user) << "a new file in the user folder, never in the bundle";
    EXPECT_EQ (duplicate.loadFileAsString(), bytes);
    EXPECT_EQ (duplicate.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);
}

// A user folder that leads to a folder holding the home folder (a link to "/", to the home
// itself) is no preset folder: it is not scanned, nothing is written into it, and the factory
// presets are listed all the same.
TEST_F (PresetScan, AUserFolderHoldingTheHomeFolderIsNeitherScannedNorWritten)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    write (victim, "deep/pad.xml", presetText ("Pad", "Pad", "Far", { { "voices", "6" } }));
    write (factory, "air.xml", presetText ("Air", "Breath", "Q"));
    user.deleteRecursively();
    makeLink (home, user);
    const auto before = contentsOf (victim);
    auto homeEntries = [&home]
    {
        juce::StringArray list;
        for (const auto& f : home.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
            list.add (f.getFileName());
        list.sort (false);
        return list;
    };
    const auto entriesBefore = homeEntries();

    auto manager = makeManager();
    EXPECT_TRUE (manager->isUserFolderRefused());
    EXPECT_EQ (names (*manager), juce::StringArray ({ "Air" }));

    // The factory preset loads; no save, rename or copy lands in the home folder.
    manager->selectPresetByName ("Air");
    setPlainValue ("voices", 2.0f);
    const auto update = manager->updateCurrentPreset ({ "Air", "Breath", "Q", "" });
    EXPECT_EQ (update.outcome, PresetManager::Outcome::folderRefused);
    EXPECT_TRUE (update.describe().contains ("home folder"));
    EXPECT_EQ (manager->saveAsNewPreset ({ "New", "", "", "" }, "New").outcome, PresetManager::Outcome::folderRefused);
    EXPECT_FALSE (const_cast<Preset*> (findByName (*manager, "Air"))->setInfo ({ "Air 2", "", "", "" }));

    // A whole instance: its controller map is neither read nor written there, and a change of
    // the mappings says so.
    {
        PlainSynthAudioProcessor instance;
        auto& map = instance.ccLearnManager;
        map.bindParameter (instance.parameterState.getParameter ("voices"), 7);
        EXPECT_TRUE (map.takeUnsavedMappingsNotice().contains ("home folder"));
    }
    EXPECT_FALSE (home.getChildFile ("midiCCMap.svd").exists());

    EXPECT_EQ (contentsOf (victim), before);
    EXPECT_EQ (homeEntries(), entriesBefore);
    manager.reset();
    user.deleteFile();
}

// The same through a bind mount: the user folder shows the home folder (or a folder above it)
// under another path, which a comparison of paths does not see. Neither the scan, nor a text
// edit, nor the controller map may touch what lies there. The mount is made in a private mount
// namespace (root only); a folder outside the scratch home is bound read only, so that a build
// with this fault cannot write there.
TEST_F (PresetScan, AUserFolderBoundToAFolderHoldingTheHomeFolderIsRefused)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto kept = write (victim, "deep/pad.xml", presetText ("Pad", "Pad", "Far", { { "voices", "6" } }));
    const auto before = contentsOf (victim);
    processor->ccLearnManager.bindParameter (state().getParameter ("voices"), 7);

    for (const auto& source : { home, home.getParentDirectory() })
    {
        SCOPED_TRACE (source.getFullPathName());
        const bool ran = inPrivateMounts ([&]
        {
            ASSERT_TRUE (bindMount (source, user, source != home));
            EXPECT_TRUE (quillmoor::UserPresetFolder::locate (user).holdsHome);

            auto manager = makeManager();
            EXPECT_TRUE (manager->isUserFolderRefused());
            EXPECT_FALSE (names (*manager).contains ("Pad")) << "not scanned";

            // The preset as seen through the mount: a notes edit is refused.
            const auto seen = juce::File (user.getFullPathName() + kept.getFullPathName().substring (source.getFullPathName().trimCharactersAtEnd ("/").length()));
            ASSERT_TRUE (seen.existsAsFile()) << seen.getFullPathName();
            PresetFileWriter::Edit edit;
            edit.notes = "rewritten";
            EXPECT_EQ (quillmoor::PresetFileWriter (user, "Brenvale").rewrite (seen, edit), PresetFileWriter::Outcome::folderRefused);

            // The map too; the user is told once.
            EXPECT_FALSE (processor->ccLearnManager.saveToFile());
            if (source == home)
            {
                EXPECT_TRUE (processor->ccLearnManager.takeUnsavedMappingsNotice().contains ("home folder"));
            }
            EXPECT_FALSE (user.getChildFile ("midiCCMap.svd").exists());
            manager.reset();
            ::umount (user.getFullPathName().toRawUTF8());
        });
        if (! ran)
            GTEST_SKIP() << "needs root and a private mount namespace";
    }
    EXPECT_EQ (contentsOf (victim), before);
    EXPECT_FALSE (home.getChildFile ("midiCCMap.svd").exists());
}
