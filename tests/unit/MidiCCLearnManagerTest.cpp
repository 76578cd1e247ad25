/*
 * Exercises the MIDI controller mapper, which binds parameters to controllers in numbered slots,
 * learns a controller from the next controller message and scales 0..127 into each binding's
 * min..max range. It also keeps the shared map file in the user preset folder. The MidiCCMap tests
 * drive a free-standing manager whose edits stay in memory. The MidiCCMapFile tests go through a
 * processor's ccLearnManager, which reads the file at construction and writes it from its timer or
 * destructor, not from processBlock; they rely on the fixture deleting the file before and after
 * each test. The last test runs processMidiBuffer on its own thread while editor-side code edits
 * the same slots.
 */
#include "editor/MidiCCLearnAttachment.h"
#include "editor/MidiCCMapViewer.h"
#include "engine/MidiCCLearnManager.h"
#include "engine/PlainSynthAudioProcessor.h"
#include "guard/XmlInputGuard.h"
#include "tests/support/CommaLocale.h"
#include "tests/support/ControllerMapRows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using quillmoor::MidiCCLearnManager;

namespace
{
    struct CC
    {
        int channel, controller, value;
    };

    // Each message gets the next sample position, 0, 1, 2…, so the mapper sees them in the given
    // order.
    juce::MidiBuffer controllerBlock (std::initializer_list<CC> messages)
    {
        juce::MidiBuffer midi;
        int position = 0;
        for (const auto& m : messages)
            midi.addEvent (juce::MidiMessage::controllerEvent (m.channel, m.controller, m.value), position++);
        return midi;
    }

    using Row = ControllerMapRow;

    std::string fileBytes (const juce::File& f)
    {
        juce::MemoryBlock data;
        f.loadFileAsData (data);
        // Raw bytes rather than text, so comparisons include line endings and any invalid UTF-8.
        return std::string (static_cast<const char*> (data.getData()), data.getSize()); // the bytes, whatever they are
    }

    void processBlockWith (PlainSynthAudioProcessor& proc, juce::MidiBuffer midi)
    {
        // A short stereo block; processBlock hands the MIDI to the processor's ccLearnManager,
        // which the file tests below rely on.
        juce::AudioBuffer<float> audio (2, 64);
        proc.processBlock (audio, midi);
    }
}

// A map of its own (no file) on the parameters of a processor.
class MidiCCMap : public ::testing::Test
{
protected:
    // The map belongs to no processor; only the processor's parameters are borrowed.
    juce::RangedAudioParameter* param (const char* id) const { return proc.parameterState.getParameter (id); }
    float value (const char* id) const { return param (id)->getValue(); }

    void bind (const char* id, int controller, float min = 0.0f, float max = 1.0f)
    {
        // bindParameter returns the slot index, or -1 when refused; a refusal fails the test
        // before any range is set.
        ASSERT_GE (map.bindParameter (param (id), controller), 0) << id;
        map.setBindingRange (param (id), min, max);
    }

    PlainSynthAudioProcessor proc;
    MidiCCLearnManager map;
};

TEST_F (MidiCCMap, OneMessageSetsEveryBindingOfItsControllerOnAnyChannel)
{
    // Two parameters on controller 74 with different ranges, and one on 75 that no message below
    // reaches.
    bind ("ps1", 74);
    bind ("pe1", 74, 0.2f, 0.6f);
    bind ("pw1", 75);

    for (int channel : { 1, 10, 16 })
    {
        param ("ps1")->setValueNotifyingHost (0.0f);
        param ("pe1")->setValueNotifyingHost (0.0f);
        auto midi = controllerBlock ({ { channel, 74, 64 } });
        midi.addEvent (juce::MidiMessage::noteOn (channel, 75, (juce::uint8) 127), 1);
        midi.addEvent (juce::MidiMessage::pitchWheel (channel, 75), 2);

        map.processMidiBuffer (midi);

        // A value maps as min + (max - min) · value / 127: 64 gives 0.504 on 0..1 and 0.2 + 0.4 ·
        // 0.504 ≈ 0.402 on 0.2..0.6, whatever the channel.
        EXPECT_NEAR (value ("ps1"), 64.0f / 127.0f, 1e-6f) << channel;
        EXPECT_NEAR (value ("pe1"), 0.2f + 0.4f * 64.0f / 127.0f, 1e-6f) << channel;
        EXPECT_FLOAT_EQ (value ("pw1"), 0.5f) << "a note or pitch bend is no controller message";
        EXPECT_EQ (midi.getNumEvents(), 3) << "the mapper leaves the buffer alone";
    }
}

