// Thousands of damaged copies of a real saved state go through the host's restore call. After
// each, a few blocks are rendered (finite, within the clip), then the good state is restored and
// must bring back every parameter exactly. The seed is fixed: a failure names its mutation.
#include "tests/support/CorruptInput.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>

using namespace corrupt;

namespace
{
struct Mutation
{
    std::string label;
    juce::MemoryBlock state;
};

class Mutator
{
public:
    Mutator (const juce::MemoryBlock& goodState, const ComponentState& parts)
        : good (goodState), layout (parts),
          textBegin (ComponentState::chunkAt + 8), textEnd (ComponentState::chunkAt + parts.block.getSize() - 1)
    {
    }

    std::vector<Mutation> all()
    {
        std::vector<Mutation> out;

        for (size_t length = 0; length < 300; ++length)
            out.push_back ({ "truncated to " + std::to_string (length), juce::MemoryBlock (good.getData(), length) });

        lengthFields (out);

        for (int i = 0; i < 1200; ++i)
            out.push_back (bitFlips());

        for (int i = 0; i < 1500; ++i)
            out.push_back (textEdit());

        for (int i = 0; i < 400; ++i)
            out.push_back (overwrite());

        return out;
    }

private:
    const juce::MemoryBlock& good;
    const ComponentState& layout;
    const size_t textBegin, textEnd; // the XML text of the plug-in's block
    juce::Random random { 0x5eed1e55 };

    char* bytesOf (juce::MemoryBlock& m) { return static_cast<char*> (m.getData()); }

    // Every length field of the layout at values a damaged file may hold.
    void lengthFields (std::vector<Mutation>& out)
    {
        const auto privateSizeAt = good.getSize() - 15 - 8;
        struct Field { const char* name; size_t at; int bytes; bool bigEndian; };
        const Field fields[] { { "VstW header length", 4, 4, true }, { "bank size", ComponentState::bankSizeAt, 4, true },
                               { "chunk size", ComponentState::chunkSizeAt, 4, true }, { "text length", ComponentState::chunkAt + 4, 4, false },
                               { "private data size", privateSizeAt, 8, false } };
        const juce::int64 values[] { 0, 1, -1, -8, -(juce::int64) good.getSize(), (juce::int64) 0x7fffffff, (juce::int64) 0x80000000,
                                     (juce::int64) 0xffffffff, (juce::int64) good.getSize(), 3000 };

        for (const auto& field : fields)
        {
            for (auto value : values)
            {
                auto state = good;
                auto* at = bytesOf (state) + field.at;
                for (int b = 0; b < field.bytes; ++b)
                {
                    const int shift = 8 * (field.bigEndian ? field.bytes - 1 - b : b);
                    at[b] = (char) ((juce::uint64) value >> shift);
                }
                out.push_back ({ std::string (field.name) + " = " + std::to_string (value), state });
            }
        }
    }

    Mutation bitFlips()
    {
        auto state = good;
        const int flips = 1 + random.nextInt (8);
        std::string label = "bits flipped at";
        for (int i = 0; i < flips; ++i)
        {
            // Half of them in the headers and the private data, where the lengths live.
            const bool inText = random.nextBool();
            const auto at = inText ? textBegin + (size_t) random.nextInt ((int) (textEnd - textBegin))
                                   : (size_t) random.nextInt ((int) good.getSize());
            const int bit = random.nextInt (8);
            bytesOf (state)[at] ^= (char) (1 << bit);
            label += " " + std::to_string (at) + "." + std::to_string (bit);
        }
        return { label, state };
    }

