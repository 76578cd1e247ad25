/*
 * Google Test cases for the preset manager's file format, built on PresetFixture and its helpers
 * such as write, makeManager, state and plainValue, along with the shared parameter table
 * (paramDefinitions, numParams, ParamRow). Most tests first write fixture XML into the user folder
 * and then build a manager, because its scan lists those files. They then check the listed
 * documents, the parameter state after a load, the readInfoFromState and writeInfoToState helpers,
 * number formatting, new file names and the layout of a saved file. Expected results depend on the
 * table's order and on the state's current values. One test switches the process's LC_NUMERIC
 * locale and LOCPATH and resets both before it asserts.
 */
#include "tests/unit/PresetFixture.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using quillmoor::PresetInfo;
using quillmoor::PresetManager;

namespace
{
// A parameter's default in real units, as "%.10g".
juce::String defaultText (const juce::AudioProcessorValueTreeState& state, int row)
{
    // The row indexes the parameter table, whose order the appended PARAMs follow, and every table
    // id is assumed to exist in the state.
    auto* parameter = state.getParameter (paramDefinitions[(size_t) row].id);
    char buffer[64];
    // The default is stored normalised, so it is mapped back to real units before formatting;
    // "%.10g" drops trailing zeros, giving "2900" rather than "2900.0000000000".
    std::snprintf (buffer, sizeof (buffer), "%.10g", (double) parameter->convertFrom0to1 (parameter->getDefaultValue()));
    return buffer;
}

// One fixture file, paired with what the scan must list for it after the in-memory repair.
struct RepairCase
{
    const char* label;
    const char* document;
    const char* name;               // listed name (a taken name gets a number, scan order)
    const char* type;
    // A null id means the kept PARAM must still have no id attribute.
    std::vector<std::pair<const char*, const char*>> params; // PARAM children in order, as repaired (before appends)
};
}

// An empty subclass, so these tests are grouped under their own name while sharing PresetFixture's
// setup.
class PresetFileFormat : public PresetFixture {};

