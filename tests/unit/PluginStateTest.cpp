#include "tests/unit/PresetFixture.h"

#include <cstring>

using quillmoor::PresetManager;

namespace
{
juce::MemoryBlock blockWith (const char* magic, int32_t length, const juce::String& text, bool zero = true)
{
    juce::MemoryBlock block;
    block.append (magic, 4);
    const auto le = juce::ByteOrder::swapIfBigEndian ((uint32_t) length);
    block.append (&le, 4);
    block.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    if (zero)
        block.append ("", 1);
    return block;
}

juce::MemoryBlock blockFor (const juce::String& text)
{
    return blockWith ("VC2!", (int32_t) text.getNumBytesAsUTF8(), text);
}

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
    setPlainValue ("midhz", 1234.5f);
    juce::MemoryBlock block;
    block.append ("stale", 5);
    processor->getStateInformation (block);

    ASSERT_GT (block.getSize(), 9u);
    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    const uint32_t n = (uint32_t) bytes[4] | ((uint32_t) bytes[5] << 8) | ((uint32_t) bytes[6] << 16) | ((uint32_t) bytes[7] << 24);
    EXPECT_EQ (n, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const juce::String text (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (bytes + 8)), (size_t) n);
    EXPECT_EQ (text.getNumBytesAsUTF8(), (size_t) n);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Brenvale>"));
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
    EXPECT_EQ (xml->getNumChildElements(), numParams);
    EXPECT_EQ (ids, expected);
    EXPECT_FLOAT_EQ ((float) xml->getChildByAttribute ("id", "midhz")->getDoubleAttribute ("value"), 1234.5f);
}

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
    EXPECT_FALSE (manager.isModified());
    EXPECT_EQ (manager.loadCounter.load(), loads);
    EXPECT_FALSE (processor->undoManager.canUndo());
    EXPECT_EQ (state().state.getType().toString(), "Brenvale");

    // Into a fresh instance without any preset: every value and the name.
    PlainSynthAudioProcessor fresh;
    fresh.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (allValues (fresh), saved);
    EXPECT_EQ (fresh.presetManager.currentName, "Lead");
}

TEST_F (PluginState, BadBlocksChangeNothing)
{
    write (user, "lead.xml", presetText ("Lead"));
    processor->presetManager.reloadPresets();
    processor->presetManager.selectPresetByName ("Lead");
    setPlainValue ("voices", 9.0f);
    const auto before = allValues (*processor);
    const auto stateBefore = state().copyState().toXmlString();

    const juce::String good = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Brenvale><PARAM id=\"voices\" value=\"3\"/></Brenvale>";
    struct Case { const char* label; juce::MemoryBlock block; };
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
    processor->setStateInformation (nullptr, 100);
    EXPECT_EQ (allValues (*processor), before);

    // A length beyond the data reads what is there.
    const auto longer = blockWith ("VC2!", 100000, good);
    processor->setStateInformation (longer.getData(), (int) longer.getSize());
    EXPECT_FLOAT_EQ (processor->paramValues[ParamRow::voices]->load(), 3.0f);
}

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
        const float expected = r == ParamRow::voices ? 6.0f : parameter->convertFrom0to1 (parameter->getDefaultValue());
        EXPECT_FLOAT_EQ (processor->paramValues[(size_t) r]->load(), expected) << paramDefinitions[(size_t) r].id;
    }
    EXPECT_EQ (state().state.getType().toString(), "Brenvale");
    EXPECT_TRUE (state().state.getChildWithName ("EXTRA").isValid());
    EXPECT_EQ (processor->presetManager.currentName, "Half");

    // The next save writes the state under its own type.
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    EXPECT_TRUE (juce::String::fromUTF8 (static_cast<const char*> (saved.getData()) + 8, (int) saved.getSize() - 9)
                     .contains ("<Brenvale>"));
}

// The block in which a preset became current is silent: once per load, never for a restore.
TEST_F (PluginState, PresetLoadSilencesExactlyOneBlock)
{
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

    EXPECT_EQ (silencedBlocks (4), 1);
    p.presetManager.selectPresetByName ("other");
    EXPECT_EQ (silencedBlocks (4), 1);

    juce::MemoryBlock block;
    p.getStateInformation (block);
    p.setStateInformation (block.getData(), (int) block.getSize());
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
    EXPECT_FLOAT_EQ (p.paramValues[ParamRow::voices]->load(), 4.0f);
    EXPECT_EQ (p.presetManager.loadCounter.load(), 0u);
    EXPECT_EQ (p.presetManager.getCurrentPreset(), nullptr);
    EXPECT_EQ (p.presetManager.getListedCount(), 1u);
}
