#include "tests/unit/PresetFixture.h"
#include "tests/support/Watchdog.h"

#include <sys/stat.h>

#include "guard/XmlInputGuard.h"

#include <unistd.h>

using quillmoor::Preset;
using quillmoor::PresetFilter;
using quillmoor::PresetInfo;
using quillmoor::PresetManager;

namespace
{
// Counts the selection tree's notifications of "index".
struct IndexListener : juce::ValueTree::Listener
{
    int calls = 0;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override
    {
        if (id == juce::Identifier ("index"))
            ++calls;
    }
};

const Preset* findByName (const PresetManager& manager, const juce::String& name)
{
    for (auto* p : manager.getPresetList())
        if (p->info.name == name)
            return p;
    return nullptr;
}
}

class PresetLibrary : public PresetFixture {};

TEST_F (PresetLibrary, EmptyFoldersListTheStartState)
{
    auto manager = makeManager();
    ASSERT_EQ (manager->getListedCount(), 1u);
    const auto list = manager->getPresetList();
    EXPECT_EQ (list[0]->info.name, "[init]");
    EXPECT_TRUE (list[0]->file.isEmpty());
    EXPECT_TRUE (user.getChildFile (".user-presets").existsAsFile());

    manager->selectPresetByName ("chorused ah vibrato");
    EXPECT_EQ (manager->loadCounter.load(), 0u);
    EXPECT_FLOAT_EQ (plainValue ("voices"), 4.0f);
}

TEST_F (PresetLibrary, SortingDuplicatesAndFactoryPresets)
{
    write (user, "a.xml", presetText ("Pad", "Pad", "Ann"));
    write (user, "b.xml", presetText ("Pad", "Pad", "Bob"));
    write (user, "sub/c.xml", presetText ("Pad", "Pad", "Cid"));
    write (user, "d.xml", presetText ("alto"));
    write (user, "e.xml", presetText ("Bass"));
    write (user, "f.xml", presetText ("Alto"));
    write (factory, "pad.xml", presetText ("Pad", "Factory"));                 // hidden by the user's Pad
    write (factory, "Choirs/x.xml", presetText ("Zeta Choir", "Choir", "Q")); // listed, stands for user/x.xml
    const auto factoryBefore = contentsOf (factory);
    const auto userBefore = contentsOf (user);

    auto manager = makeManager();
    EXPECT_EQ (names (*manager), juce::StringArray ({ "Alto", "Bass", "Pad", "Pad (2)", "Pad (3)", "Zeta Choir", "alto" }));

    // The second and third Pad are numbered in natural path order, in the list only.
    EXPECT_EQ (findByName (*manager, "Pad")->file, user.getChildFile ("a.xml").getFullPathName());
    EXPECT_EQ (findByName (*manager, "Pad (2)")->info.author, "Bob");
    EXPECT_EQ (findByName (*manager, "Pad (3)")->info.author, "Cid");
    EXPECT_EQ (contentsOf (user), userBefore) << "a scan writes nothing";
    EXPECT_TRUE (manager->isNameListed ("Pad"));
    EXPECT_FALSE (manager->isNameListed ("Pad (2)"));

    EXPECT_EQ (findByName (*manager, "Zeta Choir")->file, user.getChildFile ("x.xml").getFullPathName());
    EXPECT_EQ (manager->getTypes(), (std::set<juce::String> { "", "Choir", "Pad" }));
    EXPECT_EQ (manager->getAuthors(), (std::set<juce::String> { "", "Ann", "Bob", "Cid", "Q" }));
    EXPECT_EQ (contentsOf (factory), factoryBefore);

    // Every scan numbers them alike; the one loaded carries the name it is listed as.
    manager->reloadPresets();
    EXPECT_EQ (names (*manager), juce::StringArray ({ "Alto", "Bass", "Pad", "Pad (2)", "Pad (3)", "Zeta Choir", "alto" }));
    manager->selectPresetByName ("Pad (2)");
    EXPECT_EQ (manager->getCurrentPreset()->info.author, "Bob");
    EXPECT_EQ (PresetManager::readInfoFromState (state().copyState()).name, "Pad (2)");
    EXPECT_EQ (contentsOf (user), userBefore);
}

