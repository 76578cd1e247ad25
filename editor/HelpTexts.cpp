/*
 * Holds the help box's fixed table of control IDs and their texts and serves it two ways: helpText
 * joins every entry into one text, built once on first use, and lookUp finds the text for one
 * control ID by walking the table. The texts are stored as UTF-8 byte strings, some with
 * characters outside ASCII, so both paths convert them with fromUTF8 rather than relying on the
 * default char conversion.
 */
#include "editor/HelpTexts.h"

namespace quillmoor::helpTexts
{
    // The array's size is numEntries: more initializers than that fail to compile, and fewer leave
    // the trailing entries value-initialized, with a null key and text. Several IDs share one text
    // (velocity1 and velocity2, choiron2 to choiron4) because lookUp matches each control by its
    // own key. Keys are compared exactly, so each must equal the component ID of its control.
    const std::array<Entry, numEntries> entries { {
        { "ps1", "Pitch offset at note start." },
        { "pe1", "Pitch offset the note glides to and holds, up to 36 semitones either way." },
        { "pt1", "Glide time from the Start offset to the Sus offset, 10 ms to 6.3 s. At the minimum the note starts at Sus." },
        { "os", "Pitch smoothing: how long the voice takes to slide to a new pitch, up to 1 s. Also softens bends and the LFO." },
        { "pw1", "Tension of the vocal folds: low is soft and breathy, high is pressed and bright." },
        { "rf1", "Vibrato depth (6 Hz unless the Aux envelope moves it), with a slow random drift of the pitch." },
        { "pl1", "Diplophonia: alternate glottal pulses get tighter and slacker, for a rough, creaky voice." },
        { "md1", "Instantly transpose the Glottis tuning one octave lower, but not affecting anyhthing else, like BP filters. Hence setting a one octave offset." },
        { "blend1", "Blends in Osc2, a buzzy multi-pulse oscillator, up to 80% of the source." },
        { "mstrlphz", "Soft low-pass on the glottal source and Osc2, 600 Hz to 8 kHz: lower is duller." },
        { "velocity1", "MIDI velocity sensivity: set 9 for maximum standard sensivity, and 10 for extreme sensivity at low velocities." },
        { "velocity2", "MIDI velocity sensivity: set 9 for maximum standard sensivity, and 10 for extreme sensivity at low velocities." },
        { "env2on", "Switches on the Aux envelope, which moves Tight, the vibrato rate and the BP filter frequency by the three depth knobs beside it." },
        { "loop2", "Loop the Aux envelope like an LFO, with the rate controlled by Attack and Decay times. Rate can go very high producing distortions. Sustain controls the loop depth offset, if sustain = maximum : loop removed." },
        { "2pw1", "Aux envelope modulation depth for Tight (positive or negative)." },
        { "2pw2", "Aux envelope modulation depth for Vibrato Rate (additive/subsubtractive). Base rate defaults to 6 Hz." },
        { "2fs1", "Aux envelope modulation of the BP filter frequency, up to 36 semitones either way. Heard only with the BP filters on." },
        { "breathnoise", "Breath noise fed into the glottal source as aspiration. With the virtual mouth on it also sets how loud Frica~ can be." },
        { "freqnoise", "Moves the breath noise's filters up or down from the played note, up to 48 semitones." },
        { "typenoise", "Selects the noise source type: Blue (bright), White (flat), or Pink (dark)." },
        { "fricative", "Hissing fricative noise added to the mouth's sound. Needs the virtual mouth on and some breath Level." },
        { "bpfilter1", "Two band-pass formant filters that follow the note, in four vowel settings ([ao], [\xc3\xa6], [ou], [ue]); off leaves the source unfiltered." },
        { "bpshift1", "Raises both BP filters above the played note, 0 to 24 semitones (12 is one octave)." },
        { "bpreso", "Resonance of the BP filters: higher gives narrower, more vocal peaks." },
        { "bpbright", "Adds more of the source's upper harmonics for a brighter, more present tone." },
        { "lfowave", "LFO shape: off, sine, triangle, square or random. Off stops all three LFO depths." },
        { "lforate", "LFO speed, 0.1 to 10 Hz." },
        { "lfoend", "LFO depth on pitch, up to about 3.5 semitones either way." },
        { "lfoquantize", "LFO depth on Tight: the voice tightens and relaxes with the LFO." },
        { "lfovolume", "LFO depth on level (tremolo)." },
        { "sliderXY", " XY space sets the main mouth shape, the vowel selection depends on the vowel priority preset : \"Character\"." },
        { "modeconstrs", "Selects a vowel priority preset. Each preset shifts the XY space. Preset 5 allows lips modulation." },
        { "constrx", "Character 5: where the mouth closes, from mid-tongue (0) to open lips (1). The Rate knob swings it for babbling." },
        { "varirate", "Modulation speed of the tongue position when Character 5 is active." },
        { "physireso", "Resonance of the virtual mouth: lower values damp the reflection at the glottis for a softer vowel." },
        { "physimouth", "Activates the virtual mouth simulation. May cause heavy filtering if band-pass filters are already active." },
        { "chaosx", "Depth of the chaos modulation on the tongue position (X)." },
        { "chaosy", "Depth of the chaos modulation on the tongue height (Y)." },
        { "chaosrate", "Speed of the chaos modulation, 0.01 to 20 Hz." },
        { "chaostype", "Kind of chaos: 0 wanders smoothly, 1 jumps between random places." },
        { "chaosmu", "Spread of the chaos: widens the range of speeds and makes the jumps wilder." },
        { "choiron2", "Activate the \"Choir Room\" effect for this channel." },
        { "choiron3", "Activate the \"Choir Room\" effect for this channel." },
        { "choiron4", "Activate the \"Choir Room\" effect for this channel." },
        { "spread", "Delay of the three Choir Room voices: from 2 to 4 ms (thickening) to 100 to 250 ms (distinct singers)." },
        { "tunings", "Adds a pitch-shifted copy to the Choir Room: 10 or 20 cents detuned, a fourth or a fifth up." },
        { "wetmix", "Choir Room dry/wet balance, up to an even mix." },
        { "delay", "Delay time, 10 to 200 ms." },
        { "regen", "Feedback between the two delay lines: more repeats." },
        { "mod", "Depth and speed of the wobble of the delay times: chorus." },
        { "shimmer", "Reverb amount. Settings above 50% introduce pitched shimmer reverb." },
        { "fxon", "Switches on the delay, chorus and reverb." },
        { "a4tune", "Reference tuning. You can double-click on that to enter a precise value." },
        { "pbrange", "Pitch-bend range, 1 to 12 semitones; applies from the next note or wheel move." },
        { "voices", "Set the maximum voice polyphony. Higher release times require more voices to prevent stealing, but also more CPU load." },
    } };

    const juce::String& helpText()
    {
        // Built by an immediately called lambda in a function-local static, so the join runs once,
        // on the first call, with the thread-safe initialization C++ gives such statics; later
        // calls return a reference to the same String, which lives until the program ends.
        static const juce::String text = []
        {
            juce::String all;
            for (const auto& entry : entries)
                all << "|" << entry.key << "|" << juce::String::fromUTF8 (entry.text) << "\n";
            return all;
        }();
        return text;
    }

    // Runs on every timer tick while the mouse is over a control, so it walks the table
    // rather than splitting the joined text again.
    juce::String lookUp (const juce::String& componentID)
    {
        // A linear scan in table order: the first exact, case-sensitive match wins, and its text
        // is converted anew on each call. Example: "lforate" gives "LFO speed, 0.1 to 10 Hz.";
        // "lforat", an empty ID or any unknown ID gives an empty String.
        for (const auto& entry : entries)
            if (componentID == entry.key)
                return juce::String::fromUTF8 (entry.text);
        return {};
    }
}
