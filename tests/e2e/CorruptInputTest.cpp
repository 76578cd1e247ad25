// Damaged song states, presets and controller maps, and malformed MIDI, handed to the plug-in
// through the VST3 interface as a host hands them over: states through the host's restore call,
// files placed in the user folder before the instance is made. Each is ignored or repaired, the
// instance keeps singing, and the user's files stay as they were.
#include "guard/XmlInputGuard.h"
#include "tests/support/CorruptInput.h"
#include "tests/support/StartupPreset.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

using namespace corrupt;
using quillmoor::XmlInputGuard;

namespace
{
std::string repeated (const std::string& s, int n)
{
    std::string out;
    out.reserve (s.size() * (size_t) n);
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

std::string nested (int depth) { return repeated ("<a>", depth) + repeated ("</a>", depth); }

// The normalised value a parameter of ours has at its table default.
float defaultOf (const PluginHost& host, const char* id)
{
    return host.instance()->getParameters()[host.findParameter (id)]->getDefaultValue();
}

// An instance with the state `saved` was taken from (values A), then moved to other values (B);
// B's own state restores B.
class DamagedState : public ::testing::Test
{
protected:
    PluginHost host;
    ComponentState layout;
    juce::MemoryBlock savedA, savedB;
    std::vector<float> valuesA, valuesB;

    void SetUp() override
    {
        load (host);
        host.setParametersToDefaults();
        for (auto [id, value] : { std::pair { "voices", 7.0f }, { "pw1", 0.2f }, { "midhz", 900.0f }, { "fxon", 0.0f } })
            host.setParameter (id, value);
        valuesA = ourValues (host);
        savedA = host.getComponentState();
        ASSERT_TRUE (layout.read (savedA)) << "the wrapper's layout changed";

        for (auto [id, value] : { std::pair { "voices", 3.0f }, { "pw1", 0.9f }, { "midhz", 2500.0f } })
            host.setParameter (id, value);
        valuesB = ourValues (host);
        savedB = host.getComponentState();
        ASSERT_NE (valuesA, valuesB);
    }

    // Restores `state` over B; the outcome must be B untouched, or A when `mayRestore`.
    void expectIgnored (const juce::MemoryBlock& state, const std::string& label, bool mayRestore = false)
    {
        host.setComponentState (savedB);
        ASSERT_EQ (ourValues (host), valuesB);

        host.setComponentState (state);
        const auto after = ourValues (host);
        if (mayRestore)
            EXPECT_TRUE (after == valuesB || after == valuesA) << label;
        else
            EXPECT_EQ (after, valuesB) << label;

        EXPECT_TRUE (finiteAndClipped (host.render ({}, 1024 / 48000.0))) << label;
    }
};
}

// The wrapper reads the lengths inside the component state before the plug-in sees any of it.
TEST_F (DamagedState, ComponentStatesWithWrongLengthsAreIgnored)
{
    for (size_t length = 4; length < ComponentState::chunkAt; ++length)
        expectIgnored (juce::MemoryBlock (savedA.getData(), length), "truncated to " + std::to_string (length) + " bytes");

    auto withHeaderField = [&] (size_t at, juce::uint32 value)
    {
        auto state = layout.write();
        ComponentState::setBigEndianAt (state, at, value);
        return state;
    };

    for (juce::uint32 headerLength : { 0u, 4u, 200u, 1000000u, 0x7fffffffu, 0xfffffff8u, 0xffffffffu })
        expectIgnored (withHeaderField (4, headerLength), "VstW header length " + std::to_string (headerLength), true);

    for (juce::uint32 chunkSize : { 0u, 1u, 100u, 0x7fffffffu, 0x80000000u, 0xffffffffu })
        expectIgnored (withHeaderField (ComponentState::chunkSizeAt, chunkSize), "chunk size " + std::to_string (chunkSize), true);

    // A bare bank, as some hosts store it, cut inside its header.
    const auto full = layout.write();
    const auto bank = juce::MemoryBlock (static_cast<const char*> (full.getData()) + ComponentState::bankAt, 100);
    expectIgnored (bank, "bare bank cut short");

    // The private data's size, just before the identifier at the end.
    for (juce::uint64 privateSize : { (juce::uint64) layout.privateData.getSize() + 1, (juce::uint64) full.getSize(),
                                      (juce::uint64) 1 << 63, ~(juce::uint64) 0, ~(juce::uint64) 0 - 30 })
    {
        auto state = full;
        ComponentState::setLittleEndian64At (state, state.getSize() - 15 - 8, privateSize);
        expectIgnored (state, "private data size " + std::to_string (privateSize), true);
    }

    // A ".vstpreset" image whose chunk list lies outside it, or whose chunk wraps around.
    juce::MemoryBlock preset (48, true);
    preset.copyFrom ("VST3", 0, 4);
    const juce::uint32 farList = 0xfffffff0u;
    preset.copyFrom (&farList, 40, 4);
    expectIgnored (preset, "preset file with its list far away");

    const juce::uint32 listAt = 48;
    preset.copyFrom (&listAt, 40, 4);
    preset.append ("List\x01\0\0\0Comp", 12);
    const juce::uint64 wrapOffset = ~(juce::uint64) 0, wrapSize = 2;
    preset.append (&wrapOffset, 8);
    preset.append (&wrapSize, 8);
    expectIgnored (preset, "preset file whose chunk wraps around");

    host.setComponentState (savedA);
    EXPECT_EQ (ourValues (host), valuesA);
    expectSinging (host);
}

// JUCE keeps its own bypass flag in a small tree at the end of the state; a damaged one with
// counts or nesting from nowhere is not read. Everything else of the state still is.
TEST_F (DamagedState, DamagedPrivateDataIsNotRead)
{
    const std::string prefix ("JUCEPrivateData\0\x01\x01" "Bypass\0\x01\x01\x02", 28);

    auto withPrivateData = [&] (const std::string& bytes)
    {
        auto copy = layout;
        copy.privateData = juce::MemoryBlock (bytes.data(), bytes.size());
        return copy.write();
    };

    const std::string childLevel ("a\0\x00\x01\x01", 5); // a tree with no properties and one child
    const std::vector<std::pair<const char*, std::string>> cases {
        { "two billion children", prefix + "\x04\xff\xff\xff\x7f" },
        { "children nested 300000 deep", prefix + "\x01\x01" + repeated (childLevel, 300000) },
        { "two billion properties", std::string ("JUCEPrivateData\0\x04\xff\xff\xff\x7f", 21) },
        { "a property of nested arrays", std::string ("JUCEPrivateData\0\x01\x01" "Bypass\0", 25) + repeated ("\x01\x01\x07\x01\x01", 300000) },
    };

    for (const auto& [label, bytes] : cases)
        expectIgnored (withPrivateData (bytes), label, true);

    expectSinging (host);
}

// The plug-in's own block: text the XML guard refuses changes nothing. The deep and the large
// text are just past its limits.
TEST_F (DamagedState, StateTextTheGuardRefusesIsIgnored)
{
    const std::string voices = "<PARAM id=\"voices\" value=\"5\"/>";
    const std::string frame = "<Brenvale>" + voices + "<x a=\"\"/></Brenvale>";
    const std::vector<std::pair<const char*, std::string>> cases {
        { "one level too deep", "<Brenvale>" + voices + nested (XmlInputGuard::maxDepth) + "</Brenvale>" },
        { "ends inside a UTF-8 sequence", "<Brenvale>" + voices + "<x a=\"\xf0" },
        { "overlong UTF-8", "<Brenvale>" + voices + "<x a=\"\xc0\xbc\"/></Brenvale>" },
        { "invalid bytes in a value", "<Brenvale>" + voices + "<x a=\"\xff\xfe\x80\"/></Brenvale>" },
        { "document type", "<!DOCTYPE b [<!ENTITY e \"&e;&e;\">]><Brenvale>" + voices + "<x a=\"&e;\"/></Brenvale>" },
        { "one byte over the cap", "<Brenvale>" + voices + "<x a=\"" + std::string (XmlInputGuard::stateLimit + 1 - frame.size(), 'y')
                                       + "\"/></Brenvale>" },
    };

    for (const auto& [label, text] : cases)
        expectIgnored (layout.withBlock (stateBlock (text)).write(), label);

    expectSinging (host);
}

// A value that is no number a float can hold ("nan", "1e308", junk in or after a number) gives
// the parameter its default, and so does a PARAM hidden inside another element; the next save
// writes one PARAM with a number for every parameter (JUCE's parameter state keeps a value as
// the text it read, and wrote a PARAM it had to add without a value).
TEST_F (DamagedState, ValuesThatAreNoNumbersRestoreAsDefaultsAndSaveAsNumbers)
{
    const auto text = std::string ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Brenvale>")
                    + "<PARAM id=\"voices\" value=\"nan\"/><PARAM id=\"pw1\" value=\"inf\"/>"
                    + "<PARAM id=\"midhz\" value=\"1e308\"/><PARAM id=\"mideq\" value=\"-inf\"/>"
                    + "<PARAM id=\"chaosx\" value=\"0.60&lt;!DOCTYPE x [&lt;!ENTITY e 'e'&gt;]&gt;87\"/>"
                    + "<PARAM id=\"chaosy\" value=\"0.7 junk\"/><PARAM id=\"lforate\" value=\"abc\"/>"
                    + "<FOREIGN><PARAM id=\"fxon\" value=\"1\"/></FOREIGN>"
                    + "<PARAM id=\"ps1\" value=\"0.25\"/></Brenvale>";
    host.setComponentState (layout.withBlock (stateBlock (text)).write());

    for (auto* id : { "voices", "pw1", "midhz", "mideq", "chaosx", "chaosy", "lforate", "fxon" })
        EXPECT_FLOAT_EQ (host.getParameterNormalised (id), defaultOf (host, id)) << id;
    EXPECT_FLOAT_EQ (host.getParameterNormalised ("ps1"), 0.25f);

    expectSinging (host);
    ComponentState saved;
    ASSERT_TRUE (saved.read (host.getComponentState()));
    const auto savedText = bytesOf (saved.block).substr (8, saved.block.getSize() - 9);
    EXPECT_EQ (lowerCase (savedText).find ("nan"), std::string::npos);
    EXPECT_EQ (lowerCase (savedText).find ("inf"), std::string::npos);

    const auto xml = juce::parseXML (juce::String::fromUTF8 (savedText.data(), (int) savedText.size()));
    ASSERT_NE (xml, nullptr);
    const std::regex number ("-?[0-9]+(\\.[0-9]+)?(e[-+]?[0-9]+)?");
    std::set<juce::String> ids;
    for (auto* child : xml->getChildIterator())
    {
        ASSERT_EQ (child->getTagName(), "PARAM") << savedText;
        ids.insert (child->getStringAttribute ("id"));
        EXPECT_TRUE (std::regex_match (child->getStringAttribute ("value").toStdString(), number))
            << child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    }
    EXPECT_EQ (ids.size(), paramDefinitions.size());
}

// Foreign content rides along with no later save, and a block beyond the cap is not read.
TEST_F (DamagedState, ForeignContentIsNotKept)
{
    ComponentState parts;
    ASSERT_TRUE (parts.read (savedA));
    const auto& original = parts.block;
    auto text = std::string (static_cast<const char*> (original.getData()) + 8, original.getSize() - 9);
    const auto foreign = "<FOREIGN data=\"" + repeated ("&amp;&lt;", 60000) + "\">" + repeated ("<item/>", 20000) + "</FOREIGN>";
    text.insert (text.rfind ("</"), foreign);
    ASSERT_LT (text.size(), XmlInputGuard::stateLimit);

    host.setComponentState (parts.withBlock (stateBlock (text)).write());
    EXPECT_EQ (ourValues (host), valuesA);
    EXPECT_LT (host.getComponentState().getSize(), 2 * savedA.getSize());
    EXPECT_EQ (bytesOf (host.getComponentState()).find ("FOREIGN"), std::string::npos);

    // One byte over the cap the whole block is left aside.
    const std::string more = "<MORE a=\"\"/>";
    text.insert (text.rfind ("</"), "<MORE a=\"" + std::string (XmlInputGuard::stateLimit + 1 - text.size() - more.size(), 'z') + "\"/>");
    ASSERT_EQ (text.size(), XmlInputGuard::stateLimit + 1);
    expectIgnored (parts.withBlock (stateBlock (text)).write(), "one byte over the cap");
}

// The fixtures below are user files in place before the instance is made.
class DamagedUserFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        userFolder().deleteRecursively();
        ASSERT_TRUE (userFolder().createDirectory());
    }

    void TearDown() override { userFolder().deleteRecursively(); }

    static juce::File place (const char* name, const std::string& bytes)
    {
        const auto file = userFolder().getChildFile (name);
        file.replaceWithData (bytes.data(), bytes.size());
        return file;
    }
};

