/*
 * Exercises the processor's saved-state block and its restore. A block is four magic bytes, a
 * little-endian 32-bit length, that many bytes of UTF-8 XML, and a closing zero byte. blockWith
 * and blockFor build such blocks by hand. The tests cover the layout, round trips into the same
 * and fresh instances, blocks that must change nothing, foreign content that must be dropped, and
 * unreadable values that fall back to defaults. They also cover the one silent block after a
 * preset load and the largest documents the XML guard accepts. PresetFixture supplies the
 * processor, a user preset folder and value helpers.
 */
#include "tests/unit/PresetFixture.h"
#include "guard/XmlInputGuard.h"
#include "presets/RestorableState.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <set>

using quillmoor::PresetManager;

namespace
{
// Writes each field as given, so a test can make any one of them wrong. The length is not taken
// from the text, and zero decides whether the closing byte follows. For example, ("VC2!", 4000, 60
// bytes, false) declares 4000 bytes but carries 60.
juce::MemoryBlock blockWith (const char* magic, int32_t length, const juce::String& text, bool zero = true)
{
    juce::MemoryBlock block;
    block.append (magic, 4);
    // Gives little-endian bytes on either kind of host, matching the byte-by-byte read in
    // BlockLayout.
    const auto le = juce::ByteOrder::swapIfBigEndian ((uint32_t) length);
    block.append (&le, 4);
    block.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    if (zero)
        block.append ("", 1);
    return block;
}

juce::MemoryBlock blockFor (const juce::String& text)
{
    // A well-formed block: the expected magic, the text's UTF-8 byte count as the length, and the
    // zero byte.
    return blockWith ("VC2!", (int32_t) text.getNumBytesAsUTF8(), text);
}

// Every row's atomic value in table order, so one vector comparison covers the whole parameter
// state.
std::vector<float> allValues (PlainSynthAudioProcessor& p)
{
    std::vector<float> values;
    for (int r = 0; r < numParams; ++r)
        values.push_back (p.paramValues[(size_t) r]->load());
    return values;
}
}

class PluginState : public PresetFixture {};

TEST_F (PluginState, BlockLayout)
{
    // A value off any grid, later found in the XML.
    setPlainValue ("midhz", 1234.5f);
    juce::MemoryBlock block;
    // The block already holds bytes, so the size check below shows the save replaces its content
    // rather than appending to it.
    block.append ("stale", 5);
    processor->getStateInformation (block);

    ASSERT_GT (block.getSize(), 9u);
    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    // Assembles the length from bytes 4..7, least significant first, whatever the host's byte
    // order.
    const uint32_t n = (uint32_t) bytes[4] | ((uint32_t) bytes[5] << 8) | ((uint32_t) bytes[6] << 16) | ((uint32_t) bytes[7] << 24);
    // The 9 extra bytes are 4 of magic, 4 of length and the closing zero.
    EXPECT_EQ (n, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const juce::String text (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (bytes + 8)), (size_t) n);
    // Decoding exactly n bytes and getting n bytes back shows the text is whole, valid UTF-8.
    EXPECT_EQ (text.getNumBytesAsUTF8(), (size_t) n);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Brenvale>"));
    // The XML is written on one line, with no carriage return or line feed.
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    // One PARAM per parameter, in the order of the state tree's children.
    std::set<juce::String> ids, expected;
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        ids.insert (child->getStringAttribute ("id"));
    }
    for (const auto& def : paramDefinitions)
        expected.insert (def.id);
    // Exactly numParams children, so no other element is written.
    EXPECT_EQ (xml->getNumChildElements(), numParams);
    EXPECT_EQ (ids, expected);
    EXPECT_FLOAT_EQ ((float) xml->getChildByAttribute ("id", "midhz")->getDoubleAttribute ("value"), 1234.5f);
}