// Each fixture file is read by the manager's scan; the listed document is checked whole:
// repaired children in order, then every missing parameter appended in table order.
TEST_F (PresetFileFormat, RepairOfReadDocuments)
{
    // Cases 0, 3 and 5 yield no usable name, so the expected names "[init]", "[init] (2)" and
    // "[init] (3)" assume the scan meets case0.xml first and then counts on in file order.
    const std::vector<RepairCase> cases {
        { "root only", "<Brenvale/>", "[init]", "", {} },
        { "PARAM without value", "<Brenvale><PROGRAM NAME=\"P1\"/><PARAM id=\"ps1\"/></Brenvale>", "P1", "",
          { { "ps1", "0.5000000000" } } },
        { "unknown id removed, id-less PARAM kept",
          "<Brenvale><PROGRAM NAME=\"P2\" TYPE=\"Pad\"/><PARAM id=\"nosuch\" value=\"3\"/><PARAM value=\"7\"/>"
          "<PARAM id=\"voices\" value=\"6\"/></Brenvale>",
          "P2", "Pad", { { nullptr, "7" }, { "voices", "6" } } },
        { "missing PROGRAM", "<Brenvale><PARAM id=\"pw1\" value=\"0.25\"/><NOTES TEXT=\"n\"/></Brenvale>", "[init] (2)", "",
          { { "pw1", "0.25" } } },
        { "lower-case tags", "<Brenvale><program NAME=\"Low\" TYPE=\"Lead\"/><notes TEXT=\"t\"/>"
                             "<param id=\"ps1\" value=\"0.1\"/></Brenvale>", "Low", "Lead", {} },
        { "PROGRAM without NAME", "<Brenvale><PROGRAM TYPE=\"Choir\"/></Brenvale>", "[init] (3)", "Choir", {} },
        // Loading reads them as defaults (PresetFileFormat.LoadedStateHoldsParametersAndTextsOnly).
        { "values that are no numbers stay", "<Brenvale><PROGRAM NAME=\"Odd\"/><PARAM id=\"pe1\" value=\"loud\"/>"
                                             "<PARAM id=\"ps1\" value=\"nan\"/><PARAM id=\"voices\" value=\"1e308\"/></Brenvale>",
          "Odd", "", { { "pe1", "loud" }, { "ps1", "nan" }, { "voices", "1e308" } } },
    };

    // All files must exist before the manager is made, because it lists what its scan finds.
    for (size_t i = 0; i < cases.size(); ++i)
        write (user, "case" + juce::String (i) + ".xml", cases[i].document);

    auto manager = makeManager();
    const auto list = manager->getPresetList();

    // Presets are matched by full path rather than by name, since taken names are renumbered.
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.label);
        const auto path = user.getChildFile ("case" + juce::String (i) + ".xml").getFullPathName();
        const quillmoor::Preset* preset = nullptr;
        for (auto* p : list)
            if (p->file == path)
                preset = p;
        ASSERT_NE (preset, nullptr);

        EXPECT_EQ (preset->info.name, c.name);
        EXPECT_EQ (preset->info.type, c.type);
        EXPECT_EQ (preset->getDocument().getTagName(), "Brenvale");

        // The tag test is case-sensitive, so the lower-case "param" in the "lower-case tags" case
        // is not counted, and its ps1 shows up among the appended defaults.
        std::vector<const juce::XmlElement*> params;
        for (auto* child : preset->getDocument().getChildIterator())
            if (child->getTagName() == "PARAM")
                params.push_back (child);

        // Guarantees that the indexed reads of params[k] below stay in range.
        ASSERT_GE (params.size(), c.params.size());
        std::set<juce::String> present;
        for (size_t k = 0; k < c.params.size(); ++k)
        {
            if (c.params[k].first == nullptr)
                EXPECT_FALSE (params[k]->hasAttribute ("id"));
            else
                EXPECT_EQ (params[k]->getStringAttribute ("id"), c.params[k].first);
            EXPECT_EQ (params[k]->getStringAttribute ("value"), c.params[k].second);
            // An id-less PARAM adds the empty string, which matches no table id, so it never
            // suppresses an append.
            present.insert (params[k]->getStringAttribute ("id"));
        }

        // Appended: every other parameter, in table order, with its default as "%.10g".
        size_t k = c.params.size();
        // For case P2, for example, the repaired children are the id-less PARAM and "voices";
        // every other table row must then follow, skipping only voices.
        for (int row = 0; row < numParams; ++row)
        {
            if (present.count (paramDefinitions[(size_t) row].id) > 0)
                continue;
            // Stops before reading past the end if too few parameters were appended.
            ASSERT_LT (k, params.size());
            EXPECT_EQ (params[k]->getStringAttribute ("id"), paramDefinitions[(size_t) row].id);
            EXPECT_EQ (params[k]->getStringAttribute ("value"), defaultText (state(), row)) << paramDefinitions[(size_t) row].id;
            ++k;
        }
        // Nothing may follow the appended parameters.
        EXPECT_EQ (k, params.size());
    }

    // The lower-case PROGRAM is read for the list, but not from the loaded state.
    manager->selectPresetByName ("Low");
    // With no upper-case PROGRAM in the loaded state, readInfoFromState falls back to "[init]",
    // the same fallback checked for a bare tree.
    EXPECT_EQ (PresetManager::readInfoFromState (state().state).name, "[init]");

    // The repair happens in memory only.
    EXPECT_EQ (user.getChildFile ("case0.xml").loadFileAsString(), "<Brenvale/>");
}

