#include "engine/PlainSynthAudioProcessor.h"
#include "tests/support/ChainTestKit.h"
#include "tests/support/PlainParameter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>


namespace
{
    // A MIDI message and its sample position within the block it is rendered in.
    struct Event
    {
        int position;
        juce::MidiMessage message;
    };

    // A processor with stand-in voices, prepared as a host would, rendering blocks
    // into a buffer that arrives full of rubbish.
    struct Rig
    {
        PlainSynthAudioProcessor p;
        std::vector<ChainTestVoice*> voices;
        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer midi;

        // The vocal tract is off: channel 0 reaches the mid EQ as the voices rendered it
        // (the tract has tests of its own).
        explicit Rig (int numVoices = 2)
        {
            voices = chaintest::addVoices (p, numVoices);
            setPlainParameter (p, "physimouth", 0.0f);
        }

        // Can be called again on the same rig to switch rate or block size, as the oscilloscope
        // test does.
        void prepare (double fs, int block) { p.prepareToPlay (fs, block); }

        // Sets every voice alike; it takes effect from the next render.
        void signal (float dc, float amplitude, float hz)
        {
            for (auto* v : voices)
            {
                v->dc = dc;
                v->amplitude = amplitude;
                v->hz = hz;
            }
        }

        juce::AudioBuffer<float>& render (int n, std::initializer_list<Event> events = {})
        {
            // The last argument keeps the existing allocation when the size changes; contents are
            // not kept, so every sample is filled with 0.37 next, making the output unequal to the
            // expected values wherever it still held the incoming contents.
            buffer.setSize (2, n, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.37f, n);
            // Only this call's events reach the block; positions are relative to its first sample.
            midi.clear();
            for (const auto& e : events)
                midi.addEvent (e.message, e.position);
            p.processBlock (buffer, midi);
            return buffer;
        }

        // Renders `seconds` in blocks of n, returning channel 0.
        std::vector<float> renderSeconds (double seconds, int n)
        {
            std::vector<float> out;
            // Whole blocks are rendered, so the result can run past total: 0.5 s at 48 kHz in
            // blocks of 512 is 24000 samples, which takes 47 blocks and returns 24064.
            const auto total = (size_t) (seconds * p.getSampleRate());
            while (out.size() < total)
            {
                const auto& b = render (n);
                out.insert (out.end(), b.getReadPointer (0), b.getReadPointer (0) + n);
            }
            return out;
        }
    };

    juce::MidiMessage noteOn (int note, juce::uint8 velocity = 100, int channel = 1)
    {
        return juce::MidiMessage::noteOn (channel, note, velocity);
    }

    // Largest magnitude from index from to the end; tests pass size minus 4800 or 12000 to look
    // only at the last 0.1 s or 0.25 s at 48 kHz, after the filters have settled.
    float peakOf (const std::vector<float>& v, size_t from)
    {
        float peak = 0.0f;
        for (size_t i = from; i < v.size(); ++i)
            peak = std::max (peak, std::abs (v[i]));
        return peak;
    }

    // Second-order Butterworth high-pass (Q of sqrt2/2, about 0.7071) at 40 Hz, used to replay the
    // chain's high-pass sample by sample.
    juce::dsp::IIR::Filter<float> highPass40 (double fs)
    {
        return juce::dsp::IIR::Filter<float> (
            juce::dsp::IIR::Coefficients<float>::makeHighPass (fs, 40.0f, juce::MathConstants<float>::sqrt2 * 0.5f));
    }
}

TEST (AudioChain, PreparationSizesTheOscilloscopeBufferToASixteenthOfASecond)
{
    Rig rig;
    // One sixteenth of the rate, truncated: 44100 / 16 = 2756.25 gives 2756, and 22050 / 16 =
    // 1378.125 gives 1378.
    for (const auto& [fs, samples] : { std::pair { 44100.0, 2756 }, { 48000.0, 3000 }, { 22050.0, 1378 },
                                      { 192000.0, 12000 } })
    {
        rig.prepare (fs, 512);
        EXPECT_EQ (rig.p.scopeBuffer.getNumSamples(), samples) << fs;
        EXPECT_EQ (rig.p.scopeBuffer.getNumChannels(), 1);
    }
}