TEST_F (PresetLibrary, FiltersByTypeAndAuthor)
{
    write (user, "1.xml", presetText ("Choir Bob", "Choir", "Bob"));
    write (user, "2.xml", presetText ("Lead Bob", "Lead", "Bob"));
    write (user, "3.xml", presetText ("Choir Ann", "Choir", "Ann"));
    write (user, "4.xml", presetText ("Pad Ann", "Pad", "Ann"));
    auto manager = makeManager();

    struct Case { std::set<juce::String> types, authors; juce::StringArray expected; };
    const std::vector<Case> cases {
        { {}, {}, { "Choir Ann", "Choir Bob", "Lead Bob", "Pad Ann" } },   // no filter
        { { "Choir" }, {}, { "Choir Ann", "Choir Bob" } },
        { {}, { "Bob" }, { "Choir Bob", "Lead Bob" } },
        { { "Choir" }, { "Bob" }, { "Choir Bob" } },                         // both groups
        { { "Choir", "Pad" }, { "Ann" }, { "Choir Ann", "Pad Ann" } },
        { { "Breath" }, { "Bob" }, { "Choir Bob", "Lead Bob" } },            // a group matching nothing
        { { "Lead" }, { "Ann" }, {} },                                       // both match, nothing in common
        { { "Breath" }, {}, {} },                                            // nothing matches
    };

    for (const auto& c : cases)
    {
        manager->applyFilters ({ c.types, c.authors });
        EXPECT_EQ (names (*manager), c.expected) << c.expected.joinIntoString (",");
        EXPECT_EQ (manager->getListedCount(), (size_t) c.expected.size());
        EXPECT_EQ (manager->getAllPresets().size(), 4u) << "the whole library, whatever the filter";
    }

    // With nothing listed nothing can be selected.
    manager->selectPreset (0);
    EXPECT_EQ (manager->loadCounter.load(), 0u);

    manager->clearFilters();
    EXPECT_EQ (manager->getListedCount(), 4u);
}

TEST_F (PresetLibrary, SelectionFollowsTheCurrentPresetThroughFilters)
{
    write (user, "1.xml", presetText ("A", "Choir", "Bob"));
    write (user, "2.xml", presetText ("B", "Lead", "Bob"));
    write (user, "3.xml", presetText ("C", "Lead", "Ann"));
    auto manager = makeManager();
    auto selection = manager->getSelectionTree();
    IndexListener listener;
    selection.addListener (&listener);

    manager->selectPreset (2); // C
    EXPECT_EQ ((int) selection["index"], 2);
    EXPECT_EQ (manager->getCurrentPreset()->info.name, "C");

    manager->applyFilters ({ { "Lead" }, {} });
    EXPECT_EQ (manager->selectedIndex, std::optional<size_t> (1));
    EXPECT_FALSE (selection.hasProperty ("index")); // published only by refreshSelection

    listener.calls = 0;
    manager->refreshSelection();
    manager->refreshSelection();
    EXPECT_EQ ((int) selection["index"], 1);
    EXPECT_EQ (listener.calls, 3); // the first sets it and notifies again, the second notifies again

    manager->applyFilters ({ { "Choir" }, {} });
    EXPECT_FALSE (manager->selectedIndex.has_value());
    manager->clearFilters();
    EXPECT_EQ (manager->selectedIndex, std::optional<size_t> (2));

    // Out of range and unknown names change nothing.
    const auto loads = manager->loadCounter.load();
    manager->selectPreset (3);
    manager->selectPresetByName ("c");
    EXPECT_EQ (manager->loadCounter.load(), loads);
    EXPECT_EQ (manager->getCurrentPreset()->info.name, "C");

    selection.removeListener (&listener);
}

