#pragma once

#include "presets/PresetManager.h"
#include "presets/panels/FilterTreeHeading.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace quillmoor
{
// The browser's left column: every preset type and author, multi-selectable. Openness and
// selection live in the processor's "PluginState" tree, so that a browser built later in
// the same instance shows and filters by the same selection.
class FilterTree : public juce::Component
{
public:
    FilterTree (PresetManager& manager, juce::ValueTree pluginStateTree);
    ~FilterTree() override;

    void resized() override;

    // Builds the entries; without `rebuild` only when there are none yet.
    void reload (bool rebuild);
    void saveOpennessState();

    // Called once per entry whose selection changed, after the state was stored.
    std::function<void (bool, juce::String&)> onTypeFilterChanged = [] (bool, juce::String&) {};
    std::function<void (bool, juce::String&)> onAuthorFilterChanged = [] (bool, juce::String&) {};

    juce::TreeView treeView;
    std::unique_ptr<FilterTreeHeading> rootItem;

private:
    PresetManager& presetManager;
    juce::ValueTree pluginState;
    const juce::Identifier stateType { "FilterTree" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterTree)
};
}