TEST (AudioChain, OutputStaysFiniteWithinUnitRangeAndRecoversWhateverTheVoicesProduce)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case { float dc, amplitude; };
    // A DC above the clip, a huge sine, both infinities, NaN, and a subnormal 1e-41 for both DC
    // and amplitude.
    for (const auto c : { Case { 3.0f, 0.0f }, Case { 0.0f, 1.0e30f }, Case { inf, 0.0f }, Case { -inf, 0.0f },
                          Case { std::numeric_limits<float>::quiet_NaN(), 0.0f }, Case { 1.0e-41f, 1.0e-41f } })
    {
        SCOPED_TRACE (testing::Message() << "dc " << c.dc << " amplitude " << c.amplitude);
        Rig rig;
        // A +6 dB shelf keeps the mid EQ filter in the path, so its state is also exposed to the
        // bad input.
        setPlainParameter (rig.p, "mideq", 6.0f);
        rig.prepare (48000.0, 256);
        rig.signal (c.dc, c.amplitude, 3000.0f);
        rig.render (256, { { 10, noteOn (60) } });

        for (int block = 0; block < 8; ++block)
        {
            const auto& b = rig.render (256);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                {
                    const float x = b.getSample (ch, i);
                    ASSERT_TRUE (std::isfinite (x));
                    ASSERT_LE (std::abs (x), 1.0f);
                }
        }

        // Once the source is sane again, so is the sound: no filter stays poisoned
        // (finite but huge values take their time to ring out of the 40 Hz high-pass).
        rig.render (256, { { 0, juce::MidiMessage::noteOff (1, 60) } });
        rig.signal (0.0f, 0.5f, 1000.0f);
        rig.render (256, { { 0, noteOn (62) } });
        const auto out = rig.renderSeconds (1.0, 256);
        // The expected level comes from the processor's own shelf coefficients at 1 kHz, so the
        // check holds whatever the shelf's corner; the high-pass passes 1 kHz at a gain of about
        // 1.
        const auto shelfGain = (float) rig.p.midEqFilter.coefficients->getMagnitudeForFrequency (1000.0, 48000.0);
        EXPECT_NEAR (peakOf (out, out.size() - 4800), 0.5f * shelfGain, 0.01f);
    }
}

TEST (AudioChain, ClipLimitsTheOutputAndThePeakFollowsItBeforeTheClip)
{
    Rig rig;
    rig.prepare (48000.0, 480);
    rig.signal (0.0f, 3.0f, 1000.0f);
    rig.render (480, { { 0, noteOn (60) } });

    for (int block = 0; block < 10; ++block)
    {
        const auto& b = rig.render (480);
        // A sine of amplitude 3 clips to exactly 1 on both channels, while the meter reports the
        // level before the clip, about 3.
        EXPECT_EQ (b.getMagnitude (0, 0, 480), 1.0f);
        EXPECT_EQ (b.getMagnitude (1, 0, 480), 1.0f);
        EXPECT_NEAR (rig.p.outputPeakLevel.load(), 3.0f, 0.03f);
    }

    // Unclipped: the peak is channel 0's largest sample, and channel 1 is its copy.
    rig.signal (0.0f, 0.5f, 1000.0f);
    rig.renderSeconds (0.05, 480); // the step in level rings out of the high-pass
    for (int block = 0; block < 10; ++block)
    {
        const auto& b = rig.render (480);
        // Exact equality: unclipped, the meter reads channel 0's largest sample of the block.
        EXPECT_EQ (rig.p.outputPeakLevel.load(), b.getMagnitude (0, 0, 480));
        EXPECT_NEAR (rig.p.outputPeakLevel.load(), 0.5f, 0.01f);
        for (int i = 0; i < 480; ++i)
            ASSERT_EQ (b.getSample (1, i), b.getSample (0, i));
    }

    rig.render (480, { { 0, juce::MidiMessage::noteOff (1, 60) } });
    rig.renderSeconds (0.2, 480);
    // After the note ends the meter falls with the sound instead of holding an earlier maximum.
    EXPECT_LT (rig.p.outputPeakLevel.load(), 1.0e-4f);
}

