#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

namespace quillmoor
{
    // The parameter bindings of a display: one attachment (no undo manager) per
    // parameter, each delivering its first value at once.
    class ParameterAttachmentList
    {
    public:
        // Binds the parameter of a table row; a row outside the table, or one the state
        // does not hold, binds nothing. Returns whether it bound.
        bool attach (juce::AudioProcessorValueTreeState& state, int row, std::function<void (float)> onChange);

        // Releases every binding: no callback runs after this returns.
        void clear();

        const std::vector<juce::String>& ids() const noexcept { return attachedIds; }

    private:
        std::vector<std::unique_ptr<juce::ParameterAttachment>> attachments;
        std::vector<juce::String> attachedIds;
    };
}
