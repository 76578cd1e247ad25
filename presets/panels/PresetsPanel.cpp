/*
 * The bulk-edit browser overlay: a filter tree in the left fifth, the metadata table beside it, a
 * header row of buttons and the help overlay on top. Filter clicks update listFilter, the manager
 * applies it, and refreshRows gives the manager's list to the table and asks the manager to
 * refresh its selection. Table edits enable saving. saveChanges writes each pending edit through
 * its preset, reloads the presets, rebuilds rows and filters, and puts back the edits that failed.
 * Opening, closing and Escape all go through toggleVisibility.
 */
#include "presets/panels/PresetsPanel.h"
#include "presets/panels/PanelKeys.h"
#include "presets/panels/PresetPanelColours.h"

namespace quillmoor
{
const juce::String PresetsPanel::unsavedChangesText ("<<< Unsaved changes will be lost");

PresetsPanel::PresetsPanel (PresetManager& manager, juce::ValueTree pluginState)
    : filterTree (manager, std::move (pluginState)),
      metadataTable (manager),
      presetManager (manager)
{
    addKeyListener (this);
    setWantsKeyboardFocus (true);

    addAndMakeVisible (filterTree);

    saveChangesButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff006400));
    saveChangesButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    // The centred buttons' box is the contrast of this colour, not the button colour above:
    // with the light scheme's dark text it came out light grey under the white text.
    saveChangesButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    addAndMakeVisible (saveChangesButton);
    saveChangesButton.setEnabled (false);
    saveChangesButton.onClick = [this] { saveChanges(); };

    addAndMakeVisible (clearFiltersButton);
    clearFiltersButton.onClick = [this] { clearListFilters(); };

    unsavedChangesLabel.setEditable (false, false, false);
    unsavedChangesLabel.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    unsavedChangesLabel.setText (unsavedChangesText, juce::dontSendNotification);
    unsavedChangesLabel.setFont (juce::Font (0.6f * (float) headerHeight));
    addChildComponent (unsavedChangesLabel);

    titleLabel.setText ("Bulk Edit Preset Info", juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::horizontallyCentred);
    titleLabel.setFont (juce::Font (0.8f * (float) headerHeight));
    addAndMakeVisible (titleLabel);

    addAndMakeVisible (revealFolderButton);
    revealFolderButton.onClick = [this] { revealFolder(); };

    addAndMakeVisible (autoloadToggle);
    autoloadToggle.onClick = [this] { metadataTable.autoload = autoloadToggle.getToggleState(); };
    // The table and the toggle are both set here because dontSendNotification does not run
    // onClick.
    metadataTable.autoload = true;
    autoloadToggle.setToggleState (true, juce::dontSendNotification);

    addAndMakeVisible (helpButton);
    helpButton.onClick = [this] { helpPanel.toggleVisibility(); };

    metadataTable.onEdit = [this] { showUnsavedChanges(); };

    addAndMakeVisible (metadataTable);
    addAndMakeVisible (closeButton);
    closeButton.onClick = [this] { toggleVisibility(); };

    addAndMakeVisible (helpPanel);
    // addAndMakeVisible has just shown the overlay, so this toggle takes the hiding branch.
    helpPanel.toggleVisibility();
    // Watches the overlay's visibility so the title under it can be dimmed.
    helpPanel.addComponentListener (this);

    filterTree.onTypeFilterChanged = [this] (bool selected, juce::String& value) { filterChanged (listFilter.types, selected, value); };
    filterTree.onAuthorFilterChanged = [this] (bool selected, juce::String& value) { filterChanged (listFilter.authors, selected, value); };
}

PresetsPanel::~PresetsPanel()
{
    helpPanel.removeComponentListener (this);
    removeKeyListener (this);
}

void PresetsPanel::toggleVisibility()
{
    auto& animator = juce::Desktop::getInstance().getAnimator();

    if (isVisible())
    {
        // The help overlay closes with the panel, so it is not still open the next time the panel
        // appears.
        if (helpPanel.isVisible())
            helpPanel.toggleVisibility();
        animator.fadeOut (this, fadeMilliseconds);
        return;
    }

    // Before fading in, the filter tree and the rows are rebuilt, so the panel opens on the
    // manager's current list.
    filterTree.reload (false);
    refreshRows();
    animator.fadeIn (this, fadeMilliseconds);
    grabKeyboardFocus();
    repaint();
    // The panel stays on top only while it is actually showing.
    setAlwaysOnTop (isShowing());
    showRefusedFolderOnce();
}

// Once an instance: why the user's presets are not listed and nothing can be saved.
void PresetsPanel::showRefusedFolderOnce()
{
    // A non-null folderNotice marks the notice as already shown. The notice is also skipped while
    // the panel is hidden, so it waits for a visible opening.
    if (folderNotice != nullptr || ! presetManager.isUserFolderRefused() || ! isShowing())
        return;

    const auto folder = UserPresetFolder::locate (PresetManager::getUserPresetFolder());
    const auto named = folder.folder.getFullPathName();
    const auto leadsTo = juce::String::fromUTF8 (folder.realPath.c_str());
    folderNotice = std::make_unique<MsgBoxChildComponent> (juce::String(), juce::String());
    // The resolved path is added only when it differs from the named folder.
    folderNotice->setTexts ("Preset folder not used",
                            "The preset folder " + named + (leadsTo != named ? " leads to " + leadsTo + "," : ",")
                                + " a folder that holds the home folder. Presets are neither looked for nor saved there;"
                                  " the factory presets are listed all the same.",
                            false);
    folderNotice->showCentredIn (*this, revealReportWidth, revealReportHeight);
}

