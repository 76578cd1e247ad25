#include <juce_events/juce_events.h>

// JUCE installs its tolerant X error handlers (and Xlib's thread support) only for a
// standalone application. Without them the first harmless X error of a window shown
// under Xvfb (a property atom no window manager created) ends the test process, so this
// binary presents itself as one. The factory is never called.
static const bool presentsAsStandaloneApp = []
{
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    return true;
}();