// A loaded preset puts into the parameter state what a host's restore of that state would: one
// PARAM per parameter with a number, PROGRAM's and NOTES' texts, nothing else. JUCE's parameter
// state reads a "value" from any child with a parameter's "id" and keeps it as the text it was;
// a foreign child would take the parameter over, and junk would be saved as it came.
TEST_F (PresetFileFormat, LoadedStateHoldsParametersAndTextsOnly)
{
    // Everything here must be shed on load: a root attribute, id and value on PROGRAM, a foreign
    // "Other" child that reuses rf1, escaped markup inside a value, a PARAM nested in Group, and
    // an extra NOTES attribute.
    write (user, "odd.xml", "<Brenvale stray=\"1\"><PROGRAM NAME=\"Odd\" TYPE=\"Pad\" id=\"pw1\" value=\"0.9\"/>"
                            "<PARAM id=\"rf1\" value=\"0.75\"/><Other id=\"rf1\" value=\"nan\"/>"
                            "<PARAM id=\"ps1\" value=\"0.6&lt;!DOCTYPE x&gt;87\"/><PARAM id=\"pe1\" value=\"1e308\"/>"
                            "<Group><PARAM id=\"fxon\" value=\"1\"/></Group><PARAM id=\"pt1\" value=\" 0.25 \"/>"
                            "<NOTES TEXT=\"n\" more=\"m\"/></Brenvale>");
    auto manager = makeManager();
    manager->selectPresetByName ("Odd");
    ASSERT_NE (manager->getCurrentPreset(), nullptr);

    // Gives the default in real units, like defaultText, but as a number for EXPECT_FLOAT_EQ.
    auto defaultOf = [this] (const char* id)
    {
        auto* parameter = state().getParameter (id);
        return parameter->convertFrom0to1 (parameter->getDefaultValue());
    };
    // rf1 keeps 0.75 although the later "Other" child names rf1 with "nan"; pt1's padded " 0.25 "
    // still reads as 0.25.
    EXPECT_FLOAT_EQ (plainValue ("rf1"), 0.75f);
    EXPECT_FLOAT_EQ (plainValue ("pt1"), 0.25f);
    // ps1 holds no clean number, pe1 holds 1e308, fxon appears only nested and pw1 only as PROGRAM
    // attributes, so each one ends at its default.
    for (auto* id : { "ps1", "pe1", "fxon", "pw1" })
        EXPECT_FLOAT_EQ (plainValue (id), defaultOf (id)) << id;

    const auto& tree = state().state;
    // The root's "stray" attribute must not survive into the state.
    EXPECT_EQ (tree.getNumProperties(), 0);
    // The state holds one PARAM per parameter, plus PROGRAM and NOTES.
    ASSERT_EQ (tree.getNumChildren(), numParams + 2);
    std::set<juce::String> ids;
    for (const auto& child : tree)
    {
        if (! child.hasType ("PARAM"))
            continue;
        ids.insert (child["id"].toString());
        // The value must be stored as a double, not as the file's text.
        EXPECT_TRUE (child["value"].isDouble()) << child["id"].toString();
    }
    EXPECT_EQ (ids.size(), (size_t) numParams);
    // Two properties means NAME and TYPE; the file's id and value on PROGRAM and its "more" on
    // NOTES are dropped.
    EXPECT_EQ (tree.getChildWithName ("PROGRAM").getNumProperties(), 2);
    EXPECT_EQ (tree.getChildWithName ("NOTES").getNumProperties(), 1);
    // The snapshot must describe the same state that was loaded.
    EXPECT_TRUE (manager->getSnapshot().state.isEquivalentTo (tree));

    // The listed document, which a rename writes back, keeps the file's content.
    EXPECT_NE (manager->getCurrentPreset()->getDocument().getChildByName ("Group"), nullptr);
}

TEST_F (PresetFileFormat, ReadingTextsFromAState)
{
    // A state without PROGRAM reads as the name "[init]".
    juce::ValueTree noProgram ("Brenvale");
    EXPECT_EQ (PresetManager::readInfoFromState (noProgram).name, "[init]");

    auto s = juce::ValueTree::fromXml ("<Brenvale><PROGRAM NAME=\"\" TYPE=\"Pad\"/><NOTES TEXT=\"soft\"/></Brenvale>");
    const auto info = PresetManager::readInfoFromState (s);
    EXPECT_EQ (info.name, ""); // an empty name stays empty
    EXPECT_EQ (info.type, "Pad");
    // A missing AUTHOR reads as an empty string.
    EXPECT_EQ (info.author, "");
    EXPECT_EQ (info.notes, "soft");
}