void PresetsPanel::refreshRows()
{
    metadataTable.setRows (presetManager.getPresetList());
    presetManager.refreshSelection();
}

void PresetsPanel::filterChanged (std::set<juce::String>& group, bool selected, const juce::String& value)
{
    if (selected)
        group.insert (value);
    else
        group.erase (value);

    // The manager filters its list by the whole listFilter, and the table then gets the result.
    presetManager.applyFilters (listFilter);
    refreshRows();
    metadataTable.table.repaint();
}

void PresetsPanel::showUnsavedChanges()
{
    saveChangesButton.setEnabled (true);
    unsavedChangesLabel.setText (unsavedChangesText, juce::dontSendNotification);
    unsavedChangesLabel.setTooltip ({});
    unsavedChangesLabel.setVisible (true);
}

void PresetsPanel::clearListFilters()
{
    presetManager.clearFilters();
    refreshRows();
    // Each deselection reports through the filter handlers, which empty `listFilter`.
    filterTree.treeView.clearSelectedItems();
    filterTree.repaint();
}

void PresetsPanel::saveChanges()
{
    // Rekeys first, so every edit points at a preset that is listed now before it is written
    // through.
    metadataTable.reattachPendingEdits();

    std::vector<PendingPresetEdit> notSaved;
    juce::StringArray causes; // "name: why", for each edit not saved
    for (auto& [preset, edit] : metadataTable.pendingEdits)
    {
        // Only the fields edited here: what another instance saved into the file meanwhile stays.
        PresetFileWriter::Edit change;
        const std::pair<std::optional<juce::String>*, const juce::String*> fields[] = {
            { &change.name, &edit.name }, { &change.type, &edit.type }, { &change.author, &edit.author }, { &change.notes, &edit.notes }
        };
        // Empty fields leave their optional in change unset.
        for (const auto& [changed, edited] : fields)
            if (edited->isNotEmpty())
                *changed = *edited;

        // A user preset whose file was deleted or replaced meanwhile is left as it is.
        if (const auto outcome = preset->edit (change); outcome != PresetFileWriter::Outcome::written)
        {
            // Failed edits are copied out, because the map is cleared and the presets are reloaded
            // below.
            notSaved.push_back (edit);
            causes.add (edit.presetName + ": " + PresetFileWriter::causeOf (outcome));
        }
    }

    metadataTable.pendingEdits.clear();
    // The map is cleared before reloadPresets, since its keys are the presets as listed before the
    // reload.
    presetManager.reloadPresets();

    presetManager.clearFilters();
    refreshRows();

    // Rebuilt from what the restored tree really selects: a stored type that no preset has
    // any more must not stay in the filter.
    listFilter = {};
    filterTree.reload (true);
    filterTree.repaint();

    // What could not be written stays pending on the presets as they are now listed.
    const auto listed = presetManager.getAllPresets();
    // A failed edit goes back onto each listed preset that matches its stored name and file. A
    // preset matching several edits keeps the first one.
    for (const auto& edit : notSaved)
        for (auto* preset : listed)
            if (edit.isFor (*preset))
                metadataTable.pendingEdits.emplace (preset, edit);
    metadataTable.table.repaint();

    if (notSaved.empty())
    {
        saveChangesButton.setEnabled (false);
        unsavedChangesLabel.setVisible (false);
        return;
    }

    juce::StringArray names;
    for (const auto& edit : notSaved)
        names.add (edit.presetName);
    names.sort (true);

    // Save stays enabled only if some failed edit found its preset again.
    saveChangesButton.setEnabled (! metadataTable.pendingEdits.empty());
    unsavedChangesLabel.setText ("<<< Not saved: " + names.joinIntoString (", "), juce::dontSendNotification);
    // Names and causes are sorted, so the texts do not depend on the map's pointer order.
    causes.sort (true);
    unsavedChangesLabel.setTooltip ("These presets could not be written:\n" + causes.joinIntoString ("\n"));
    unsavedChangesLabel.setVisible (true);
}

void PresetsPanel::revealFolder()
{
    auto path = PresetManager::getUserPresetFolder().getFullPathName();
    if (const auto* current = presetManager.getCurrentPreset(); current != nullptr && current->file.isNotEmpty())
        path = current->file;

    const juce::File target (path);
    // Falls back to a sibling named .user-presets when the path does not exist.
    const auto shown = target.exists() ? target : target.getSiblingFile (".user-presets");
    if (revealInFileManager (shown))
        return;

    // In a host no message a launcher writes is seen: say it here.
    if (revealReport == nullptr)
        revealReport = std::make_unique<MsgBoxChildComponent> (juce::String(), juce::String());
    // A directory is reported as itself and a file by its parent. The message tells a missing
    // folder apart from a launcher that would not start.
    const auto folder = shown.isDirectory() ? shown : shown.getParentDirectory();
    revealReport->setTexts ("Reveal folder",
                            folder.isDirectory() ? "No file manager could be started to show " + folder.getFullPathName() + "."
                                                 : "There is no folder " + folder.getFullPathName() + ".",
                            false);
    revealReport->showCentredIn (*this, revealReportWidth, revealReportHeight);
}