TEST_F (PresetLibrary, LoadingReplacesTheWholeState)
{
    // "6.6" voices and 20000 Hz are snapped and clamped by the parameters.
    write (user, "lead.xml", presetText ("Lead", "Lead", "Me", { { "voices", "6.6" }, { "pw1", "0.3" }, { "mstrlphz", "20000" } },
                                         "bright"));
    auto manager = makeManager();
    const Preset* seen = nullptr;
    manager->onPresetChange = [&seen] (const Preset* p) { seen = p; };

    ASSERT_FALSE (manager->isModified());
    manager->selectPresetByName ("Lead");
    EXPECT_EQ (seen, findByName (*manager, "Lead"));
    EXPECT_EQ (manager->loadCounter.load(), 1u);
    EXPECT_FLOAT_EQ (plainValue ("voices"), 7.0f);
    EXPECT_FLOAT_EQ (plainValue ("pw1"), 0.3f);
    EXPECT_FLOAT_EQ (plainValue ("mstrlphz"), 8000.0f);
    EXPECT_FLOAT_EQ (plainValue ("ps1"), 0.5f); // absent from the file: its default
    EXPECT_EQ (PresetManager::readInfoFromState (state().state).notes, "bright");

    const auto& snapshot = manager->getSnapshot();
    EXPECT_EQ (snapshot.preset, seen);
    EXPECT_EQ (snapshot.file, user.getChildFile ("lead.xml").getFullPathName());
    EXPECT_EQ (snapshot.info.name, "Lead");

    // The values the parameters wrote back while loading are no edit.
    EXPECT_FALSE (manager->getSnapshot().modified);
    EXPECT_FALSE (manager->isModified());

    setPlainValue ("ps1", 0.9f);
    EXPECT_TRUE (manager->isModified());
    EXPECT_TRUE (manager->getSnapshot().modified);
    EXPECT_TRUE (processor->undoManager.canUndo());

    // Loading again: the edit is gone with its undo history.
    manager->selectPreset (0);
    EXPECT_EQ (manager->loadCounter.load(), 2u);
    EXPECT_FLOAT_EQ (plainValue ("ps1"), 0.5f);
    EXPECT_FALSE (processor->undoManager.canUndo());
    EXPECT_FALSE (manager->isModified());
    EXPECT_FALSE (manager->getSnapshot().modified);
}

// A rescan selects the current preset again but keeps the live state: unsaved edits and a
// state restored by the host survive, and nothing is silenced.
TEST_F (PresetLibrary, RescanKeepsTheLiveState)
{
    write (user, "lead.xml", presetText ("Lead", "Lead", "", { { "voices", "7" } }));
    write (user, "pad.xml", presetText ("Pad", "Pad", ""));
    auto manager = makeManager();
    manager->selectPresetByName ("Lead");
    setPlainValue ("voices", 9.0f);
    ASSERT_TRUE (manager->isModified());

    manager->reloadPresets();
    EXPECT_FLOAT_EQ (plainValue ("voices"), 9.0f);
    EXPECT_EQ (manager->loadCounter.load(), 1u);
    EXPECT_TRUE (manager->isModified());
    EXPECT_EQ (manager->getCurrentPreset(), findByName (*manager, "Lead"));
    EXPECT_EQ (manager->getSnapshot().preset, manager->getCurrentPreset());
    EXPECT_EQ (manager->selectedIndex, std::optional<size_t> (0));
    EXPECT_EQ ((int) manager->getSelectionTree()["index"], 0);

    // A restored state named Pad: nothing selected; a rescan selects Pad and keeps the state.
    auto restored = manager->writeInfoToState ({ "Pad", "", "", "" }, state().copyState());
    restored.getChildWithProperty ("id", "voices").setProperty ("value", 3.0, nullptr);
    state().replaceState (restored);
    manager->adoptRestoredState (restored);
    EXPECT_EQ (manager->getCurrentPreset(), nullptr);
    EXPECT_FALSE (manager->getSelectionTree().hasProperty ("index"));
    EXPECT_EQ (manager->currentName, "Pad");
    EXPECT_TRUE (manager->isModified()) << "voices is not Pad's";

    manager->reloadPresets();
    EXPECT_EQ (manager->getCurrentPreset(), findByName (*manager, "Pad"));
    EXPECT_FLOAT_EQ (plainValue ("voices"), 3.0f);
    EXPECT_EQ (manager->loadCounter.load(), 1u);
    EXPECT_TRUE (manager->getSnapshot().file.isEmpty()); // still the host's state: nothing to update
}