TEST_F (PresetFileFormat, WritingTextsIntoAState)
{
    const PresetInfo info { "Name", "Auth", "Type", "Notes" };

    // Without PROGRAM: PROGRAM becomes the first child, NOTES the last; the input is unchanged.
    auto bare = juce::ValueTree::fromXml ("<Brenvale><PARAM id=\"ps1\" value=\"0.2\"/></Brenvale>");
    const auto before = bare.toXmlString();
    // The result is a new tree; the check below shows the input tree is left untouched.
    auto written = PresetManager::writeInfoToState (info, bare);
    EXPECT_EQ (bare.toXmlString(), before);
    ASSERT_EQ (written.getNumChildren(), 3);
    // PROGRAM's attributes are written in a fixed order: NAME, TYPE, then AUTHOR.
    EXPECT_EQ (written.getChild (0).getType().toString(), "PROGRAM");
    EXPECT_EQ (written.getChild (0).getPropertyName (0).toString(), "NAME");
    EXPECT_EQ (written.getChild (0).getPropertyName (1).toString(), "TYPE");
    EXPECT_EQ (written.getChild (0).getPropertyName (2).toString(), "AUTHOR");
    EXPECT_EQ (written.getChild (2).getType().toString(), "NOTES");
    EXPECT_EQ (written.getChild (2)["TEXT"].toString(), "Notes");
    EXPECT_EQ (PresetManager::readInfoFromState (written).author, "Auth");

    // A third PROGRAM moves to the front and keeps its other attributes.
    auto third = juce::ValueTree::fromXml ("<Brenvale><PARAM id=\"ps1\" value=\"0.2\"/><NOTES TEXT=\"x\"/>"
                                          "<PROGRAM NAME=\"old\" EXTRA=\"1\"/></Brenvale>");
    // Here PROGRAM comes after NOTES in the input; in the result it leads and NOTES sits at index
    // 2, after the single PARAM.
    written = PresetManager::writeInfoToState (info, third);
    EXPECT_EQ (written.getChild (0).getType().toString(), "PROGRAM");
    EXPECT_EQ (written.getChild (0)["EXTRA"].toString(), "1");
    EXPECT_EQ (written.getChild (0)["NAME"].toString(), "Name");
    EXPECT_EQ (written.getChild (2).getType().toString(), "NOTES");

    // An invalid input tree yields an invalid result rather than a new root.
    EXPECT_FALSE (PresetManager::writeInfoToState (info, juce::ValueTree()).isValid());
}

TEST_F (PresetFileFormat, FullPresetStateListsExactlyTheParameters)
{
    // A copy, so the additions below leave the live parameter state unchanged.
    auto source = state().copyState();
    source.setProperty ("rootProp", 5, nullptr);
    source.appendChild (juce::ValueTree ("PARAM", { { "id", "ghost" }, { "value", 9 } }), nullptr);
    source.appendChild (juce::ValueTree ("PARAM", { { "id", "voices" }, { "value", 3 } }), nullptr); // later one wins
    source.appendChild (juce::ValueTree ("OTHER"), nullptr);
    source.appendChild (juce::ValueTree ("NOTES", { { "TEXT", "n" } }), nullptr);

    PresetManager manager (state(), factory);
    // The root and its properties are kept, and PARAMs are rebuilt one per table row with "id" as
    // the first property. "ghost" and "OTHER" are dropped, and NOTES is kept after the PARAMs.
    const auto full = manager.makeFullPresetState (source);
    EXPECT_EQ (full.getType().toString(), "Brenvale");
    EXPECT_EQ (full["rootProp"].toString(), "5");
    ASSERT_EQ (full.getNumChildren(), numParams + 1);
    for (int row = 0; row < numParams; ++row)
    {
        const auto child = full.getChild (row);
        EXPECT_EQ (child.getType().toString(), "PARAM");
        EXPECT_EQ (child["id"].toString(), paramDefinitions[(size_t) row].id);
        EXPECT_EQ (child.getPropertyName (0).toString(), "id");
    }
    EXPECT_EQ (full.getChild (ParamRow::voices)["value"].toString(), "3");
    // A row that the source did not override keeps the copied state's value, written without
    // trailing zeros.
    EXPECT_EQ (full.getChild (ParamRow::midhz)["value"].toString(), "2900");
    // NOTES is the only non-PARAM child; the child count shows that no PROGRAM is added.
    EXPECT_EQ (full.getChild (numParams).getType().toString(), "NOTES");
}

