#pragma once

// Helpers for the editor tests: a real desktop window to hold components (so that they
// are showing and mouse input runs through JUCE's own mouse sources), mouse gestures
// fed through the window's peer as the windowing system would, snapshots and a way to
// let the message loop turn.

#include "editor/SharedDefaultLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace guitest
{
    // Text as an open editor draws it: while one of these lives, fonts named by the default
    // sans-serif name get the embedded face, whatever fonts the machine has (JUCE would pick one
    // of those otherwise). Make it before the components whose text a test draws or measures:
    // a font keeps the face it first resolved.
    using EditorFonts = juce::SharedResourcePointer<quillmoor::SharedDefaultLookAndFeel>;

    // A top-level window holding one content component at the given design size.
    class DesktopWindow
    {
    public:
        explicit DesktopWindow (int width, int height)
        {
            content.setOpaque (true);
            content.setBounds (40, 40, width, height);
            content.addToDesktop (juce::ComponentPeer::windowIsTemporary);
            content.setVisible (true);
        }

        ~DesktopWindow()
        {
            content.removeFromDesktop();
        }

        struct Content : juce::Component
        {
            void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff405060)); }
        };

        Content content;
    };

    // Positions are in the target component's own coordinates.
    inline void mouseEvent (juce::Component& target, juce::Point<float> local, juce::ModifierKeys mods)
    {
        auto* peer = target.getPeer();
        ASSERT_NE (peer, nullptr) << "the component must be on the desktop";
        const auto inPeer = peer->getComponent().getLocalPoint (&target, local);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    }

    inline void press (juce::Component& target, juce::Point<float> local)
    {
        mouseEvent (target, local, {});
        mouseEvent (target, local, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    }

    inline void dragTo (juce::Component& target, juce::Point<float> local)
    {
        mouseEvent (target, local, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    }

    inline void release (juce::Component& target, juce::Point<float> local)
    {
        mouseEvent (target, local, {});
    }

    inline void moveTo (juce::Component& target, juce::Point<float> local)
    {
        mouseEvent (target, local, {});
    }

    inline void click (juce::Component& target, juce::Point<float> local)
    {
        press (target, local);
        release (target, local);
    }

    // Lets the message loop deliver what is posted to it.
    inline void runMessageLoop (int milliseconds = 30)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    // Runs the loop until done() holds, for at most the given time: timers fire late on a
    // loaded machine, so a test waits for the effect, not for a fixed time. Returns done().
    template <typename Condition>
    bool runMessageLoopUntil (Condition done, int maxMilliseconds = 10000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) maxMilliseconds;
        while (! done() && juce::Time::getMillisecondCounter() < end)
            runMessageLoop (5);
        return done();
    }

    // A software-rendered picture of a component at a scale.
    inline juce::Image snapshot (juce::Component& c, float scale = 1.0f)
    {
        return c.createComponentSnapshot (c.getLocalBounds(), true, scale);
    }

    inline void writePng (const juce::Image& image, const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream out (file);
        if (out.openedOk())
            juce::PNGImageFormat().writeImageToStream (image, out);
    }

    // For looking at what a test drew: writes a PNG under /tmp.
    inline void savePng (const juce::Image& image, const juce::String& name)
    {
        writePng (image, juce::File ("/tmp/brenvale-gui").getChildFile (name + ".png"));
    }

    // Writes a PNG for a person to look at when BRENVALE_SNAPSHOT_DIR names a folder.
    inline void keepSnapshot (const juce::Image& image, const juce::String& name)
    {
        if (const char* dir = std::getenv ("BRENVALE_SNAPSHOT_DIR"))
            writePng (image, juce::File (dir).getChildFile (name + ".png"));
    }

    // Fades end at once: their components take their final alpha and visibility.
    inline void finishFades()
    {
        juce::Desktop::getInstance().getAnimator().cancelAllAnimations (true);
    }

    // Colour distance as the largest channel difference.
    inline int channelDistance (juce::Colour a, juce::Colour b)
    {
        return juce::jmax (std::abs ((int) a.getRed() - (int) b.getRed()),
                           std::abs ((int) a.getGreen() - (int) b.getGreen()),
                           std::abs ((int) a.getBlue() - (int) b.getBlue()));
    }

    // The colour a solid fill leaves on an opaque background.
    inline juce::Colour over (juce::Colour background, juce::Colour fill)
    {
        return background.overlaidWith (fill);
    }
}
