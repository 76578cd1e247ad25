#pragma once

#include "presets/PresetManager.h"
#include "presets/panels/ClickUndo.h"
#include "presets/panels/PresetsPanel.h"
#include "presets/panels/ProgramPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillmoor
{
// The preset strip of the main window: the current preset's type badge and name (which
// opens the browser), stepping through the current list, the save panel, and undo, redo and
// a quick compare with the loaded preset. The browser and the save panel are overlays that
// the toolbar adds to its own parent.
class PresetsToolbar : public juce::Component,
                       public juce::ChangeListener,
                       public juce::ComponentListener
{
public:
    // The preset type with its category badge in a square at the left.
    class NameDisplay : public juce::Label
    {
    public:
        void paint (juce::Graphics& g) override;
    };

    PresetsToolbar (PresetManager& manager, juce::UndoManager* undo, juce::ValueTree pluginState);
    ~PresetsToolbar() override;

    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void moved() override;
    void parentSizeChanged() override;
    void colourChanged() override;
    void lookAndFeelChanged() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void componentVisibilityChanged (juce::Component& component) override;

    void resetUndoButtons();
    void showLoadedPreset (const Preset* preset);
    // The name and type of what is current: a loaded preset, or a state the host restored.
    void showNames (const PresetInfo& info);
    void showRestoredState (const PresetInfo& info);
    void selectPreviousPreset();
    void selectNextPreset();
    void undoStep();
    void redoStep();
    void undoAllOrRedoAll();

    static const juce::String compareTooltip;

    NameDisplay typeDisplay;
    // The main window's centred-buttons look-and-feel, the source of the button colours.
    juce::LookAndFeel* panelLookAndFeel = nullptr;
    juce::TextButton nameButton;
    juce::TextButton nextButton { juce::String (juce::CharPointer_UTF8 ("\xc2\xbb")) };
    juce::TextButton prevButton { juce::String (juce::CharPointer_UTF8 ("\xc2\xab")) };
    juce::TextButton saveButton { "save" };
    ProgramPanel programPanel;
    PresetsPanel presetsPanel;

private:
    PresetManager& presetManager;

public:
    ClickUndo undoButton { {}, true };
    ClickUndo redoButton { {}, false };
    juce::TextButton compareButton { "original" };

private:
    juce::UndoManager* undoManager;

    // The browser lies below a toolbar near the top of its parent, else above it; the save
    // panel covers the parent.
    void layoutPanels();
    void publishSelection (size_t position);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetsToolbar)
};
}
