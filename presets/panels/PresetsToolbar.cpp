/*
 * Builds the preset strip and wires it to the preset manager and the host's undo manager. The
 * constructor connects each button to a step method, registers manager callbacks so loaded presets
 * and restored states update the name and type, and listens both to the undo manager and to the
 * browser's visibility. Undo changes drive changeListenerCallback, which sets tooltips to step
 * counts and switches the compare button between undo all and redo all. The browser and save panel
 * live in the toolbar's parent, so parentHierarchyChanged adopts them, and resizing, moving or a
 * parent resize reruns layoutPanels; the destructor unhooks listeners and callbacks.
 */
#include "presets/panels/PresetsToolbar.h"
#include "presets/panels/PresetPanelColours.h"

#include <limits>

namespace quillmoor
{
const juce::String PresetsToolbar::compareTooltip (
    "Quick compare to original by clicking on undo all then click redo all to reapply all changes.");

PresetsToolbar::PresetsToolbar (PresetManager& manager, juce::UndoManager* undo, juce::ValueTree pluginState)
    : programPanel (manager),
      presetsPanel (manager, pluginState),
      presetManager (manager),
      undoManager (undo)
{
    // Only the strip's own controls are added here; the two panels become children of the parent
    // in parentHierarchyChanged.
    for (auto* c : std::initializer_list<juce::Component*> { &typeDisplay, &nameButton, &prevButton, &nextButton,
                                                             &saveButton, &undoButton, &redoButton, &compareButton })
        addAndMakeVisible (c);

    // Starts with undo and redo disabled and the compare label taken from whether the manager
    // reports the state modified.
    resetUndoButtons();

    undoButton.onClick = [this] { undoStep(); };
    redoButton.onClick = [this] { redoStep(); };
    compareButton.onClick = [this] { undoAllOrRedoAll(); };
    nameButton.onClick = [this] { presetsPanel.toggleVisibility(); };
    nextButton.onClick = [this] { selectNextPreset(); };
    prevButton.onClick = [this] { selectPreviousPreset(); };
    saveButton.onClick = [this] { programPanel.toggleVisibility(); };

    compareButton.setTooltip (compareTooltip);

    // The manager passes the preset it loaded; a null preset leaves the names as they are.
    presetManager.onPresetChange = [this] (const Preset* preset) { showLoadedPreset (preset); };
    // A host may restore off the message thread; the toolbar follows on it.
    presetManager.onStateRestored = [safeThis = juce::Component::SafePointer<PresetsToolbar> (this)] (const PresetInfo& info)
    {
        // Already on the message thread: update at once, still checking that the toolbar has not
        // been deleted.
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            if (safeThis != nullptr)
                safeThis->showRestoredState (info);
            return;
        }
        // Otherwise the info is captured by value and the update is queued; the SafePointer makes
        // the queued call do nothing if the toolbar is gone by then.
        juce::MessageManager::callAsync ([safeThis, info]
        {
            if (safeThis != nullptr)
                safeThis->showRestoredState (info);
        });
    };

    // Shows the manager's current snapshot so the strip is right before any callback fires.
    showNames (presetManager.getSnapshot().info);
    typeDisplay.setJustificationType (juce::Justification::centred);

    // Lets componentVisibilityChanged disable save while the browser is open.
    presetsPanel.addComponentListener (this);
    if (undoManager != nullptr)
        undoManager->addChangeListener (this);
}

PresetsToolbar::~PresetsToolbar()
{
    presetManager.clearFilters();
    if (undoManager != nullptr)
        undoManager->removeChangeListener (this);
    presetsPanel.removeComponentListener (this);
    // Replaced with empty callbacks so a later preset change or restore calls nothing on this
    // destroyed toolbar.
    presetManager.onPresetChange = [] (const Preset*) {};
    presetManager.onStateRestored = [] (const PresetInfo&) {};
}

void PresetsToolbar::resetUndoButtons()
{
    undoButton.setEnabled (false);
    undoButton.setTooltip ("Undo");
    redoButton.setEnabled (false);
    redoButton.setTooltip ("Redo");
    compareButton.setEnabled (false);
    // Without undo steps there is nothing to compare; a state the host restored may still differ
    // from the preset it is named after.
    compareButton.setButtonText (presetManager.isModified() ? "modified" : "original");
    compareButton.setToggleState (false, juce::dontSendNotification);
}

void PresetsToolbar::showRestoredState (const PresetInfo& info)
{
    showNames (info);
    // Undo buttons are reset only when no step history exists; otherwise changeListenerCallback
    // keeps managing them.
    if (undoManager == nullptr || (! undoManager->canUndo() && ! undoManager->canRedo()))
        resetUndoButtons();
}

