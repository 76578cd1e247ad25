#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// What the maker's bar and its about popup say about the maker and this build.
namespace quillmoor::makerInfo
{
    // The one address the web link ever opens.
    inline constexpr const char* websiteAddress = "https://quillmoor.example/";

    inline constexpr const char* productName = "Brenvale";

    // Short lines: the about popup cuts what runs past its right edge.
    inline constexpr const char* creditsText =
        "Brenvale vocal synthesiser by Quillmoor.\n"
        "Glottal source, waveguide mouth, Choir Room.\n"
        "Made with JUCE. Typeface: DejaVu Sans Condensed.";

    // "v1.0.1 [25 Jul 2026] Intel VST3": version, build date, processor family and
    // plug-in format (empty for anything but VST3).
    juce::String infoLine (juce::AudioProcessor::WrapperType wrapper);
}
