/*
 * Tests SynthVoice behaviour and how the processor turns parameters into voice settings. VoiceRig
 * builds a synthesiser of its own whose voices share one atomic wheel value, prepares the voices,
 * and pushes a Settings value with apply(). Its render feeds MIDI in 512-sample blocks and
 * collects one channel, after which the tests inspect voice fields directly. The processor tests
 * instead write parameters with setPlainParameter and run processBlock, then read the voices or
 * the values the processor shows. The block-size test fixes SimplexNoise's seed clock while it
 * builds its rig, so every run starts from the same noise state.
 */
#include "engine/PlainSynthAudioProcessor.h"
#include "engine/RealtimeSynthesiser.h"
#include "engine/SynthSound.h"
#include "engine/SimplexNoise.h"
#include "engine/SynthVoice.h"
#include "tests/support/ChainTestKit.h"
#include "tests/support/PlainParameter.h"
#include "tests/support/PitchMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>


namespace
{
    // Voices in a synthesiser of their own, with settings written as the processor would.
    struct VoiceRig
    {
        // voices keeps typed pointers to the voices added to synth so the tests can read their
        // internals.
        RealtimeSynthesiser synth;
        // 8192 is the centre of the 14-bit MIDI pitch-wheel range 0..16383. Every voice gets a
        // pointer to this one value.
        std::atomic<int> sharedWheel { 8192 };
        std::vector<SynthVoice*> voices;
        SynthVoice::Settings settings;
        double fs;

        // The voices are prepared with a maximum block of 512, the same size render uses.
        explicit VoiceRig (int count = 2, double sampleRate = 48000.0) : fs (sampleRate)
        {
            synth.addSound (new SynthSound());
            for (int i = 0; i < count; ++i)
                voices.push_back (static_cast<SynthVoice*> (synth.addVoice (new SynthVoice (i, &sharedWheel))));
            synth.setCurrentPlaybackSampleRate (fs);
            for (auto* v : voices)
                v->prepare (fs, 512);

            // These defaults give a fast attack, full sustain and a 0.05 s release, so a note ends
            // well inside the 0.2 s renders that follow a note-off.
            settings.attack1 = 0.004f;
            settings.sustain1 = 1.0f;
            settings.release1 = 0.05f;
            settings.bendRange = 12.0f;
            apply();
        }

        // Changes to settings reach the voices only through this call.
        void apply()
        {
            for (auto* v : voices)
                v->applySettings (settings);
        }

        // Renders in 512-sample blocks; the events land at the start. Returns channel 0
        // (or 1) of the whole render.
        std::vector<float> render (double seconds, std::initializer_list<juce::MidiMessage> events = {}, int channel = 0)
        {
            juce::MidiBuffer midi;
            for (const auto& e : events)
                midi.addEvent (e, 0);

            std::vector<float> out;
            juce::AudioBuffer<float> buffer (2, 512);
            // The render always runs in whole 512-sample blocks, so the result can run up to 511
            // samples past seconds·fs. For example, 0.05 s at 48 kHz is 2400 samples, which
            // becomes 5 blocks or 2560 samples.
            for (auto total = (size_t) (seconds * fs); out.size() < total;)
            {
                buffer.clear();
                synth.renderNextBlock (buffer, midi, 0, 512);
                // Clearing midi after the first block means each event is delivered only once.
                midi.clear();
                out.insert (out.end(), buffer.getReadPointer (channel), buffer.getReadPointer (channel) + 512);
            }
            return out;
        }
    };

    juce::MidiMessage noteOn (int note, int velocity = 100) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity); }
    juce::MidiMessage noteOff (int note) { return juce::MidiMessage::noteOff (1, note); }
    juce::MidiMessage controller (int number, int value) { return juce::MidiMessage::controllerEvent (1, number, value); }
    juce::MidiMessage wheel (int value) { return juce::MidiMessage::pitchWheel (1, value); }

    // Converts a frequency ratio to semitones with 12·log2, so a ratio of 2 gives 12.
    double semitonesOf (float bendFactor) { return 12.0 * std::log2 ((double) bendFactor); }
}