TEST_F (PresetLibrary, SavingMakesTheSavedPresetCurrent)
{
    write (user, "lead.xml", presetText ("Lead", "Lead", "Me", { { "voices", "7" } }));
    auto manager = makeManager();
    manager->selectPresetByName ("Lead");
    setPlainValue ("voices", 5.0f);

    // Update writes the preset's own file in place.
    const auto updated = manager->updateCurrentPreset ({ "Lead", "Lead", "Me", "now five" }).file;
    EXPECT_EQ (updated, user.getChildFile ("lead.xml"));
    EXPECT_TRUE (updated.loadFileAsString().contains ("id=\"voices\" value=\"5\""));
    EXPECT_EQ (manager->loadCounter.load(), 2u);
    EXPECT_FALSE (manager->isModified());
    EXPECT_FALSE (processor->undoManager.canUndo());
    EXPECT_EQ (manager->getSnapshot().info.notes, "now five");

    // Save new: a fresh file, listed and current.
    setPlainValue ("voices", 6.0f);
    const auto saved = manager->saveAsNewPreset ({ "Six", "Lead", "Me", "" }, PresetManager::legalFileBase ("Six")).file;
    EXPECT_EQ (saved, user.getChildFile ("Six.xml"));
    EXPECT_EQ (manager->getCurrentPreset(), findByName (*manager, "Six"));
    EXPECT_EQ (manager->getSnapshot().file, saved.getFullPathName());
    EXPECT_FLOAT_EQ (plainValue ("voices"), 6.0f);
    EXPECT_EQ (names (*manager), juce::StringArray ({ "Lead", "Six" }));
}

