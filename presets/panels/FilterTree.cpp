/*
 * Builds the browser's filter tree of preset types and authors from the preset manager and keeps
 * its openness and selection in a "FilterTree" child of the plug-in state tree. reload makes the
 * headings and entries and restores what was stored, and each selection change stores the state
 * again before it reaches the type or author callback.
 */
#include "presets/panels/FilterTree.h"
#include "presets/panels/FilterTreeItem.h"

namespace quillmoor
{
FilterTree::FilterTree (PresetManager& manager, juce::ValueTree pluginStateTree)
    : presetManager (manager), pluginState (std::move (pluginStateTree))
{
    addAndMakeVisible (treeView);
    treeView.setDefaultOpenness (true);
    treeView.setMultiSelectEnabled (true);
    treeView.setIndentSize (10);

    rootItem = std::make_unique<FilterTreeHeading> ("root");
    treeView.setRootItem (rootItem.get());
    treeView.setRootItemVisible (false);
    setSize (500, 500);
}

FilterTree::~FilterTree()
{
    // The view holds rootItem only by raw pointer, and rootItem is destroyed before treeView, so
    // the view is detached first.
    treeView.setRootItem (nullptr);
}

void FilterTree::resized()
{
    treeView.setBounds (getLocalBounds());
}

void FilterTree::reload (bool rebuild)
{
    // Without a rebuild, entries that already exist are kept with their selection.
    if (rootItem->getNumSubItems() > 0 && ! rebuild)
        return;

    // The old entries are deleted here; the new ones belong to rootItem once added.
    rootItem->clearSubItems();

    auto* typesHeading = new FilterTreeHeading ("Types");
    auto* authorsHeading = new FilterTreeHeading ("Authors");
    rootItem->addSubItem (typesHeading);
    rootItem->addSubItem (authorsHeading);

    struct Group { FilterTreeHeading* heading; const std::set<juce::String>& values; bool isType; };
    const Group groups[] = { { typesHeading, presetManager.getTypes(), true },
                             { authorsHeading, presetManager.getAuthors(), false } };

    for (const auto& group : groups)
    {
        // A reference to the member callback is captured, so a callback assigned after reload is
        // still the one called.
        auto& report = group.isType ? onTypeFilterChanged : onAuthorFilterChanged;
        for (const auto& value : group.values)
        {
            auto* item = new FilterTreeItem (value);
            item->onSelectionChanged = [this, &report] (bool selected, juce::String& changed)
            {
                // Stored before reporting, so the stored selection already includes this change.
                saveOpennessState();
                report (selected, changed);
            };
            group.heading->addSubItem (item);
            item->isType = group.isType;
        }
    }

    // The openness tree is restored together with its stored selection.
    const auto stored = pluginState.getChildWithName (stateType);
    const auto openness = stored.getChildWithName ("OPEN");
    if (stored.isValid() && openness.isValid())
        if (auto xml = openness.createXml())
            treeView.restoreOpennessState (*xml, true);
}

void FilterTree::saveOpennessState()
{
    auto xml = treeView.getOpennessState (false);
    if (xml == nullptr)
        return;

    const auto state = juce::ValueTree::fromXml (*xml);
    // The old child is removed first, so the state keeps only one "FilterTree" child.
    const auto old = pluginState.getChildWithName (stateType);
    if (old.isValid())
        pluginState.removeChild (old, nullptr);

    juce::ValueTree stored (stateType);
    stored.appendChild (state, nullptr);
    pluginState.appendChild (stored, nullptr);
}
}