// A restore brings back every value, the name and the notes, but it is not a preset load. The
// current preset and selection are cleared, the load counter and undo history stay as they were,
// and the state shows as modified.
TEST_F (PluginState, RoundTripKeepsValuesAndPresetName)
{
    write (user, "lead.xml", presetText ("Lead", "Lead", "Me", { { "voices", "7" } }, "n"));
    processor->presetManager.reloadPresets();
    processor->presetManager.selectPresetByName ("Lead");
    setPlainValue ("pw1", 0.125f);
    setPlainValue ("mideq", -3.5f);
    const auto saved = allValues (*processor);

    juce::MemoryBlock block;
    processor->getStateInformation (block);

    // Moved off the saved values first, so equality afterwards is the restore's doing.
    setPlainValue ("pw1", 0.9f);
    setPlainValue ("voices", 2.0f);
    const auto loads = processor->presetManager.loadCounter.load();
    processor->setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (allValues (*processor), saved);
    auto& manager = processor->presetManager;
    EXPECT_EQ (manager.getCurrentPreset(), nullptr);
    EXPECT_FALSE (manager.selectedIndex.has_value());
    EXPECT_EQ (manager.currentName, "Lead");
    EXPECT_EQ (manager.getSnapshot().info.notes, "n");
    EXPECT_TRUE (manager.isModified()) << "its values are not Lead's";
    EXPECT_EQ (manager.loadCounter.load(), loads);
    EXPECT_FALSE (processor->undoManager.canUndo());
    // The restore keeps the tree's root type.
    EXPECT_EQ (state().state.getType().toString(), "Brenvale");

    // Into a fresh instance without any preset: every value and the name.
    PlainSynthAudioProcessor fresh;
    // A fresh instance has no preset list entry named Lead, yet it still takes the name from the
    // block.
    fresh.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (allValues (fresh), saved);
    EXPECT_EQ (fresh.presetManager.currentName, "Lead");
}

// Each faulty block must leave the values, the whole state tree and the current preset exactly as
// they were.
TEST_F (PluginState, BadBlocksChangeNothing)
{
    write (user, "lead.xml", presetText ("Lead"));
    processor->presetManager.reloadPresets();
    processor->presetManager.selectPresetByName ("Lead");
    setPlainValue ("voices", 9.0f);
    const auto before = allValues (*processor);
    const auto stateBefore = state().copyState().toXmlString();

    // Every faulty case wraps this text, or fails on its own framing.
    const juce::String good = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Brenvale><PARAM id=\"voices\" value=\"3\"/></Brenvale>";
    struct Case { const char* label; juce::MemoryBlock block; };
    // "empty text" declares 40 bytes but carries only the zero byte. "cut short" declares 4000 but
    // carries the first 60 bytes, so the XML never closes.
    const std::vector<Case> cases {
        { "eight bytes", blockWith ("VC2!", 0, {}, false) },
        { "other magic", blockWith ("VC3!", (int32_t) good.getNumBytesAsUTF8(), good) },
        { "zero length", blockWith ("VC2!", 0, good) },
        { "negative length", blockWith ("VC2!", -5, good) },
        { "not XML", blockFor ("this is no xml at all") },
        { "empty text", blockWith ("VC2!", 40, "") },
        { "cut short by the size", blockWith ("VC2!", 4000, good.substring (0, 60), false) },
    };

    for (const auto& c : cases)
    {
        processor->setStateInformation (c.block.getData(), (int) c.block.getSize());
        EXPECT_EQ (allValues (*processor), before) << c.label;
        EXPECT_EQ (state().copyState().toXmlString(), stateBefore) << c.label;
        EXPECT_EQ (processor->presetManager.getCurrentPreset()->info.name, "Lead") << c.label;
    }
    // A null pointer with a non-zero size is also ignored.
    processor->setStateInformation (nullptr, 100);
    EXPECT_EQ (allValues (*processor), before);

    // A length beyond the data reads what is there.
    const auto longer = blockWith ("VC2!", 100000, good);
    processor->setStateInformation (longer.getData(), (int) longer.getSize());
    // voices reads 3, the good text's value.
    EXPECT_FLOAT_EQ (processor->paramValues[ParamRow::voices]->load(), 3.0f);
}

