#pragma once

#include "engine/PlainSynthAudioProcessor.h"
#include "presets/PresetManager.h"
#include "presets/panels/FilterTree.h"
#include "presets/panels/FilterTreeItem.h"
#include "presets/panels/PresetPanelColours.h"
#include "presets/panels/PresetsMetadataTable.h"
#include "tests/gui/GuiTestKit.h"
#include "widgets/LookAndFeel_SimplyCenteredTextButtons.h"

#include <gtest/gtest.h>

#include <memory>

// Snapshots store premultiplied pixels: a translucent colour reads back a step off.
inline ::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance = 1)
{
    const int diffs[] = { actual.getAlpha() - expected.getAlpha(), actual.getRed() - expected.getRed(),
                          actual.getGreen() - expected.getGreen(), actual.getBlue() - expected.getBlue() };
    for (auto d : diffs)
        if (std::abs (d) > tolerance)
            return ::testing::AssertionFailure() << actual.toDisplayString (true) << " is not " << expected.toDisplayString (true);
    return ::testing::AssertionSuccess();
}

// A processor whose preset manager lists the presets a test writes into the scratch user
// folder, and a desktop window to put panels in, driven through its peer as the windowing
// system would (clicks and keys go through JUCE's own hit-testing and focus).
class BrowserFixture : public ::testing::Test
{
protected:
    juce::File user = quillmoor::PresetManager::getUserPresetFolder();
    std::unique_ptr<PlainSynthAudioProcessor> processor;
    // The panels' look-and-feel in the main window, here JUCE's default for every component.
    quillmoor::LookAndFeel_SimplyCenteredTextButtons lookAndFeel;
    juce::Component window;
    juce::int64 clock = 1000000;

    void SetUp() override
    {
        user.deleteRecursively();
        processor = std::make_unique<PlainSynthAudioProcessor>();
        lookAndFeel.installColourScheme (quillmoor::lightColourScheme);
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        quillmoor::derivePanelColours (&lookAndFeel);
    }

    void TearDown() override
    {
        juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false);
        window.removeFromDesktop();
        window.removeAllChildren();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        processor.reset();
        if (user.existsAsFile())
            user.deleteFile();
        user.deleteRecursively();
    }

    quillmoor::PresetManager& manager() { return processor->presetManager; }

    static juce::String presetText (const juce::String& name, const juce::String& type = {},
                                    const juce::String& author = {}, const juce::String& notes = {})
    {
        juce::XmlElement root ("Brenvale");
        auto* program = root.createNewChildElement ("PROGRAM");
        program->setAttribute ("NAME", name);
        program->setAttribute ("TYPE", type);
        program->setAttribute ("AUTHOR", author);
        root.createNewChildElement ("NOTES")->setAttribute ("TEXT", notes);
        return root.toString();
    }

    juce::File writePreset (const juce::String& file, const juce::String& name, const juce::String& type = {},
                            const juce::String& author = {}, const juce::String& notes = {})
    {
        user.createDirectory();
        auto f = user.getChildFile (file);
        f.replaceWithText (presetText (name, type, author, notes));
        return f;
    }

    static juce::StringArray names (const std::vector<quillmoor::Preset*>& presets)
    {
        juce::StringArray result;
        for (auto* p : presets)
            result.add (p->info.name);
        return result;
    }

    // Puts `content` (hidden or not) into a window on the desktop at the given bounds.
    void showInWindow (juce::Component& content, juce::Rectangle<int> bounds, int width = 700, int height = 400)
    {
        window.setBounds (0, 0, width, height);
        window.addChildComponent (content);
        content.setBounds (bounds);
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window.setVisible (true);
        window.toFront (true);
    }

    void mouseAt (juce::Point<int> where, juce::ModifierKeys mods)
    {
        clock += 10;
        // Events read the keyboard modifiers from the global state, as the platform layer sets it.
        juce::ModifierKeys::currentModifiers = mods;
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where.toFloat(), mods,
                                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                            clock);
    }

    // A left click at a point of `component`.
    void click (juce::Component& component, juce::Point<int> local, juce::ModifierKeys extra = {})
    {
        const auto where = window.getLocalPoint (&component, local);
        clock += 1000; // apart from an earlier click: no double click
        mouseAt (where, extra);
        mouseAt (where, extra.withFlags (juce::ModifierKeys::leftButtonModifier));
        mouseAt (where, extra);
    }

    void click (juce::Component& component) { click (component, component.getLocalBounds().getCentre()); }

    void doubleClick (juce::Component& component, juce::Point<int> local)
    {
        const auto where = window.getLocalPoint (&component, local);
        clock += 1000;
        mouseAt (where, {});
        for (int i = 0; i < 2; ++i)
        {
            mouseAt (where, juce::ModifierKeys::leftButtonModifier);
            mouseAt (where, {});
        }
    }

    bool press (const juce::KeyPress& key)
    {
        return window.getPeer()->handleKeyPress (key);
    }

    bool pressEscape (juce::ModifierKeys mods = {})
    {
        return press (juce::KeyPress (juce::KeyPress::escapeKey, mods, 0));
    }

    void type (const juce::String& text)
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            window.getPeer()->handleKeyPress (juce::KeyPress ((int) c, {}, c));
        }
    }

    // The entry of `value` under heading 0 (types) or 1 (authors); null when there is none.
    static quillmoor::FilterTreeItem* filterItem (quillmoor::FilterTree& tree, int heading, const juce::String& value)
    {
        auto* group = tree.rootItem->getSubItem (heading);
        for (int i = 0; group != nullptr && i < group->getNumSubItems(); ++i)
            if (auto* entry = dynamic_cast<quillmoor::FilterTreeItem*> (group->getSubItem (i)); entry->value == value)
                return entry;
        return nullptr;
    }

    // The centre of a table cell in the table's coordinates.
    static juce::Point<int> cell (quillmoor::PresetsMetadataTable& table, int row, int columnId)
    {
        auto& header = table.table.getHeader();
        const auto column = header.getColumnPosition (header.getIndexOfColumnId (columnId, true));
        const int y = table.table.getViewport()->getY() + row * table.table.getRowHeight() + 9;
        return { header.getX() + column.getCentreX(), y };
    }

    // Opens the cell editor, types over its selected text and presses Return.
    void edit (quillmoor::PresetsMetadataTable& table, int row, int columnId, const juce::String& text, bool clearFirst = false)
    {
        doubleClick (table, cell (table, row, columnId));
        ASSERT_TRUE (table.editor.isBeingEdited());
        if (clearFirst)
            press (juce::KeyPress (juce::KeyPress::backspaceKey));
        type (text);
        editorKey (juce::KeyPress::returnKey);
    }

    // The text editor hands Return and Escape on through the message queue.
    void editorKey (int keyCode)
    {
        press (juce::KeyPress (keyCode));
        drainMessages();
    }

    // Delivers every message posted so far (a marker posted now arrives after them), however
    // long a loaded machine takes.
    static void drainMessages()
    {
        auto delivered = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([delivered] { *delivered = true; });
        guitest::runMessageLoopUntil ([delivered] { return *delivered; });
    }
};
