#include "engine/PlainSynthAudioProcessor.h"
#include "tests/support/PlainParameter.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (ProcessorEffectStages, PreparedForTheHostRateAndRunFromTheParameters)
{
    PlainSynthAudioProcessor p;
    p.prepareToPlay (96000.0, 256);
    EXPECT_EQ (p.delayChorusReverb.getDelayLineSize(), 262144);

    for (const char* id : { "choiron2", "choiron3", "choiron4", "fxon" })
        setPlainParameter (p, id, 1.0f);
    setPlainParameter (p, "tunings", 5.0f);
    setPlainParameter (p, "spread", 1.0f);
    setPlainParameter (p, "mix", 0.5f);
    setPlainParameter (p, "shimmer", 0.7f);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int block = 0; block < 50; ++block)
    {
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    }

    p.releaseResources();
    p.prepareToPlay (44100.0, 512);
    EXPECT_EQ (p.delayChorusReverb.getDelayLineSize(), 131072);
}
