#pragma once

#include "presets/PresetFilter.h"
#include "presets/PresetManager.h"
#include "presets/panels/FilterTree.h"
#include "presets/panels/FolderRevealer.h"
#include "presets/panels/PresetsHelpPanel.h"
#include "presets/panels/PresetsMetadataTable.h"
#include "widgets/MsgBoxChildComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace quillmoor
{
// The preset browser: an overlay with the filter tree, the preset table with its unsaved
// edits ("save changes" writes them all), "Reveal folder" and the help overlay.
class PresetsPanel : public juce::Component,
                     private juce::KeyListener,
                     private juce::ComponentListener
{
public:
    PresetsPanel (PresetManager& manager, juce::ValueTree pluginState);
    ~PresetsPanel() override;

    // Fades the browser in (refreshing its lists) or out.
    void toggleVisibility();

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void colourChanged() override;

    // Writes every unsaved edit, rescans and restores the filter selection.
    void saveChanges();
    void clearListFilters();
    void revealFolder();

    juce::TextButton saveChangesButton { "save changes" };
    juce::Label unsavedChangesLabel;
    juce::Label titleLabel;
    juce::ToggleButton autoloadToggle { "autoload selected" };
    juce::TextButton helpButton { "?" };
    juce::TextButton closeButton { "X" };
    juce::TextButton clearFiltersButton { "Clear list filters" };
    const juce::String revealSymbol { juce::CharPointer_UTF8 ("\xc9\x8a") };
    juce::TextButton revealFolderButton { revealSymbol + " Reveal folder" };
    FilterTree filterTree;
    PresetsMetadataTable metadataTable;
    PresetFilter listFilter;
    PresetsHelpPanel helpPanel;
    int headerHeight = 18;
    int fadeMilliseconds = 120;

    FolderRevealer folderRevealer;
    // How a path is shown in the platform's file manager, and whether that could start;
    // replaceable so tests open nothing.
    std::function<bool (const juce::File&)> revealInFileManager = [this] (const juce::File& f) { return folderRevealer.reveal (f); };
    // Says in the browser that no file manager could be started; made on first use.
    std::unique_ptr<MsgBoxChildComponent> revealReport;
    // Says once that the user folder leads to a folder holding the home folder; made then.
    std::unique_ptr<MsgBoxChildComponent> folderNotice;

    static const juce::String unsavedChangesText;
    static constexpr int revealReportWidth = 240, revealReportHeight = 140;

private:
    PresetManager& presetManager;

    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    void componentVisibilityChanged (juce::Component&) override;

    void showUnsavedChanges();
    void showRefusedFolderOnce();
    void filterChanged (std::set<juce::String>& group, bool selected, const juce::String& value);
    void refreshRows();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetsPanel)
};
}
