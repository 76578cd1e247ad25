/*
 * Formats the build line from the version macro, the compilation date without its time, a fixed
 * word, and a format name that only the VST3 wrapper gets.
 */
#include "widgets/MakerInfo.h"

namespace quillmoor::makerInfo
{
    juce::String infoLine (juce::AudioProcessor::WrapperType wrapper)
    {
        const auto buildDate = juce::Time::getCompilationDate().toString (true, false).trimEnd();
        const juce::String format = wrapper == juce::AudioProcessor::wrapperType_VST3 ? "VST3" : "";
        return juce::String ("v") + BRENVALE_VERSION_STRING + " [" + buildDate + "] " + "Intel" + " " + format;
    }
}
