// brenvale-render: loads a VST3 bundle as a host does and renders MIDI to a WAV file.
#include "tools/PluginHost.h"

#include <iostream>

namespace
{
void usage()
{
    std::cerr << "usage: brenvale-render --plugin PATH.vst3 --out FILE.wav [--rate HZ] [--block N]\n"
                 "                      [--midi FILE.mid] [--seconds S] [--set id=value]...\n"
                 "                      [--state-in FILE] [--state-out FILE]\n"
                 "Without --midi the built-in demo phrase is sung.\n";
}
}

int main (int argc, char** argv)
{
    // Declared before `host`, so JUCE is set up before the plug-in loads and torn down only after
    // `host` is destroyed.
    juce::ScopedJuceInitialiser_GUI juceInit;

    juce::String pluginPath, outPath, midiPath, stateIn, stateOut;
    // A negative `seconds` means none was given; any value at or below 0 is replaced below.
    double rate = 48000.0, seconds = -1.0;
    int block = 512;
    juce::StringArray sets;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        // Advances `i` past the value it returns. When a flag is the last argument it returns an
        // empty string, which parses as 0: "--rate" alone then fails the check below.
        auto next = [&]() -> juce::String { return i + 1 < argc ? juce::String (argv[++i]) : juce::String(); };

        // Any argument not listed here prints the usage and exits with 2 before anything is
        // loaded.
        if (arg == "--plugin") pluginPath = next();
        else if (arg == "--out") outPath = next();
        else if (arg == "--rate") rate = next().getDoubleValue();
        else if (arg == "--block") block = next().getIntValue();
        else if (arg == "--midi") midiPath = next();
        else if (arg == "--seconds") seconds = next().getDoubleValue();
        else if (arg == "--set") sets.add (next());
        else if (arg == "--state-in") stateIn = next();
        else if (arg == "--state-out") stateOut = next();
        else { usage(); return 2; }
    }

    if (pluginPath.isEmpty() || outPath.isEmpty() || rate <= 0.0 || block <= 0)
    {
        usage();
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    PluginHost host;
    juce::String error;

    // A relative path is taken from the working directory, as is every path below.
    if (! host.load (cwd.getChildFile (pluginPath), rate, block, error))
    {
        std::cerr << "brenvale-render: " << error << "\n";
        return 1;
    }

    if (stateIn.isNotEmpty())
    {
        juce::MemoryBlock mb;
        if (! cwd.getChildFile (stateIn).loadFileAsData (mb))
        {
            std::cerr << "brenvale-render: cannot read " << stateIn << "\n";
            return 1;
        }
        // The saved state goes in before the --set values, so those values override it.
        host.setState (mb);
    }

    for (const auto& s : sets)
    {
        // Splits at the first '=': "gain=0.5" gives "gain" and 0.5. An argument with no '=' gives
        // the whole text as id and the value 0.
        const auto id = s.upToFirstOccurrenceOf ("=", false, false);
        const auto value = s.fromFirstOccurrenceOf ("=", false, false);
        if (! host.setParameter (id, value.getFloatValue()))
        {
            std::cerr << "brenvale-render: unknown parameter " << id << "\n";
            return 1;
        }
    }

    juce::MidiBuffer midi;
    double length = 0.0;

    if (midiPath.isNotEmpty())
    {
        midi = host.readMidiFile (cwd.getChildFile (midiPath), length, error);
        // Failure shows only through `error`; an empty MIDI file is not an error here.
        if (error.isNotEmpty())
        {
            std::cerr << "brenvale-render: " << error << "\n";
            return 1;
        }
    }
    else
    {
        const auto phrase = PluginHost::demoPhrase();
        midi = host.notesToMidi (phrase);
        // `length` becomes the end of the latest note: notes at 0 for 1 and at 0.5 for 2 give 2.5.
        for (const auto& n : phrase)
            length = juce::jmax (length, n.start + n.length);
    }

    // With `length` 2.5 and no --seconds, this renders 4 seconds.
    if (seconds <= 0.0)
        seconds = length + 1.5; // room for the release and the effect tails

    const auto audio = host.render (midi, seconds);

    if (! PluginHost::writeWav (cwd.getChildFile (outPath), audio, rate))
    {
        std::cerr << "brenvale-render: cannot write " << outPath << "\n";
        return 1;
    }

    // Read after rendering, so the saved state is what the render left.
    if (stateOut.isNotEmpty() && ! cwd.getChildFile (stateOut).replaceWithData (host.getState().getData(), host.getState().getSize()))
    {
        std::cerr << "brenvale-render: cannot write " << stateOut << "\n";
        return 1;
    }

    // The peak is the largest absolute sample over all channels.
    std::cout << "rendered " << seconds << " s at " << rate << " Hz, peak "
              << audio.getMagnitude (0, audio.getNumSamples()) << ", to " << outPath << "\n";
    return 0;
}