// A block with another root tag, only some PARAMs and an unknown child is still taken. Listed
// values are set, every other row returns to its default, the root gets the processor's type,
// unknown children are dropped, and PROGRAM's name becomes the current name.
TEST_F (PluginState, PartialBlockSetsTheRestToDefaults)
{
    setPlainValue ("pw1", 0.9f);
    setPlainValue ("midhz", 500.0f);
    const auto block = blockFor ("<?xml version=\"1.0\"?><Other><PARAM id=\"voices\" value=\"6\"/><PARAM id=\"pw1\"/>"
                                 "<EXTRA keep=\"1\"/><PROGRAM NAME=\"Half\"/></Other>");
    processor->setStateInformation (block.getData(), (int) block.getSize());

    for (int r = 0; r < numParams; ++r)
    {
        auto* parameter = state().getParameter (paramDefinitions[(size_t) r].id);
        // Only voices carries a value. pw1's PARAM has no value attribute, so it defaults like the
        // unlisted rows, midhz among them.
        const float expected = r == ParamRow::voices ? 6.0f : parameter->convertFrom0to1 (parameter->getDefaultValue());
        EXPECT_FLOAT_EQ (processor->paramValues[(size_t) r]->load(), expected) << paramDefinitions[(size_t) r].id;
    }
    EXPECT_EQ (state().state.getType().toString(), "Brenvale");
    EXPECT_FALSE (state().state.getChildWithName ("EXTRA").isValid());
    EXPECT_EQ (processor->presetManager.currentName, "Half");

    // The next save writes the state under its own type.
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    // Skips the 8 header bytes and the closing zero to read the text.
    EXPECT_TRUE (juce::String::fromUTF8 (static_cast<const char*> (saved.getData()) + 8, (int) saved.getSize() - 9)
                     .contains ("<Brenvale>"));
}