// Updating a factory preset whose user-folder name holds another user preset picks a free
// name; the same for a rename from the browser.
TEST_F (PresetLibrary, FactoryPresetNeverOverwritesAnotherFile)
{
    write (factory, "pad.xml", presetText ("Pad", "Pad", "Q", { { "voices", "8" } }));
    write (factory, "air.xml", presetText ("Air", "Breath", "Q"));
    write (user, "pad.xml", presetText ("My Lead", "Lead", "Me"));
    write (user, "air.xml", presetText ("Mine", "", "Me"));
    const auto userPad = user.getChildFile ("pad.xml").loadFileAsString();
    const auto userAir = user.getChildFile ("air.xml").loadFileAsString();

    auto manager = makeManager();
    manager->selectPresetByName ("Pad");
    setPlainValue ("voices", 9.0f);
    const auto written = manager->updateCurrentPreset ({ "Pad", "Pad", "Q", "edited" }).file;
    EXPECT_EQ (user.getChildFile ("pad.xml").loadFileAsString(), userPad);
    EXPECT_EQ (written, user.getChildFile ("pad(2).xml"));
    EXPECT_TRUE (written.loadFileAsString().contains ("id=\"voices\" value=\"9\""));
    EXPECT_EQ (manager->getCurrentPreset()->file, written.getFullPathName());

    // Renaming the factory preset Air from the browser.
    auto* air = const_cast<Preset*> (findByName (*manager, "Air"));
    ASSERT_NE (air, nullptr);
    EXPECT_TRUE (air->setInfo ({ "Air 2", "Breath", "Q", "" }));
    EXPECT_EQ (user.getChildFile ("air.xml").loadFileAsString(), userAir);
    EXPECT_EQ (air->file, user.getChildFile ("air(2).xml").getFullPathName());
    EXPECT_TRUE (user.getChildFile ("air(2).xml").loadFileAsString().contains ("NAME=\"Air 2\""));

    // Once written, the copy is the preset's own and is rewritten in place.
    air->setInfo ({ "Air 3", "Breath", "Q", "" });
    EXPECT_EQ (air->file, user.getChildFile ("air(2).xml").getFullPathName());
    EXPECT_FALSE (user.getChildFile ("air(3).xml").exists());

    // With the user-folder name free, the factory preset's copy takes it.
    write (factory, "free.xml", presetText ("Free"));
    manager->reloadPresets();
    auto* free = const_cast<Preset*> (findByName (*manager, "Free"));
    free->setInfo ({ "Free", "New", "", "" });
    EXPECT_EQ (free->file, user.getChildFile ("free.xml").getFullPathName());
    EXPECT_TRUE (user.getChildFile ("free.xml").existsAsFile());

    // Where nothing can be written (here the user folder is a plain file) the caller is told.
    manager->reloadPresets();
    auto* pad = const_cast<Preset*> (findByName (*manager, "Pad"));
    ASSERT_NE (pad, nullptr);
    user.deleteRecursively();
    user.replaceWithText ("not a folder");
    EXPECT_FALSE (pad->setInfo ({ "Pad", "Pad", "Q", "changed" }));
    EXPECT_TRUE (user.existsAsFile());
    user.deleteFile();
}

TEST_F (PresetLibrary, SymbolicLinkCyclesAreListedOnce)
{
    write (user, "sub/one.xml", presetText ("One"));
    ASSERT_EQ (::symlink ("..", user.getChildFile ("sub/loop").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("one.xml", user.getChildFile ("sub/alias.xml").getFullPathName().toRawUTF8()), 0);
    const auto before = user.getChildFile ("sub/one.xml").loadFileAsString();

    auto manager = makeManager();
    EXPECT_EQ (names (*manager), juce::StringArray ({ "One" }));
    EXPECT_EQ (user.getChildFile ("sub/one.xml").loadFileAsString(), before);
}

// The scan reads regular files only and never leaves the folder it scans: a link to "/" (with
// /proc/self inside it, a way round in circles) or to any other folder outside is not entered,
// so the presets there are not listed; a pipe, also behind a link, is never opened (the watchdog
// ends the test should an open wait for a writer). A link to a single file is read as that file.
TEST_F (PresetLibrary, ScanReadsRegularFilesInsideItsFoldersOnly)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto outside = home.getChildFile ("elsewhere");
    outside.deleteRecursively();
    write (outside, "far.xml", presetText ("Far"));
    write (outside, "single.xml", presetText ("Single"));
    write (user, "good.xml", presetText ("Good"));
    write (user, "sub/deep.xml", presetText ("Deep"));
    write (factory, "fine.xml", presetText ("Fine"));

    auto at = [] (const juce::File& folder, const char* name) { return folder.getChildFile (name).getFullPathName().toStdString(); };
    ASSERT_EQ (::mkfifo (at (user, "fifo.xml").c_str(), 0600), 0);
    ASSERT_EQ (::symlink (at (user, "fifo.xml").c_str(), at (user, "sub/to-fifo.xml").c_str()), 0);
    ASSERT_EQ (::mkfifo (at (factory, "fifo.xml").c_str(), 0600), 0);
    ASSERT_EQ (::symlink ("/", at (user, "root").c_str()), 0);
    ASSERT_EQ (::symlink ("/", at (factory, "root").c_str()), 0);
    ASSERT_EQ (::symlink (outside.getFullPathName().toRawUTF8(), at (user, "elsewhere").c_str()), 0);
    ASSERT_EQ (::symlink (at (outside, "single.xml").c_str(), at (user, "single.xml").c_str()), 0);
    ASSERT_EQ (::symlink (at (user, "sub").c_str(), at (user, "again").c_str()), 0); // inside: listed once

    std::unique_ptr<PresetManager> manager;
    {
        Watchdog watchdog ("the preset scan");
        manager = makeManager();
    }
    EXPECT_EQ (names (*manager), juce::StringArray ({ "Deep", "Fine", "Good", "Single" }));

    outside.deleteRecursively();
}