void PresetsPanel::mouseUp (const juce::MouseEvent&)
{
    toggleVisibility();
}

void PresetsPanel::paint (juce::Graphics& g)
{
    auto& lf = getLookAndFeel();
    // Colours are derived again on every paint, so they follow a changed look-and-feel without any
    // other notice.
    derivePanelColours (&lf);

    const auto background = lf.findColour (panelBackgroundColourId);
    // A fixed colour is filled first, so a translucent panel background is drawn over it and not
    // over whatever lies beneath.
    g.fillAll (juce::Colour (0xffaaaaaa));
    g.fillAll (background);
    g.setColour (background.darker (0.4f));
    g.fillRect (0, getHeight() - 3, getWidth(), 3);
    g.setColour (lf.findColour (panelHeaderColourId));
    g.fillRect (0, 0, getWidth(), headerHeight);
}

void PresetsPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    // The header is 4% of the panel height, for example 18 for a 450 px panel. paint and the
    // header label fonts read it.
    headerHeight = juce::roundToInt (0.04f * (float) h);
    const int t = juce::jmin (h, headerHeight);
    const int left = w / 5;
    // The clear button's bottom strip is at most 14 px, and less only when the panel is shorter
    // than the header plus 14.
    const int b = juce::jmin (juce::jmax (h - t, 0), 14);

    if (h >= t)
        clearFiltersButton.setBounds (2, h - b, juce::jmax (0, left - 4), b);
    filterTree.setBounds (2, t, juce::jmax (0, left - 4), juce::jmax (h - t, 0) - b);
    metadataTable.setBounds (left, t, w - left, h - t);

    titleLabel.setBounds ((w - w / 3) / 2, -1, juce::jmax (0, w / 3), t + 2);

    auto fittedWidth = [t] (juce::TextButton& button)
    {
        button.setSize (button.getWidth(), t);
        return button.getBestWidthForHeight (t);
    };

    const int s = juce::jmin (w, fittedWidth (saveChangesButton));
    saveChangesButton.setBounds (2, 0, juce::jmax (0, s - 4), t);

    const juce::Font font ((float) headerHeight);
    unsavedChangesLabel.setFont (font);
    const auto textWidth = font.getStringWidthFloat (" " + unsavedChangesText + " ");
    const int r = w - s;
    // The unsaved label gets its text's rounded width at the header font, capped by the width to
    // the right of the save button.
    const int l = juce::jmin (r, (int) (textWidth + 0.5f));
    unsavedChangesLabel.setBounds (s + 2, 0, juce::jmax (0, l - 4), t);

    // The rest of the row fills from the right: "X", "?", the toggle, then the reveal button.
    const int x0 = s + l;
    int free = r - l;

    const int c = juce::jmin (free, fittedWidth (closeButton) + 4);
    closeButton.setBounds (w - c + 2, 0, juce::jmax (0, c - 4), t);
    free -= c;

    const int q = juce::jmin (free, fittedWidth (helpButton) + 4);
    helpButton.setBounds (x0 + free + 2 - q, 0, juce::jmax (0, q - 4), t);
    free -= q;

    autoloadToggle.setSize (autoloadToggle.getWidth(), t);
    autoloadToggle.changeWidthToFitText();
    const int a = juce::jmin (free, autoloadToggle.getWidth() + 4);
    autoloadToggle.setBounds (x0 + 2 + free - a, 0, juce::jmax (0, a - 4), t);
    free -= a;

    // Set before setBounds, whose resize reads it, so the overlay's autoload hint keeps clear of
    // the toggle and the "?".
    helpPanel.titleIndent = (autoloadToggle.getWidth() + 4) + (helpButton.getWidth() + 4);
    helpPanel.setBounds (0, 0, w, h);

    const int v = juce::jmin (free, fittedWidth (revealFolderButton));
    // The reveal button takes what is left, with no margin.
    revealFolderButton.setBounds (x0 + free - v - 4, 0, v, t);
}

void PresetsPanel::colourChanged()
{
    auto& lf = getLookAndFeel();
    derivePanelColours (&lf);
    // The unsaved label shares the colour of pending cells in the table.
    unsavedChangesLabel.setColour (juce::Label::textColourId, lf.findColour (pendingEditTextColourId));
}

void PresetsPanel::componentVisibilityChanged (juce::Component& component)
{
    if (&component == &helpPanel)
        titleLabel.setAlpha (helpPanel.isVisible() ? 0.1f : 1.0f);
}

bool PresetsPanel::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Other keys return false, so they go on to other listeners.
    if (! isPlainEscape (key))
        return false;

    toggleVisibility();
    return true;
}
}