// The block in which a preset became current is silent: once per load, never for a restore.
TEST_F (PluginState, PresetLoadSilencesExactlyOneBlock)
{
    // Start-up selects a preset with this name; the next test shows a folder without it loads
    // nothing.
    write (user, "chorused ah vibrato.xml", presetText ("chorused ah vibrato", "Choir", "Quillmoor", { { "voices", "7" } }));
    write (user, "other.xml", presetText ("other"));
    PlainSynthAudioProcessor p;

    // Start-up: the preset is selected and loaded, so the first block is silent.
    EXPECT_FLOAT_EQ (p.paramValues[ParamRow::voices]->load(), 7.0f);
    EXPECT_EQ (p.presetManager.getCurrentPreset()->info.name, "chorused ah vibrato");
    EXPECT_EQ (p.presetManager.loadCounter.load(), 1u);

    p.prepareToPlay (44100.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // Counts the blocks in which lastPresetLoadCount moved, the mark of a silenced block. The
    // buffer and MIDI stay empty.
    auto silencedBlocks = [&] (int blocks)
    {
        int silenced = 0;
        for (int i = 0; i < blocks; ++i)
        {
            const auto before = p.lastPresetLoadCount;
            p.processBlock (buffer, midi);
            silenced += p.lastPresetLoadCount != before ? 1 : 0;
        }
        return silenced;
    };

    // After start-up only the first of four blocks is silenced.
    EXPECT_EQ (silencedBlocks (4), 1);
    p.presetManager.selectPresetByName ("other");
    EXPECT_EQ (silencedBlocks (4), 1);

    juce::MemoryBlock block;
    p.getStateInformation (block);
    p.setStateInformation (block.getData(), (int) block.getSize());
    // The restore leaves the load count alone, so no block is silenced.
    EXPECT_EQ (silencedBlocks (4), 0);

    // Two loads between blocks still silence one block.
    p.presetManager.selectPresetByName ("chorused ah vibrato");
    p.presetManager.selectPresetByName ("other");
    EXPECT_EQ (silencedBlocks (4), 1);
}

TEST_F (PluginState, StartupWithoutThePresetKeepsDefaults)
{
    write (user, "other.xml", presetText ("other", "", "", { { "voices", "7" } }));
    PlainSynthAudioProcessor p;
    // 4 is the default. other.xml's 7 is not applied, yet the file is still listed.
    EXPECT_FLOAT_EQ (p.paramValues[ParamRow::voices]->load(), 4.0f);
    EXPECT_EQ (p.presetManager.loadCounter.load(), 0u);
    EXPECT_EQ (p.presetManager.getCurrentPreset(), nullptr);
    EXPECT_EQ (p.presetManager.getListedCount(), 1u);
}

// A restored block keeps what the state needs and nothing else of its sender: foreign children
// and attributes would be written into every later save.
TEST_F (PluginState, RestoreLeavesForeignContentBehind)
{
    // The sender's document adds many things around what is kept. It has a stray root attribute
    // and extra PROGRAM attributes and children. It also has duplicate, unknown and id-less
    // PARAMs, a second PROGRAM and NOTES, a lower-case program, and a 200000-byte BLOB.
    const auto block = blockFor ("<Brenvale stray=\"1\">"
                                 "<PROGRAM NAME=\"Kept\" TYPE=\"Lead\" AUTHOR=\"Me\" COLOUR=\"red\"><inside/></PROGRAM>"
                                 "<PARAM id=\"voices\" value=\"3\" unit=\"n\"/>"
                                 "<PARAM id=\"voices\" value=\"5\"/>"     // the parameter state reads the last
                                 "<PARAM id=\"nosuch\" value=\"1\"/><PARAM value=\"2\"/>"
                                 "<program NAME=\"lower case\"/><PROGRAM NAME=\"Second\"/>"
                                 "<BLOB data=\"" + juce::String::repeatedString ("x", 200000) + "\"/>"
                                 "<NOTES TEXT=\"n\" more=\"m\"/><NOTES TEXT=\"second\"/>"
                                 "<PARAM id=\"pw1\" value=\"0.25\"/></Brenvale>");
    processor->setStateInformation (block.getData(), (int) block.getSize());

    // pw1 comes after the BLOB and is still read.
    EXPECT_FLOAT_EQ (plainValue ("voices"), 5.0f);
    EXPECT_FLOAT_EQ (plainValue ("pw1"), 0.25f);
    EXPECT_EQ (processor->presetManager.getSnapshot().info.name, "Kept");
    EXPECT_EQ (processor->presetManager.getSnapshot().info.notes, "n");

    const auto& tree = state().state;
    EXPECT_EQ (tree.getNumProperties(), 0);
    // One PROGRAM, one NOTES and one PARAM per parameter remain.
    ASSERT_EQ (tree.getNumChildren(), numParams + 2);
    juce::StringArray types;
    for (const auto& child : tree)
        types.addIfNotAlreadyThere (child.getType().toString());
    EXPECT_EQ (types, juce::StringArray ({ "PROGRAM", "PARAM", "NOTES" }));

    const auto program = tree.getChildWithName ("PROGRAM");
    // PROGRAM goes from four attributes to three and loses its child. NOTES goes from two to one,
    // and the voices PARAM keeps two, so unknown attributes are dropped.
    EXPECT_EQ (program.getNumProperties(), 3);
    EXPECT_EQ (program.getNumChildren(), 0);
    EXPECT_EQ (tree.getChildWithName ("NOTES").getNumProperties(), 1);
    EXPECT_EQ (tree.getChildWithProperty ("id", "voices").getNumProperties(), 2);

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    // Under 8000 bytes, so the BLOB's 200000 bytes were not carried into the next save.
    EXPECT_LT (saved.getSize(), 8000u);
}

// A value is a decimal number a float can hold, or the parameter takes its default: "nan",
// "1e308" and junk after a number alike. A parameter whose PARAM hides inside another element
// is restored (and saved) with its default value. The next save writes a number for every one.
TEST_F (PluginState, ValuesThatAreNoNumbersRestoreAsDefaults)
{
    // isDefault false marks texts that still read as numbers: blanks and a tab around one, a plus
    // sign with a leading point, and 1e30. 1e30 fits in a float, unlike 1e308 or -3.5e38, so it
    // goes through the range instead of defaulting.
    struct Case { const char* id; const char* text; bool isDefault; };
    const std::vector<Case> cases {
        { "voices", "nan", true }, { "pw1", "NaN", true }, { "midhz", "inf", true }, { "mideq", "-inf", true },
        { "ps1", "1e308", true }, { "pe1", "-3.5e38", true }, { "pt1", " nan", true }, { "pl1", "abc", true },
        { "chaosx", "0.60<!DOCTYPE x>87", true }, { "chaosy", "0.5 0.5", true }, { "lforate", "1,5,5", true },
        { "varirate", "0x10", true }, { "delay", "", true },
        { "rf1", "0.3", false }, { "md1", "1e30", false }, { "regen", " 0.25\t", false }, { "mix", "+.5", false },
    };

    juce::String text = "<Brenvale>";
    for (const auto& c : cases)
    {
        // Away from the default first, so a default is the restore's doing.
        auto* parameter = state().getParameter (c.id);
        // A normalised default above 0.5 is moved to 0.1, any other to 0.9.
        setPlainValue (c.id, parameter->convertFrom0to1 (parameter->getDefaultValue() > 0.5f ? 0.1f : 0.9f));
        text << "<PARAM id=\"" << c.id << "\" value=\"" << c.text << "\"/>";
    }
    // fxon's PARAM sits inside another element, not under the root, so fxon keeps its default.
    text << "<FOREIGN><PARAM id=\"fxon\" value=\"1\"/></FOREIGN>";
    const auto block = blockFor (text + "</Brenvale>");
    processor->setStateInformation (block.getData(), (int) block.getSize());

    auto defaultOf = [this] (const juce::String& id)
    {
        auto* parameter = state().getParameter (id);
        return parameter->convertFrom0to1 (parameter->getDefaultValue());
    };

    for (const auto& c : cases)
    {
        auto* parameter = state().getParameter (c.id);
        const float expected = c.isDefault ? defaultOf (c.id)
                                           : parameter->convertFrom0to1 (parameter->convertTo0to1 ((float) juce::String (c.text).getDoubleValue()));
        EXPECT_FLOAT_EQ (plainValue (c.id), expected) << c.id << " = " << c.text;
    }
    EXPECT_FLOAT_EQ (plainValue ("fxon"), defaultOf ("fxon"));

    // The next save holds one PARAM per parameter, each with a number.
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    const auto xml = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (saved.getData()) + 8, (int) saved.getSize() - 9));
    ASSERT_NE (xml, nullptr);
    std::set<juce::String> ids;
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
    {
        ids.insert (param->getStringAttribute ("id"));
        const auto value = param->getStringAttribute ("value");
        // readValue is the restore's own reader, so every saved value is one a later restore
        // accepts. The trim check rules out blanks around it.
        EXPECT_TRUE (quillmoor::RestorableState::readValue (value).has_value())
            << param->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
        EXPECT_EQ (value, value.trim());
    }
    EXPECT_EQ (ids.size(), (size_t) numParams);
    EXPECT_EQ (xml->getNumChildElements(), numParams);
}