TEST_F (PresetLibrary, NamesStartingWithTildeStayInTheUserFolder)
{
    write (factory, "~x.xml", presetText ("Tilde Factory"));
    auto manager = makeManager();
    EXPECT_EQ (juce::File (findByName (*manager, "Tilde Factory")->file), user.getChildFile ("./~x.xml"));

    const auto saved = manager->saveAsNewPreset ({ "~home", "", "", "" }, PresetManager::legalFileBase ("~home")).file;
    EXPECT_EQ (saved.getParentDirectory(), user);
    EXPECT_TRUE (saved.existsAsFile());
    EXPECT_EQ (manager->getCurrentPreset()->info.name, "~home");
}

TEST_F (PresetLibrary, InitStateIsNeverWritten)
{
    auto manager = makeManager();
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    auto entries = [] (const juce::File& folder)
    {
        juce::StringArray list;
        // Only names this test could write: other tests run in parallel in the same folders.
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
            if (f.getFileName().containsIgnoreCase ("renamed") || f.getFileName().containsIgnoreCase ("init"))
                list.add (f.getFileName());
        list.sort (false);
        return list;
    };
    const auto before = contentsOf (home);
    const auto rootBefore = entries (juce::File ("/"));
    const auto cwdBefore = entries (juce::File::getCurrentWorkingDirectory());

    auto* init = manager->getPresetList()[0];
    EXPECT_FALSE (init->setInfo ({ "Renamed", "", "", "" })) << "it has no file";
    EXPECT_EQ (init->info.name, "Renamed");
    EXPECT_FALSE (manager->updateCurrentPreset ({ "Renamed", "", "", "" }).ok());

    EXPECT_EQ (contentsOf (home), before);
    EXPECT_EQ (entries (juce::File ("/")), rootBefore);
    EXPECT_EQ (entries (juce::File::getCurrentWorkingDirectory()), cwdBefore);
}

// Broken files next to a good one: skipped, nothing rewritten. The deep and the large ones are
// just past the XML guard's limits: a guard that let them through would list them.
TEST_F (PresetLibrary, CorruptFilesAreSkipped)
{
    using quillmoor::XmlInputGuard;
    const int tooDeep = XmlInputGuard::maxDepth + 1;
    write (user, "good.xml", presetText ("Good"));
    write (user, "truncated.xml", presetText ("Cut").dropLastCharacters (20));
    write (user, "empty.xml", {});
    write (user, "nested.xml", juce::String::repeatedString ("<a>", tooDeep) + juce::String::repeatedString ("</a>", tooDeep));
    {
        juce::MemoryBlock junk;
        juce::Random random (7);
        for (int i = 0; i < 1000; ++i)
        {
            const int word = random.nextInt();
            junk.append (&word, sizeof (word));
        }
        user.getChildFile ("junk.xml").replaceWithData (junk.getData(), junk.getSize());
    }
    {
        // Valid, and one byte over the cap.
        auto huge = presetText ("Huge", "", "", {}, "x").toStdString();
        huge.insert (huge.find ("TEXT=\"x\"") + 6, XmlInputGuard::presetLimit + 1 - huge.size(), 'x');
        const auto file = user.getChildFile ("huge.xml");
        file.replaceWithData (huge.data(), huge.size());
        ASSERT_EQ (file.getSize(), (juce::int64) XmlInputGuard::presetLimit + 1);
    }
    // Closing tags in a comment used to pay for the nesting after them.
    write (user, "offset.xml", "<Brenvale><!--" + juce::String::repeatedString ("</a>", tooDeep) + "-->"
                                   + presetText ("Offset").fromFirstOccurrenceOf ("<Brenvale>", false, false).upToLastOccurrenceOf ("</Brenvale>", false, false)
                                   + juce::String::repeatedString ("<a>", tooDeep - 1) + juce::String::repeatedString ("</a>", tooDeep - 1)
                                   + "</Brenvale>");
    {
        auto badBytes = presetText ("BadBytes").toStdString();
        badBytes.insert (badBytes.find ("BadBytes") + 3, "\xc0\xaf");
        user.getChildFile ("bytes.xml").replaceWithData (badBytes.data(), badBytes.size());
    }
    {
        // A hand edit saved as UTF-16 is a preset like any other.
        const auto wide = user.getChildFile ("wide.xml");
        wide.replaceWithText (presetText ("Wide"), true, true, nullptr);
    }
    write (factory, "fine.xml", presetText ("Fine"));
    write (factory, "bad.xml", "<Brenvale><PROGRAM");
    const auto before = contentsOf (user);

    auto manager = makeManager();
    EXPECT_EQ (names (*manager), juce::StringArray ({ "Fine", "Good", "Wide" }));
    EXPECT_EQ (contentsOf (user), before);
}

