#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

// The processor needs JUCE's message manager (its parameter state runs a timer).
int main (int argc, char** argv)
{
    // Processors scan and create preset folders below HOME: keep them out of the user's own.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("brenvale-bench-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    juce::ScopedJuceInitialiser_GUI juceInit;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