TEST_F (PresetFileFormat, NumbersAreWrittenAsPrintfWould)
{
    // Each case exercises a printf rule: 1.0e-7 switches to exponent form under "%.10g",
    // 123456789012 has more digits than the precision, and 0.30000001192092896 and 0.1 + 0.2 round
    // at the tenth significant digit.
    for (double v : { 0.5, 440.0, 2900.0, 0.0, -1.0, 0.30000001192092896, 1.0e-7, 123456789012.0, 0.1 + 0.2, -48.0 })
    {
        char g[64], f[64];
        std::snprintf (g, sizeof (g), "%.10g", v);
        std::snprintf (f, sizeof (f), "%.10f", v);
        EXPECT_EQ (PresetManager::formatValue (v), juce::String (g));
        EXPECT_EQ (PresetManager::formatValueFixed (v), juce::String (f));
    }
}

namespace
{
// A C locale whose decimal separator is a comma: an installed one, or one made on the spot.
bool useCommaLocale (const juce::File& scratch)
{
    // setlocale returns null for a locale that is not installed; only LC_NUMERIC changes, since
    // that category sets printf's decimal separator.
    for (auto* name : { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8", "ru_RU.UTF-8" })
        if (std::setlocale (LC_NUMERIC, name) != nullptr)
            return true;

    // Otherwise a minimal numeric locale is compiled with localedef into the scratch folder.
    const auto source = scratch.getChildFile ("comma.src");
    source.replaceWithText ("LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n");
    const auto command = "localedef -c -i '" + source.getFullPathName() + "' '"
                         + scratch.getChildFile ("comma").getFullPathName() + "' >/dev/null 2>&1";
    // The exit status is not read, so the presence of the output directory is what shows that
    // localedef succeeded.
    if (std::system (command.toRawUTF8()) < 0 || ! scratch.getChildFile ("comma").isDirectory())
        return false;

    // glibc resolves locale names under LOCPATH, so "comma" is found in the scratch folder.
    setenv ("LOCPATH", scratch.getFullPathName().toRawUTF8(), 1);
    return std::setlocale (LC_NUMERIC, "comma") != nullptr;
}
}

TEST_F (PresetFileFormat, NumbersIgnoreTheHostsLocale)
{
    const auto scratch = factory.getChildFile ("locale");
    scratch.createDirectory();
    if (! useCommaLocale (scratch))
        GTEST_SKIP() << "no locale with a decimal comma can be had here";

    // Whether printf really prints a comma is recorded now but asserted only after the locale is
    // reset.
    char check[32];
    std::snprintf (check, sizeof (check), "%.10g", 0.5);
    const bool commaActive = juce::String (check) == "0,5";

    // The save happens while the comma locale is active.
    setPlainValue ("pw1", 0.25f);
    auto manager = makeManager();
    const auto file = manager->saveAsNewPreset ({ "Comma", "", "", "" }, "Comma").file;
    const auto written = file.loadFileAsString();
    const auto fixed = PresetManager::formatValueFixed (0.5);

    // Reset before any assertion, so a failed ASSERT cannot leave the comma locale in place for
    // later tests.
    std::setlocale (LC_NUMERIC, "C");
    unsetenv ("LOCPATH");

    ASSERT_TRUE (commaActive);
    // The saved file must use a dot even though printf was printing commas.
    EXPECT_TRUE (written.contains ("id=\"pw1\" value=\"0.25\"")) << written;
    EXPECT_TRUE (written.contains ("id=\"midhz\" value=\"2900\""));
    EXPECT_EQ (fixed, "0.5000000000");
}

TEST_F (PresetFileFormat, SaveNewFileNames)
{
    user.createDirectory();
    struct Case { const char* name; const char* expected; };
    for (const auto& c : { Case { "a/b:c", "abc.xml" }, Case { "", "saved preset.xml" }, Case { "   ", "saved preset.xml" },
                           Case { "  My Choir ", "My Choir.xml" }, Case { "~root", "~root.xml" }, Case { "..", "...xml" } })
    {
        // Path characters are dropped ("a/b:c" gives "abc"), empty or blank names become "saved
        // preset", spaces are trimmed, and "~root" and ".." stay plain names inside the user
        // folder.
        const auto f = PresetManager::makeNewPresetFile (c.name);
        EXPECT_EQ (f.getParentDirectory(), user) << c.name;
        EXPECT_EQ (f.getFileName(), c.expected) << c.name;
    }

    // Taken names get JUCE's bracketed number; a name ending in one counts on from it.
    write (user, "saved preset.xml", "x");
    // A taken name gets "(2)" appended with no space.
    EXPECT_EQ (PresetManager::makeNewPresetFile ("").getFileName(), "saved preset(2).xml");
    write (user, "saved preset(2).xml", "x");
    EXPECT_EQ (PresetManager::makeNewPresetFile ("").getFileName(), "saved preset(3).xml");
    write (user, "Pad (4).xml", "x");
    // A name already ending in "(4)" counts on to "(5)" and keeps its space.
    EXPECT_EQ (PresetManager::makeNewPresetFile ("Pad (4)").getFileName(), "Pad (5).xml");
    write (user, "~home.xml", "x");
    // Even when taken, a leading "~" is not read as the home folder.
    const auto tilde = PresetManager::makeNewPresetFile ("~home");
    EXPECT_EQ (tilde.getParentDirectory(), user);
    EXPECT_EQ (tilde.getFileName(), "~home(2).xml");
}

// The document that saving writes: JUCE's declaration, "\r\n" line ends, PROGRAM first, one
// PARAM per parameter in table order, NOTES last; extra PARAMs of the loaded preset dropped.
TEST_F (PresetFileFormat, SavedDocumentLayout)
{
    // The loaded preset carries an unknown "ghost" PARAM, which the save must drop.
    write (user, "loaded.xml", presetText ("Loaded", "Pad", "Me", { { "ghost", "1" }, { "voices", "8" } }, "old notes"));
    auto manager = makeManager();
    manager->selectPresetByName ("Loaded");
    // Continues only if the load really applied voices.
    ASSERT_FLOAT_EQ (plainValue ("voices"), 8.0f);

    // The name contains markup characters, which must survive escaping on the round trip.
    const auto file = manager->saveAsNewPreset ({ "Copy <1> & \"2\"", "Lead", "You", "line" }, "Copy").file;
    ASSERT_EQ (file, user.getChildFile ("Copy.xml"));

    const auto text = file.loadFileAsString();
    // The declaration comes first, then an empty line, then the root, each ended by "\r\n".
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Brenvale>\r\n"));
    // Once every "\r\n" is removed, no bare "\n" may remain.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
    EXPECT_FALSE (text.contains ("ghost"));

    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Brenvale");
    // The saved file holds PROGRAM, one PARAM per parameter and NOTES.
    ASSERT_EQ (xml->getNumChildElements(), numParams + 2);
    const auto* program = xml->getChildElement (0);
    EXPECT_EQ (program->getTagName(), "PROGRAM");
    EXPECT_EQ (program->getStringAttribute ("NAME"), "Copy <1> & \"2\"");
    EXPECT_EQ (program->getAttributeName (0), "NAME");
    EXPECT_EQ (program->getAttributeName (1), "TYPE");
    EXPECT_EQ (program->getAttributeName (2), "AUTHOR");
    for (int row = 0; row < numParams; ++row)
        EXPECT_EQ (xml->getChildElement (row + 1)->getStringAttribute ("id"), paramDefinitions[(size_t) row].id);
    // The loaded 8 is written back as "8", with no fractional part.
    EXPECT_EQ (xml->getChildElement (1 + ParamRow::voices)->getStringAttribute ("value"), "8");
    EXPECT_EQ (xml->getChildElement (numParams + 1)->getTagName(), "NOTES");
    EXPECT_EQ (xml->getChildElement (numParams + 1)->getStringAttribute ("TEXT"), "line");
}