TEST_F (MidiCCMap, ReversedRangeSweepsBackward)
{
    bind ("ps1", 1, 0.8f, 0.2f);

    // min 0.8 above max 0.2: 0 gives 0.8, 127 gives 0.2, and 64 gives 0.8 - 0.6 · 64 / 127 ≈
    // 0.498.
    for (auto [cc, expected] : { std::pair { 0, 0.8f }, { 127, 0.2f }, { 64, 0.8f - 0.6f * 64.0f / 127.0f } })
    {
        map.processMidiBuffer (controllerBlock ({ { 1, 1, cc } }));
        EXPECT_NEAR (value ("ps1"), expected, 1e-6f) << cc;
    }
}

TEST_F (MidiCCMap, FirstMessageAfterALearnTargetBindsAndTheNextApplies)
{
    // Nothing but controller messages ends learning.
    map.learnTarget = param ("ps1");
    auto notes = juce::MidiBuffer();
    notes.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    map.processMidiBuffer (notes);
    // A note-on leaves the learn target set.
    EXPECT_EQ (map.learnTarget.load(), param ("ps1"));

    param ("ps1")->setValueNotifyingHost (0.0f);
    // Channel 3, controller 7, value 100 is the learning message; the channel 1 message is the
    // first one applied, 20 / 127 ≈ 0.157.
    auto midi = controllerBlock ({ { 3, 7, 100 }, { 1, 7, 20 } });
    map.processMidiBuffer (midi);

    EXPECT_EQ (map.learnTarget.load(), nullptr);
    EXPECT_TRUE (map.bindingsChanged.load());
    EXPECT_EQ (boundRows (map), (std::vector<Row> { { 7, "ps1", 0.0f, 1.0f } }));
    EXPECT_NEAR (value ("ps1"), 20.0f / 127.0f, 1e-6f) << "the learning message (100) is not applied";
    EXPECT_EQ (midi.getNumEvents(), 2);

    // The new binding answers on any channel: 127 gives the top of its range, 1.
    map.processMidiBuffer (controllerBlock ({ { 16, 7, 127 } }));
    EXPECT_FLOAT_EQ (value ("ps1"), 1.0f);

    // A block holding only the learning message leaves the parameter where it was.
    map.learnTarget = param ("pe1");
    map.processMidiBuffer (controllerBlock ({ { 1, 8, 0 } }));
    // The block's only message binds pe1 to controller 8, but its value 0 is not applied, so pe1
    // stays at 0.5.
    EXPECT_EQ (map.findController (param ("pe1")), 8);
    EXPECT_FLOAT_EQ (value ("pe1"), 0.5f);
}

TEST_F (MidiCCMap, RelearningKeepsTheRangeOnlyOnTheSameController)
{
    bind ("ps1", 10, 0.2f, 0.6f);

    map.learnTarget = param ("ps1");
    // Learning the controller it already has keeps the 0.2..0.6 range.
    map.processMidiBuffer (controllerBlock ({ { 1, 10, 5 } }));
    EXPECT_EQ (boundRows (map), (std::vector<Row> { { 10, "ps1", 0.2f, 0.6f } }));

    map.learnTarget = param ("ps1");
    // Learning another controller starts a fresh 0..1 range.
    map.processMidiBuffer (controllerBlock ({ { 1, 11, 5 } }));
    EXPECT_EQ (boundRows (map), (std::vector<Row> { { 11, "ps1", 0.0f, 1.0f } }));

    // Re-bound while an earlier slot of its controller is free, it moves there with its range.
    map.forgetAll();
    bind ("pe1", 11);
    bind ("ps1", 11, 0.3f, 0.7f);
    map.forgetParameter (param ("pe1"));
    // pe1 took slot 0 and ps1 slot 1 of controller 11; with slot 0 freed, rebinding ps1 to the
    // same controller returns 0 and keeps 0.3..0.7.
    EXPECT_EQ (map.bindParameter (param ("ps1"), 11), 0);
    EXPECT_EQ (boundRows (map), (std::vector<Row> { { 11, "ps1", 0.3f, 0.7f } }));
}

