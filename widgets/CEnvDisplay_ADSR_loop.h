#pragma once

#include "engine/VoiceEnvelope.h"
#include "widgets/ParameterAttachmentList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace quillmoor
{
    // The shape of an envelope from its knobs: a private VoiceEnvelope run at a low step
    // rate, recomputed whenever an attached parameter changes; paint only scales the
    // stored path. With loop on it shows the looping attack/decay and the loop rate.
    class CEnvDisplay_ADSR_loop : public juce::Component
    {
    public:
        CEnvDisplay_ADSR_loop();
        ~CEnvDisplay_ADSR_loop() override;

        // Binds the envelope's table rows (loopRow -1: no loop parameter, never loops).
        void attachToParameters (juce::AudioProcessorValueTreeState& state, int attackRow, int decayRow,
                                 int sustainRow, int releaseRow, int loopRow);

        void setAttack (float seconds);
        void setDecay (float seconds);
        void setSustain (float value);     // drawn as 0.01 + 0.98 * value
        void setRelease (float seconds);   // drawn as 0.6 * seconds
        void setLoop (float value);        // on at 0.5 and above

        // Grey instead of the text colour when inactive; repaints.
        void setActive (bool shouldBeActive);
        bool isActive() const noexcept { return active; }

        // The computed curve: envelope values per step, up to the last index.
        std::vector<float> getCurve() const;
        int getLastIndex() const;
        juce::Path getPath() const;          // in steps: x = step, y = 100 - 100 * value
        int getReleaseIndex() const;
        bool isLooping() const;
        int getStepsPerSecond() const noexcept { return stepsPerSecond; }

        // Loop rate label ("10.0 Hz") and its colour (green-yellow below 20 Hz, orange-red from 20).
        juce::String getLoopLabel() const;
        juce::Colour getLoopLabelColour() const;

        void paint (juce::Graphics& g) override;

    private:
        void updateCurve();
        float loopRate() const noexcept { return 1.0f / (attack + decay); }

        juce::CriticalSection lock;
        juce::Path storedPath;
        int storedLast = 0, storedRelease = 0;
        bool storedLoop = false;

        float attack = 0.1f, decay = 0.1f;
        float sustain = 1.0f;
        float release = 0.1f;
        VoiceEnvelope envelope;
        float timeSpan = 0.0f;
        bool loop = false;
        bool active = true;
        int stepsPerSecond = 600;
        int pointCount = 90;
        std::vector<float> curve;

        ParameterAttachmentList attachments;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CEnvDisplay_ADSR_loop)
    };
}
