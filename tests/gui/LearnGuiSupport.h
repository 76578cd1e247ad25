#pragma once

// Helpers for the learn front end's editor tests: real mouse events through a window's peer,
// menus, and snapshots to look at.
#include "LookAndFeelTestKit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace learngui
{
    // A plain top-level window at a fixed place on the virtual display.
    inline void putOnDesktop (juce::Component& window)
    {
        lafkit::tolerateXErrors();
        window.setTopLeftPosition (40, 40);
        window.addToDesktop (0);
        window.setVisible (true);
    }

    inline void pumpMessages (int milliseconds = 30)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    // One mouse event through the peer, as the windowing system would deliver it. Keyboard
    // modifiers (Ctrl) come from the global modifier state, as on a real display.
    inline void sendMouse (juce::Component& window, juce::Point<float> position, juce::ModifierKeys buttons,
                           juce::ModifierKeys keys = {})
    {
        juce::ModifierKeys::currentModifiers = keys.withFlags (buttons.getRawFlags());
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation,
                                            juce::Time::currentTimeMillis());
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

    inline void click (juce::Component& window, juce::Component& target)
    {
        const auto centre = window.getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
        sendMouse (window, centre, juce::ModifierKeys::leftButtonModifier);
        sendMouse (window, centre, {});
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
        pumpMessages();
    }

    // Writes a PNG for a person to look at when BRENVALE_SNAPSHOT_DIR names a folder.
    inline void keepSnapshot (const juce::Image& image, const char* name)
    {
        if (const char* dir = std::getenv ("BRENVALE_SNAPSHOT_DIR"))
            lafkit::savePng (image, juce::File (dir).getChildFile (juce::String (name) + ".png").getFullPathName());
    }

    inline bool hasInk (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
    {
        return lafkit::ink (image, area, background) > 0.0;
    }
}