TEST (SynthVoice, VelocityByteAndBendFactorAtTheEnds)
{
    EXPECT_EQ (SynthVoice::velocityByte (1.0f, 0.01f), 97);
    EXPECT_EQ (SynthVoice::velocityByte (0.0f, 0.01f), 1);
    EXPECT_EQ (SynthVoice::velocityByte (64.0f / 127.0f, 0.01f), 60);
    // An input above 1 gives the same byte as 1.
    EXPECT_EQ (SynthVoice::velocityByte (3.0f, 0.01f), 97);

    // The centre value gives a tiny upward bend rather than none, and the two ends reach the full
    // range in each direction.
    EXPECT_NEAR (semitonesOf (SynthVoice::bendFactorFor (8192, 12.0f)), 12.0 * 0.000039, 1.0e-5);
    EXPECT_NEAR (semitonesOf (SynthVoice::bendFactorFor (0, 12.0f)), -12.0, 0.001);
    EXPECT_NEAR (semitonesOf (SynthVoice::bendFactorFor (16383, 12.0f)), 12.0, 0.001);
    EXPECT_NEAR (semitonesOf (SynthVoice::bendFactorFor (16383, 2.0f)), 2.0, 0.001);
}

// A note starts with the wheel value the synthesiser keeps for its channel; moves during
// notes go through the value the voices share.
TEST (SynthVoice, PitchWheelAtNoteStartAndDuringTheNote)
{
    VoiceRig rig;
    auto* voice = rig.voices[0];

    // A wheel move with no note sounding leaves the shared value alone. The note that follows
    // still starts with it, as the check after noteOn shows.
    rig.render (0.05, { wheel (16383) }); // nothing sounds: no voice hears this
    EXPECT_EQ (rig.sharedWheel.load(), 8192);
    rig.render (0.05, { noteOn (60) });
    EXPECT_EQ (voice->bendFactor, SynthVoice::bendFactorFor (16383, 12.0f));

    // A wheel move during a note updates both the shared value and the voice's bendFactor.
    rig.render (0.05, { wheel (0) });
    EXPECT_EQ (rig.sharedWheel.load(), 0);
    EXPECT_EQ (voice->bendFactor, SynthVoice::bendFactorFor (0, 12.0f));

    // A new bend range applies from the next note or wheel move.
    rig.settings.bendRange = 2.0f;
    rig.apply();
    // apply() alone does not recompute the bend of a sounding note.
    EXPECT_EQ (voice->bendFactor, SynthVoice::bendFactorFor (0, 12.0f));
    rig.render (0.05, { wheel (4096) });
    EXPECT_EQ (voice->bendFactor, SynthVoice::bendFactorFor (4096, 2.0f));

    // Reset-all-controllers while silent: the next note starts unbent.
    rig.render (0.3, { noteOff (60) });
    ASSERT_FALSE (voice->isVoiceActive());
    // Controller 121 resets the stored wheel to centre, as the checks on both channel 1 and
    // channel 16 show.
    rig.render (0.05, { controller (121, 0) });
    EXPECT_EQ (rig.synth.lastPitchWheel (1), 8192);
    EXPECT_EQ (rig.synth.lastPitchWheel (16), 8192);
    rig.render (0.05, { noteOn (62) });
    EXPECT_EQ (voice->bendFactor, SynthVoice::bendFactorFor (8192, 2.0f));
}

TEST (SynthVoice, FreesItselfWhenTheAmplitudeEnvelopeFallsIdle)
{
    VoiceRig rig;
    auto* voice = rig.voices[0];

    rig.render (0.1, { noteOn (60) });
    EXPECT_TRUE (voice->isVoiceActive());
    // glottis.touched is set while the note sounds and is clear again once the voice has freed
    // itself.
    EXPECT_TRUE (voice->glottis.touched);

    rig.render (0.2, { noteOff (60) });
    EXPECT_FALSE (voice->isVoiceActive());
    EXPECT_FALSE (voice->glottis.touched);

    // Sustain 0 ends the note at the end of the decay, with the key still down.
    rig.settings.sustain1 = 0.0f;
    rig.settings.decay1 = 0.05f;
    // A decay of 0.05 s finishes well inside the 0.2 s render below.
    rig.apply();
    rig.render (0.02, { noteOn (60) });
    EXPECT_TRUE (voice->isVoiceActive());
    rig.render (0.2);
    EXPECT_FALSE (voice->isVoiceActive());
}

