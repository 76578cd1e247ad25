// The editor tests host the bundle's editor in real windows. JUCE tolerates the X
// errors of a display without a window manager only inside a JUCE application, so
// the tests run from one: GoogleTest runs in initialise(), each test pumping the
// message loop itself while it waits for the plug-in.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/support/DisplayCheck.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
class EditorTestApp : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "brenvale-editor-tests"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        setApplicationReturnValue (RUN_ALL_TESTS());
        quit();
    }

    void shutdown() override {}
};
}

int main (int argc, char** argv)
{
    // A scratch HOME: the plug-in writes its settings, presets folder and controller map there.
    std::string scratch = "/tmp/brenvale-editor-test-home-XXXXXX";
    if (mkdtemp (scratch.data()) != nullptr)
        setenv ("HOME", scratch.c_str(), 1);

    ::testing::InitGoogleTest (&argc, argv);

    int result = 0;
    if (::testing::GTEST_FLAG (list_tests))
    {
        // Listing needs no display and no JUCE.
        result = RUN_ALL_TESTS();
    }
    else if (! testdisplay::reachable())
    {
        result = 1;
    }
    else
    {
        juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return new EditorTestApp(); };
        result = juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
    }

    juce::File (scratch).deleteRecursively();
    return result;
}
