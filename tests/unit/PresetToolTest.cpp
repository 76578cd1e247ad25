// brenvale-preset, the writer of the factory library, run as the build runs it.
#include "tests/unit/PresetFixture.h"

using quillmoor::PresetManager;

// Everything these tests call unqualified (write, factory, runPresetTool, state, names,
// plainValue) comes from PresetFixture; this subclass only gives the tests their own name.
class PresetTool : public PresetFixture {};

TEST_F (PresetTool, WritesCompletePresetsTheLibraryReads)
{
    // A blank line separates the two presets, and each starts with its name. The first carries a
    // quote, an ampersand and angle brackets in its notes, so the round trip must escape them in
    // XML and read them back. The second's name holds a slash.
    const auto description = write (factory, "library.txt",
                                     "# two presets\n"
                                     "name = chorused ah vibrato\n"
                                     "type = Choir\n"
                                     "author = Quillmoor\n"
                                     "notes = An open \"ah\" & <chorus>\n"
                                     "rf1 = 0.35\n"
                                     "voices = 6\n"
                                     "mideq = -2.5\n"
                                     "\n"
                                     "name = Air/Noise\n"
                                     "type = Breath\n"
                                     "breathnoise = 0.6\n");
    const auto out = factory.getChildFile ("presets");
    juce::String output;
    // Exit status 0 is success; on failure the tool's captured output is printed beside the
    // assertion.
    ASSERT_EQ (runPresetTool ({ "--out", out.getFullPathName(), description.getFullPathName() }, output), 0) << output;

    const auto written = out.getChildFile ("chorused ah vibrato.xml");
    ASSERT_TRUE (written.existsAsFile());
    // The slash in "Air/Noise" is dropped from the file name, while the loaded preset still
    // carries it as its name.
    ASSERT_TRUE (out.getChildFile ("AirNoise.xml").existsAsFile());

    // Complete: the repair finds nothing to add or remove.
    auto document = juce::parseXML (written);
    ASSERT_NE (document, nullptr);
    const auto before = document->toString();
    // repairDocument leaving the serialised text unchanged shows that the file already holds every
    // parameter and nothing extra.
    PresetManager::repairDocument (*document, state());
    EXPECT_EQ (document->toString(), before);
    EXPECT_TRUE (written.loadFileAsString().contains ("id=\"attack1\" value=\"0.01\"")); // table defaults, not float noise
    EXPECT_TRUE (written.loadFileAsString().contains ("id=\"midq\" value=\"0.4\""));     // default below the range: its minimum

    // Read as a factory library, loaded by name.
    PresetManager manager (state(), out);
    manager.loadAllPresets();
    // The listed names are the names written into the files, slash included, not the file names.
    EXPECT_EQ (names (manager), juce::StringArray ({ "Air/Noise", "chorused ah vibrato" }));
    manager.selectPresetByName ("chorused ah vibrato");
    EXPECT_FLOAT_EQ (plainValue ("rf1"), 0.35f);
    EXPECT_FLOAT_EQ (plainValue ("voices"), 6.0f);
    EXPECT_FLOAT_EQ (plainValue ("mideq"), -2.5f);
    const auto info = manager.getSnapshot().info;
    EXPECT_EQ (info.type, "Choir");
    EXPECT_EQ (info.author, "Quillmoor");
    // The notes come back unescaped, exactly as the description gave them.
    EXPECT_EQ (info.notes, "An open \"ah\" & <chorus>");

    // Writing again gives the same bytes.
    juce::MemoryBlock first, second;
    written.loadFileAsData (first);
    // A second run over the existing output folder must succeed and produce byte-identical files,
    // so repeated builds give the same library.
    ASSERT_EQ (runPresetTool ({ "--out", out.getFullPathName(), description.getFullPathName() }, output), 0) << output;
    written.loadFileAsData (second);
    EXPECT_EQ (first, second);
}

// Each case is one faulty description. The tool must exit with 1, print a message containing the
// given fragment, and never create the output folder, so a bad description leaves no partial
// library.
TEST_F (PresetTool, RejectsWhatWouldNotLoadAsWritten)
{
    const auto out = factory.getChildFile ("rejected");
    struct Case { const char* text; const char* message; };
    // The cases are: an unknown id, a value outside the range, a fraction for a stepped parameter,
    // a comma decimal, a key given twice, a key before any name, and two names that give one file
    // name once the slash is dropped.
    for (const auto& c : { Case { "name = a\nnosuch = 1\n", "no parameter has the id \"nosuch\"" },
                           Case { "name = a\npw1 = 1.5\n", "lies outside" },
                           Case { "name = a\nvoices = 4.5\n", "is not a step" },
                           Case { "name = a\npw1 = 0,5\n", "is not a number" },
                           Case { "name = a\npw1 = 0.2\npw1 = 0.3\n", "given twice" },
                           Case { "pw1 = 0.2\n", "must come first" },
                           Case { "name = a/b\nname = ab\n", "also written by" } })
    {
        const auto description = write (factory, "bad.txt", c.text);
        juce::String output;
        EXPECT_EQ (runPresetTool ({ "--out", out.getFullPathName(), description.getFullPathName() }, output), 1) << c.text;
        EXPECT_TRUE (output.contains (c.message)) << output;
        EXPECT_FALSE (out.exists()) << c.text;
    }
}