TEST (SynthVoice, PedalsHoldNotesAndAllNotesOffStillEndsThem)
{
    VoiceRig rig;
    auto* voice = rig.voices[0];
    using State = VoiceEnvelope::State;

    // Sustain: note-off leaves the note running until the pedal is lifted.
    rig.render (0.05, { controller (64, 127), noteOn (60) });
    // The sustain pedal (controller 64) went down before the note in the previous block, so this
    // note-off leaves the envelope in sustain.
    rig.render (0.2, { noteOff (60) });
    EXPECT_EQ (voice->amplitudeEnvelope.getState(), State::sustain);
    rig.render (0.2, { controller (64, 0) });
    EXPECT_FALSE (voice->isVoiceActive());

    // Sostenuto lifted while the key is still down: the note goes on.
    rig.render (0.05, { noteOn (62), controller (66, 127) });
    // The sostenuto pedal (controller 66) followed the note in the previous block. Lifting it
    // while the key is down leaves the note sounding.
    rig.render (0.2, { controller (66, 0) });
    EXPECT_EQ (voice->amplitudeEnvelope.getState(), State::sustain);
    rig.render (0.2, { noteOff (62) });
    EXPECT_FALSE (voice->isVoiceActive());

    // All notes off ends notes that the pedals hold.
    rig.render (0.05, { controller (64, 127), noteOn (64), controller (66, 127) });
    rig.render (0.05, { noteOff (64) });
    // Controller 123 ends the note even though both pedals are still down.
    rig.render (0.2, { controller (123, 0) });
    EXPECT_FALSE (voice->isVoiceActive());
}

TEST (SynthVoice, TopNoteIsSilentOnBothChannels)
{
    VoiceRig rig;
    // Breath is raised so the channel 1 check is not met by a voice that is merely quiet. Note 127
    // must give exactly zero peak on both channels, while note 100 still carries breath on channel
    // 1.
    rig.settings.breathLevel = 2.0f;
    rig.apply();
    for (int channel : { 0, 1 })
    {
        const auto out = rig.render (0.3, { noteOn (127, 127) }, channel);
        EXPECT_EQ (pitch::peak ({ out.data(), out.size() }), 0.0f) << channel;
        rig.render (0.2, { noteOff (127) });
    }
    const auto breath = rig.render (0.3, { noteOn (100, 127) }, 1);
    EXPECT_GT (pitch::rms ({ breath.data(), breath.size() }), 1.0e-4);
}

TEST (SynthVoice, FormantPairSitsAtTheRatiosOfTheShiftedNote)
{
    VoiceRig rig;
    auto* voice = rig.voices[0];
    rig.settings.formantShift = 2.0; // "Freq+" 12: F is an octave above the note
    rig.settings.formantTarget = 1.0f;

    struct Case { int mode; double low, high; };
    for (const auto c : { Case { 4, 0.5, 2.0 }, Case { 2, std::pow (2.0, -5.0 / 12.0), 2.0 },
                          Case { 1, std::pow (2.0, 7.0 / 12.0), std::pow (2.0, 5.0 / 12.0) } })
    {
        SCOPED_TRACE (c.mode);
        rig.settings.formantMode = c.mode;
        rig.apply();
        rig.render (0.05, { noteOn (57) });
        // F is the shifted formant frequency. Note 57 is 220 Hz, times formantShift 2, times the
        // small bend the centred wheel gives. The cases expect mode 4 at half and double F, mode 2
        // a fourth below and an octave above, and mode 1 a fifth and a fourth above.
        const double F = 2.0 * 220.0 * (double) SynthVoice::bendFactorFor (8192, 12.0f);
        EXPECT_NEAR (voice->bandPass1.getCutoffFrequency() / F, c.low, 1.0e-4);
        EXPECT_NEAR (voice->bandPass2.getCutoffFrequency() / F, c.high, 1.0e-4);
        // Each case ends its note so the next one starts fresh with the new mode.
        rig.render (0.2, { noteOff (57) });
    }
}