TEST_F (PresetLibrary, RestoredStateBecomesTheSnapshot)
{
    write (user, "lead.xml", presetText ("Lead", "Lead"));
    auto manager = makeManager();
    manager->selectPresetByName ("Lead");

    const auto restored = juce::ValueTree::fromXml ("<Brenvale><PARAM id=\"voices\" value=\"5\"/></Brenvale>");
    state().replaceState (restored);
    manager->adoptRestoredState (restored);

    EXPECT_EQ (manager->loadCounter.load(), 1u);
    EXPECT_FALSE (manager->selectedIndex.has_value());
    EXPECT_EQ (manager->currentName, "[init]");
    EXPECT_EQ (manager->getSnapshot().preset, nullptr);
    EXPECT_TRUE (manager->getSnapshot().file.isEmpty());
    EXPECT_TRUE (manager->getSnapshot().state.isEquivalentTo (restored));
    EXPECT_FALSE (manager->getSnapshot().state == restored); // a copy, not the live tree
}

// A restored state that carries a listed preset's name counts as modified when its values are
// not that preset's (a host's own preset made after edits), and as the preset itself when they
// are; a name that is not listed compares with nothing.
TEST_F (PresetLibrary, ARestoredStateIsModifiedWhenItsValuesAreNotThePresets)
{
    write (user, "lead.xml", presetText ("Lead", "Lead", "", { { "voices", "7" }, { "mideq", "-3" } }));
    auto manager = makeManager();

    struct Case
    {
        const char* what;
        const char* name;
        std::vector<std::pair<juce::String, float>> changes; // after loading Lead, before saving
        bool modified;
    };
    const Case cases[] {
        { "Lead as loaded", "Lead", {}, false },
        { "Lead after two edits", "Lead", { { "voices", 5.0f }, { "a4tune", 0.5f } }, true },
        { "Lead after an edit undone by hand", "Lead", { { "voices", 5.0f }, { "voices", 7.0f } }, false },
        { "a name no preset has", "Gone", { { "voices", 5.0f } }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        manager->selectPresetByName ("Lead");
        for (const auto& [id, value] : c.changes)
            setPlainValue (id, value);
        const auto saved = manager->writeInfoToState ({ c.name, "", "Lead", "" }, state().copyState());

        manager->selectPresetByName ("Lead"); // something else is current in between
        state().replaceState (saved);
        manager->adoptRestoredState (saved);
        EXPECT_EQ (manager->isModified(), c.modified);
        EXPECT_EQ (manager->getSnapshot().modified, c.modified);
    }
}
