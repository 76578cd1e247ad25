/*
 * Overrides parts of juce::Synthesiser. Voice stealing ranks voices in a fixed member array. The
 * controller and pedal handlers change voice or wheel state under the synthesiser's lock, before
 * the base handling or in place of it. The per-channel wheel value is read with the channel
 * clamped.
 */
#include "engine/RealtimeSynthesiser.h"

#include <algorithm>

juce::SynthesiserVoice* RealtimeSynthesiser::findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int,
                                                               int midiNoteNumber) const
{
    // Re-use the oldest notes first; protect the lowest and the highest held notes
    // (sustained ones too, released ones not).
    juce::SynthesiserVoice* low = nullptr;
    // Voices beyond the array's 64 slots are skipped, so they are never candidates.
    juce::SynthesiserVoice* top = nullptr;
    size_t count = 0;

    for (auto* voice : voices)
    {
        if (! voice->canPlaySound (soundToPlay) || count == candidates.size())
            continue;

        candidates[count++] = voice;

        // Released voices never become the protected low or top note.
        if (! voice->isPlayingButReleased())
        {
            const auto note = voice->getCurrentlyPlayingNote();
            if (low == nullptr || note < low->getCurrentlyPlayingNote())
                low = voice;
            if (top == nullptr || note > top->getCurrentlyPlayingNote())
                top = voice;
        }
    }

    // Oldest first, so each find_if below returns the oldest match.
    std::sort (candidates.begin(), candidates.begin() + (std::ptrdiff_t) count,
               [] (const juce::SynthesiserVoice* a, const juce::SynthesiserVoice* b) { return a->wasStartedBefore (*b); });

    // Only one note held: it is the one to protect.
    if (top == low)
        top = nullptr;

    const auto first = candidates.begin(), last = candidates.begin() + (std::ptrdiff_t) count;
    auto oldest = [&] (auto&& wanted) -> juce::SynthesiserVoice*
    {
        const auto found = std::find_if (first, last, wanted);
        return found != last ? *found : nullptr;
    };
    auto unprotected = [low, top] (const juce::SynthesiserVoice* v) { return v != low && v != top; };

    // A voice already on the same note is reused first, protected or not.
    if (auto* v = oldest ([=] (auto* c) { return c->getCurrentlyPlayingNote() == midiNoteNumber; }))
        return v;
    if (auto* v = oldest ([=] (auto* c) { return unprotected (c) && c->isPlayingButReleased(); }))
        return v;
    // Next come unprotected voices whose key is up but are not released, so a pedal holds them;
    // after those, any unprotected voice.
    if (auto* v = oldest ([=] (auto* c) { return unprotected (c) && ! c->isKeyDown(); }))
        return v;
    if (auto* v = oldest ([=] (auto* c) { return unprotected (c); }))
        return v;

    // Only protected voices left: the top note goes before the bass note.
    return top != nullptr ? top : low;
}

void RealtimeSynthesiser::handleController (int midiChannel, int controllerNumber, int controllerValue)
{
    // Controller 121 (reset all controllers) sets every channel's remembered wheel value back to
    // 8192 before the base class handles the rest.
    if (controllerNumber == 121)
    {
        const juce::ScopedLock sl (lock);
        std::fill (std::begin (lastPitchWheelValues), std::end (lastPitchWheelValues), centredPitchWheel);
    }

    juce::Synthesiser::handleController (midiChannel, controllerNumber, controllerValue);
}

void RealtimeSynthesiser::allNotesOff (int midiChannel, bool allowTailOff)
{
    {
        const juce::ScopedLock sl (lock);
        for (auto* voice : voices)
        {
            // A channel of 0 or below means every channel. The pedal flags are cleared first,
            // because SynthVoice::stopNote returns early while either flag is set.
            if (midiChannel <= 0 || voice->isPlayingChannel (midiChannel))
            {
                voice->setSustainPedalDown (false);
                voice->setSostenutoPedalDown (false);
            }
        }
    }

    juce::Synthesiser::allNotesOff (midiChannel, allowTailOff);
}

void RealtimeSynthesiser::handleSostenutoPedal (int midiChannel, bool isDown)
{
    if (isDown)
    {
        juce::Synthesiser::handleSostenutoPedal (midiChannel, isDown);
        return;
    }

    const juce::ScopedLock sl (lock);
    for (auto* voice : voices)
    {
        if (voice->isPlayingChannel (midiChannel) && voice->isSostenutoPedalDown())
        {
            voice->setSostenutoPedalDown (false);
            if (! (voice->isKeyDown() || voice->isSustainPedalDown()))
                stopVoice (voice, 1.0f, true);
        }
    }
}

int RealtimeSynthesiser::lastPitchWheel (int midiChannel) const noexcept
{
    // Channels outside 1..16 read the nearest end: 0 reads channel 1 and 17 reads channel 16.
    return lastPitchWheelValues[juce::jlimit (1, 16, midiChannel) - 1];
}