// At low rates the formant targets of high notes lie above Nyquist, where the pair
// would turn unstable.
TEST (SynthVoice, FormantPairStaysStableAtLowSampleRates)
{
    // At 22050 Hz, Nyquist is 11025 Hz. Note 100 (about 2637 Hz) shifted by 4 is about 10548 Hz,
    // and mode 4 puts the upper formant at twice that, around 21096 Hz.
    VoiceRig rig (2, 22050.0);
    rig.settings.formantShift = 4.0;
    rig.settings.formantTarget = 1.0f;
    rig.settings.formantMode = 4;
    rig.settings.formantResonance = 3.8f * juce::MathConstants<float>::sqrt2;
    rig.apply();

    const auto out = rig.render (1.0, { noteOn (100, 127) });
    const auto all = pitch::Span { out.data(), out.size() };
    for (float x : out)
        ASSERT_TRUE (std::isfinite (x));
    // The peak stays below 2 and the RMS stays above 1e-4, so the pair is bounded and the note
    // still sounds.
    EXPECT_LT (pitch::peak (all), 2.0f);
    EXPECT_GT (pitch::rms (all), 1.0e-4);
}

TEST (SynthVoice, NonFiniteValuesNeverLeaveTheVoice)
{
    SynthVoice voice (0, nullptr);
    voice.prepare (48000.0, 512);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();

    for (const float bad : { nan, inf, -inf })
    {
        // A non-finite input gives 0 and clears the filter state, so the following 0.5 comes back
        // unchanged. The zero fed between rounds is not checked.
        EXPECT_EQ (voice.dcBlock (bad), 0.0f);
        EXPECT_EQ (voice.dcBlock (0.5f), 0.5f) << "the state is clean again";
        voice.dcBlock (0.0f);
    }

    // A formant pair poisoned for a block: silence, then the voice sings again.
    VoiceRig rig;
    rig.settings.formantMode = 1;
    rig.settings.formantTarget = 1.0f;
    // A NaN resonance poisons the formant pair for the first block, and the output must still stay
    // finite.
    rig.settings.formantResonance = nan;
    rig.apply();
    const auto poisoned = rig.render (0.05, { noteOn (60) });
    for (float x : poisoned)
        ASSERT_TRUE (std::isfinite (x));

    rig.settings.formantResonance = juce::MathConstants<float>::sqrt2;
    rig.apply();
    const auto healed = rig.render (0.1);
    for (float x : healed)
        ASSERT_TRUE (std::isfinite (x));
    // After the resonance is restored, the later part of the render must carry real signal again.
    EXPECT_GT (pitch::rms (pitch::window (healed, 48000.0, 0.05, 0.05)), 1.0e-3);
}