void PresetsToolbar::showLoadedPreset (const Preset* preset)
{
    if (preset != nullptr)
        showNames (preset->info);
}

void PresetsToolbar::showNames (const PresetInfo& info)
{
    nameButton.setButtonText (info.name);
    typeDisplay.setText (info.type, juce::dontSendNotification);
}

void PresetsToolbar::publishSelection (size_t position)
{
    // The position goes into both the manager's field and the selection tree's "index" property
    // before loading, so readers of either see the same value.
    presetManager.selectedIndex = position;
    presetManager.selection.setProperty ("index", (int) position, nullptr);
    presetManager.selectPreset (position);
}

void PresetsToolbar::selectPreviousPreset()
{
    // With n = 5, selected 0 gives 4 and selected 3 gives 2; no selection also gives 4.
    const auto n = presetManager.getListedCount();
    const auto selected = presetManager.selectedIndex;
    // Wraps to the last entry; an empty list gives the largest position, which loads nothing.
    publishSelection (! selected.has_value() || *selected == 0 ? n - 1 : *selected - 1);
}

void PresetsToolbar::selectNextPreset()
{
    const auto n = presetManager.getListedCount();
    const auto selected = presetManager.selectedIndex;
    size_t i = 0;
    // Steps forward and wraps to 0 past the end: with n = 5, selected 4 gives 0 and selected 2
    // gives 3; no selection starts at 0.
    if (selected.has_value() && *selected + 1 < n)
        i = *selected + 1;
    publishSelection (i);
}

void PresetsToolbar::undoStep()
{
    if (undoManager != nullptr && undoManager->canUndo())
        undoManager->undo();
}

void PresetsToolbar::redoStep()
{
    if (undoManager != nullptr && undoManager->canRedo())
        undoManager->redo();
}

void PresetsToolbar::undoAllOrRedoAll()
{
    // Returns while the undo manager is already undoing or redoing, so a click then starts no
    // loop.
    if (undoManager == nullptr || undoManager->isPerformingUndoRedo())
        return;

    // With any undo step left everything is undone, back to the loaded state; only with none left
    // are all steps redone, so a second click reverses the first.
    if (undoManager->canUndo())
    {
        while (undoManager->canUndo())
            undoManager->undo();
    }
    else
    {
        while (undoManager->canRedo())
            undoManager->redo();
    }
}

void PresetsToolbar::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (undoManager == nullptr || source != undoManager)
        return;

    // Step counts on each side; three undo steps and one redo step give tooltips "3" and "1".
    const auto u = undoManager->getUndoDescriptions().size();
    const auto r = undoManager->getRedoDescriptions().size();

    if (u == 0 && r == 0)
    {
        resetUndoButtons();
        return;
    }

    // Undo steps give "undo all", only redo steps give "redo all", matching undoAllOrRedoAll's
    // preference for undoing.
    if (u > 0)
        compareButton.setButtonText ("undo all");
    undoButton.setTooltip (juce::String (u));
    undoButton.setEnabled (u > 0);

    if (r > 0 && u == 0)
        compareButton.setButtonText ("redo all");
    redoButton.setTooltip (juce::String (r));
    redoButton.setEnabled (r > 0);

    compareButton.setEnabled (true);
    // The toggle state marks compare as active while any step exists; resetUndoButtons clears it.
    compareButton.setToggleState (true, juce::dontSendNotification);
}

void PresetsToolbar::componentVisibilityChanged (juce::Component& component)
{
    if (&component == &presetsPanel)
        saveButton.setEnabled (! presetsPanel.isVisible());
}

void PresetsToolbar::parentHierarchyChanged()
{
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;

    // Each panel is added once per parent and ends hidden; showing it before and hiding it after
    // adding gives a change to hidden that listeners such as componentVisibilityChanged see.
    for (auto* panel : std::initializer_list<juce::Component*> { &presetsPanel, &programPanel })
    {
        if (parent->isParentOf (panel))
            continue;
        panel->setVisible (true);
        parent->addChildComponent (panel);
        panel->setVisible (false);
    }

    layoutPanels();
}

void PresetsToolbar::parentSizeChanged()
{
    layoutPanels();
}

void PresetsToolbar::moved()
{
    layoutPanels();
}

void PresetsToolbar::layoutPanels()
{
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;

    const int pw = parent->getWidth(), ph = parent->getHeight();
    const int y = getY(), h = getHeight();

    programPanel.setBounds (0, 0, pw, ph);

    // A toolbar above y = 121 puts the browser under it, at most 90% of the parent's height: with
    // ph = 600, y = 20, h = 30 it starts at 50 with height min(550, 540) = 540. Lower toolbars get
    // the space above, of height min(ph, y).
    if (y < 121)
    {
        const int top = juce::jmin (ph, y + h);
        presetsPanel.setBounds (0, top, pw, juce::jmax (0, juce::jmin (ph - top, (int) (0.9 * ph))));
    }
    else
    {
        presetsPanel.setBounds (0, 0, pw, juce::jmin (ph, y));
    }
}

