#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

// JUCE installs its tolerant X error handlers (and Xlib's thread support) only for a
// standalone application. Without them the first harmless X error of a window shown
// under Xvfb (a property atom no window manager created) ends the test process, so this
// binary presents itself as one. The factory is never called.
static const bool presentsAsStandaloneApp = []
{
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    return true;
}();

namespace
{
    // When the connection to the X server is lost, Xlib ends the program after the handler
    // returns, and JUCE's handler (installed for a standalone application) says nothing.
    int sayTheConnectionIsLost (Display*)
    {
        const char* name = std::getenv ("DISPLAY");
        std::fprintf (stderr, "The connection to the X server at DISPLAY=%s was lost; the test program ends.\n",
                      name != nullptr ? name : "");
        return 0;
    }

    // A fresh display puts the pointer in its middle, over the test windows: the window system
    // would then report it there, buttons up, in the middle of a test's own gestures.
    struct PointerOutOfTheWay : ::testing::Environment
    {
        void SetUp() override
        {
            juce::Desktop::setMousePosition ({ 1900, 1060 }); // JUCE connects here, with its handlers
            XSetIOErrorHandler (sayTheConnectionIsLost);
        }
    };

    [[maybe_unused]] ::testing::Environment* const pointerOutOfTheWay = ::testing::AddGlobalTestEnvironment (new PointerOutOfTheWay);
}