TEST_F (MidiCCMap, FullControllerRefusesAndKeepsTheOldBinding)
{
    // These four bindings fill controller 20; the bind helper asserts that each got a slot.
    for (auto* id : { "pe1", "pt1", "os", "pw1" })
        bind (id, 20);
    bind ("ps1", 10, 0.2f, 0.6f);
    const auto before = boundRows (map);
    map.bindingsChanged = false;

    map.learnTarget = param ("ps1");
    // A learn on the full controller 20 is refused: ps1 keeps controller 10, and the refusal is
    // stored in refusedLearnTarget and refusedLearnController.
    map.processMidiBuffer (controllerBlock ({ { 1, 20, 90 } }));

    EXPECT_EQ (map.learnTarget.load(), nullptr) << "learning ends either way";
    EXPECT_EQ (map.refusedLearnTarget.load(), param ("ps1")) << "the refusal is published for the front end";
    EXPECT_EQ (map.refusedLearnController.load(), 20);
    EXPECT_EQ (boundRows (map), before);
    EXPECT_FALSE (map.bindingsChanged.load());
    EXPECT_EQ (map.bindParameter (param ("ps1"), 20), -1);
    EXPECT_EQ (boundRows (map), before);

    map.processMidiBuffer (controllerBlock ({ { 1, 10, 127 } }));
    EXPECT_FLOAT_EQ (value ("ps1"), 0.6f) << "the old binding still works";

    // A parameter already on the full controller keeps its own slot and range.
    map.setBindingRange (param ("os"), 0.3f, 0.1f);
    // Rows run controller, then slot: ps1 on 10 first, then pe1, pt1, os and pw1 on 20, so row 3
    // is os in slot 2, and its min (std::get<2>) is still 0.3.
    EXPECT_EQ (map.bindParameter (param ("os"), 20), 2);
    EXPECT_EQ (std::get<2> (boundRows (map)[3]), 0.3f);
}

TEST_F (MidiCCMap, EditingOperations)
{
    bind ("ps1", 3);
    bind ("pe1", 3);
    bind ("pt1", 9, 0.1f, 0.9f);
    EXPECT_EQ (map.findController (param ("pt1")), 9);
    EXPECT_EQ (map.findController (param ("os")), -1);
    // Controller numbers stop at 127, and a null parameter is refused.
    EXPECT_EQ (map.bindParameter (param ("os"), 128), -1);
    EXPECT_EQ (map.bindParameter (nullptr, 3), -1);

    // Range ends are clamped into 0..1, so 1.5 becomes 1 and -2 becomes 0, as the rows after
    // forgetting ps1 show.
    map.setBindingRange (param ("pe1"), 1.5f, -2.0f);
    map.bindingsChanged = false;
    map.setBindingRange (param ("os"), 0.5f, 0.5f);
    EXPECT_FALSE (map.bindingsChanged.load()) << "no slot holds it";

    map.forgetParameter (param ("os"));
    EXPECT_TRUE (map.bindingsChanged.load()) << "forgetting marks the map changed even when nothing was bound";

    map.forgetParameter (param ("ps1"));
    EXPECT_EQ (boundRows (map), (std::vector<Row> { { 3, "pe1", 1.0f, 0.0f }, { 9, "pt1", 0.1f, 0.9f } }));

    // The freed slot 0 is the first free one again, and a fresh binding starts from 0…1.
    EXPECT_EQ (map.bindParameter (param ("os"), 3), 0);
    EXPECT_EQ (boundRows (map)[0], (Row { 3, "os", 0.0f, 1.0f }));

    map.bindingsChanged = false;
    map.forgetAll();
    EXPECT_TRUE (boundRows (map).empty());
    EXPECT_TRUE (map.bindingsChanged.load());
}

// The shared map file in the user preset folder; every test starts and ends without one.
class MidiCCMapFile : public ::testing::Test
{
protected:
    // Each test starts with no file at userMapFile and removes whatever it wrote, so no test sees
    // another's file.
    MidiCCMapFile() { file.deleteFile(); }
    ~MidiCCMapFile() override { file.deleteFile(); }

    void writeMapFile (const juce::String& text) const
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
    }

    const juce::File file = userMapFile();
};

