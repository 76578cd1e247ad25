#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>

#ifdef BRENVALE_TESTS_SHOW_WINDOWS
 #include "tests/support/DisplayCheck.h"
#endif

// Every test process works in a scratch HOME so that no real user's presets,
// controller map or settings are read or written.
int main (int argc, char** argv)
{
    std::string scratch = "/tmp/brenvale-test-home-XXXXXX";
    if (mkdtemp (scratch.data()) != nullptr)
        setenv ("HOME", scratch.c_str(), 1);

    ::testing::InitGoogleTest (&argc, argv);
   #ifdef BRENVALE_TESTS_SHOW_WINDOWS
    if (! ::testing::GTEST_FLAG (list_tests) && ! testdisplay::reachable())
    {
        juce::File (scratch).deleteRecursively();
        return 1;
    }
   #endif
    juce::ScopedJuceInitialiser_GUI juceInit;
    const int result = RUN_ALL_TESTS();

    juce::File (scratch).deleteRecursively();
    return result;
}
