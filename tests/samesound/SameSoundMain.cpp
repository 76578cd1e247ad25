// Fixed-seed renders for comparing two builds of the engine sample for sample.
//
//   brenvale-samesound render <folder>            two files per case (stereo, interleaved)
//   brenvale-samesound compare <before> <after>   level of the difference per case
//
// The cases: the demo phrase sung with every factory preset, and the benchmark patches
// with held notes. Each is taken at two points: where the voices leave it (channel 0
// voiced, channel 1 breath, before any effect stage) and at the plug-in's output.
// compare exits with 1 when the voices of a case differ by -100 dB or more (RMS of the
// difference relative to the RMS of the first render), when a render is not finite or
// silent, or when a case is missing.
//
// The output is reported against its own floor: the same case rendered with the level a
// few float steps lower ("volume1" times 1 - 2^-21). The output stages' float rounding (the
// 40 Hz output high-pass above all) turns any last-bit change of the voices into a
// difference of that size, so no change to the voices can show less at the output; where
// the pitch shifters run, the floor itself varies with the change.

#include "bench/BenchProcessor.h"
#include "engine/SimplexNoise.h"
#include "tools/DemoPhrase.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr double limitDb = -100.0;

    struct TimedNote
    {
        int start, end;   // samples
        int note;
        float velocity;
    };

    struct Case
    {
        juce::String name;
        std::function<void (PlainSynthAudioProcessor&)> setUp;
        std::vector<TimedNote> notes;
        double seconds;
    };

    std::vector<TimedNote> phraseNotes()
    {
        std::vector<TimedNote> notes;
        for (const auto& n : demoPhraseNotes)
            notes.push_back ({ (int) std::lround (n.start * sampleRate), (int) std::lround ((n.start + n.length) * sampleRate),
                               n.note, n.velocity });
        return notes;
    }

    double phraseSeconds()
    {
        double end = 0.0;
        for (const auto& n : demoPhraseNotes)
            end = std::max (end, n.start + n.length);
        return end + 1.5; // room for the release and the effect tails
    }

    // Ten notes 48, 51, 54, ... held for the whole render, as the voice benchmarks play them.
    std::vector<TimedNote> heldNotes (int count, double seconds)
    {
        std::vector<TimedNote> notes;
        for (int i = 0; i < count; ++i)
            notes.push_back ({ 0, (int) (seconds * sampleRate) + 1, 48 + 3 * i, 100.0f / 127.0f });
        return notes;
    }

    // Every PARAM of a preset file in plain units, over the table defaults.
    void applyPresetFile (PlainSynthAudioProcessor& p, const juce::File& file)
    {
        const auto document = juce::parseXML (file);
        if (document == nullptr)
            return;
        for (const auto* param : document->getChildWithTagNameIterator ("PARAM"))
            if (p.parameterState.getParameter (param->getStringAttribute ("id")) != nullptr)
                setPlainParameter (p, param->getStringAttribute ("id"), (float) param->getDoubleAttribute ("value"));
    }

    // Suffix of a case rendered with the level a few float steps lower: the output's floor.
    const juce::String nudged = " nudged";

    std::vector<Case> cases()
    {
        std::vector<Case> all;

        auto presets = juce::File (BRENVALE_RESOURCES).getChildFile ("Presets")
                           .findChildFiles (juce::File::findFiles, true, "*.xml", juce::File::FollowSymlinks::no);
        presets.sort();
        for (const auto& file : presets)
            all.push_back ({ "phrase " + file.getFileNameWithoutExtension(),
                             [file] (PlainSynthAudioProcessor& p) { applyPresetFile (p, file); }, phraseNotes(), phraseSeconds() });

        using Settings = benchprocessor::Settings;
        const auto held = [&all] (const char* name, int notes, std::function<void (PlainSynthAudioProcessor&)> more)
        {
            all.push_back ({ name,
                             [more] (PlainSynthAudioProcessor& p)
                             {
                                 for (const auto& [id, value] : Settings { { "physimouth", 0.0f }, { "voices", 10.0f }, { "sustain1", 1.0f } })
                                     setPlainParameter (p, id, value);
                                 more (p);
                             },
                             heldNotes (notes, 2.0), 2.0 });
        };
        const auto apply = [] (PlainSynthAudioProcessor& p, Settings settings)
        {
            for (const auto& [id, value] : settings)
                setPlainParameter (p, id, value);
        };

        held ("held oneVoice", 1, [] (PlainSynthAudioProcessor&) {});
        held ("held tenVoicesFormantAndBlend", 10, [apply] (PlainSynthAudioProcessor& p) { apply (p, { { "bpfilter1", 0.5f }, { "blend1", 1.0f } }); });
        held ("held tenVoicesWithBreath", 10, [apply] (PlainSynthAudioProcessor& p) { apply (p, { { "breathnoise", 0.5f } }); });
        held ("held fullPatch", 10, [apply] (PlainSynthAudioProcessor& p)
        {
            apply (p, benchprocessor::tractSettings);
            apply (p, benchprocessor::fullPatchSettings);
        });
        // The modulation paths at once: Aux envelope looping into tenseness, vibrato rate
        // and formant, the LFO on pitch, tenseness and level, a glide, vibrato, diplophonia,
        // pink breath into the aspiration and the formant pair with brightness.
        held ("held modulated", 4, [apply] (PlainSynthAudioProcessor& p)
        {
            apply (p, { { "env2on", 1.0f }, { "loop2", 1.0f }, { "attack2", 0.05f }, { "decay2", 0.2f }, { "2pw1", 0.6f },
                        { "2pw2", -0.8f }, { "2fs1", 0.3f }, { "lfowave", 0.25f }, { "lforate", 0.5f }, { "lfoend", 0.4f },
                        { "lfoquantize", 0.5f }, { "lfovolume", 0.5f }, { "pt1", 0.6f }, { "ps1", 0.2f }, { "rf1", 0.7f },
                        { "pl1", 0.5f }, { "os", 0.3f }, { "typenoise", 2.0f }, { "breathnoise", 0.7f }, { "freqnoise", 7.0f },
                        { "bpfilter1", 0.75f }, { "bpreso", 0.6f }, { "bpbright", 1.0f }, { "blend1", 0.4f }, { "md1", 1.0f },
                        { "mstrlphz", 6000.0f } });
        });
        // The output floor of every case.
        for (const auto& c : std::vector<Case> (all))
            all.push_back ({ c.name + nudged,
                             [setUp = c.setUp] (PlainSynthAudioProcessor& p)
                             {
                                 setUp (p);
                                 const float level = p.parameterState.getRawParameterValue ("volume1")->load();
                                 setPlainParameter (p, "volume1", level * (1.0f - 1.0f / 2097152.0f));
                             },
                             c.notes, c.seconds });
        return all;
    }

    enum class Tap { voices, output };

    std::vector<float> render (const Case& c, Tap tap)
    {
        auto p = benchprocessor::make ({});
        c.setUp (*p);
        p->prepareToPlay (sampleRate, blockSize);
        juce::AudioBuffer<float> noSamples (2, 0);
        juce::MidiBuffer noEvents;

        const int total = (int) (c.seconds * sampleRate);
        std::vector<float> out;
        out.reserve ((size_t) total * 2);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int start = 0; start < total; start += blockSize)
        {
            const int n = std::min (blockSize, total - start);
            midi.clear();
            for (const auto& note : c.notes)
            {
                if (note.start >= start && note.start < start + n)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note.note, note.velocity), note.start - start);
                if (note.end >= start && note.end < start + n)
                    midi.addEvent (juce::MidiMessage::noteOff (1, note.note), note.end - start);
            }
            buffer.setSize (2, n, false, false, true);
            buffer.clear();
            if (tap == Tap::output)
            {
                p->processBlock (buffer, midi);
            }
            else
            {
                // A block without samples writes the settings into the voices; then the
                // voices alone.
                p->processBlock (noSamples, noEvents);
                p->synth.renderNextBlock (buffer, midi, 0, n);
            }
            for (int i = 0; i < n; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    out.push_back (buffer.getSample (ch, i));
        }
        return out;
    }

    const char* tapName (Tap tap) { return tap == Tap::voices ? "voices" : "output"; }

    juce::File caseFile (const juce::File& folder, const juce::String& name, Tap tap)
    {
        return folder.getChildFile (name.replaceCharacter (' ', '_') + "." + tapName (tap) + ".f32");
    }

    bool renderCase (const Case& c, const juce::File& folder)
    {
        for (const auto tap : { Tap::voices, Tap::output })
        {
            // Every generator seeded from the clock is seeded alike in every build.
            SimplexNoise::fixSeedClock (1234567);
            const auto samples = render (c, tap);
            const auto file = caseFile (folder, c.name, tap);
            if (! file.replaceWithData (samples.data(), samples.size() * sizeof (float)))
            {
                std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
                return false;
            }
        }
        return true;
    }

    int renderAll (const juce::File& folder)
    {
        folder.createDirectory();
        for (const auto& c : cases())
        {
            // Each case in a process of its own: the random walks take streams in the order
            // their generators are built, which must not depend on the cases before.
            const pid_t child = fork();
            if (child == 0)
                _exit (renderCase (c, folder) ? 0 : 1);

            int status = 0;
            if (child < 0 || waitpid (child, &status, 0) != child || ! WIFEXITED (status) || WEXITSTATUS (status) != 0)
            {
                std::fprintf (stderr, "rendering %s failed\n", c.name.toRawUTF8());
                return 1;
            }
        }
        return 0;
    }

    std::vector<float> readCase (const juce::File& file)
    {
        juce::MemoryBlock data;
        if (! file.loadFileAsData (data))
            return {};
        std::vector<float> samples (data.getSize() / sizeof (float));
        std::memcpy (samples.data(), data.getData(), samples.size() * sizeof (float));
        return samples;
    }

    struct Difference
    {
        bool complete = false, finite = true;
        double rms = 0.0, db = -1000.0;
    };

    // RMS of b - a relative to the RMS of a, in dB.
    Difference difference (const juce::File& first, const juce::File& second)
    {
        const auto a = readCase (first), b = readCase (second);
        Difference d;
        d.complete = ! a.empty() && a.size() == b.size();
        if (! d.complete)
            return d;

        double signal = 0.0, error = 0.0;
        for (size_t i = 0; i < a.size(); ++i)
        {
            d.finite = d.finite && std::isfinite (a[i]) && std::isfinite (b[i]);
            signal += (double) a[i] * a[i];
            error += ((double) b[i] - a[i]) * ((double) b[i] - a[i]);
        }
        d.rms = std::sqrt (signal / (double) a.size());
        if (error > 0.0)
            d.db = 10.0 * std::log10 (error / std::max (signal, 1.0e-300));
        return d;
    }

    int compareAll (const juce::File& before, const juce::File& after)
    {
        bool ok = true;
        double worst = -1000.0;
        std::printf ("%-38s %10s %10s %10s %10s\n", "case", "voices rms", "voices dB", "output dB", "floor dB");
        for (const auto& c : cases())
        {
            if (c.name.endsWith (nudged))
                continue;

            const auto voices = difference (caseFile (before, c.name, Tap::voices), caseFile (after, c.name, Tap::voices));
            const auto output = difference (caseFile (before, c.name, Tap::output), caseFile (after, c.name, Tap::output));
            const auto floorFile = caseFile (before, c.name + nudged, Tap::output);
            const auto floor = difference (caseFile (before, c.name, Tap::output), floorFile);

            const bool pass = voices.complete && output.complete && voices.finite && output.finite && voices.rms > 1.0e-4
                              && voices.db < limitDb;
            ok = ok && pass;
            worst = std::max (worst, voices.db);

            std::printf ("%-38s %10.4f %10.1f %10.1f %10s%s\n", c.name.toRawUTF8(), voices.rms, voices.db, output.db,
                         floor.complete ? juce::String (floor.db, 1).toRawUTF8() : "",
                         pass ? "" : ! (voices.complete && output.complete) ? "  FAIL (missing)"
                                   : ! (voices.finite && output.finite)      ? "  FAIL (not finite)"
                                   : voices.rms <= 1.0e-4                     ? "  FAIL (silent)"
                                                                              : "  FAIL");
        }
        std::printf ("worst at the voices %.1f dB (limit %.0f dB): %s\n", worst, limitDb, ok ? "same sound" : "DIFFERENT");
        return ok ? 0 : 1;
    }
}

int main (int argc, char** argv)
{
    // Processors scan and create preset folders below HOME: keep them out of the user's own.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("brenvale-samesound-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    juce::ScopedJuceInitialiser_GUI juceInit;

    const juce::String mode = argc > 1 ? argv[1] : "";
    if (mode == "render" && argc == 3)
        return renderAll (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    if (mode == "compare" && argc == 4)
        return compareAll (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]),
                           juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]));

    std::fprintf (stderr, "usage: brenvale-samesound render <folder> | compare <before> <after>\n");
    return 2;
}
