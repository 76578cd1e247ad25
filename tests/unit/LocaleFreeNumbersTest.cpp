// Numbers in what the plug-in writes and reads (its state, presets) whatever global C++ locale
// the host process set: written in the C form, and read in it or as builds that followed a
// locale wrote them. The map file's numbers are in MidiCCLearnManagerTest, the state through the
// VST3 interface in tests/e2e/CommaLocaleStateTest.
#include "guard/DecimalNumber.h"
#include "presets/RestorableState.h"
#include "tests/support/CommaLocale.h"
#include "tests/support/StateBlock.h"
#include "tests/unit/PresetFixture.h"

#include <cmath>
#include <optional>

using quillmoor::DecimalNumber;
using quillmoor::PresetManager;

namespace
{
// Every "value" of the PARAMs of a document, by id.
std::map<juce::String, juce::String> valueTexts (const juce::XmlElement& document)
{
    std::map<juce::String, juce::String> values;
    for (auto* param : document.getChildWithTagNameIterator ("PARAM"))
        values[param->getStringAttribute ("id")] = param->getStringAttribute ("value");
    return values;
}
}

TEST (DecimalNumber, ReadsTheCFormAndWhatLocalesWroteWhereItIsPlain)
{
    struct Case { const char* text; std::optional<double> expected; };
    const std::vector<Case> cases {
        // The C form, as the plug-in writes it and as builds in the C locale did.
        { "0.3", 0.3 }, { "-12.5", -12.5 }, { "20000.0", 20000.0 }, { "1.5e-07", 1.5e-7 }, { "+.5", 0.5 },
        { " 0.25\t", 0.25 }, { "3.4028235e38", 3.4028235e38 }, { "0", 0.0 }, { "-0", 0.0 },
        // Grouped-looking, but without a decimal part no locale's build wrote it: the C form.
        { "20.000", 20.0 }, { "1.234", 1.234 },
        // A decimal comma: what JUCE wrote for doubles under such a locale (in full, except that
        // it trimmed every zero after the comma where it trimmed any), and shorter forms.
        { "0,", 0.0 }, { "-0,", 0.0 }, { "0,5000000000000000", 0.5 }, { "0,3000000119209290", 0.300000011920929 },
        { "-4,500000000000000", -4.5 }, { "12,0", 12.0 }, { "1,e-6", 1e-6 }, { "1,5e-7", 1.5e-7 }, { "2,e6", 2e6 },
        { "1,234567e6", 1234567.0 }, { "3,402823466385289e38", 3.402823466385289e38 },
        { "0,3", 0.3 }, { "-12,5", -12.5 }, { "1,234", 1.234 }, { "1,5e-07", 1.5e-7 }, { "1,500000000000000e+06", 1.5e6 },
        { " 7,0 ", 7.0 }, { "+0,5", 0.5 }, { "5,", 5.0 },
        // Grouped thousands with a decimal comma, or with a decimal point (the other mark groups).
        { "8.000,0", 8000.0 }, { "20.000,5", 20000.5 }, { "999.999,5", 999999.5 }, { "1.234.567,5", 1234567.5 },
        { "20,000.0", 20000.0 }, { "1,234.5", 1234.5 }, { "-1,234.5", -1234.5 },
        { "20 000,5", 20000.5 }, { "20\xc2\xa0" "000,5", 20000.5 }, { "20\xe2\x80\xaf" "000,5", 20000.5 }, { "1'234.5", 1234.5 },
        // Anything else is no number.
        { "", std::nullopt }, { "   ", std::nullopt }, { "nan", std::nullopt }, { "inf", std::nullopt }, { "-inf", std::nullopt },
        { "1e400", std::nullopt }, { "0.6<junk>", std::nullopt }, { "0x10", std::nullopt }, { "1 5", std::nullopt },
        { "1,5,5", std::nullopt }, { "1,234,567", std::nullopt }, { "1.234.567", std::nullopt }, { "20.00,5", std::nullopt },
        { "2.0000,5", std::nullopt }, { "1.2,5", std::nullopt }, { "1.234,5.6", std::nullopt }, { "1.234 567,5", std::nullopt },
        { ",5", std::nullopt }, { ",", std::nullopt }, { "1,e", std::nullopt }, { "1,5x", std::nullopt }, { "--1,5", std::nullopt }, { "1,5 e3", std::nullopt },
        { "0,,5", std::nullopt }, { "1,5e400", std::nullopt }, { "nan,5", std::nullopt },
    };

    for (const auto& c : cases)
    {
        const auto read = DecimalNumber::read (c.text);
        ASSERT_EQ (read.has_value(), c.expected.has_value()) << "'" << c.text << "'";
        if (read.has_value())
        {
            EXPECT_DOUBLE_EQ (*read, *c.expected) << "'" << c.text << "'";
        }
    }
}

class LocaleFreeValues : public PresetFixture {};