TEST_F (MidiCCMapFile, WritesTheExactFormat)
{
    PlainSynthAudioProcessor proc;
    MidiCCLearnManager map;
    map.mapFile = file;
    const auto p = [&] (const char* id) { return proc.parameterState.getParameter (id); };

    // A save with no change returns true without creating the file.
    EXPECT_TRUE (map.saveToFile());
    EXPECT_FALSE (file.exists()) << "nothing changed, nothing written";

    // Bound in the order 127, 74, 74, 7 but written by controller: 7, then 74 (ps1 before pe1 by
    // slot), then 127; volume1, given no range, is written as 0.0 and 1.0.
    map.bindParameter (p ("modeconstrs"), 127);
    map.setBindingRange (p ("modeconstrs"), 0.000015f, 0.6f);
    map.bindParameter (p ("ps1"), 74);
    map.setBindingRange (p ("ps1"), 0.25f, 0.75f);
    map.bindParameter (p ("pe1"), 74);
    map.setBindingRange (p ("pe1"), 0.8f, 0.2f);
    map.bindParameter (p ("volume1"), 7);
    map.saveToFile();

    // Controller-then-slot order; floats widened to double. The attributes before "max" on the last
    // line are exactly 60 characters long, one short of a wrap.
    EXPECT_EQ (fileBytes (file),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
               "\r\n"
               "<MIDICCMap>\r\n"
               "  <Binding cc=\"7\" paramID=\"volume1\" min=\"0.0\" max=\"1.0\"/>\r\n"
               "  <Binding cc=\"74\" paramID=\"ps1\" min=\"0.25\" max=\"0.75\"/>\r\n"
               "  <Binding cc=\"74\" paramID=\"pe1\" min=\"0.800000011920929\" max=\"0.2000000029802322\"/>\r\n"
               "  <Binding cc=\"127\" paramID=\"modeconstrs\" min=\"0.00001499999962106813\" max=\"0.6000000238418579\"/>\r\n"
               "</MIDICCMap>\r\n");
}

TEST_F (MidiCCMapFile, ReadAtConstructionAndAppliedByTheProcessor)
{
    writeMapFile ("<?xml version=\"1.0\"?>\n<MIDICCMap>\n"
                  "  <Binding cc=\"74\" paramID=\"ps1\" min=\"0.0\" max=\"1.0\"/>\n"
                  "  <Binding cc=\"74\" paramID=\"pe1\" min=\"0.2\" max=\"0.6\"/>\n"
                  "</MIDICCMap>\n");

    PlainSynthAudioProcessor proc;
    // Constructing a processor starts the manager's save timer at 2000 ms, points it at the user
    // map file and the processor's parameters, and reads the bindings written above.
    EXPECT_TRUE (proc.ccLearnManager.isTimerRunning());
    EXPECT_EQ (proc.ccLearnManager.getTimerInterval(), 2000);
    EXPECT_EQ (proc.ccLearnManager.mapFile, file);
    EXPECT_EQ (proc.ccLearnManager.parameterState, &proc.parameterState);

    // Channel 5, controller 74, value 64 reaches both bindings through processBlock.
    processBlockWith (proc, controllerBlock ({ { 5, 74, 64 } }));
    EXPECT_NEAR (proc.parameterState.getParameter ("ps1")->getValue(), 64.0f / 127.0f, 1e-6f);
    EXPECT_NEAR (proc.parameterState.getParameter ("pe1")->getValue(), 0.2f + 0.4f * 64.0f / 127.0f, 1e-6f);

    // Reading is no change: the file stays as it was written.
    const auto before = fileBytes (file);
    // A tick after a read has nothing to save, so the file keeps its LF endings and its
    // declaration without an encoding rather than being rewritten in the manager's format.
    proc.ccLearnManager.timerCallback();
    EXPECT_EQ (fileBytes (file), before);
}

TEST_F (MidiCCMapFile, WrittenAtTheNextTickAfterAChangeAndOnlyUnsavedChangesOnDestruction)
{
    {
        PlainSynthAudioProcessor proc;
        auto& map = proc.ccLearnManager;
        map.timerCallback();
        EXPECT_FALSE (file.exists()) << "nothing changed";

        map.learnTarget = proc.parameterState.getParameter ("pw1");
        // The learn happens inside processBlock; the file appears only at the next timerCallback.
        processBlockWith (proc, controllerBlock ({ { 1, 21, 0 } }));
        EXPECT_FALSE (file.exists()) << "the audio thread never writes";

        map.timerCallback();
        EXPECT_NE (fileBytes (file).find ("<Binding cc=\"21\" paramID=\"pw1\" min=\"0.0\" max=\"1.0\"/>"),
                   std::string::npos);

        // Another instance saves meanwhile; this idle one must not write over it.
        file.deleteFile();
        // With nothing changed since the last save, a tick does not recreate the deleted file.
        map.timerCallback();
        EXPECT_FALSE (file.exists());
    }
    EXPECT_FALSE (file.exists()) << "no unsaved change at destruction";

    {
        PlainSynthAudioProcessor proc;
        // With the file deleted, this processor starts with no pw1 binding.
        EXPECT_EQ (proc.ccLearnManager.findController (proc.parameterState.getParameter ("pw1")), -1);
        // A bind with no tick before destruction is saved by the destructor.
        proc.ccLearnManager.bindParameter (proc.parameterState.getParameter ("ps1"), 30);
    }
    EXPECT_NE (fileBytes (file).find ("<Binding cc=\"30\" paramID=\"ps1\""), std::string::npos)
        << "an unsaved change is written at destruction";
}