TEST (VoiceSettings, ParametersConvertAsTheVoicesUseThem)
{
    // The settings are read back with currentVoiceSettings after every parameter write, with no
    // block processed.
    PlainSynthAudioProcessor p;
    auto settings = [&p] { return p.currentVoiceSettings(); };

    // Steps of 0.25 select modes 0..4, and every mode except 0 has a formant target of 1.
    for (const auto& [value, mode] : { std::pair { 0.0f, 0 }, { 0.25f, 1 }, { 0.5f, 2 }, { 0.75f, 3 }, { 1.0f, 4 } })
    {
        setPlainParameter (p, "bpfilter1", value);
        EXPECT_EQ (settings().formantMode, mode) << value;
        EXPECT_EQ (settings().formantTarget, mode > 0 ? 1.0f : 0.0f) << value;
    }

    // "LFO off" keeps the rate but no depth reaches the sound.
    setPlainParameter (p, "lfoend", 0.5f);
    setPlainParameter (p, "lfoquantize", 0.5f);
    setPlainParameter (p, "lfovolume", 0.5f);
    setPlainParameter (p, "lforate", 0.5f);
    setPlainParameter (p, "lfowave", 0.0f);
    // With wave 0 the LFO is off: all three depths are zero, but lforate 0.5 still gives a rate of
    // 1 Hz.
    EXPECT_FALSE (settings().lfoOn);
    EXPECT_EQ (settings().pitchDepth + settings().tensenessDepth + settings().tremoloDepth, 0.0f);
    EXPECT_NEAR (settings().lfoRate, 1.0f, 1.0e-5f);
    setPlainParameter (p, "lfowave", 0.5f);
    EXPECT_TRUE (settings().lfoOn);
    EXPECT_EQ (settings().lfoShape, LFO::Waveform::triangle);
    EXPECT_FLOAT_EQ (settings().pitchDepth, 0.2f * 0.125f);
    EXPECT_FLOAT_EQ (settings().tensenessDepth, 0.5f * 0.25f);
    EXPECT_FLOAT_EQ (settings().tremoloDepth, 0.25f);

    // Glide: "Start" and "Sus" span -36..+36 semitones; "Time" 0 is no glide at all.
    for (const auto& [value, semitones] : { std::pair { 0.0f, -36.0 }, { 0.5f, 0.0 }, { 1.0f, 36.0 } })
    {
        setPlainParameter (p, "ps1", value);
        setPlainParameter (p, "pe1", value);
        EXPECT_DOUBLE_EQ (settings().glideStart, semitones);
        EXPECT_DOUBLE_EQ (settings().glideEnd, semitones);
        // glideEndFactor is the frequency ratio 2^(semitones/12), for example 8 at +36.
        EXPECT_NEAR (settings().glideEndFactor, std::pow (2.0, semitones / 12.0), 1.0e-9);
    }
    setPlainParameter (p, "pt1", 0.0f);
    EXPECT_FALSE (settings().glideOn);
    setPlainParameter (p, "pt1", 1.0f);
    EXPECT_TRUE (settings().glideOn);
    EXPECT_NEAR (settings().glideTime, 6.31, 1.0e-5);

    // Pink doubles the breath level of Blue and White.
    setPlainParameter (p, "breathnoise", 0.5f);
    // With breathnoise 0.5, types 0 and 1 give a level of 1 and type 2 gives 2. noiseColour is the
    // type value as an integer.
    for (const auto& [type, level] : { std::pair { 0.0f, 1.0f }, { 1.0f, 1.0f }, { 2.0f, 2.0f } })
    {
        setPlainParameter (p, "typenoise", type);
        EXPECT_FLOAT_EQ (settings().breathLevel, level);
        EXPECT_EQ (settings().noiseColour, (int) type);
    }

    setPlainParameter (p, "md1", 1.0f);
    EXPECT_EQ (settings().octaveFactor, 0.5f);
    EXPECT_EQ (settings().multiPulseOctaveFactor, 0.25);
    setPlainParameter (p, "rf1", 0.5f);
    EXPECT_FLOAT_EQ (settings().vibratoAmount, 0.25f);
    EXPECT_FLOAT_EQ (settings().wanderAmount, 0.5f);
    setPlainParameter (p, "os", 0.0f);
    EXPECT_FLOAT_EQ (settings().pitchSmoothingTime, 0.001f);
    setPlainParameter (p, "a4tune", -1.0f);
    // a4tune -1 lowers A4 by one semitone: 440·2^(-1/12) = 415.3047 Hz.
    EXPECT_NEAR (440.0 * settings().tuneFactor, 415.3047, 1.0e-4);
    setPlainParameter (p, "bpreso", 1.0f);
    EXPECT_FLOAT_EQ (settings().formantResonance, 3.8f * juce::MathConstants<float>::sqrt2);
    setPlainParameter (p, "2fs1", -0.5f);
    EXPECT_FLOAT_EQ (settings().toFormant, -18.0f);
    setPlainParameter (p, "velocity1", 0.7f);
    EXPECT_FLOAT_EQ (settings().velocity1, 0.7f);
}

