// What the preset scan takes for a preset, what it reads of one without building its document,
// and what it may write: a preset folder can hold other programs' XML (a shared or synced
// folder, a link to a whole disk), and those files are never listed, renamed or rewritten.
#include "presets/PresetHeader.h"
#include "tests/unit/PresetFixture.h"

#include <unistd.h>

using quillmoor::Preset;
using quillmoor::PresetInfo;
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

class PresetScan : public PresetFixture
{
protected:
    juce::File victim = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("victim");

    void SetUp() override
    {
        PresetFixture::SetUp();
        victim.deleteRecursively();
        victim.createDirectory();
    }

    void TearDown() override
    {
        PresetFixture::TearDown();
        victim.deleteRecursively();
    }
};

// A document is a preset when its root is the state's type or when it holds a PARAM of one of
// our parameters directly below its root. Nothing else is listed, counted for a name or written,
// whatever names its PROGRAM gives: a foreign "Pad" sorted before a real one takes nothing from it.
TEST_F (PresetScan, OnlyPresetsAreListed)
{
    const std::vector<DocumentCase> cases {
        { "our root, nothing else", "<Brenvale/>", true },
        { "our root with a name", "<Brenvale><PROGRAM NAME=\"Ours\"/></Brenvale>", true },
        { "older root with one of our parameters", "<OldSynth><PROGRAM NAME=\"Legacy\"/><PARAM id=\"voices\" value=\"3\"/></OldSynth>", true },
        { "an id given by a reference", "<Other><PROGRAM NAME=\"Ref\"/><PARAM id=\"v&#111;ices\" value=\"2\"/></Other>", true },
        { "an id-less PARAM before ours", "<Other><PROGRAM NAME=\"Idless\"/><PARAM value=\"1\"/><PARAM id=\"ps1\"/></Other>", true },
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
        "<Brenvale><PROGRAM NAME=\"first\" NAME=\"second\" TYPE=\"t1\" TYPE=\"t2\"/></Brenvale>",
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
        EXPECT_EQ (listed->name, expected.name);
        EXPECT_EQ (listed->type, expected.type);
        EXPECT_EQ (listed->author, expected.author);
        EXPECT_EQ (listed->notes, expected.notes);
    }

    // A hand edit saved as UTF-16 reads the same.
    const auto wide = user.getChildFile ("wide.xml");
    wide.replaceWithText (presetText ("Wide", "Pad", "Me", {}, "n"), true, true, nullptr);
    const auto info = quillmoor::PresetHeader::read (wide, state());
    ASSERT_TRUE (info.has_value());
    EXPECT_EQ (info->name, "Wide");
    EXPECT_EQ (info->notes, "n");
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
// saved, and saving over it makes a file of our own beside the link.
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
    const auto saved = manager->updateCurrentPreset ({ "Pad (2)", "Pad", "Far", "" });
    EXPECT_EQ (saved.getParentDirectory(), user);
    EXPECT_NE (saved.getFileName(), "b-link.xml");

    EXPECT_TRUE (user.getChildFile ("b-link.xml").isSymbolicLink());
    EXPECT_EQ (contentsOf (victim), before);
}

// What a plug-in bundle holds is a factory library, whichever bundle it is; a user folder that
// leads to a folder holding the home folder (a link to "/", say) is no preset folder at all.
// Both are listed as the scan finds them, duplicates numbered, but nothing there is written.
TEST_F (PresetScan, BundlesAndAUserFolderHoldingTheHomeFolderAreOnlyRead)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    struct Case
    {
        const char* what;
        bool userFolderIsHome;
        const char* duplicate; // below the folder scanned
    };
    for (const Case c : { Case { "a bundle in the user folder", false, "zz.vst3/Contents/Resources/Presets/pad.xml" },
                          Case { "a user folder that is a link to the home folder", true, "victim/deep/pad.xml" } })
    {
        SCOPED_TRACE (c.what);
        user.deleteRecursively();
        victim.deleteRecursively();
        const auto scanned = c.userFolderIsHome ? home : user;
        if (c.userFolderIsHome)
            makeLink (home, user);

        write (scanned, "a.xml", presetText ("Pad", "Pad", "Near"));
        const auto duplicate = write (scanned, c.duplicate, presetText ("Pad", "Pad", "Far", { { "voices", "6" } }));
        const auto bytes = duplicate.loadFileAsString();

        auto manager = makeManager();
        auto* far = const_cast<Preset*> (findByName (*manager, "Pad (2)"));
        ASSERT_NE (far, nullptr);
        EXPECT_EQ (far->info.author, "Far");
        EXPECT_EQ (far->getStorage(), Preset::Storage::readOnly);
        EXPECT_EQ (findByName (*manager, "Pad")->getStorage(),
                   c.userFolderIsHome ? Preset::Storage::readOnly : Preset::Storage::ownFile);

        manager->selectPresetByName ("Pad (2)");
        EXPECT_FLOAT_EQ (plainValue ("voices"), 6.0f);
        EXPECT_FALSE (far->setInfo ({ "Renamed", "", "", "" }));
        EXPECT_EQ (duplicate.loadFileAsString(), bytes);
        manager.reset();
        if (c.userFolderIsHome)
        {
            user.deleteFile();
            home.getChildFile ("a.xml").deleteFile();
        }
    }
}
