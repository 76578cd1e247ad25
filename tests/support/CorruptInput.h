#pragma once

// Building blocks of the damaged-input tests: the component state as the plug-in's VST3
// wrapper writes it, taken apart and put together again, and the checks that an instance still
// sings after it was handed something broken.
#include "engine/ParamDefinition.h"
#include "tools/PluginHost.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace corrupt
{
inline juce::File bundlePath() { return juce::File (BRENVALE_VST3_PATH); }

inline juce::File userFolder()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Quillmoor/Brenvale Synth");
}

// The bytes, whatever they are (no decoding as text).
inline std::string bytesOf (const juce::MemoryBlock& data)
{
    return std::string (static_cast<const char*> (data.getData()), data.getSize());
}

inline std::string fileBytes (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return bytesOf (data);
}

inline std::string lowerCase (std::string s)
{
    for (auto& c : s)
        c = (char) std::tolower ((unsigned char) c);
    return s;
}

inline void load (PluginHost& host)
{
    juce::String error;
    ASSERT_TRUE (host.load (bundlePath(), 48000.0, 512, error)) << error;
}

// Normalised values of our parameters, in table order.
inline std::vector<float> ourValues (const PluginHost& host)
{
    std::vector<float> values;
    for (const auto& def : paramDefinitions)
        values.push_back (host.getParameterNormalised (def.id));
    return values;
}

// Every sample finite and within the output clip.
inline bool finiteAndClipped (const juce::AudioBuffer<float>& audio)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (! std::isfinite (audio.getSample (ch, i)) || std::abs (audio.getSample (ch, i)) > 1.0f)
                return false;
    return true;
}

// A sung note after the damage: finite, clipped and heard.
inline void expectSinging (PluginHost& host, const juce::MidiBuffer& extra = {})
{
    auto midi = host.notesToMidi ({ { 0.0, 0.3, 57, 0.8f } });
    midi.addEvents (extra, 0, -1, 0);
    const auto audio = host.render (midi, 0.4);
    EXPECT_TRUE (finiteAndClipped (audio));
    EXPECT_GT (audio.getRMSLevel (0, 0, audio.getNumSamples()), 1.0e-4f);
}

// The plug-in's own state block: "VC2!", the text's length, the text, a zero byte.
inline juce::MemoryBlock stateBlock (const std::string& text, juce::int32 length)
{
    juce::MemoryBlock block;
    block.append ("VC2!", 4);
    const auto le = juce::ByteOrder::swapIfBigEndian ((juce::uint32) length);
    block.append (&le, 4);
    block.append (text.data(), text.size());
    block.append ("", 1);
    return block;
}

inline juce::MemoryBlock stateBlock (const std::string& text) { return stateBlock (text, (juce::int32) text.size()); }

// The component state the wrapper writes: a 16-byte "VstW" header, a 160-byte "CcnK" bank
// header whose last field is the chunk's size, then the chunk: the plug-in's block followed by
// eight zero bytes, JUCE's private data, its 64-bit size and "JUCEPrivateData".
struct ComponentState
{
    static constexpr size_t bankAt = 16, bankSizeAt = 20, chunkSizeAt = 172, chunkAt = 176;
    static constexpr const char* privateMagic = "JUCEPrivateData";

    juce::MemoryBlock headers; // VstW and CcnK, 176 bytes
    juce::MemoryBlock block;   // the plug-in's own
    juce::MemoryBlock privateData;

    static juce::uint32 bigEndianAt (const juce::MemoryBlock& m, size_t at)
    {
        return juce::ByteOrder::bigEndianInt (static_cast<const char*> (m.getData()) + at);
    }

    static void setBigEndianAt (juce::MemoryBlock& m, size_t at, juce::uint32 value)
    {
        const auto be = juce::ByteOrder::swapIfLittleEndian (value);
        m.copyFrom (&be, (int) at, 4);
    }

    static void setLittleEndian64At (juce::MemoryBlock& m, size_t at, juce::uint64 value)
    {
        const auto le = juce::ByteOrder::swapIfBigEndian (value);
        m.copyFrom (&le, (int) at, 8);
    }

    // Takes a saved state apart; false when it does not have the layout above.
    bool read (const juce::MemoryBlock& saved)
    {
        const auto* bytes = static_cast<const char*> (saved.getData());
        if (saved.getSize() < chunkAt + 9 + 8 + 8 + 15 || std::memcmp (bytes, "VstW", 4) != 0
            || std::memcmp (bytes + bankAt, "CcnK", 4) != 0 || bigEndianAt (saved, chunkSizeAt) != saved.getSize() - chunkAt)
            return false;

        const auto n = juce::ByteOrder::littleEndianInt (bytes + chunkAt + 4);
        const auto blockSize = (size_t) n + 9;
        const auto tail = saved.getSize() - chunkAt - blockSize; // zero word, private data, size, magic
        if (std::memcmp (bytes + chunkAt, "VC2!", 4) != 0 || tail < 8 + 8 + 15
            || std::memcmp (bytes + saved.getSize() - 15, privateMagic, 15) != 0)
            return false;

        headers = juce::MemoryBlock (bytes, chunkAt);
        block = juce::MemoryBlock (bytes + chunkAt, blockSize);
        privateData = juce::MemoryBlock (bytes + chunkAt + blockSize + 8, tail - 8 - 8 - 15);
        return true;
    }

    // The state with the sizes in the headers made to fit.
    juce::MemoryBlock write() const
    {
        juce::MemoryBlock chunk (block);
        const juce::uint64 zero = 0;
        chunk.append (&zero, 8);
        chunk.append (privateData.getData(), privateData.getSize());
        const auto le = juce::ByteOrder::swapIfBigEndian ((juce::uint64) privateData.getSize());
        chunk.append (&le, 8);
        chunk.append (privateMagic, 15);

        auto out = headers;
        setBigEndianAt (out, bankSizeAt, (juce::uint32) (160 - 8 + chunk.getSize()));
        setBigEndianAt (out, chunkSizeAt, (juce::uint32) chunk.getSize());
        out.append (chunk.getData(), chunk.getSize());
        return out;
    }

    ComponentState withBlock (const juce::MemoryBlock& newBlock) const
    {
        auto copy = *this;
        copy.block = newBlock;
        return copy;
    }
};
} // namespace corrupt
