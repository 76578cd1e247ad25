/*
 * Tests the preset browser's filter tree of types and authors against presets the fixture writes:
 * their types are "pad", "Pad", "Choir" and one empty, their authors "Ann", "Bob" and one empty.
 * Each tree is built from the preset manager and a bare PluginState tree, and its two callbacks
 * record every (on, value) report it makes. A tree stays empty until reload. Selection and
 * openness are stored in a FilterTree child of PluginState, which stored() reads back as XML; a
 * later tree restores that state on its first reload and reports the restored selection.
 */
#include "presets/panels/FilterTree.h"
#include "presets/panels/FilterTreeItem.h"
#include "tests/gui/BrowserTestKit.h"

#include <vector>

using quillmoor::FilterTree;
using quillmoor::FilterTreeItem;

namespace
{
// Heading 0 holds types and heading 1 authors; the cast yields null for a sub-item that is not a
// FilterTreeItem.
FilterTreeItem* entry (FilterTree& tree, int heading, int index)
{
    return dynamic_cast<FilterTreeItem*> (tree.rootItem->getSubItem (heading)->getSubItem (index));
}

// Display texts of one heading's entries, in the tree's order.
juce::StringArray shown (FilterTree& tree, int heading)
{
    juce::StringArray result;
    auto* group = tree.rootItem->getSubItem (heading);
    for (int i = 0; i < group->getNumSubItems(); ++i)
        result.add (entry (tree, heading, i)->displayText);
    return result;
}
}

class FilterTreeTest : public BrowserFixture
{
protected:
    // Outlives each tree in a test, so a tree made later finds what an earlier one stored.
    juce::ValueTree pluginState { "PluginState" };
    std::unique_ptr<FilterTree> tree;
    std::vector<std::pair<bool, juce::String>> typeReports, authorReports;
    // Owns the XML stored() returns; each call replaces it, so a pointer from an earlier call is
    // no longer valid.
    std::unique_ptr<juce::XmlElement> storedXml;

    void SetUp() override
    {
        BrowserFixture::SetUp();
        // Arguments are file, name, type and author; "pad" and "Pad" differ only in case, so
        // sorting must not fold case.
        writePreset ("1.xml", "One", "pad", "Ann");
        writePreset ("2.xml", "Two", "Pad", "Bob");
        writePreset ("3.xml", "Three", "", "Bob");
        writePreset ("4.xml", "Four", "Choir", "");
        manager().reloadPresets();
        tree = makeTree();
    }

    void TearDown() override
    {
        // The tree goes before the fixture tears down the manager it holds a reference to.
        tree.reset();
        BrowserFixture::TearDown();
    }

    std::unique_ptr<FilterTree> makeTree()
    {
        auto t = std::make_unique<FilterTree> (manager(), pluginState);
        // Callbacks capture this, so reports land in the current test's vectors even after
        // makeTree has returned.
        t->onTypeFilterChanged = [this] (bool on, juce::String& v) { typeReports.emplace_back (on, v); };
        t->onAuthorFilterChanged = [this] (bool on, juce::String& v) { authorReports.emplace_back (on, v); };
        return t;
    }

    void showFilledTree()
    {
        tree->reload (false);
        showInWindow (*tree, { 0, 0, 200, 300 });
        tree->setVisible (true);
        // The fixed 200 x 300 bounds give the row positions the click tests rely on.
        guitest::runMessageLoop (30); // the tree lays out its rows asynchronously
    }

    // The openness state stored in "PluginState", or null.
    juce::XmlElement* stored()
    {
        const auto child = pluginState.getChildWithName ("FilterTree");
        // Returns null unless the FilterTree child has exactly one element, so an empty stored
        // child counts as nothing stored.
        storedXml = child.isValid() && child.getNumChildren() == 1 ? child.getChild (0).createXml() : nullptr;
        return storedXml.get();
    }
};