// Whatever numbers a restored state held (beyond the ends, the largest floats among them, off
// the grids), what the instance saves is what it holds, and a fresh instance restores it exactly.
// Each state is restored twice: the second time the parameters are already where the first took
// them, and a parameter that does not move kept the text it was given.
TEST_F (PluginState, WhatIsSavedIsWhatIsHeldAndRestoresExactly)
{
    const auto offTheGrid = [] (const ParamDefinition& d)
    {
        // One and a half steps above the minimum, between two grid points. Rows without an
        // interval use a seventh of the range as the step. Written with 17 significant digits.
        return juce::String (d.minimum + (d.interval > 0.0 ? d.interval : (d.maximum - d.minimum) / 7.0) * 1.5, 17);
    };
    struct Case { const char* label; std::function<juce::String (const ParamDefinition&)> valueOf; };
    const std::vector<Case> cases {
        { "the largest float", [] (auto&) { return "3.4028234663852886e38"; } },
        { "the largest float in its shortest text", [] (auto&) { return "3.4028235e38"; } },
        { "the largest float in nine digits", [] (auto&) { return "3.40282347e+38"; } },
        { "minus the largest float", [] (auto&) { return "-3.4028235e38"; } },
        { "1e25", [] (auto&) { return "1e25"; } },
        { "-100", [] (auto&) { return "-100"; } },
        { "the smallest float", [] (auto&) { return "1e-45"; } },
        { "off the grid", offTheGrid },
    };

    for (const auto& c : cases)
    {
        juce::String text = "<Brenvale>";
        for (const auto& def : paramDefinitions)
            text << "<PARAM id=\"" << def.id << "\" value=\"" << c.valueOf (def) << "\"/>";
        const auto block = blockFor (text + "</Brenvale>");
        processor->setStateInformation (block.getData(), (int) block.getSize());
        // The second restore finds each parameter already at its value.
        processor->setStateInformation (block.getData(), (int) block.getSize());
        const auto held = allValues (*processor);

        juce::MemoryBlock saved;
        processor->getStateInformation (saved);
        const auto xml = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (saved.getData()) + 8, (int) saved.getSize() - 9));
        ASSERT_NE (xml, nullptr);
        for (int r = 0; r < numParams; ++r)
        {
            const auto* param = xml->getChildByAttribute ("id", paramDefinitions[(size_t) r].id);
            ASSERT_NE (param, nullptr);
            // Compared as float, so a saved text may carry more digits than the held value as long
            // as it reads back to the same float.
            EXPECT_EQ ((float) param->getDoubleAttribute ("value"), held[(size_t) r])
                << c.label << ": " << paramDefinitions[(size_t) r].id << " saved as " << param->getStringAttribute ("value");
        }

        PlainSynthAudioProcessor fresh;
        fresh.setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_EQ (allValues (fresh), held) << c.label;
        juce::MemoryBlock again;
        fresh.getStateInformation (again);
        // The fresh instance's save must equal the first save byte for byte, so saving is stable
        // after one round trip.
        EXPECT_TRUE (again == saved) << c.label;
    }
}

