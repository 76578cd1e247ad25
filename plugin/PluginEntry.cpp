#include "engine/PlainSynthAudioProcessor.h"

// Called by JUCE's plug-in wrapper for every instance it creates.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PlainSynthAudioProcessor();
}
