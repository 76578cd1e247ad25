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
    // A test that runs a part of itself in a second process hands that process its own HOME,
    // which stays the first process's to remove.
    const char* given = std::getenv ("BRENVALE_TEST_HOME");
    std::string scratch = given != nullptr ? given : "/tmp/brenvale-test-home-XXXXXX";
    if (given != nullptr || mkdtemp (scratch.data()) != nullptr)
        setenv ("HOME", scratch.c_str(), 1);
    if (given != nullptr)
        scratch.clear();

    ::testing::InitGoogleTest (&argc, argv);
   #ifdef BRENVALE_TESTS_SHOW_WINDOWS
    if (! ::testing::GTEST_FLAG (list_tests) && ! testdisplay::reachable())
    {
        if (! scratch.empty())
            juce::File (scratch).deleteRecursively();
        return 1;
    }
   #endif
    juce::ScopedJuceInitialiser_GUI juceInit;
    const int result = RUN_ALL_TESTS();

    if (! scratch.empty())
        juce::File (scratch).deleteRecursively();
    return result;
}
