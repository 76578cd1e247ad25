// What the readers of outside XML make of a document that is not well-formed (a close tag of
// another name, content after the root element) or that names more than the XML guard lets
// through: nothing. The state block is ignored, the preset is not listed, the settings keep
// their defaults; every file stays as it was. (The controller map: MidiCCLearnManagerTest.)
#include "editor/GlobalSettings.h"
#include "guard/XmlInputGuard.h"
#include "presets/PresetHeader.h"
#include "tests/support/StateBlock.h"
#include "tests/unit/PresetFixture.h"

namespace
{
// A preset whose PROGRAM holds `count` distinct attribute names in falling order: each a new
// name at the front of JUCE's pool of names.
std::string presetWithManyNames (const char* name, int count)
{
    std::string text = std::string ("<Brenvale><PROGRAM NAME=\"") + name + "\"";
    for (int i = count; i > 0; --i)
        text += " n" + std::to_string (1000000 + i) + "=\"\"";
    return text + "/><PARAM id=\"voices\" value=\"9\"/></Brenvale>";
}

struct DocumentCase
{
    const char* label;
    std::string text;
};

const std::vector<DocumentCase>& presetsThatAreNotWellFormed()
{
    static const std::vector<DocumentCase> cases {
        { "a close tag of another name ends the root", "<Brenvale><PROGRAM NAME=\"Stray\"/></PARAM><PARAM id=\"voices\" value=\"9\"/>" },
        { "close tags swapped", "<Brenvale><PROGRAM NAME=\"Swapped\"></Brenvale></PROGRAM>" },
        { "a second element after the root", "<Brenvale><PROGRAM NAME=\"Second\"/></Brenvale><PARAM id=\"voices\" value=\"9\"/>" },
        { "text after the root", "<Brenvale><PROGRAM NAME=\"Text\"/></Brenvale> and then some" },
        { "many distinct names", presetWithManyNames ("Heavy", 2000) },
    };
    return cases;
}
}

class WellFormedInput : public PresetFixture {};

// Neither listed (so never loaded, counted for a name or written) nor read by the outline; the
// well-formed preset beside them, with a comment and a processing instruction after its root,
// is listed.
TEST_F (WellFormedInput, PresetsThatAreNotWellFormedAreSkippedByTheScan)
{
    const auto& cases = presetsThatAreNotWellFormed();
    for (size_t i = 0; i < cases.size(); ++i)
        write (user, "bad" + juce::String (i) + ".xml", juce::String::fromUTF8 (cases[i].text.data(), (int) cases[i].text.size()));
    write (user, "good.xml", presetText ("Good") + "\r\n<!-- kept by hand --><?editor x?>\r\n");
    const auto before = contentsOf (user);

    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_FALSE (quillmoor::PresetHeader::read (user.getChildFile ("bad" + juce::String (i) + ".xml"), state()).has_value())
            << cases[i].label;

    auto manager = makeManager();
    EXPECT_EQ (names (*manager), juce::StringArray ({ "Good" }));
    manager->selectPresetByName ("Good");
    manager->reloadPresets();
    EXPECT_EQ (contentsOf (user), before);
}

// A host's state block with such text is ignored like one that is no XML: the instance keeps
// every value (JUCE's reader would have read an empty root, and every parameter its default).
TEST_F (WellFormedInput, AStateThatIsNotWellFormedIsIgnored)
{
    setPlainValue ("voices", 9.0f);
    setPlainValue ("pw1", 0.25f);
    const auto valuesNow = [this]
    {
        std::vector<float> values;
        for (const auto& def : paramDefinitions)
            values.push_back (plainValue (def.id));
        return values;
    };
    const auto before = valuesNow();

    const std::string param = "<PARAM id=\"voices\" value=\"3\"/>";
    const std::vector<DocumentCase> cases {
        { "a close tag of another name ends the root", "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Brenvale></PARAM>" + param },
        { "a close tag of another name inside", "<Brenvale><PROGRAM NAME=\"x\"></NOTES>" + param + "</Brenvale>" },
        { "a second element after the root", "<Brenvale/>" + param },
        { "text after the root", "<Brenvale>" + param + "</Brenvale>junk" },
        { "an element of too many attributes", "<Brenvale><PARAM id=\"voices\" value=\"3\"" + std::string (4000, ' ') + [&]
          {
              std::string extra;
              for (int i = 0; i <= quillmoor::XmlInputGuard::maxAttributesPerElement; ++i)
                  extra += " x" + std::to_string (i) + "=\"\"";
              return extra;
          }() + "/></Brenvale>" },
    };

    for (const auto& c : cases)
    {
        const auto block = stateBlockAround (c.text);
        processor->setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (valuesNow(), before) << c.label;
    }

    // Comments and processing instructions after the root are no reason to refuse a state.
    const auto good = stateBlockAround ("<Brenvale>" + param + "</Brenvale><!-- saved by hand --><?x?>");
    processor->setStateInformation (good.getData(), (int) good.getSize());
    EXPECT_FLOAT_EQ (plainValue ("voices"), 3.0f);
}

// The settings file of the editor: such a file gives no document, so every setting keeps its
// default; what the plug-in writes itself reads.
TEST_F (WellFormedInput, SettingsThatAreNotWellFormedAreNotRead)
{
    const auto folder = user.getChildFile ("settings");
    folder.createDirectory();
    const auto file = folder.getChildFile ("Settings.xml");

    for (const char* text : { "<ALLSETTINGS></SETTING><SETTING ID=\"glb_wsz\" Value=\"800\"/>",
                              "<ALLSETTINGS/><SETTING ID=\"glb_wsz\" Value=\"800\"/>" })
    {
        ASSERT_TRUE (file.replaceWithText (text));
        EXPECT_EQ (GlobalSettings::readXml (file), nullptr) << text;
    }

    ASSERT_TRUE (file.replaceWithText ("<ALLSETTINGS><SETTING ID=\"glb_wsz\" Value=\"800\">Window Width</SETTING></ALLSETTINGS>\r\n"));
    EXPECT_NE (GlobalSettings::readXml (file), nullptr);
}