TEST (AudioChain, HighPassAtFortyHertzRemovesDcAndPassesTheVoice)
{
    Rig rig;
    rig.prepare (48000.0, 512);
    rig.signal (0.5f, 0.0f, 0.0f);
    rig.render (512, { { 0, noteOn (60) } });

    // The oscilloscope sees the DC as rendered; the output does not.
    EXPECT_EQ (rig.p.scopeBuffer.getSample (0, 100), 0.5f);
    const auto dc = rig.renderSeconds (0.5, 512);
    EXPECT_LT (peakOf (dc, dc.size() - 4800), 1.0e-4f); // 32-bit filter: about -86 dB of 0.5 remains

    struct Case { float hz, gain; };
    // The gains of the 40 Hz Butterworth high-pass, 1 / sqrt(1 + (40 / f)^4): at 20 Hz that is 1 /
    // sqrt(17) = 0.2425, at 40 Hz 0.7071, at 80 Hz 1 / sqrt(1 + 1/16) = 0.9701; the tolerance is
    // 1% of each gain.
    for (const auto c : { Case { 20.0f, 0.24253563f }, Case { 40.0f, 0.70710678f }, Case { 80.0f, 0.97014250f },
                          Case { 1000.0f, 1.0f } })
    {
        Rig sine;
        sine.prepare (48000.0, 512);
        sine.signal (0.0f, 0.5f, c.hz);
        sine.render (512, { { 0, noteOn (60) } });
        const auto out = sine.renderSeconds (1.5, 512);
        EXPECT_NEAR (peakOf (out, out.size() - 12000) / 0.5f, c.gain, 0.01f * c.gain) << c.hz;
    }
}

TEST (AudioChain, MidEqOffLeavesTheVoicesUntouchedBeforeTheHighPass)
{
    Rig rig;
    rig.prepare (48000.0, 512);
    rig.signal (0.1f, 0.4f, 5000.0f);
    const auto& b = rig.render (512, { { 0, noteOn (60) } });

    // The scope buffer holds channel 0 as the voices rendered it, so running it through a fresh 40
    // Hz high-pass must give the output bit for bit when the mid EQ is at its default.
    auto hp = highPass40 (48000.0);
    for (int i = 0; i < 512; ++i)
    {
        const float expected = hp.processSample (rig.p.scopeBuffer.getSample (0, i));
        ASSERT_EQ (b.getSample (0, i), expected) << i;
        ASSERT_EQ (b.getSample (1, i), expected) << i;
    }
}

