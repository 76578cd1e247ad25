// Thousands of damaged copies of a real saved state go through the host's restore call. After
// each, a few blocks are rendered (finite, within the clip), then the good state is restored and
// must bring back every parameter exactly. And whatever an instance saves after any of them, or
// after a state whose values lie beyond their ranges or off their grids, a second instance
// restores to the same values. The seed is fixed: a failure names its mutation.
#include "tests/support/CorruptInput.h"
#include "tests/support/DirectHostKit.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>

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

    // Documents of the good state's form whose values are numbers the parameters cannot hold as
    // they stand: beyond an end, off a grid, the largest floats, float bit patterns of any size.
    // Such a state is restored (each parameter clamps, snaps or takes its default), and what the
    // instance then saves has to be what it holds. Each value everywhere at once comes twice in
    // a row, so that the second finds the parameters already where the first took them.
    std::vector<Mutation> values (int count)
    {
        const auto text = std::string (static_cast<const char*> (good.getData()) + textBegin, textEnd - textBegin);
        struct Value { size_t start, end; const ParamDefinition* def; };
        std::vector<Value> spans;

        for (auto at = text.find ("<PARAM "); at != std::string::npos; at = text.find ("<PARAM ", at + 1))
        {
            const auto idStart = text.find ("id=\"", at) + 4, valueStart = text.find ("value=\"", at) + 7;
            const auto id = text.substr (idStart, text.find ('"', idStart) - idStart);
            for (const auto& def : paramDefinitions)
                if (id == def.id)
                    spans.push_back ({ valueStart, text.find ('"', valueStart), &def });
        }
        EXPECT_EQ (spans.size(), (size_t) numParams);

        // The spans from last to first, so that earlier ones keep their places.
        const auto withValues = [&] (const std::function<std::string (const ParamDefinition&)>& valueOf, const std::vector<bool>& chosen)
        {
            auto edited = text;
            for (size_t i = spans.size(); i-- > 0;)
                if (chosen[i])
                    edited.replace (spans[i].start, spans[i].end - spans[i].start, valueOf (*spans[i].def));
            return layout.withBlock (stateBlock (edited)).write();
        };

        std::vector<Mutation> out;
        const std::vector<bool> all (spans.size(), true);

        for (const char* everywhere : { "3.4028234663852886e38", "3.4028235e38", "-3.4028235e38", "3.40282347e+38", "1e25", "-100",
                                        "1e-45", "-0" })
            for (const char* when : { "", " again" })
                out.push_back ({ std::string ("every value ") + everywhere + when, withValues ([=] (auto&) { return everywhere; }, all) });

        for (const char* end : { "maximum", "minimum" })
            for (const char* when : { "", " again" })
                out.push_back ({ std::string ("every value one float step beyond its ") + end + when,
                                 withValues ([=] (const ParamDefinition& def) { return beyond (def, std::strcmp (end, "maximum") == 0); }, all) });

        while ((int) out.size() < count)
        {
            std::vector<bool> chosen (spans.size(), false);
            const int changed = 1 + random.nextInt (random.nextBool() ? 3 : (int) spans.size());
            for (int i = 0; i < changed; ++i)
                chosen[(size_t) random.nextInt ((int) spans.size())] = true;

            std::string label = "values";
            const auto state = withValues ([&] (const ParamDefinition& def)
            {
                const auto value = oddNumber (def);
                label += std::string (" ") + def.id + "=" + value;
                return value;
            }, chosen);
            out.push_back ({ label, state });
        }

        return out;
    }