TEST (VoiceSettings, EveryVoiceReceivesTheSettingsEnabledOrNot)
{
    PlainSynthAudioProcessor p;
    // The settings reach the voices during processBlock, so the checks come after one block.
    p.prepareToPlay (48000.0, 256);
    setPlainParameter (p, "voices", 3.0f);
    setPlainParameter (p, "volume1", 1.5f);
    setPlainParameter (p, "mstrlphz", 1000.0f);
    setPlainParameter (p, "blend1", 0.5f);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);

    // The processor always has ten voices. The "voices" parameter only decides which are enabled.
    ASSERT_EQ (p.synth.getNumVoices(), 10);
    for (int i = 0; i < 10; ++i)
    {
        auto* voice = dynamic_cast<SynthVoice*> (p.synth.getVoice (i));
        ASSERT_NE (voice, nullptr);
        EXPECT_EQ (voice->voiceIndex, i);
        EXPECT_EQ (voice->enabled, i < 3);
        EXPECT_EQ (voice->level, 1.5f);
        EXPECT_FLOAT_EQ (voice->blend, 0.4f);
        EXPECT_EQ (voice->glottis.lastCutoff, 1000);
        // This is the one-pole coefficient 1-exp(-2π·fc/fs). For 1000 Hz at 48 kHz it is about
        // 0.1227.
        EXPECT_NEAR (voice->glottis.outputCoefficient, 1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * 1000.0 / 48000.0), 1.0e-6);
        EXPECT_EQ (voice->multiPulse.lastCutoff, 1000);
        EXPECT_EQ (voice->amplitudeEnvelope.targetRatio, 0.099001f);
    }
}

TEST (VoiceCount, LoweringItReleasesTheNotesOfTheDisabledVoices)
{
    PlainSynthAudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    setPlainParameter (p, "voices", 10.0f);
    setPlainParameter (p, "sustain1", 1.0f);
    setPlainParameter (p, "release1", 0.05f);
    setPlainParameter (p, "physimouth", 0.0f);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    auto block = [&] { buffer.clear(); p.processBlock (buffer, midi); midi.clear(); };
    auto voice = [&p] (int i) { return dynamic_cast<SynthVoice*> (p.synth.getVoice (i)); };

    for (int n = 0; n < 7; ++n)
        midi.addEvent (juce::MidiMessage::noteOn (1, 60 + n, (juce::uint8) 100), 0);
    block();
    ASSERT_EQ (voice (6)->getCurrentlyPlayingNote(), 66);

    // Lowering the count to 4 disables voices 4..9 and puts their notes into release, while voices
    // 0..3 stay in sustain.
    setPlainParameter (p, "voices", 4.0f);
    block();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (voice (i)->enabled, i < 4) << i;
    EXPECT_EQ (voice (6)->amplitudeEnvelope.getState(), VoiceEnvelope::State::release);
    EXPECT_EQ (voice (3)->amplitudeEnvelope.getState(), VoiceEnvelope::State::sustain);

    // Twenty blocks of 512 samples is about 0.21 s, well past the 0.05 s release.
    for (int b = 0; b < 20; ++b)
        block();
    EXPECT_FALSE (voice (6)->isVoiceActive());

    // Raising the count again stops nothing.
    setPlainParameter (p, "voices", 10.0f);
    block();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (voice (i)->amplitudeEnvelope.getState(), VoiceEnvelope::State::sustain) << i;

    // A disabled voice takes no new note.
    setPlainParameter (p, "voices", 2.0f);
    block();
    // With only two voices enabled, note 80 must not land on any of voices 2..9.
    midi.addEvent (juce::MidiMessage::noteOn (1, 80, (juce::uint8) 100), 0);
    block();
    for (int i = 2; i < 10; ++i)
        EXPECT_NE (voice (i)->getCurrentlyPlayingNote(), 80) << i;
}

// The LFO lamp and the vibrato-rate display follow the first sounding voice; the Aux
// envelope moves the vibrato rate by up to 2 Hz ("to Vib").
TEST (VoiceSettings, DisplayValuesFollowTheFirstSoundingVoice)
{
    PlainSynthAudioProcessor p;
    p.prepareToPlay (48000.0, 480);
    for (const auto& [id, value] : { std::pair { "lfowave", 0.25f }, { "lforate", 0.5f }, { "env2on", 1.0f },
                                     { "attack2", 0.002f }, { "sustain2", 1.0f }, { "2pw2", 0.5f } })
        setPlainParameter (p, id, value);

    juce::AudioBuffer<float> buffer (2, 480);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    // 25 blocks of 480 samples is 12000 samples, or 0.25 s at 48 kHz.
    for (int b = 0; b < 25; ++b) // a quarter of the LFO's 1 Hz cycle after its restart
    {
        buffer.clear();
        p.processBlock (buffer, midi);
        midi.clear();
    }

    auto* voice = dynamic_cast<SynthVoice*> (p.synth.getVoice (0));
    ASSERT_TRUE (voice->isVoiceActive());
    // The display must hold exactly the voice's last LFO value.
    EXPECT_EQ (p.lfoDisplayValue.load(), voice->getLastLfoValue());
    EXPECT_NEAR (p.lfoDisplayValue.load(), -1.0f, 0.01f);
    EXPECT_FLOAT_EQ (p.modRateDisplayValue.load(), 7.0f);
}

