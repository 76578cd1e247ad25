// Fixed-seed renders for comparing two builds of the engine sample for sample.
//
//   brenvale-samesound render <folder>            one <case>.f32 per case (stereo, interleaved)
//   brenvale-samesound compare <before> <after>   level of the difference per case
//
// compare exits with 1 when a case differs by -100 dB or more (RMS of the difference
// relative to the RMS of the first render), when either render is not finite, or when a
// case is missing. The cases: the demo phrase sung with every factory preset, and the
// benchmark patches with held notes.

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
                benchprocessor::set (p, param->getStringAttribute ("id").toRawUTF8(), (float) param->getDoubleAttribute ("value"));
    }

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
                                     benchprocessor::set (p, id, value);
                                 more (p);
                             },
                             heldNotes (notes, 2.0), 2.0 });
        };
        const auto apply = [] (PlainSynthAudioProcessor& p, Settings settings)
        {
            for (const auto& [id, value] : settings)
                benchprocessor::set (p, id, value);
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
        return all;
    }

    std::vector<float> render (const Case& c)
    {
        auto p = benchprocessor::make ({});
        c.setUp (*p);
        p->prepareToPlay (sampleRate, blockSize);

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
            p->processBlock (buffer, midi);
            for (int i = 0; i < n; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    out.push_back (buffer.getSample (ch, i));
        }
        return out;
    }

    juce::File caseFile (const juce::File& folder, const juce::String& name)
    {
        return folder.getChildFile (name.replaceCharacter (' ', '_') + ".f32");
    }

    int renderAll (const juce::File& folder)
    {
        folder.createDirectory();
        for (const auto& c : cases())
        {
            // Every generator seeded from the clock is seeded alike in every build.
            SimplexNoise::fixSeedClock (1234567);
            const auto samples = render (c);
            if (! caseFile (folder, c.name).replaceWithData (samples.data(), samples.size() * sizeof (float)))
            {
                std::fprintf (stderr, "cannot write %s\n", caseFile (folder, c.name).getFullPathName().toRawUTF8());
                return 1;
            }
            std::printf ("rendered %s\n", c.name.toRawUTF8());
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

    int compareAll (const juce::File& before, const juce::File& after)
    {
        bool ok = true;
        double worst = -1000.0;
        for (const auto& c : cases())
        {
            const auto a = readCase (caseFile (before, c.name)), b = readCase (caseFile (after, c.name));
            if (a.empty() || a.size() != b.size())
            {
                std::printf ("%-40s missing or of another length\n", c.name.toRawUTF8());
                ok = false;
                continue;
            }

            double signal = 0.0, difference = 0.0;
            bool finite = true;
            for (size_t i = 0; i < a.size(); ++i)
            {
                finite = finite && std::isfinite (a[i]) && std::isfinite (b[i]);
                signal += (double) a[i] * a[i];
                difference += ((double) b[i] - a[i]) * ((double) b[i] - a[i]);
            }
            const double db = difference > 0.0 ? 10.0 * std::log10 (difference / std::max (signal, 1.0e-300)) : -1000.0;
            const double rms = std::sqrt (signal / (double) a.size());
            worst = std::max (worst, db);
            const bool pass = finite && db < limitDb && rms > 1.0e-4;
            ok = ok && pass;
            std::printf ("%-40s rms %.4f  difference %8.1f dB%s\n", c.name.toRawUTF8(), rms, db,
                         pass ? "" : (finite ? (rms > 1.0e-4 ? "  FAIL" : "  FAIL (silent)") : "  FAIL (not finite)"));
        }
        std::printf ("worst %.1f dB (limit %.0f dB): %s\n", worst, limitDb, ok ? "same sound" : "DIFFERENT");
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
