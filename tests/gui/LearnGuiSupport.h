#pragma once

// Helpers for the learn front end's editor tests on top of the shared kits: popup presses
// with keyboard modifiers, and the windows menus open.
#include "GuiTestKit.h"
#include "LookAndFeelTestKit.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace learngui
{
    // A plain top-level window at a fixed place on the virtual display.
    inline void putOnDesktop (juce::Component& window)
    {
        window.setTopLeftPosition (40, 40);
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window.setVisible (true);
    }

    // One mouse event through the window's peer. Keyboard modifiers (Ctrl) come from the global
    // modifier state, as on a real display.
    inline void sendMouse (juce::Component& window, juce::Point<float> position, juce::ModifierKeys buttons,
                           juce::ModifierKeys keys = {})
    {
        juce::ModifierKeys::currentModifiers = keys.withFlags (buttons.getRawFlags());
        guitest::mouseEvent (window, position, buttons);
        juce::ModifierKeys::currentModifiers = {};
    }

    // Press at `from`, drag to `to` in steps, release there.
    inline void dragWith (juce::Component& window, juce::Point<float> from, juce::Point<float> to,
                          juce::ModifierKeys buttons, juce::ModifierKeys keys = {})
    {
        sendMouse (window, from, buttons, keys);
        for (int step = 1; step <= 5; ++step)
            sendMouse (window, from + (to - from) * ((float) step / 5.0f), buttons, keys);
        sendMouse (window, to, {}, keys);
    }

    // Windows on the desktop: a popup menu is one of its own. A menu that the windowing system's
    // focus rules close at once still counts until messages are dispatched again.
    inline int desktopWindows()
    {
        return juce::Desktop::getInstance().getNumComponents();
    }

    inline juce::Component* newestDesktopWindow()
    {
        auto& desktop = juce::Desktop::getInstance();
        return desktop.getNumComponents() > 0 ? desktop.getComponent (desktop.getNumComponents() - 1) : nullptr;
    }

    inline void closeMenus()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        guitest::runMessageLoop();
    }

    inline bool hasInk (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
    {
        return lafkit::ink (image, area, background) > 0.0;
    }
}