TEST_F (MidiCCMapFile, ElementsOutOfRangeAreClampedOrSkipped)
{
    writeMapFile ("<MIDICCMap>"
                  "<Binding cc=\"130\" paramID=\"ps1\"/>"
                  "<Binding cc=\"-1\" paramID=\"pe1\"/>"
                  "<Binding paramID=\"pt1\"/>"
                  "<Binding cc=\"5\" paramID=\"nosuch\"/>"
                  "<Binding cc=\"5\"/>"
                  "<Binding cc=\"6\" paramID=\"os\" min=\"1.5\" max=\"-2\"/>"
                  "<binding cc=\" 8xyz\" paramID=\"pw1\"/>"
                  "<Other cc=\"9\" paramID=\"rf1\"/>"
                  "<Binding cc=\"20\" paramID=\"pl1\"/><Binding cc=\"20\" paramID=\"md1\"/>"
                  "<Binding cc=\"20\" paramID=\"blend1\"/><Binding cc=\"20\" paramID=\"volume1\"/>"
                  "<Binding cc=\"11\" paramID=\"ps1\" min=\"0.25\" max=\"0.5\"/>"
                  "<Binding cc=\"20\" paramID=\"ps1\"/>"
                  "<Binding cc=\"12\" paramID=\"pe1\" min=\"0.125\" max=\"0.375\"/>"
                  "<Binding cc=\"13\" paramID=\"pe1\" min=\"0.75\"/>"
                  "</MIDICCMap>");

    PlainSynthAudioProcessor proc;
    const std::vector<Row> expected {
        { 6, "os", 1.0f, 0.0f },
        { 8, "pw1", 0.0f, 1.0f },
        { 11, "ps1", 0.25f, 0.5f }, // its later element names a full controller: the binding stays
        { 13, "pe1", 0.75f, 1.0f }, // the last element that could be applied wins
        { 20, "pl1", 0.0f, 1.0f }, { 20, "md1", 0.0f, 1.0f }, { 20, "blend1", 0.0f, 1.0f }, { 20, "volume1", 0.0f, 1.0f },
    };
    // No row remains for pt1 (no cc), for the unknown or missing paramID, or for rf1 under another
    // element name. os's range is clamped to 1..0, the lower-case element with cc " 8xyz" still
    // binds pw1 to 8, and pe1's missing max becomes 1.
    EXPECT_EQ (boundRows (proc.ccLearnManager), expected);
}

TEST_F (MidiCCMapFile, RootTagIsComparedWithoutCase)
{
    // A lower-case root element is read like MIDICCMap.
    writeMapFile ("<midiccmap><Binding cc=\"1\" paramID=\"ps1\"/></midiccmap>");
    PlainSynthAudioProcessor proc;
    EXPECT_EQ (boundRows (proc.ccLearnManager), (std::vector<Row> { { 1, "ps1", 0.0f, 1.0f } }));
}

