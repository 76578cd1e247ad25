#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace quillmoor
{

// One slot of the controller map. The audio thread reads it while the message thread edits
// it, so every field is a whole atomic value. A slot is free while `parameter` is null; freeing
// leaves the range in place until the next binding overwrites it.
struct CCBinding
{
    std::atomic<juce::RangedAudioParameter*> parameter { nullptr };
    std::atomic<float> min { 0.0f }; // normalised value sent for controller value 0
    std::atomic<float> max { 1.0f }; // normalised value sent for controller value 127 (may lie below min)
};

} // namespace quillmoor