namespace
{
// `bytes` bytes of UTF-8 made of characters that the XML writer turns into more bytes than they
// take here: '"' (read inside single quotes) into "&quot;", '>' into "&gt;", a line feed into
// "&#10;", a tab into "&#9;", U+00E9 into "&#233;", U+10FFFF into "&#1114111;".
std::string growingText (size_t bytes)
{
    const char* const pieces[] = { "\"", ">", "\n", "\t", "\xc3\xa9", "\xf4\x8f\xbf\xbf" };
    std::string text;
    // Stops while four bytes remain, the length of the longest piece, so no character is split.
    // For bytes = 9 the first five pieces take 6 bytes, 6 + 4 > 9 ends the loop, and three '>' pad
    // it to exactly 9.
    for (size_t i = 0; text.size() + 4 <= bytes; ++i)
        text += pieces[i % std::size (pieces)];
    text.append (bytes - text.size(), '>');
    return text;
}

// A document of exactly `bytes` bytes as the largest one a cap lets through: PROGRAM's three
// texts and NOTES of growing characters (the labels beyond the length kept, the notes filling
// the rest), and every parameter at a value of many digits away from its default.
struct LargestDocument
{
    std::string text;
    // Values as written, before any restore reads them.
    std::vector<double> values; // table order
    // The texts at full length; the state is expected to cut them.
    quillmoor::PresetInfo info;
};

// Draws each value with a fixed seed between 5 % and 95 % of the range, so it is away from the
// ends. Each is written with 17 significant digits. Each label is given four bytes per allowed
// character, so it holds at least maxLabelLength characters. The notes take whatever bytes remain,
// so the text is exactly bytes long.
LargestDocument largestDocument (size_t bytes, const std::string& declaration)
{
    LargestDocument d;
    juce::Random random (0x25);
    std::string params;

    for (const auto& def : paramDefinitions)
    {
        double value = def.minimum + (def.maximum - def.minimum) * (0.05 + 0.9 * random.nextDouble());
        if (def.interval > 0.0)
            value = def.minimum + def.interval * std::floor ((value - def.minimum) / def.interval);
        d.values.push_back (value);

        char digits[40];
        std::snprintf (digits, sizeof (digits), "%.17g", value);
        params += std::string ("<PARAM id=\"") + def.id + "\" value=\"" + digits + "\"/>";
    }

    const auto labelBytes = 4 * (size_t) quillmoor::RestorableState::maxLabelLength;
    // The labels differ by one and two bytes, so each ends on different padding.
    const auto name = growingText (labelBytes), type = growingText (labelBytes - 1), author = growingText (labelBytes - 2);
    const auto head = declaration + "<Brenvale><PROGRAM NAME='" + name + "' TYPE='" + type + "' AUTHOR='" + author + "'/>"
                    + params + "<NOTES TEXT='";
    const std::string tail = "'/></Brenvale>";
    const auto notes = growingText (bytes - head.size() - tail.size());
    d.text = head + notes + tail;

    auto utf8 = [] (const std::string& s) { return juce::String::fromUTF8 (s.data(), (int) s.size()); };
    // The aggregate order here is name, author, type, notes.
    d.info = { utf8 (name), utf8 (author), utf8 (type), utf8 (notes) };
    return d;
}

// Every parameter read as written (to the parameter's own precision), then the state it saves
// restores a fresh instance exactly, with the texts as the state keeps them.
void expectSavedStateRestoresExactly (PlainSynthAudioProcessor& p, const LargestDocument& d)
{
    const auto loaded = allValues (p);
    for (int r = 0; r < numParams; ++r)
    {
        const auto& def = paramDefinitions[(size_t) r];
        // The tolerance is a millionth of the row's range, since the parameter keeps a float.
        EXPECT_NEAR (loaded[(size_t) r], d.values[(size_t) r], 1.0e-6 * (def.maximum - def.minimum)) << def.id;
    }

    juce::MemoryBlock block;
    p.getStateInformation (block);
    // What is saved must fit under the state cap, even when it came from a document at the preset
    // cap.
    EXPECT_LE (block.getSize() - 9, quillmoor::XmlInputGuard::stateLimit);

    PlainSynthAudioProcessor fresh;
    fresh.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (allValues (fresh), loaded);

    using quillmoor::RestorableState;
    const auto info = PresetManager::readInfoFromState (fresh.parameterState.state);
    // The state keeps at most maxLabelLength characters of each label and maxNotesLength of the
    // notes. The notes are long enough to be cut exactly there.
    EXPECT_TRUE (info.name == d.info.name.substring (0, RestorableState::maxLabelLength));
    EXPECT_TRUE (info.type == d.info.type.substring (0, RestorableState::maxLabelLength));
    EXPECT_TRUE (info.author == d.info.author.substring (0, RestorableState::maxLabelLength));
    EXPECT_TRUE (info.notes == d.info.notes.substring (0, RestorableState::maxNotesLength));
    EXPECT_EQ (info.notes.length(), RestorableState::maxNotesLength);
}
}