// The voice renders in runs of samples: the host's block size must not change a sample,
// with every source and modulator running (breath into the aspiration, multi-pulse blend,
// formant pair moved by the Aux envelope, LFO on pitch, tenseness and level, a glide,
// vibrato), and with a note that ends inside a run.
TEST (SynthVoice, TheBlockSizeChangesNothing)
{
    // Each block size gets a fresh rig, so no state carries over from one render to the next.
    const auto renderInBlocksOf = [] (int blockSize, bool& activeAtTheEnd)
    {
        // The seed clock is fixed only while the rig is built and released straight after, so
        // later tests go back to the wall clock.
        SimplexNoise::fixSeedClock (424242); // the rigs' noise tables and random seeds alike
        VoiceRig rig (1);
        SimplexNoise::fixSeedClock (-1);

        auto& s = rig.settings;
        s.breathLevel = 1.2f;
        s.noiseColour = NoiseGenerator::pink;
        s.noiseShift = 1.5f;
        s.blend = 0.4f;
        s.formantMode = 2;
        s.formantTarget = 1.0f;
        s.auxOn = true;
        s.toFormant = 0.3f * 36.0f;
        s.toTenseness = 0.4f;
        s.toVibrato = -0.5f;
        s.lfoOn = true;
        s.lfoShape = LFO::Waveform::sine;
        s.lfoRate = 5.0f;
        s.pitchDepth = 0.01f;
        s.tensenessDepth = 0.1f;
        s.tremoloDepth = 0.2f;
        s.glideOn = true;
        s.glideStart = -5.0;
        s.glideTime = 0.2;
        s.vibratoAmount = 0.3f;
        s.wanderAmount = 0.5f;
        s.brightness = 0.7f;
        s.release1 = 0.01f;
        rig.apply();

        // 24000 samples is 0.5 s at 48 kHz. The note-off at 14011 falls inside a block for both
        // 512 and 37 (14011/512 is about 27.4, and 14011/37 is about 378.7).
        const int total = 24000, noteOffAt = 14011;
        juce::AudioBuffer<float> buffer (2, total);
        buffer.clear();
        for (int start = 0; start < total; start += blockSize)
        {
            const int n = std::min (blockSize, total - start);
            // The synthesiser reads event times in the buffer's own time.
            juce::MidiBuffer midi;
            if (start == 0)
                midi.addEvent (noteOn (62, 110), 0);
            // Events are placed only in the block that holds them, timed in the buffer's own
            // samples, because each call renders the slice from start to start+n.
            if (noteOffAt >= start && noteOffAt < start + n)
                midi.addEvent (noteOff (62), noteOffAt);
            rig.synth.renderNextBlock (buffer, midi, start, n);
        }
        activeAtTheEnd = rig.voices[0]->isVoiceActive();
        return buffer;
    };

    bool active512 = true;
    const auto reference = renderInBlocksOf (512, active512);
    EXPECT_FALSE (active512) << "the note has ended";
    // Both channels must carry sound before the note-off, so the exact comparison below is not
    // between two silences.
    EXPECT_GT (reference.getRMSLevel (0, 0, 14000), 1.0e-3f);
    EXPECT_GT (reference.getRMSLevel (1, 0, 14000), 1.0e-3f);

    // Block sizes of 37 and 1 divide the render differently from 512, and every sample on both
    // channels must match the reference exactly.
    for (const int blockSize : { 37, 1 })
    {
        bool active = true;
        const auto other = renderInBlocksOf (blockSize, active);
        EXPECT_FALSE (active);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < reference.getNumSamples(); ++i)
                ASSERT_EQ (other.getSample (ch, i), reference.getSample (ch, i))
                    << "blocks of " << blockSize << ", channel " << ch << ", sample " << i;
    }
}