TEST (AudioChain, FirstBlockAfterPreparationIsShelvedFromTheCurrentSettings)
{
    Rig rig;
    setPlainParameter (rig.p, "mideq", 6.0f);
    setPlainParameter (rig.p, "midhz", 1000.0f);
    setPlainParameter (rig.p, "midq", 1.0f);
    rig.prepare (48000.0, 256);
    rig.signal (0.0f, 0.2f, 6000.0f);

    // Reference coefficients from the processor's current settings: a high shelf at midhz with Q
    // midq and the gain of mideq turned from decibels.
    auto shelf = [&rig]
    {
        return juce::dsp::IIR::Coefficients<float>::makeHighShelf (
            48000.0, rig.p.param (ParamRow::midhz), rig.p.param (ParamRow::midq),
            juce::Decibels::decibelsToGain (rig.p.param (ParamRow::mideq)));
    };
    juce::dsp::IIR::Filter<float> eq (shelf());
    auto hp = highPass40 (48000.0);

    // Block 1 is shelved at +6 dB; a change before block 2 reaches the sound in block 3,
    // because each block's coefficients are made at the end of the block before.
    for (int block = 0; block < 3; ++block)
    {
        const auto& b = block == 0 ? rig.render (256, { { 0, noteOn (60) } }) : rig.render (256);
        if (block == 0)
        {
            EXPECT_GT (b.getMagnitude (0, 0, 256), 0.3f); // boosted, never silent
        }

        // The -6 dB set after block 0 is first heard in block 2, so the reference filter changes
        // coefficients there and keeps its state.
        if (block == 2)
            eq.coefficients = shelf();

        for (int i = 0; i < 256; ++i)
        {
            // Three blocks of 256 fit in the 3000-sample scope buffer, so block b's voices sit at
            // b * 256 onward.
            const float x = rig.p.scopeBuffer.getSample (0, block * 256 + i);
            ASSERT_NEAR (b.getSample (0, i), hp.processSample (eq.processSample (x)), 1.0e-6f) << block << "/" << i;
        }

        // Set after block 0 has rendered, so block 1 is still made with the +6 dB shelf.
        if (block == 0)
            setPlainParameter (rig.p, "mideq", -6.0f);
    }
}

TEST (AudioChain, OscilloscopeCapturesEachBlockUntilFullThenStartsAgain)
{
    Rig rig;
    rig.prepare (48000.0, 512); // 3000 samples
    rig.signal (0.25f, 0.0f, 0.0f);
    rig.render (512, { { 0, noteOn (60) } });
    // After the first block the capture has written 512 samples and the buffer is not yet full.
    EXPECT_EQ (rig.p.scopeWritePosition, 512);

    for (int block = 2; block <= 5; ++block)
    {
        rig.render (512);
        EXPECT_EQ (rig.p.scopeWritePosition, 512 * block);
        EXPECT_FALSE (rig.p.scopeBufferFull.load());
    }
    EXPECT_EQ (rig.p.scopeBuffer.getSample (0, 2559), 0.25f);

    rig.signal (0.75f, 0.0f, 0.0f);
    rig.render (512); // 2560 + 512 > 3000: not captured
    EXPECT_EQ (rig.p.scopeWritePosition, 0);
    EXPECT_TRUE (rig.p.scopeBufferFull.load());
    // The block that did not fit wrote nothing: the buffer is marked full, the position is back at
    // 0 and the earlier capture is left intact.
    EXPECT_EQ (rig.p.scopeBuffer.getSample (0, 0), 0.25f);

    rig.render (512);
    EXPECT_EQ (rig.p.scopeWritePosition, 512);
    EXPECT_FALSE (rig.p.scopeBufferFull.load());
    // The next block starts a fresh capture at the start of the buffer, clearing the full flag.
    EXPECT_EQ (rig.p.scopeBuffer.getSample (0, 0), 0.75f);

    // Blocks longer than the whole buffer are never captured.
    rig.prepare (44100.0, 4096); // 2756 samples
    // 4096 samples exceed the 2756 of a buffer at 44.1 kHz, so every block is skipped and the flag
    // stays set.
    for (int block = 0; block < 3; ++block)
    {
        rig.render (4096);
        EXPECT_TRUE (rig.p.scopeBufferFull.load());
        EXPECT_EQ (rig.p.scopeWritePosition, 0);
    }
}

