// The browser on a processor with the factory library installed and presets of the user's own,
// driven as a user drives it; and what it looks like in both colour schemes.
#include "presets/panels/PresetsPanel.h"
#include "tests/gui/BrowserTestKit.h"

#include <map>

using quillmoor::FilterTreeItem;
using quillmoor::PresetsMetadataTable;
using quillmoor::PresetsPanel;

// Two user presets are written before the factory folder is set and the presets reloaded, so the
// panel built afterwards lists the library and both user files. "My Air" shares the Breath type,
// so filtering by Breath mixes a user row in with factory rows.
class BrowserWithLibrary : public BrowserFixture
{
protected:
    std::unique_ptr<PresetsPanel> panel;
    // The factory library in the resource folder; factoryTypes reads the same files to know what
    // the panel should list.
    juce::File factory { juce::File (BRENVALE_RESOURCES).getChildFile ("Presets") };

    void SetUp() override
    {
        BrowserFixture::SetUp();
        writePreset ("mine.xml", "My Hum", "Mine", "Me", "a user preset");
        writePreset ("sub.xml", "My Air", "Breath", "Me");
        manager().setFactoryFolder (factory);
        manager().reloadPresets();

        panel = std::make_unique<PresetsPanel> (manager(), processor->pluginState);
        // Revealing a file becomes a call that does nothing and reports success, so no test opens
        // a file manager window.
        panel->revealInFileManager = [] (const juce::File&) { return true; };
        showInWindow (*panel, { 0, 0, 648, 300 }, 648, 334);
        // The panel is added hidden; it is toggled visible, then fades are finished and pending
        // messages run so that clicks land on a settled layout.
        panel->toggleVisibility();
        guitest::finishFades();
        guitest::runMessageLoop (30);
    }

    void TearDown() override
    {
        // The panel holds the processor's manager and plugin state, so it must be destroyed before
        // the base TearDown resets the processor and empties the window.
        panel.reset();
        BrowserFixture::TearDown();
    }

    // Searches heading 0, the types; it returns null when no entry has that value, so check the
    // result before dereferencing it.
    FilterTreeItem* typeItem (const juce::String& value) { return filterItem (panel->filterTree, 0, value); }

    // Name -> type of every factory file.
    std::map<juce::String, juce::String> factoryTypes() const
    {
        std::map<juce::String, juce::String> result;
        // Subfolders are searched too. Files that fail to parse or have no PROGRAM element are
        // skipped, and a repeated NAME keeps the last file's type, so the map can hold fewer
        // entries than there are files.
        for (const auto& f : factory.findChildFiles (juce::File::findFiles, true, "*.xml"))
            if (const auto xml = juce::parseXML (f))
                if (const auto* program = xml->getChildByName ("PROGRAM"))
                    result[program->getStringAttribute ("NAME")] = program->getStringAttribute ("TYPE");
        return result;
    }
};

TEST_F (BrowserWithLibrary, ListsFiltersAndLoadsIntoTheProcessor)
{
    const auto library = factoryTypes();
    // At least ten entries, so the listing check runs against a real library rather than an empty
    // or missing folder.
    ASSERT_GE (library.size(), 10u);

    // Every factory preset and both of the user's.
    auto listed = names (panel->metadataTable.rows);
    // Library size plus two holds only if names are distinct across factory and user presets,
    // because the map collapses repeated names.
    EXPECT_EQ (listed.size(), (int) library.size() + 2);
    for (const auto& [name, type] : library)
        EXPECT_TRUE (listed.contains (name)) << name;
    EXPECT_TRUE (listed.contains ("My Hum") && listed.contains ("My Air"));

    // A type shared by the library and the user.
    int breaths = 1;
    // breaths starts at 1 for the user's My Air, then counts factory entries of type Breath; e.g.
    // three factory Breath presets mean four rows are expected.
    for (const auto& entry : library)
        breaths += entry.second == "Breath" ? 1 : 0;
    ASSERT_NE (typeItem ("Breath"), nullptr);
    // The click is made at the item's centre in tree view coordinates, going through the peer's
    // hit-testing rather than calling setSelected.
    click (panel->filterTree.treeView, typeItem ("Breath")->getItemPosition (true).getCentre());
    ASSERT_TRUE (typeItem ("Breath")->isSelected());
    ASSERT_EQ ((int) panel->metadataTable.rows.size(), breaths);
    for (auto* p : panel->metadataTable.rows)
        EXPECT_EQ (p->info.type, "Breath") << p->info.name;

    // Sound first, so that the silence after the load means something.
    processor->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100), 0);
    float level = 0.0f;
    // Renders up to 40 blocks of 512 samples, about 0.43 s at 48 kHz, until the level passes 1e-3.
    // The note-on sits only in the first block; clearing midi afterwards keeps the note held.
    for (int block = 0; block < 40 && level < 1.0e-3f; ++block)
    {
        processor->processBlock (buffer, midi);
        midi.clear();
        level = buffer.getMagnitude (0, 0, 512);
    }
    ASSERT_GT (level, 1.0e-3f) << "a held note sounds";

    // Load a factory preset of that type with a click on its row.
    auto differsFromNow = [this] (const juce::XmlElement& document)
    {
        int differing = 0;
        for (const auto* param : document.getChildWithTagNameIterator ("PARAM"))
        {
            const auto value = processor->parameterState.getRawParameterValue (param->getStringAttribute ("id"))->load();
            differing += std::abs (value - (float) param->getDoubleAttribute ("value")) > 1.0e-4f ? 1 : 0;
        }
        return differing;
    };
    int row = -1;
    // Stops at the first row that is in the factory map and would change at least one parameter.
    for (size_t i = 0; i < panel->metadataTable.rows.size() && row < 0; ++i)
        if (library.count (panel->metadataTable.rows[i]->info.name) > 0 && differsFromNow (panel->metadataTable.rows[i]->getDocument()) > 0)
            row = (int) i;
    ASSERT_GE (row, 0) << "a factory preset that changes something";
    auto* chosen = panel->metadataTable.rows[(size_t) row];
    const auto document = chosen->getDocument();

    // A single click on the name cell is expected to load the preset, make it current and select
    // its row.
    click (panel->metadataTable, cell (panel->metadataTable, row, PresetsMetadataTable::nameColumn));
    EXPECT_EQ (manager().getCurrentPreset(), chosen);
    EXPECT_TRUE (panel->metadataTable.table.isRowSelected (row));
    for (const auto* param : document.getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = param->getStringAttribute ("id");
        // The tolerance scales with the parameter's range, e.g. a 0..20000 range allows 0.02,
        // while a 0..1 range allows 1e-6.
        const auto* def = &paramDefinitions[(size_t) findParamRow (id.toRawUTF8())];
        EXPECT_NEAR (processor->parameterState.getRawParameterValue (id)->load(), param->getDoubleAttribute ("value"),
                     1.0e-6 * (def->maximum - def->minimum)) << id;
    }

    // The note is still held, so exact silence on both channels after this block comes from the
    // loaded preset.
    processor->processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 0, 512), 0.0f);
    EXPECT_EQ (buffer.getMagnitude (1, 0, 512), 0.0f);
}