// A user preset of the start-up preset's name, one level too deep behind a comment full of
// closing tags, is skipped: the instance starts with the factory preset, and the file stays
// as it is.
TEST_F (DamagedUserFile, DeeplyNestedPresetIsSkipped)
{
    const int depth = XmlInputGuard::maxDepth;
    const auto text = "<Brenvale><!--" + repeated ("</a>", depth + 1) + "-->"
                    + "<PROGRAM NAME=\"chorused ah vibrato\"/><PARAM id=\"voices\" value=\"9\"/>"
                    + nested (depth) + "</Brenvale>";
    const auto file = place ("chorused ah vibrato.xml", text);

    PluginHost host;
    load (host);
    const auto factory = startupPresetValues (bundlePath());
    ASSERT_FALSE (factory.empty());
    EXPECT_FLOAT_EQ (host.getParameterNormalised ("voices"), (float) ((factory[ParamRow::voices] - 2.0) / 8.0));
    expectSinging (host);
    EXPECT_TRUE (fileBytes (file) == text);
}

TEST_F (DamagedUserFile, NonFiniteValuesInAPresetBecomeDefaults)
{
    const std::string text = "<Brenvale><PROGRAM NAME=\"chorused ah vibrato\"/><PARAM id=\"voices\" value=\"nan\"/>"
                             "<PARAM id=\"pw1\" value=\"-inf\"/><PARAM id=\"midhz\" value=\"1e308\"/>"
                             "<PARAM id=\"ps1\" value=\"0.25\"/></Brenvale>";
    const auto file = place ("mine.xml", text);

    PluginHost host;
    load (host);
    for (auto* id : { "voices", "pw1", "midhz" })
        EXPECT_FLOAT_EQ (host.getParameterNormalised (id), defaultOf (host, id)) << id;
    EXPECT_FLOAT_EQ (host.getParameterNormalised ("ps1"), 0.25f);
    expectSinging (host);
    EXPECT_EQ (fileBytes (file), text);
}