private:
    static std::string number (const char* format, double value)
    {
        char digits[64];
        std::snprintf (digits, sizeof (digits), format, value);
        return digits;
    }

    // The float one step past the parameter's end.
    static std::string beyond (const ParamDefinition& def, bool maximum)
    {
        return number ("%.9g", maximum ? std::nextafter ((float) def.maximum, FLT_MAX) : std::nextafter ((float) def.minimum, -FLT_MAX));
    }

    std::string oddNumber (const ParamDefinition& def)
    {
        const auto span = def.maximum - def.minimum;
        switch (random.nextInt (6))
        {
            case 0:
            {
                // Any finite float, of any size.
                float f;
                do
                {
                    const auto bits = (juce::uint32) random.nextInt();
                    std::memcpy (&f, &bits, sizeof (f));
                } while (! std::isfinite (f));
                return number ("%.9g", f);
            }
            case 1: // beyond an end by up to 10^30 spans
                return number ("%.17g", random.nextBool() ? def.maximum + span * std::pow (10.0, 30.0 * random.nextDouble())
                                                          : def.minimum - span * std::pow (10.0, 30.0 * random.nextDouble()));
            case 2: // off the grid (or anywhere inside a range without one), with all the digits a double has
            {
                const auto step = def.interval > 0.0 ? def.interval : span / 100.0;
                const auto steps = std::floor (span / step);
                return number ("%.17g", def.minimum + step * (std::floor (random.nextDouble() * steps) + random.nextDouble()));
            }
            case 3:
                return beyond (def, random.nextBool());
            case 4: // an end exactly, or halfway between two steps
                return random.nextBool() ? number ("%.9g", random.nextBool() ? def.maximum : def.minimum)
                                         : number ("%.17g", def.minimum + (def.interval > 0.0 ? def.interval : span / 7.0) * 1.5);
            default:
            {
                static const char* const extremes[] { "3.4028234663852886e38", "3.4028235e38", "-3.4028235e38", "3.40282347e+38",
                                                      "1e25", "-1e25", "-100", "1e-45", "-1e-45", "1.17549435e-38", "-0", "0" };
                return extremes[random.nextInt ((int) std::size (extremes))];
            }
        }
    }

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

namespace
{
// The values of our parameters as a component state holds them, as floats, in table order.
std::vector<float> savedValues (const std::vector<char>& state)
{
    ComponentState parts;
    if (! parts.read (juce::MemoryBlock (state.data(), state.size())))
        return {};

    const auto xml = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (parts.block.getData()) + 8,
                                                              (int) parts.block.getSize() - 9));
    if (xml == nullptr)
        return {};

    std::map<juce::String, float> byId;
    for (const auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        byId[param->getStringAttribute ("id")] = (float) param->getDoubleAttribute ("value");

    std::vector<float> values;
    for (const auto& def : paramDefinitions)
        values.push_back (byId.count (def.id) != 0 ? byId[def.id] : -1.0f);
    return values;
}
}

// Whatever an instance saves after a restore, a second instance restores exactly: the same value
// for every parameter, which it saves again as the first did. Over every mutation above and
// thousands whose values lie beyond their ranges or off their grids. Through the direct host,
// which restores as a host does (the component's state, then the controller's) and adds nothing.
TEST (StateRestoreFuzz, WhatIsSavedAfterAnyRestoreRestoresExactly)
{
    DirectVst3Host first, second;
    ASSERT_NO_FATAL_FAILURE (direct::start (first));
    ASSERT_NO_FATAL_FAILURE (direct::start (second));

    std::vector<Steinberg::Vst::ParamID> ids;
    for (const auto& def : paramDefinitions)
        ids.push_back (first.findParameter (def.id).value_or (0));
    const auto controllerValues = [&ids] (DirectVst3Host& host)
    {
        std::vector<double> values;
        for (const auto id : ids)
            values.push_back (host.getParamNormalized (id));
        return values;
    };
    const auto restore = [] (DirectVst3Host& host, const std::vector<char>& state)
    {
        host.setState (state);
        host.setControllerState (state);
    };

    for (auto [id, value] : { std::pair { "voices", 0.625 }, { "pw1", 0.2 }, { "choiron2", 1.0 }, { "fxon", 1.0 }, { "attack1", 0.05 } })
        first.setParamNormalized (*first.findParameter (id), value);
    const auto goodBytes = first.getState();
    const juce::MemoryBlock good (goodBytes.data(), goodBytes.size());

    ComponentState layout;
    ASSERT_TRUE (layout.read (good));
    Mutator mutator (good, layout);
    auto mutations = mutator.all();
    const auto odd = mutator.values (17000);
    mutations.insert (mutations.end(), odd.begin(), odd.end());
    ASSERT_GE (mutations.size(), 20000u);

    for (const auto& m : mutations)
    {
        restore (first, std::vector<char> (static_cast<const char*> (m.state.getData()),
                                          static_cast<const char*> (m.state.getData()) + m.state.getSize()));
        const auto saved = first.getState();
        restore (second, saved);

        ASSERT_EQ (controllerValues (second), controllerValues (first)) << m.label;
        const auto values = savedValues (saved);
        ASSERT_EQ (values.size(), (size_t) numParams) << m.label;
        ASSERT_EQ (savedValues (second.getState()), values) << m.label;
    }
}
