#pragma once

// The whole editor on the desktop as a host shows it, on a processor whose presets,
// controller map and settings file live in the scratch HOME. Clicks go through the
// editor's peer, JUCE's hit-testing and the main window's scale, as a user's do.
#include "editor/PlainSynthAudioProcessorEditor.h"
#include "tests/gui/PresetGuiFixture.h"

#include <set>

class OpenEditor : public PresetGuiFixture
{
protected:
    std::unique_ptr<PlainSynthAudioProcessorEditor> editor;

    void SetUp() override
    {
        PresetGuiFixture::SetUp();
        settingsFile().deleteFile();
    }

    void TearDown() override
    {
        closeEditor();
        settingsFile().deleteFile();
        PresetGuiFixture::TearDown();
    }

    juce::File settingsFile() const { return juce::File (processor->settingsFilePrefix + "Settings.xml"); }

    void storeSettings (int width, bool dark) const
    {
        settingsFile().getParentDirectory().createDirectory();
        settingsFile().replaceWithText ("<ALLSETTINGS><SETTING ID=\"glb_wsz\" Value=\"" + juce::String (width)
                                        + "\"/><SETTING ID=\"glb_col\" Value=\"" + juce::String (dark ? 1 : 0)
                                        + "\"/></ALLSETTINGS>");
    }

    // Width 648 unless said otherwise, so that window units are the editor's pixels.
    static std::unique_ptr<PlainSynthAudioProcessorEditor> showEditor (PlainSynthAudioProcessor& p, juce::Point<int> at = { 40, 40 })
    {
        auto e = std::make_unique<PlainSynthAudioProcessorEditor> (p);
        e->setTopLeftPosition (at);
        e->addToDesktop (0);
        e->setVisible (true);
        // The pointer arrives with no button held, whatever an earlier test left pressed.
        juce::ModifierKeys::currentModifiers = {};
        mouse (*e, { 1, 1 }, juce::ModifierKeys());
        guitest::runMessageLoop();
        return e;
    }

    MainWindow& openEditor (bool dark = true, int width = 648)
    {
        storeSettings (width, dark);
        editor = showEditor (*processor);
        return window();
    }

    void closeEditor()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        guitest::finishFades();
        editor.reset();
        guitest::runMessageLoop();
    }

    MainWindow& window() const { return *editor->mainWindow; }

    // A left click at a point of the window (design units), through the editor's peer.
    void clickAt (juce::Point<int> p) const
    {
        mouse (window(), p, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
        mouse (window(), p, juce::ModifierKeys());
        guitest::runMessageLoop();
    }

    // A left click at the centre of a component of any editor on the desktop.
    static void clickOn (juce::Component& c)
    {
        const auto centre = c.getLocalBounds().getCentre();
        mouse (c, centre, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
        mouse (c, centre, juce::ModifierKeys());
        guitest::runMessageLoop();
    }

    // The deepest component a click at this point of the window would reach.
    juce::Component* hitAt (juce::Point<int> p) const
    {
        return window().getComponentAt (p);
    }

    static bool isWithin (const juce::Component* c, const juce::Component& ancestor)
    {
        return c != nullptr && (c == &ancestor || ancestor.isParentOf (c));
    }
};