TEST_F (BrowserWithLibrary, DrawnInBothColourSchemes)
{
    struct Scheme { const char* name; const quillmoor::ColourSchemeWithAccent& colours; };
    const Scheme schemes[] = { { "dark", quillmoor::darkColourScheme }, { "light", quillmoor::lightColourScheme } };

    // Sets a current preset, a Choir type filter and an edited type in row 1 before the snapshots,
    // so these states appear in both schemes.
    manager().selectPresetByName ("monks in fifths");
    typeItem ("Choir")->setSelected (true, false);
    edit (panel->metadataTable, 1, PresetsMetadataTable::typeColumn, "World Noise");
    guitest::runMessageLoop (30);

    juce::Colour backgrounds[2];
    for (int i = 0; i < 2; ++i)
    {
        // The scheme is installed and a look-and-feel change is sent through the window, and
        // panelBackground must then equal the window background darkened by 0.1.
        lookAndFeel.installColourScheme (schemes[i].colours);
        window.sendLookAndFeelChange();
        // image is an unscaled snapshot used for pixel checks; the saved PNG comes from a separate
        // guitest::snapshot.
        const auto image = panel->createComponentSnapshot (panel->getLocalBounds(), true, 1.0f);
        guitest::savePng (guitest::snapshot (*panel), juce::String ("browser-") + schemes[i].name);

        const auto derived = lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId).darker (0.1f);
        backgrounds[i] = lookAndFeel.findColour (quillmoor::panelBackgroundColourId);
        EXPECT_EQ (backgrounds[i], derived) << "derived again after the scheme switch";
        // Pixel (0, 100) must show the panel background, and the pixel two to the right of the
        // unsaved-changes label at y 3 must show the header colour.
        EXPECT_TRUE (colourNear (image.getPixelAt (0, 100), backgrounds[i]));
        EXPECT_TRUE (colourNear (image.getPixelAt (panel->unsavedChangesLabel.getRight() + 2, 3),
                                 lookAndFeel.findColour (quillmoor::panelHeaderColourId)));
        EXPECT_EQ (panel->unsavedChangesLabel.findColour (juce::Label::textColourId),
                   lookAndFeel.findColour (quillmoor::pendingEditTextColourId));

        // The help panel is shown for its own snapshot, then hidden with its fade finished, so the
        // next scheme starts from the same state.
        panel->helpPanel.toggleVisibility();
        guitest::finishFades();
        guitest::savePng (guitest::snapshot (*panel), juce::String ("browser-help-") + schemes[i].name);
        panel->helpPanel.toggleVisibility();
        guitest::finishFades();
    }
    // The two schemes must give different backgrounds, or the re-derivation check above would pass
    // for either scheme.
    EXPECT_NE (backgrounds[0], backgrounds[1]);

    // A refused name: the editor stays open over its cell with the warning beside it.
    panel->autoloadToggle.setToggleState (false, juce::sendNotificationSync);
    edit (panel->metadataTable, 2, PresetsMetadataTable::nameColumn, "cathedral ooh");
    ASSERT_TRUE (panel->metadataTable.nameTakenLabel.isVisible());
    const auto image = panel->createComponentSnapshot (panel->getLocalBounds(), true, 1.0f);
    guitest::savePng (guitest::snapshot (*panel), "browser-name-taken");
    // Label and editor bounds are in the table's coordinates; adding the table's position converts
    // them to the panel's, which is what the snapshot uses.
    const auto warning = panel->metadataTable.nameTakenLabel.getBounds() + panel->metadataTable.getPosition();
    EXPECT_TRUE (colourNear (image.getPixelAt (warning.getX() + 3, warning.getBottom() - 2),
                             lookAndFeel.findColour (quillmoor::nameTakenColourId)));
    const auto editorArea = panel->metadataTable.editor.getBounds() + panel->metadataTable.getPosition();
    EXPECT_TRUE (colourNear (image.getPixelAt (editorArea.getRight() - 4, editorArea.getCentreY()),
                             panel->metadataTable.editor.getCurrentTextEditor()->findColour (juce::TextEditor::backgroundColourId), 8))
        << "the editor is drawn over the table";
    // Escape, like Return, is handed on through the message queue, so editorKey drains messages
    // after pressing it.
    editorKey (juce::KeyPress::escapeKey);
}