TEST_F (FilterTreeTest, TypesAndAuthorsInCodePointOrderWithNoneForEmpty)
{
    EXPECT_EQ (tree->rootItem->getNumSubItems(), 0) << "empty until the first reload";
    tree->reload (false);

    ASSERT_EQ (tree->rootItem->getNumSubItems(), 2);
    const juce::String none (juce::CharPointer_UTF8 ("\xc2\xab None \xc2\xbb"));
    // Code point order puts upper case first (Choir < Pad < pad), while « None », whose « (U+00AB)
    // would sort after ASCII, is placed first on its own.
    EXPECT_EQ (shown (*tree, 0), juce::StringArray (none, "Choir", "Pad", "pad"));
    EXPECT_EQ (shown (*tree, 1), juce::StringArray (none, "Ann", "Bob"));
    EXPECT_EQ (entry (*tree, 0, 0)->value, "");
    EXPECT_TRUE (entry (*tree, 0, 0)->isType);
    EXPECT_FALSE (entry (*tree, 1, 0)->isType);
}

TEST_F (FilterTreeTest, EverySelectionChangeIsStoredThenReported)
{
    showFilledTree();

    // A heading is never selected and never reports, clicked or asked.
    click (tree->treeView, { 60, 7 });
    tree->rootItem->getSubItem (1)->setSelected (true, false);
    EXPECT_EQ (tree->treeView.getNumSelectedItems(), 0);
    EXPECT_TRUE (typeReports.empty() && authorReports.empty());

    // Closing a heading alone is not stored.
    tree->rootItem->getSubItem (1)->setOpen (false);
    EXPECT_EQ (stored(), nullptr);

    // deselectOthers is false in these calls, so selections pile up: choosing « None » below
    // leaves Choir selected.
    entry (*tree, 0, 1)->setSelected (true, false);  // Choir
    ASSERT_NE (stored(), nullptr);
    // The Authors heading closed above only reaches storage now, with this selection.
    ASSERT_NE (stored()->getChildByAttribute ("id", "Authors"), nullptr) << "stored with the next selection change";
    EXPECT_TRUE (stored()->getChildByAttribute ("id", "Authors")->hasTagName ("CLOSED"));

    entry (*tree, 0, 0)->setSelected (true, false);  // « None »
    tree->rootItem->getSubItem (1)->setOpen (true);
    entry (*tree, 1, 2)->setSelected (true, false);  // Bob

    ASSERT_EQ (typeReports.size(), 2u);
    EXPECT_EQ (typeReports[0], std::make_pair (true, juce::String ("Choir")));
    // The « None » entry reports an empty value.
    EXPECT_EQ (typeReports[1], std::make_pair (true, juce::String()));
    ASSERT_EQ (authorReports.size(), 1u);
    EXPECT_EQ (authorReports[0], std::make_pair (true, juce::String ("Bob")));

    ASSERT_NE (stored(), nullptr);
    EXPECT_EQ (pluginState.getNumChildren(), 1) << "one stored state, replaced on every change";
    juce::StringArray selected;
    for (auto* e : stored()->getChildWithTagNameIterator ("SELECTED"))
        selected.add (e->getStringAttribute ("id"));
    // The « None » entry has an empty id, which gives the path "/root/Types/" with its trailing
    // slash.
    EXPECT_EQ (selected, juce::StringArray ({ "/root/Types/", "/root/Types/Choir", "/root/Authors/Bob" }));

    EXPECT_EQ (stored()->getChildByAttribute ("id", "Authors"), nullptr) << "open again: the default is not stored";

    entry (*tree, 1, 2)->setSelected (false, false);
    // Deselecting reports false with the value, and leaves two SELECTED elements stored.
    EXPECT_EQ (authorReports.back(), std::make_pair (false, juce::String ("Bob")));
    EXPECT_EQ (stored()->getNumChildElements(), 2);
}