void PresetsToolbar::resized()
{
    const int w = getWidth(), h = getHeight();
    auto atLeast0 = [] (int v) { return juce::jmax (0, v); };

    // The type display takes up to 80 pixels; the name button keeps 237 free on the right: with w
    // = 500 it gets min(420, 263) = 263, and the slots start at x = 344.
    const int l = juce::jmin (w, 80);
    typeDisplay.setBounds (1, 4, atLeast0 (l - 2), atLeast0 (h - 8));

    const int m = atLeast0 (juce::jmin (w - l, w - 237));
    nameButton.setBounds (l + 1, 1, atLeast0 (m - 2), atLeast0 (h - 2));

    struct Slot { juce::Component* control; int width; bool halfHeight; };
    const Slot slots[] = { { &prevButton, 28, false }, { &nextButton, 28, false }, { &saveButton, 36, false },
                           { &undoButton, 26, true }, { &redoButton, 26, true } };

    int x = l + m + 1;
    // Slots follow left to right, each clipped to the space left, so a narrow toolbar gives
    // zero-width buttons, never negative bounds; undo and redo take the top half.
    for (const auto& slot : slots)
    {
        const int width = juce::jmin (slot.width, atLeast0 (w - x));
        slot.control->setBounds (x, 1, atLeast0 (width - 2), atLeast0 (slot.halfHeight ? h / 2 - 2 : h - 2));
        x += width;
    }

    // Compare fills the bottom half under undo and redo, from undo's left edge to redo's right
    // edge.
    compareButton.setBounds (undoButton.getX(), h / 2, atLeast0 (redoButton.getRight() - undoButton.getX()), h / 2);

    layoutPanels();
}

void PresetsToolbar::paint (juce::Graphics& g)
{
    // derivePanelColours is run on the current look-and-feel before the panel background colour is
    // read for the border.
    derivePanelColours (&getLookAndFeel());
    g.setColour (findColour (panelBackgroundColourId).darker (0.9f));
    g.drawRect (getLocalBounds().toFloat(), 1.0f);
}

void PresetsToolbar::colourChanged()
{
    // Nothing is recoloured until the owner sets panelLookAndFeel.
    if (panelLookAndFeel == nullptr)
        return;

    derivePanelColours (panelLookAndFeel);
    // Button colour strongly contrasts with the label text colour, at alpha 0xe6 of 0xff.
    const auto buttonColour = specifiedColourOrBlack (*panelLookAndFeel, juce::Label::textColourId).contrasting (0.9f).withAlpha ((juce::uint8) 0xe6);

    for (auto* button : { &nameButton, &nextButton, &prevButton, &saveButton, &compareButton })
        button->setColour (juce::TextButton::buttonColourId, buttonColour);

    typeDisplay.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
}

// The panels are the parent's children, so a look-and-feel change sent to the toolbar (a
// theme switch) would not reach them, and they would keep colours of the old scheme.
void PresetsToolbar::lookAndFeelChanged()
{
    presetsPanel.sendLookAndFeelChange();
    programPanel.sendLookAndFeelChange();
}

void PresetsToolbar::NameDisplay::paint (juce::Graphics& g)
{
    auto& lf = getLookAndFeel();
    derivePanelColours (&lf);

    const int w = getWidth(), h = getHeight();
    const auto textFont = lf.getLabelFont (*this).withHeight (0.64f * (float) h);
    g.setColour (findColour (juce::Label::textColourId));
    g.setFont (textFont);

    // A square of side h stays free at the left for the badge.
    const auto inset = lf.getLabelBorderSize (*this);
    // The text never enters the left h pixels: with w = 80, h = 24 and no insets the area is 56
    // wide from x = 24.
    const int width = juce::jmax (0, juce::jmin (w - inset.getLeft() - inset.getRight(), w - h));
    const juce::Rectangle<int> area (w - inset.getRight() - width, inset.getTop(), width,
                                     juce::jmax (0, h - inset.getTop() - inset.getBottom()));

    // Allows as many lines as whole font heights fit in the area, at least one.
    g.drawFittedText (getText(), area, getJustificationType(),
                      juce::jmax (1, (int) ((float) area.getHeight() / textFont.getHeight())), getMinimumHorizontalScale());

    auto background = findColour (juce::Label::backgroundColourId, true);
    // The badge is drawn after the text, against the label's background colour.
    drawCategoryBadge (g, getText(), background, h);
}
}