TEST (AudioChain, BusyOscilloscopeLockSkipsTheCaptureInsteadOfWaiting)
{
    Rig rig;
    rig.prepare (48000.0, 256);
    rig.signal (0.5f, 0.0f, 0.0f);
    rig.render (256, { { 0, noteOn (60) } });
    ASSERT_EQ (rig.p.scopeWritePosition, 256);

    std::atomic<bool> holding { false }, done { false };
    // Holds the scope lock as an editor reading the scope would, until told to stop or 30 s pass.
    std::thread editor ([&]
    {
        const juce::ScopedLock lock (rig.p.scopeLock);
        holding = true;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        while (! done && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
    });
    // Waits until the lock is surely taken, so the next render meets it busy.
    while (! holding)
        std::this_thread::yield();

    const auto& b = rig.render (256);
    // Read while the lock is still held: the block's capture was skipped, not queued.
    const int positionWhileBusy = rig.p.scopeWritePosition;
    const bool fullWhileBusy = rig.p.scopeBufferFull.load();
    EXPECT_GT (b.getMagnitude (0, 0, 256), 0.0f); // the block itself was rendered
    done = true;
    editor.join();

    EXPECT_EQ (positionWhileBusy, 256);
    EXPECT_FALSE (fullWhileBusy);
    rig.render (256);
    // The skipped block left no gap: capture resumes right after the 256 samples taken before it.
    EXPECT_EQ (rig.p.scopeWritePosition, 512);
}

TEST (AudioChain, DisplayLfoRestartsAtNoteOnsAndFollowsTheLfoChoice)
{
    // No voices: the display LFO runs without any voice sounding.
    Rig rig (0);
    setPlainParameter (rig.p, "lfowave", 0.5f); // "triangle"
    setPlainParameter (rig.p, "lforate", 0.5f); // 1 Hz
    rig.prepare (48000.0, 512);
    rig.render (512);

    // A reference LFO set up as the processor's: triangle at 0.1 * 100^0.5 = 1 Hz, restarted as at
    // a note-on.
    LFO reference (44100.0f);
    reference.prepare (48000.0f);
    reference.setWaveform (LFO::Waveform::triangle);
    reference.setRate (0.1f * std::pow (100.0f, 0.5f));
    reference.restart();
    auto advance = [&reference] (int n)
    {
        float v = 0.0f;
        for (int i = 0; i < n; ++i)
            v = reference.getNextSample();
        return v;
    };

    // A note-on anywhere in the block restarts the LFO for the whole block.
    rig.render (512, { { 300, noteOn (60) } });
    // The display shows the LFO value after the whole 512-sample block counted from the restart,
    // even though the note-on came at sample 300.
    EXPECT_EQ (rig.p.lfoDisplayValue.load(), advance (512));
    EXPECT_EQ (rig.p.modRateDisplayValue.load(), 6.0f);

    // A note-on with velocity 0 is a note-off: no restart.
    rig.render (512, { { 0, noteOn (60, 0) } });
    // No restart, so the reference simply runs on: this is its value 1024 samples after the
    // restart.
    EXPECT_EQ (rig.p.lfoDisplayValue.load(), advance (512));

    setPlainParameter (rig.p, "lfowave", 0.0f); // "LFO off"
    rig.render (512);
    // With the LFO off the display shows exactly 0.
    EXPECT_EQ (rig.p.lfoDisplayValue.load(), 0.0f);
    EXPECT_EQ (rig.p.modRateDisplayValue.load(), 6.0f);

    setPlainParameter (rig.p, "lfowave", 1.0f); // "random"
    // The random wave stays within -1..1 over 50 blocks and is not left at 0.
    for (int block = 0; block < 50; ++block)
    {
        rig.render (512);
        ASSERT_LE (std::abs (rig.p.lfoDisplayValue.load()), 1.0f);
    }
    EXPECT_NE (rig.p.lfoDisplayValue.load(), 0.0f);
}

TEST (AudioChain, PedalsTakeEffectFromTheStartOfTheirBlock)
{
    // Sustain (64) and sostenuto (66) are expected to behave alike here.
    for (const int controller : { 64, 66 })
    {
        SCOPED_TRACE (controller);
        Rig rig;
        rig.prepare (48000.0, 512);
        rig.signal (0.0f, 0.5f, 440.0f);
        // Channel 3, so that the pedal on channel 1 later can be shown to have no effect.
        rig.render (512, { { 0, noteOn (60, 100, 3) } });
        ASSERT_TRUE (rig.voices[0]->isVoiceActive());

        // The note-off comes before the pedal in the block, yet the pedal holds the note.
        rig.render (512, { { 0, juce::MidiMessage::noteOff (3, 60) },
                           { 100, juce::MidiMessage::controllerEvent (3, controller, 127) } });
        EXPECT_TRUE (rig.voices[0]->isVoiceActive());
        rig.render (512);
        EXPECT_TRUE (rig.voices[0]->isVoiceActive());

        // 63 is up; the pedal on another channel is not this one's.
        rig.render (512, { { 0, juce::MidiMessage::controllerEvent (1, controller, 0) } });
        EXPECT_TRUE (rig.voices[0]->isVoiceActive());
        // 63 counts as up, releasing the held note.
        rig.render (512, { { 200, juce::MidiMessage::controllerEvent (3, controller, 63) } });
        EXPECT_FALSE (rig.voices[0]->isVoiceActive());
    }
}

TEST (AudioChain, ResetAllControllersRecentresThePitchWheel)
{
    Rig rig;
    rig.prepare (48000.0, 256);
    // Reset all controllers (121) recentres the wheel to 8192, whatever its value byte; all sound
    // off (120) leaves the wheel alone.
    for (const int value : { 0, 127 })
    {
        rig.p.pitchWheelValue = 1234;
        rig.render (256, { { 17, juce::MidiMessage::controllerEvent (5, 121, value) } });
        EXPECT_EQ (rig.p.pitchWheelValue.load(), 8192);
    }
    rig.p.pitchWheelValue = 1234;
    rig.render (256, { { 17, juce::MidiMessage::controllerEvent (5, 120, 0) } });
    EXPECT_EQ (rig.p.pitchWheelValue.load(), 1234);
}

TEST (AudioChain, BlocksLongerThanPreparedRunInPiecesLikeShorterHostBlocks)
{
    auto makeRig = []
    {
        auto rig = std::make_unique<Rig>();
        setPlainParameter (rig->p, "mideq", 3.0f);
        rig->prepare (48000.0, 256);
        rig->signal (0.2f, 0.3f, 2000.0f);
        return rig;
    };

    auto whole = makeRig();
    // A 1000-sample block with 256 prepared is matched against pieces of 256, 256, 256 and 232;
    // the events at 700, 900 and 950 fall at 700 - 512 = 188 in the third piece and at 900 - 768 =
    // 132 and 950 - 768 = 182 in the fourth.
    const auto& big = whole->render (1000, { { 700, noteOn (60) }, { 900, juce::MidiMessage::noteOff (1, 60) },
                                             { 950, noteOn (64) } });
    std::vector<float> a (big.getReadPointer (0), big.getReadPointer (0) + 1000);

    auto pieces = makeRig();
    std::vector<float> b;
    for (const auto& [n, events] : std::vector<std::pair<int, std::vector<Event>>> {
             { 256, {} }, { 256, {} }, { 256, { { 188, noteOn (60) } } },
             { 232, { { 132, juce::MidiMessage::noteOff (1, 60) }, { 182, noteOn (64) } } } })
    {
        pieces->buffer.setSize (2, n, false, false, true);
        // These pieces start from zeroed buffers rather than 0.37; equality then also shows the
        // output does not depend on what the buffer held.
        pieces->buffer.clear();
        pieces->midi.clear();
        for (const auto& e : events)
            pieces->midi.addEvent (e.message, e.position);
        pieces->p.processBlock (pieces->buffer, pieces->midi);
        b.insert (b.end(), pieces->buffer.getReadPointer (0), pieces->buffer.getReadPointer (0) + n);
    }

    EXPECT_EQ (a, b);
    // Nothing sounds before the note at sample 700, whatever the voices' DC.
    EXPECT_EQ (std::find_if (a.begin(), a.end(), [] (float x) { return x != 0.0f; }) - a.begin(), 700);
    // The processor leaves the MIDI buffer empty after the block.
    EXPECT_TRUE (whole->midi.isEmpty());
}

TEST (AudioChain, EveryBlockSizeAndRateGivesFiniteLimitedSound)
{
    // Each rate with blocks of 1 and 7 samples, of exactly the prepared 512, and of 513 and 2051,
    // which exceed it.
    for (const double fs : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        for (const int n : { 1, 7, 512, 513, 2051 })
        {
            SCOPED_TRACE (testing::Message() << fs << " Hz, blocks of " << n);
            Rig rig;
            setPlainParameter (rig.p, "mideq", 12.0f);
            setPlainParameter (rig.p, "midhz", 8000.0f);
            rig.prepare (fs, 512);
            rig.signal (0.1f, 0.9f, 9000.0f);
            rig.render (n, { { 0, noteOn (60) } });

            float peak = 0.0f;
            const auto total = (int) (0.05 * fs);
            for (int done = 0; done < total; done += n)
            {
                const auto& b = rig.render (n);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < n; ++i)
                    {
                        const float x = b.getSample (ch, i);
                        ASSERT_TRUE (std::isfinite (x) && std::abs (x) <= 1.0f);
                        peak = std::max (peak, std::abs (x));
                    }
            }
            // A 0.9 sine at 9 kHz boosted by the +12 dB shelf at 8 kHz must still sound loud after
            // the clip.
            EXPECT_GT (peak, 0.5f);
        }
    }
}