TEST_F (FilterTreeTest, ClickingEntriesSelectsSeveralWithTheCommandKey)
{
    showFilledTree();

    // Rows: Types 0-13, « None » 14-26, Choir 27-39, Pad 40-52, pad 53-65, Authors 66-79, « None », Ann 93-105, Bob
    click (tree->treeView, { 60, 33 });
    click (tree->treeView, { 60, 99 }, juce::ModifierKeys::commandModifier);
    EXPECT_EQ (tree->treeView.getNumSelectedItems(), 2);
    EXPECT_TRUE (entry (*tree, 0, 1)->isSelected());
    EXPECT_TRUE (entry (*tree, 1, 1)->isSelected());
    EXPECT_EQ (typeReports.size(), 1u);
    EXPECT_EQ (authorReports.size(), 1u);

    // Selected entries and type badges are drawn; a selected row has the selection colour behind its text.
    const auto image = tree->createComponentSnapshot ({ 0, 27, 200, 13 }, true, 1.0f);
    // The selected Choir row and the unselected Pad row differ at x 150, where the selection
    // colour lies behind the text.
    EXPECT_NE (image.getPixelAt (150, 6), tree->createComponentSnapshot ({ 0, 40, 200, 13 }, true, 1.0f).getPixelAt (150, 6));
}

TEST_F (FilterTreeTest, ALaterTreeRestoresOpennessAndSelectionAndReportsIt)
{
    tree->reload (false);
    entry (*tree, 1, 1)->setSelected (true, false);  // Ann
    tree->rootItem->getSubItem (0)->setOpen (false);
    entry (*tree, 1, 2)->setSelected (true, false);  // Bob
    // The stored state stays in pluginState, and the cleared reports make sure later ones come
    // only from the new tree.
    tree.reset();
    typeReports.clear();
    authorReports.clear();

    tree = makeTree();
    tree->reload (false);
    EXPECT_FALSE (tree->rootItem->getSubItem (0)->isOpen());
    EXPECT_TRUE (tree->rootItem->getSubItem (1)->isOpen());
    EXPECT_TRUE (entry (*tree, 1, 1)->isSelected());
    EXPECT_TRUE (entry (*tree, 1, 2)->isSelected());
    EXPECT_TRUE (typeReports.empty());
    // Only authors were selected, so the restore reports Ann then Bob and nothing for types; Types
    // stays closed as stored.
    EXPECT_EQ (authorReports, (std::vector<std::pair<bool, juce::String>> { { true, "Ann" }, { true, "Bob" } }));

    // A filled tree is kept by reload (false), even when the library changed meanwhile.
    writePreset ("5.xml", "Five", "Breath", "Cy");
    manager().reloadPresets();
    auto* first = entry (*tree, 0, 0);
    tree->reload (false);
    // Same item pointer and still 4 types: reload (false) on a filled tree rebuilds nothing, so
    // Breath is absent.
    EXPECT_EQ (entry (*tree, 0, 0), first);
    EXPECT_EQ (tree->rootItem->getSubItem (0)->getNumSubItems(), 4);

    // reload (true) takes the new entries; a stored entry that no longer exists selects nothing.
    writePreset ("2.xml", "Two", "Lead", "Cy");
    writePreset ("3.xml", "Three", "", "Cy");
    // Rewriting 2.xml and 3.xml removes Pad and Bob: the types become « None » (3.xml), Breath,
    // Choir, Lead and pad.
    manager().reloadPresets();
    authorReports.clear();
    tree->reload (true);
    EXPECT_EQ (shown (*tree, 0).joinIntoString ("|"), juce::String (juce::CharPointer_UTF8 ("\xc2\xab None \xc2\xbb|Breath|Choir|Lead|pad")));
    EXPECT_EQ (tree->treeView.getNumSelectedItems(), 1) << "Ann only: Bob is gone";
    EXPECT_EQ (authorReports, (std::vector<std::pair<bool, juce::String>> { { true, "Ann" } }));
}

TEST_F (FilterTreeTest, NoStoredStateOrNoOpenElementRestoresNothing)
{
    // An empty FilterTree child holds no stored element, so the tree keeps its defaults: nothing
    // selected, both headings open, no reports.
    pluginState.appendChild (juce::ValueTree ("FilterTree"), nullptr);
    tree->reload (false);
    EXPECT_EQ (tree->treeView.getNumSelectedItems(), 0);
    EXPECT_TRUE (tree->rootItem->getSubItem (0)->isOpen());
    EXPECT_TRUE (tree->rootItem->getSubItem (1)->isOpen());
    EXPECT_TRUE (typeReports.empty() && authorReports.empty());
}