    // Edits of the XML text, with the block's length field following the text or not.
    Mutation textEdit()
    {
        static const char* const tokens[] { "<", ">", "/>", "</a>", "<a>", "<a ", "\"", "'", "&", "&#0;", "&#xD800;", "&amp;",
                                            "nan", "inf", "-inf", "1e308", "\xff", "\xc0\xaf", "\xf0", "<!--", "-->",
                                            "<![CDATA[", "]]>", "<?", "?>", "<!DOCTYPE a>", "=", " ", "PARAM", "id=\"voices\"" };
        auto text = std::string (static_cast<const char*> (good.getData()) + textBegin, textEnd - textBegin);
        std::string label;
        const auto position = [&] { return (size_t) random.nextInt ((int) text.size() + 1); };

        switch (random.nextInt (5))
        {
            case 0:
            {
                const auto at = position();
                const auto* token = tokens[random.nextInt ((int) std::size (tokens))];
                text.insert (at, token);
                label = "inserted " + juce::String (token).quoted().toStdString() + " at " + std::to_string (at);
                break;
            }
            case 1:
            {
                const auto at = position();
                const auto count = (size_t) random.nextInt (40);
                text.erase (at, count);
                label = "erased " + std::to_string (count) + " at " + std::to_string (at);
                break;
            }
            case 2:
            {
                const auto at = position();
                const auto count = std::min ((size_t) random.nextInt (200), text.size() - at);
                const int times = 1 + random.nextInt (50);
                const auto piece = text.substr (at, count);
                for (int i = 0; i < times; ++i)
                    text.insert (at, piece);
                label = "repeated " + std::to_string (count) + " at " + std::to_string (at) + " x" + std::to_string (times);
                break;
            }
            case 3:
            {
                // A value becomes something else.
                static const char* const values[] { "nan", "inf", "-inf", "1e308", "-1e39", "", "x", "1e-320", "99999999999" };
                const auto quote = text.find ("value=\"", position());
                if (quote == std::string::npos)
                    return textEdit();
                const auto start = quote + 7, end = text.find ('"', start);
                const auto* value = values[random.nextInt ((int) std::size (values))];
                text.replace (start, end - start, value);
                label = "value at " + std::to_string (start) + " = " + value;
                break;
            }
            default:
            {
                const auto at = position();
                const auto* open = random.nextBool() ? "<a>" : "<!--</a>-->";
                const int depth = 1 + random.nextInt (5000);
                std::string nest;
                for (int i = 0; i < depth; ++i)
                    nest += open;
                text.insert (at, nest);
                label = "inserted " + std::to_string (depth) + " x " + open + " at " + std::to_string (at);
                break;
            }
        }

        const bool lengthFollows = random.nextInt (4) != 0;
        const auto length = (juce::int32) (lengthFollows ? text.size() : textEnd - textBegin);
        return { label + (lengthFollows ? "" : ", old length"), layout.withBlock (stateBlock (text, length)).write() };
    }

    Mutation overwrite()
    {
        auto state = good;
        const auto at = (size_t) random.nextInt ((int) good.getSize());
        const int count = 1 + random.nextInt (16);
        for (int i = 0; i < count && at + (size_t) i < state.getSize(); ++i)
            bytesOf (state)[at + (size_t) i] = (char) random.nextInt (256);
        return { std::to_string (count) + " random bytes at " + std::to_string (at), state };
    }
};
}

TEST (StateRestoreFuzz, DamagedCopiesOfARealStateNeverHurt)
{
    PluginHost host;
    load (host);
    for (auto [id, value] : { std::pair { "voices", 7.0f }, { "pw1", 0.2f }, { "midhz", 900.0f }, { "mideq", -3.0f },
                              { "tonguex", 0.3f }, { "attack1", 0.05f } })
        host.setParameter (id, value);
    const auto good = host.getComponentState();
    const auto values = ourValues (host);

    ComponentState layout;
    ASSERT_TRUE (layout.read (good));
    const auto mutations = Mutator (good, layout).all();
    ASSERT_GT (mutations.size(), 3000u);

    const auto note = host.notesToMidi ({ { 0.0, 0.015, 60, 0.8f } });
    for (const auto& m : mutations)
    {
        host.setComponentState (m.state);
        ASSERT_TRUE (finiteAndClipped (host.render (note, 3 * 512 / 48000.0))) << m.label;

        host.setComponentState (good);
        ASSERT_EQ (ourValues (host), values) << m.label;
    }

    expectSinging (host);
}