TEST (AudioChain, OnlyTheBlockOfANewPresetLoadIsSilenced)
{
    PlainSynthAudioProcessor p;
    juce::AudioBuffer<float> buffer (2, 64);

    struct Step { juce::uint64 count; bool silent; };
    juce::uint64 highest = 0;
    // A count silences its block only when it is above every count seen so far: repeats and the
    // lower 3 after 7 pass untouched, while lastPresetLoadCount keeps the highest.
    for (const auto s : { Step { 0, false }, Step { 1, true }, Step { 1, false }, Step { 1, false }, Step { 2, true },
                          Step { 7, true }, Step { 7, false }, Step { 3, false } })
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, 64);

        EXPECT_EQ (p.silenceBlockAfterPresetLoad (buffer, s.count), s.silent) << s.count;
        EXPECT_EQ (buffer.getMagnitude (0, 64) == 0.0f, s.silent) << s.count;
        highest = std::max (highest, s.count);
        EXPECT_EQ (p.lastPresetLoadCount, highest);
    }
}

TEST (AudioChain, EmptyBlockPublishesNoPeakAndKeepsOnScreenNotesForTheNextBlock)
{
    Rig rig;
    rig.prepare (48000.0, 256);
    rig.signal (0.0f, 0.5f, 1000.0f);
    rig.render (256, { { 0, noteOn (60) } });
    rig.render (256);
    EXPECT_GT (rig.p.outputPeakLevel.load(), 0.1f);

    rig.render (256, { { 0, juce::MidiMessage::noteOff (1, 60) } });
    // A note put in the keyboard state directly, as the on-screen keyboard does, before a
    // zero-length block.
    rig.p.keyboardState.noteOn (1, 67, 1.0f);
    rig.render (0);
    // An empty block publishes a peak of 0.
    EXPECT_EQ (rig.p.outputPeakLevel.load(), 0.0f);

    rig.render (256);
    // The note from the keyboard state is played in the block after the empty one, on one of the
    // two voices.
    EXPECT_TRUE (rig.voices[0]->getCurrentlyPlayingNote() == 67 || rig.voices[1]->getCurrentlyPlayingNote() == 67);
}