// The largest preset file the guard reads gives a state that a fresh instance restores.
TEST_F (PluginState, LargestPresetGivesAStateThatRestores)
{
    // Built at the preset cap, with no XML declaration.
    const auto d = largestDocument (quillmoor::XmlInputGuard::presetLimit, {});
    const auto file = user.getChildFile ("largest.xml");
    ASSERT_TRUE (file.replaceWithData (d.text.data(), d.text.size()));

    auto& manager = processor->presetManager;
    manager.reloadPresets();
    manager.selectPresetByName (d.info.name);
    ASSERT_NE (manager.getCurrentPreset(), nullptr) << "the guard refused the preset";
    // The list and the save panel keep the file's texts whole.
    EXPECT_TRUE (manager.getCurrentPreset()->info.notes == d.info.notes);
    EXPECT_TRUE (manager.getSnapshot().info.notes == d.info.notes);

    expectSavedStateRestoresExactly (*processor, d);
}

// The largest state block the guard reads is saved again as one it reads.
TEST_F (PluginState, LargestStateIsSavedAsOneThatRestores)
{
    // The declaration counts toward the cap, so the whole text is exactly stateLimit bytes.
    const auto d = largestDocument (quillmoor::XmlInputGuard::stateLimit, "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ");
    ASSERT_EQ (d.text.size(), quillmoor::XmlInputGuard::stateLimit);
    const auto block = blockFor (juce::String::fromUTF8 (d.text.data(), (int) d.text.size()));
    ASSERT_EQ (block.getSize(), d.text.size() + 9);

    processor->setStateInformation (block.getData(), (int) block.getSize());
    const auto& restoredName = processor->presetManager.currentName;
    // A restored name that is a long prefix of the written one shows the block was accepted.
    ASSERT_TRUE (restoredName.length() > 100 && d.info.name.startsWith (restoredName)) << "the guard refused the state";

    expectSavedStateRestoresExactly (*processor, d);
}

