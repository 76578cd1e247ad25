#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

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
    // A fresh display puts the pointer in its middle, over the test windows: the window system
    // would then report it there, buttons up, in the middle of a test's own gestures.
    struct PointerOutOfTheWay : ::testing::Environment
    {
        void SetUp() override { juce::Desktop::setMousePosition ({ 1900, 1060 }); }
    };

    [[maybe_unused]] ::testing::Environment* const pointerOutOfTheWay = ::testing::AddGlobalTestEnvironment (new PointerOutOfTheWay);
}