// A file that is no map of ours (a typo, another program's file, a damaged disk) binds nothing
// and is never written over: not at a timer tick, not after a change, not by the destructor.
// The deep and the large one are just past the XML guard's limits.
TEST_F (MidiCCMapFile, FilesThatAreNotMapsOfOursAreLeftUntouched)
{
    using quillmoor::XmlInputGuard;
    const std::string binding = "<Binding cc=\"7\" paramID=\"ps1\"/>";
    // frame is the case's text with an empty comment, so padding with limit + 1 - frame.size()
    // spaces makes that case exactly one byte over controllerMapLimit.
    const std::string frame = "<MIDICCMap>" + binding + "<!----></MIDICCMap>";
    const std::vector<std::pair<const char*, std::string>> cases {
        { "unparsable", "<MIDICCMap>\n  <Binding cc=\"7\" paramID=\"ps1\"\n</MIDICCMap>\n" },
        // JUCE's reader takes the stray tag for the root's close tag and stops there.
        { "a stray close tag, four bindings after it",
          "<MIDICCMap></PARAM>" + binding + "<Binding cc=\"8\" paramID=\"pe1\" min=\"0.0\" max=\"1.0\"/>"
              "<Binding cc=\"9\" paramID=\"pt1\" min=\"0.2\" max=\"0.6\"/><Binding cc=\"10\" paramID=\"os\"/>" },
        { "a second element after the root", "<MIDICCMap/>" + binding },
        { "another root element", "<ControllerMap>" + binding + "</ControllerMap>" },
        // Read by the first value, edited by the last: a "Forget" would come back at the next load.
        { "a binding's attribute given twice", "<MIDICCMap><Binding cc=\"7\" paramID=\"pw1\" paramID=\"ps1\"/></MIDICCMap>" },
        // Skipped by the reader, not by the edit: the old element would stay beside the new.
        { "a vertical tab in a binding", "<MIDICCMap><Binding\vcc=\"7\" paramID=\"ps1\"/></MIDICCMap>" },
        { "a form feed in a binding", "<MIDICCMap><Binding cc=\"7\"\fparamID=\"ps1\"/></MIDICCMap>" },
        { "one level too deep", "<MIDICCMap>" + binding + juce::String::repeatedString ("<a>", XmlInputGuard::maxDepth).toStdString()
                                    + juce::String::repeatedString ("</a>", XmlInputGuard::maxDepth).toStdString() + "</MIDICCMap>" },
        { "not UTF-8", "<MIDICCMap>" + binding + "<!-- \xc0\xaf --></MIDICCMap>" },
        { "one byte over the cap", "<MIDICCMap>" + binding + "<!--" + std::string (XmlInputGuard::controllerMapLimit + 1 - frame.size(), ' ')
                                       + "--></MIDICCMap>" },
    };

    for (const auto& [label, text] : cases)
    {
        file.getParentDirectory().createDirectory();
        // Written as raw bytes, so invalid UTF-8 and control characters reach the file unchanged.
        ASSERT_TRUE (file.replaceWithData (text.data(), text.size())) << label;
        {
            PlainSynthAudioProcessor proc;
            EXPECT_TRUE (boundRows (proc.ccLearnManager).empty()) << label;
            EXPECT_FALSE (proc.ccLearnManager.bindingsChanged.load()) << label;
            // Loading a foreign file alone raises no notice.
            EXPECT_EQ (proc.ccLearnManager.takeUnsavedMappingsNotice(), juce::String()) << label << ": nothing to tell yet";

            // Learning still works in memory; only the file is protected.
            proc.ccLearnManager.learnTarget = proc.parameterState.getParameter ("ps1");
            // Value 1 binds ps1 to controller 7 and is not applied; 127 then sets ps1 to 1.
            processBlockWith (proc, controllerBlock ({ { 1, 7, 1 }, { 1, 7, 127 } }));
            EXPECT_FLOAT_EQ (proc.parameterState.getParameter ("ps1")->getValue(), 1.0f) << label;
            // Once a change exists that cannot be saved, the notice says the file was left alone.
            EXPECT_TRUE (proc.ccLearnManager.takeUnsavedMappingsNotice().contains ("left alone")) << label << ": the user is told";

            proc.ccLearnManager.timerCallback();
            EXPECT_EQ (fileBytes (file), text) << label;
            // An unsaved change at destruction, which the destructor must still not write.
            proc.ccLearnManager.bindParameter (proc.parameterState.getParameter ("pe1"), 8);
        }
        EXPECT_EQ (fileBytes (file), text) << label << ": not even the destructor writes";
    }

    // A zero-byte file holds nothing to protect: it is treated as missing.
    writeMapFile ({});
    {
        PlainSynthAudioProcessor proc;
        proc.ccLearnManager.bindParameter (proc.parameterState.getParameter ("pe1"), 8);
        proc.ccLearnManager.timerCallback();
    }
    // With a zero-byte file, the tick wrote the map over it.
    EXPECT_NE (fileBytes (file).find ("<Binding cc=\"8\" paramID=\"pe1\""), std::string::npos);
}

