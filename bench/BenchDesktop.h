#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Components for the editor benchmarks, shown on the (virtual) desktop as a host shows
// them, so that they paint and poll as they do in use. Needs a display: run under xvfb-run.
namespace benchdesktop
{
    // JUCE installs its tolerant X error handlers only for a standalone application; without
    // them the first harmless error of a window on a display without a window manager ends
    // the process. The factory is never called.
    inline const bool presentsAsStandaloneApp = []
    {
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
        return true;
    }();

    // A desktop window holding one component at the given size, so that it is showing.
    class Showing
    {
    public:
        Showing (juce::Component& content, int w, int h)
        {
            host.setSize (w, h);
            host.addAndMakeVisible (content);
            content.setBounds (0, 0, w, h);
            host.addToDesktop (juce::ComponentPeer::windowIsTemporary);
            host.setVisible (true);
        }

        ~Showing()
        {
            host.removeAllChildren();
            host.removeFromDesktop();
        }

        juce::Component host;
    };
}