// A host restores a project saved by an earlier build that ran under a decimal-comma locale (the
// texts are what such a build wrote, among them "0," for zero and grouped thousands) or under a
// grouping one with a decimal point: every value comes back instead of its default.
TEST_F (LocaleFreeValues, StatesOlderBuildsWroteUnderALocaleRestore)
{
    struct Case { const char* id; const char* text; float expected; };
    const std::vector<Case> cases {
        { "pw1", "0,2500000000000000", 0.25f }, { "tonguex", "0,3000000119209290", 0.3f }, { "mideq", "-4,500000000000000", -4.5f },
        { "mstrlphz", "7.500,0", 7500.0f }, { "midhz", "1.234,5", 1234.5f }, { "voices", "7,0", 7.0f }, { "chaoson", "0,", 0.0f },
        { "bpshift1", "19,0", 19.0f }, { "lforate", "0,4", 0.4f }, { "attack1", "0.25", 0.25f }, { "release1", "1,5e-5", 1.5e-5f },
    };

    juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Brenvale>";
    for (const auto& c : cases)
        text << "<PARAM id=\"" << c.id << "\" value=\"" << c.text << "\"/>";
    const auto block = stateBlockAround ((text + "</Brenvale>").toStdString());
    processor->setStateInformation (block.getData(), (int) block.getSize());

    for (const auto& c : cases)
    {
        auto* parameter = state().getParameter (c.id);
        const auto held = parameter->convertFrom0to1 (parameter->convertTo0to1 (c.expected));
        EXPECT_NEAR (plainValue (c.id), held, 1e-6f * std::max (1.0f, std::abs (held))) << c.id << " = " << c.text;
    }

    // The same state from a build under an English locale: a decimal point, grouped thousands.
    const auto english = stateBlockAround ("<Brenvale><PARAM id=\"mstrlphz\" value=\"6,000.0\"/><PARAM id=\"midhz\" value=\"2,345.5\"/></Brenvale>");
    processor->setStateInformation (english.getData(), (int) english.getSize());
    EXPECT_FLOAT_EQ (plainValue ("mstrlphz"), 6000.0f);
    EXPECT_NEAR (plainValue ("midhz"), 2345.5f, 1e-3f);
}

// With the comma locale in force: the state's text and a preset written by the save path hold
// the C form, and both restore and load every value as it was.
TEST_F (LocaleFreeValues, StateAndPresetsWrittenUnderACommaLocaleHoldCNumbers)
{
    const ScopedCommaLocale comma;
    ASSERT_EQ (ScopedCommaLocale::streamed (20000.5), "20.000,5") << "the locale is in force";

    const std::vector<std::pair<const char*, float>> settings {
        { "pw1", 0.25f }, { "mstrlphz", 7500.0f }, { "midhz", 1234.5f }, { "mideq", -4.5f }, { "voices", 7.0f }, { "tonguex", 0.125f },
    };
    for (const auto& [id, value] : settings)
        setPlainValue (id, value);

    // The state block.
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    const auto stateText = juce::String::fromUTF8 (static_cast<const char*> (saved.getData()) + 8, (int) saved.getSize() - 9);
    const auto stateXml = juce::parseXML (stateText);
    ASSERT_NE (stateXml, nullptr);
    auto stateValues = valueTexts (*stateXml);
    EXPECT_EQ (stateValues["pw1"], "0.25") << stateText;
    EXPECT_EQ (stateValues["mstrlphz"], "7500.0");
    EXPECT_EQ (stateValues["mideq"], "-4.5");
    for (const auto& [id, text] : stateValues)
        EXPECT_FALSE (text.containsChar (',')) << id << " = " << text;

    PlainSynthAudioProcessor fresh;
    fresh.setStateInformation (saved.getData(), (int) saved.getSize());
    for (const auto& def : paramDefinitions)
        EXPECT_EQ (fresh.parameterState.getRawParameterValue (def.id)->load(), plainValue (def.id)) << def.id;

    // A preset written by the save path, then listed and loaded.
    const auto full = PresetManager::makeFullPresetState (*processor, state().copyState());
    const auto named = PresetManager::writeInfoToState ({ "Comma", "Test", "Me", "n" }, full);
    const auto file = user.getChildFile ("Comma.xml");
    ASSERT_TRUE (PresetManager::writePresetFile (named, file));
    const auto presetXml = juce::parseXML (file);
    ASSERT_NE (presetXml, nullptr);
    auto presetValues = valueTexts (*presetXml);
    EXPECT_EQ (presetValues["pw1"], "0.25") << file.loadFileAsString();
    EXPECT_EQ (presetValues["mstrlphz"], "7500");
    EXPECT_EQ (presetValues["midhz"], "1234.5");
    for (const auto& [id, text] : presetValues)
        EXPECT_FALSE (text.containsChar (',')) << id << " = " << text;

    const auto expected = [&]
    {
        std::map<juce::String, float> values;
        for (const auto& def : paramDefinitions)
            values[def.id] = plainValue (def.id);
        return values;
    }();
    processor->presetManager.reloadPresets();
    for (const auto& def : paramDefinitions)
        setPlainValue (def.id, state().getParameter (def.id)->convertFrom0to1 (0.0f));
    processor->presetManager.selectPresetByName ("Comma");
    for (const auto& def : paramDefinitions)
        EXPECT_EQ (plainValue (def.id), expected.at (def.id)) << def.id;
}