// Where the host process set a global C++ locale with a decimal comma, the map still holds "0.25"
// (JUCE wrote "0,2500000000000000", which it then read as 0), and a map an earlier build wrote so
// is read with its ranges.
TEST_F (MidiCCMapFile, RangesAreWrittenAndReadWhateverTheLocale)
{
    const std::vector<Row> expected { { 7, "volume1", 0.25f, 0.75f }, { 74, "pe1", 0.8f, 0.2f }, { 75, "mideq", 0.125f, 1.0f } };
    {
        const ScopedCommaLocale comma;
        // streamed shows a number in the active locale's form, so this proves the comma locale
        // took effect.
        ASSERT_EQ (ScopedCommaLocale::streamed (20000.5), "20.000,5") << "the locale is in force";
        {
            PlainSynthAudioProcessor proc;
            for (const auto& [controller, id, min, max] : expected)
            {
                auto* p = proc.parameterState.getParameter (id);
                ASSERT_GE (proc.ccLearnManager.bindParameter (p, controller), 0);
                proc.ccLearnManager.setBindingRange (p, min, max);
            }
            // The tick saves under the comma locale; the file must hold decimal points and no
            // commas anywhere.
            proc.ccLearnManager.timerCallback();
        }
        const auto written = fileBytes (file);
        EXPECT_NE (written.find ("<Binding cc=\"7\" paramID=\"volume1\" min=\"0.25\" max=\"0.75\"/>"), std::string::npos) << written;
        EXPECT_EQ (written.find (','), std::string::npos) << written;

        // Read back while the comma locale is still active.
        PlainSynthAudioProcessor again;
        EXPECT_EQ (boundRows (again.ccLearnManager), expected);
    }

    // As an earlier build wrote it under that locale (and under one grouping with commas).
    writeMapFile ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<MIDICCMap>\r\n"
                  "  <Binding cc=\"7\" paramID=\"volume1\" min=\"0,2500000000000000\" max=\"0,7500000000000000\"/>\r\n"
                  "  <Binding cc=\"74\" paramID=\"pe1\" min=\"0,800000011920929\" max=\"0,2000000029802322\"/>\r\n"
                  "  <Binding cc=\"75\" paramID=\"mideq\" min=\"0,125\" max=\"1,0\"/>\r\n"
                  "</MIDICCMap>\r\n");
    // Comma decimals as an earlier build wrote them restore the same ranges, 0.125..1.0 included.
    PlainSynthAudioProcessor older;
    EXPECT_EQ (boundRows (older.ccLearnManager), expected);
}

// "nan" or "inf" for a range end counts as missing (0 and 1); huge finite ends are clamped.
TEST_F (MidiCCMapFile, NonFiniteRangeEndsTakeTheirDefaults)
{
    writeMapFile ("<MIDICCMap>"
                  "<Binding cc=\"1\" paramID=\"ps1\" min=\"nan\" max=\"-inf\"/>"
                  "<Binding cc=\"2\" paramID=\"pe1\" min=\"inf\" max=\"NaN\"/>"
                  "<Binding cc=\"3\" paramID=\"pt1\" min=\"1e308\" max=\"-1e308\"/>"
                  "</MIDICCMap>");
    PlainSynthAudioProcessor proc;
    // nan and inf count as missing, giving min 0 and max 1; 1e308 and -1e308 are clamped to 1 and
    // 0.
    EXPECT_EQ (boundRows (proc.ccLearnManager),
               (std::vector<Row> { { 1, "ps1", 0.0f, 1.0f }, { 2, "pe1", 0.0f, 1.0f }, { 3, "pt1", 1.0f, 0.0f } }));
}