// Text the XML guard refuses is ignored like text that is not XML; text it takes is restored.
// The deep and the large text are just past its limits.
TEST_F (PluginState, TextTheGuardRefusesChangesNothing)
{
    using quillmoor::XmlInputGuard;
    setPlainValue ("voices", 9.0f);
    const auto before = allValues (*processor);
    const juce::String good = "<Brenvale><PARAM id=\"voices\" value=\"3\"/></Brenvale>";

    // Built from raw bytes, so invalid UTF-8 reaches the block as written.
    auto rawBlock = [] (const std::string& text)
    {
        juce::MemoryBlock block;
        block.append ("VC2!", 4);
        const auto le = juce::ByteOrder::swapIfBigEndian ((uint32_t) text.size());
        block.append (&le, 4);
        block.append (text.data(), text.size());
        block.append ("", 1);
        return block;
    };
    const std::string inner = "<PARAM id=\"voices\" value=\"3\"/>";
    // maxDepth nested elements under the root, which makes one level more than the guard allows.
    const std::string deep = std::string ("<Brenvale>") + inner + juce::String::repeatedString ("<a>", XmlInputGuard::maxDepth).toStdString()
                           + juce::String::repeatedString ("</a>", XmlInputGuard::maxDepth).toStdString() + "</Brenvale>";
    // The accepted frame with an empty attribute. Its size sets the filler, so the over-cap case
    // is stateLimit + 1 bytes in all.
    const std::string frame = "<Brenvale>" + inner + "<x a=\"\"/></Brenvale>";

    struct Case { const char* label; juce::MemoryBlock block; };
    // Each case differs from an accepted document in one thing: depth, a cut or overlong UTF-8
    // sequence, a document type that declares an entity, or one byte over the cap.
    const std::vector<Case> cases {
        { "one level too deep", rawBlock (deep) },
        { "ends inside a UTF-8 sequence", rawBlock ("<Brenvale>" + inner + "<x a=\"\xf0") },
        { "overlong UTF-8", rawBlock ("<Brenvale>" + inner + "<x a=\"\xc0\xbc\"/></Brenvale>") },
        { "document type", rawBlock ("<!DOCTYPE b [<!ENTITY e \"&e;&e;\">]><Brenvale>" + inner + "<x a=\"&e;\"/></Brenvale>") },
        { "one byte over the cap", rawBlock ("<Brenvale>" + inner + "<x a=\"" + std::string (XmlInputGuard::stateLimit + 1 - frame.size(), 'y')
                                             + "\"/></Brenvale>") },
    };

    for (const auto& c : cases)
    {
        processor->setStateInformation (c.block.getData(), (int) c.block.getSize());
        EXPECT_EQ (allValues (*processor), before) << c.label;
    }

    // A good block after the refused ones still restores.
    const auto accepted = blockFor (good);
    processor->setStateInformation (accepted.getData(), (int) accepted.getSize());
    EXPECT_FLOAT_EQ (plainValue ("voices"), 3.0f);
}