// A controller map the plug-in cannot read as its own binds nothing and survives the instance.
TEST_F (DamagedUserFile, ControllerMapsThatAreNotOursAreKept)
{
    const std::string binding = "<Binding cc=\"7\" paramID=\"ps1\"/>";
    const std::vector<std::pair<const char*, std::string>> cases {
        { "nested 100000 deep", "<MIDICCMap>" + binding + nested (100000) + "</MIDICCMap>" },
        { "another root element", "<ControllerMap>" + binding + "</ControllerMap>" },
        { "not UTF-8", "<MIDICCMap>" + binding + "<!-- \xed\xa0\x80 --></MIDICCMap>" },
        { "over 1 MiB", "<MIDICCMap>" + binding + "<!--" + std::string (1100000, ' ') + "--></MIDICCMap>" },
    };

    for (const auto& [label, text] : cases)
    {
        const auto file = place ("midiCCMap.svd", text);
        {
            PluginHost host;
            load (host);
            const float before = host.getParameterNormalised ("ps1");

            juce::MidiBuffer sweep;
            sweep.addEvent (juce::MidiMessage::controllerEvent (1, 7, 127), 0);
            sweep.addEvent (juce::MidiMessage::controllerEvent (1, 7, 0), 100);
            EXPECT_TRUE (finiteAndClipped (host.render (sweep, 0.05))) << label;
            EXPECT_EQ (host.getParameterNormalised ("ps1"), before) << label;
            expectSinging (host);
        }
        EXPECT_TRUE (fileBytes (file) == text) << label;
    }
}

// A one-byte system-exclusive message reaches the plug-in as a data event whose size field reads
// 0xffffffff; it is dropped, and the notes around it play.
TEST (MalformedMidi, OneByteSystemExclusiveMessageIsDropped)
{
    PluginHost host;
    load (host);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage (0xf0), 0);
    midi.addEvent (juce::MidiMessage (0xf0, 0xf7), 10);
    const juce::uint8 sysex[] = { 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 };
    midi.addEvent (sysex, (int) sizeof (sysex), 20);
    expectSinging (host, midi);
}