// The audio thread learns and maps while the message thread edits and reads the slots as the
// editor's learn menus, manual entry, mapping list and the save timer do. Meant to run under
// ThreadSanitizer too (scripts/test-tsan.sh).
TEST (MidiCCMapConcurrency, AudioThreadLearnsAndMapsWhileTheEditorEdits)
{
    PlainSynthAudioProcessor proc;
    auto& map = proc.ccLearnManager;
    // Only controllers 0..5 carry traffic, and binds below choose among them so the audio thread
    // meets them.
    constexpr int numUsedControllers = 6;

    std::vector<juce::RangedAudioParameter*> params;
    for (auto* id : { "ps1", "pe1", "pt1", "os", "pw1", "rf1", "pl1", "blend1", "sustain1", "volume1" })
        params.push_back (proc.parameterState.getParameter (id));

    // The editor side: a knob with a learn attachment for some of the parameters.
    juce::Component window;
    window.setSize (648, 334);
    std::vector<std::unique_ptr<juce::Slider>> knobs;
    std::vector<std::unique_ptr<quillmoor::MidiCCLearnAttachment>> learns;
    // Attachments for the first five parameters, each on a knob whose component ID is the
    // parameter ID.
    for (size_t i = 0; i < 5; ++i)
    {
        knobs.push_back (std::make_unique<juce::Slider>());
        knobs.back()->setComponentID (params[i]->paramID);
        window.addAndMakeVisible (*knobs.back());
        learns.push_back (std::make_unique<quillmoor::MidiCCLearnAttachment> (map, proc.parameterState, *knobs.back(), window));
    }

    juce::MidiBuffer block;
    // Six messages: controller c on channel 1 + c with value 20c + 7 (7, 27 … 107), at positions
    // 0..5.
    for (int c = 0; c < numUsedControllers; ++c)
        block.addEvent (juce::MidiMessage::controllerEvent (1 + c, c, 20 * c + 7), c);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    // The audio thread runs the same block until stop is set, counting blocks so the test can
    // check that it ran.
    std::thread audio ([&]
    {
        while (! stop.load())
        {
            map.processMidiBuffer (block);
            blocks.fetch_add (1);
        }
    });

    // A fixed seed repeats the sequence of edits; how they interleave with the audio thread still
    // varies.
    juce::Random rng (20240609);
    int rangesOutside = 0;
    size_t rowsListed = 0;
    const auto anyParam = [&] { return params[(size_t) rng.nextInt ((int) params.size())]; };
    const auto anyLearn = [&]() -> quillmoor::MidiCCLearnAttachment& { return *learns[(size_t) rng.nextInt ((int) learns.size())]; };

    for (int i = 0; i < 20000; ++i)
    {
        // Twelve cases cycle, so each edit or read runs about one twelfth of 20000 times; cases 10
        // and 11 both scan every slot.
        switch (i % 12)
        {
            case 0: map.learnTarget.store (anyParam()); break;
            case 1: map.bindParameter (anyParam(), rng.nextInt (numUsedControllers)); break;
            case 2: map.setBindingRange (anyParam(), rng.nextFloat(), rng.nextFloat()); break;
            case 3: map.forgetParameter (anyParam()); break;
            case 4: (void) map.findController (anyParam()); break;
            case 5: anyLearn().handleMenuResult (quillmoor::MidiCCLearnAttachment::learnItem); break;
            case 6:
            {
                // Manual entry: the dialog reads the mapping, the answer binds and sets a range.
                auto& learn = anyLearn();
                // Opens the manual-entry box, fills CC, Min and Max, and applies it with result 1.
                learn.promptForManualCC();
                auto* box = learn.getManualBox();
                box->getTextField ("CC")->setText (juce::String (rng.nextInt (numUsedControllers)));
                box->getTextField ("Min")->setText (juce::String (rng.nextFloat()));
                box->getTextField ("Max")->setText (juce::String (rng.nextFloat()));
                learn.applyManualCC (1);
                break;
            }
            case 7: anyLearn().handleMenuResult (quillmoor::MidiCCLearnAttachment::forgetItem); break;
            case 8:
                (void) anyLearn().createMenu();
                for (auto& learn : learns)
                    learn->timerCallback();
                break;
            case 9: rowsListed += quillmoor::MidiCCMapViewer::collectRows (map).size(); break;
            default:
                for (auto& slots : map.bindings)
                    for (auto& slot : slots)
                        if (slot.parameter.load() != nullptr)
                        {
                            const float lo = slot.min.load(), hi = slot.max.load();
                            // Every bound slot's range must stay inside 0..1 while these reads
                            // race with writes.
                            rangesOutside += (lo >= 0.0f && lo <= 1.0f && hi >= 0.0f && hi <= 1.0f) ? 0 : 1;
                        }
        }

        // Every 5000 iterations an attachment clears all mappings; every 2000 a timer tick saves
        // pending changes.
        if (i % 5000 == 4999)
            learns.front()->forgetAllMappings (1);
        if (i % 2000 == 0)
            map.timerCallback();
    }

    // One learn for sure while the audio thread runs (on an empty map, so every controller has room).
    map.forgetAll();
    auto* last = params.front();
    // The learn item sets params.front() as the target, and the loop waits until the audio
    // thread's next block consumes it.
    learns.front()->handleMenuResult (quillmoor::MidiCCLearnAttachment::learnItem);
    while (map.learnTarget.load() == last)
        std::this_thread::yield();

    stop = true;
    audio.join();

    EXPECT_GT (blocks.load(), 0);
    EXPECT_GT (rowsListed, 0u);
    EXPECT_EQ (rangesOutside, 0);
    // The final learn bound params.front() to one of the block's controllers.
    EXPECT_GE (map.findController (last), 0);
    for (auto* p : params)
    {
        int slotsHolding = 0;
        for (auto& slots : map.bindings)
            for (auto& slot : slots)
                slotsHolding += slot.parameter.load() == p ? 1 : 0;
        // No parameter may end up in two slots, and every value stays within 0..1.
        EXPECT_LE (slotsHolding, 1) << p->paramID;
        EXPECT_TRUE (p->getValue() >= 0.0f && p->getValue() <= 1.0f) << p->paramID;
    }

    learns.clear();
}
