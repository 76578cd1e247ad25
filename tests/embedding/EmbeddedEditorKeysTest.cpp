// One editor embedded as Ardour embeds it. A text field being edited takes the typed text from
// the first click, wherever the pointer rests; keys the editor has no use for reach the host,
// wherever the pointer rests.
#include "tests/embedding/EmbeddingKit.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <string>
#include <utility>

using namespace embedding;

namespace
{
class EmbeddedEditor : public EmbeddingTest
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE (open (1)); }
};
} // namespace

TEST_F (EmbeddedEditor, TheNameRowTakesTypedTextAtTheFirstClick)
{
    const auto file = juce::File::getSpecialLocation (juce::File::userMusicDirectory)
                          .getChildFile ("Quillmoor").getChildFile ("Brenvale Synth").getChildFile ("My Choir.xml");
    ASSERT_FALSE (file.exists());

    ASSERT_TRUE (clickAndSettle (saveButton, &nameRowRight)) << "the save panel never showed";
    // The row opens for editing, its text selected: what is typed replaces it.
    ASSERT_TRUE (clickAndSettle (nameRowRight)) << "the Name row never had the click";
    host.typeText ("My Choir");
    host.pressKey (XK_Return);
    click (saveNewButton);

    EXPECT_TRUE (host.pumpUntil ([&] { return file.existsAsFile(); }))
        << "no preset file \"My Choir.xml\": the typed name never reached the row";
    const auto xml = juce::parseXML (file);
    const auto* program = xml != nullptr ? xml->getChildByName ("PROGRAM") : nullptr;
    ASSERT_NE (program, nullptr);
    EXPECT_EQ (program->getStringAttribute ("NAME"), "My Choir");

    // What the row used stayed with the plug-in (a modifier alone it has no use for).
    for (const auto& key : host.receivedKeys())
        EXPECT_TRUE (key.modifier) << "the host received " << key.name;
}

// Clicked where no control takes keys, the editor keeps none: not the space bar (a host's
// transport), not Return or an arrow (which a control the click did not touch would take), not
// Tab (which would move the focus to such a control), not Ctrl+Z; and that holds with the
// pointer over the editor or over the host's main window.
TEST_F (EmbeddedEditor, KeysTheEditorHasNoUseForReachTheHost)
{
    const struct
    {
        X11EmbeddingHost::KeySymbol key, modifier;
        unsigned state;
        const char* name;
    } keys[] = { { XK_space, 0, 0, "space" }, { XK_Return, 0, 0, "Return" }, { XK_Left, 0, 0, "Left" },
                 { XK_Tab, 0, 0, "Tab" }, { XK_z, XK_Control_L, ControlMask, "Ctrl+Z" } };

    for (const bool pointerOverMainWindow : { false, true })
    {
        ASSERT_TRUE (clickAndSettle (helpBox));
        if (pointerOverMainWindow)
            host.movePointerOverMainWindow();

        for (const auto& k : keys)
        {
            const auto before = host.receivedKeys().size();
            host.pressKey (k.key, k.modifier);
            EXPECT_TRUE (host.pumpUntil ([&] { return hostReceived (k.key, k.state, before); }))
                << "the editor kept " << k.name << (pointerOverMainWindow ? " (pointer over the main window)" : "")
                << " and the host never had it";
        }
    }
}

// A field keeps taking what is typed while the pointer rests over the host's main window.
TEST_F (EmbeddedEditor, AFieldTakesTypedTextWithThePointerAnywhere)
{
    auto& synth = editor (0);
    ASSERT_TRUE (startTyping (a4Box, synth)) << "the A4 box never opened";
    host.movePointerOverMainWindow();
    host.typeText ("447");
    host.pressKey (XK_Return);

    EXPECT_TRUE (host.pumpUntil ([&] { return std::abs (synth.parameter ("a4tune") - a4TuneFor (447.0)) < 1.0e-3f; }))
        << "A4 tune is " << synth.parameter ("a4tune");
    EXPECT_FALSE (hostReceived (XK_4)) << "the typed digits reached the host";
}

// A click-to-focus window manager asks a GTK host to take the focus for every click (stamped
// with the click's time), and the host does so when its loop gets round to it, after the view
// took the focus for the same click. Click after click, the view keeps the focus and the typed
// value reaches the box, however close to the click the view took the focus.
TEST_F (EmbeddedEditor, EveryClickedFieldKeepsTheFocusTheHostTakesLate)
{
    auto& synth = editor (0);
    for (int round = 0; round < 24; ++round)
    {
        const auto hertz = 430 + round % 12;
        // A click elsewhere first: two clicks on the box would be a double-click (back to 440 Hz).
        ASSERT_TRUE (clickAndSettle (helpBox, synth)) << "click " << round + 1 << ": the editor lost the focus to the host";
        ASSERT_TRUE (startTyping (a4Box, synth)) << "click " << round + 1 << ": the A4 box lost the focus to the host";
        host.typeText (std::to_string (hertz));
        host.pressKey (XK_Return);
        ASSERT_TRUE (host.pumpUntil ([&] { return std::abs (synth.parameter ("a4tune") - a4TuneFor (hertz)) < 1.0e-3f; }))
            << "click " << round + 1 << ": A4 tune is " << synth.parameter ("a4tune") << ", not " << hertz << " Hz";
    }
    EXPECT_FALSE (hostReceived (XK_4)) << "typed digits reached the host";
}

// A clicked button keeps no keys: Return after "»" goes to the host (Ardour: back to the start)
// and does not load the next preset once more.
TEST_F (EmbeddedEditor, AClickedButtonKeepsNoKeys)
{
    auto& synth = editor (0);
    const auto first = pixels (presetName, synth);
    ASSERT_TRUE (clickAndSettle (nextButton));
    ASSERT_TRUE (host.pumpUntil ([&] { return pixels (presetName, synth) != first; })) << "» never loaded another preset";
    const auto stepped = pixels (presetName, synth);

    for (const auto& [key, name] : { std::pair { XK_Return, "Return" }, std::pair { XK_space, "space" } })
    {
        const auto before = host.receivedKeys().size();
        host.pressKey (key);
        EXPECT_TRUE (host.pumpUntil ([&] { return hostReceived (key, 0, before); })) << "the button kept " << name;
    }
    host.pump (std::chrono::milliseconds (200));
    EXPECT_EQ (pixels (presetName, synth), stepped) << "a key clicked » again";
}

// Ardour gives a key that reaches a plug-in window to the socket the editor lives in first while
// the pointer rests on one of its widgets that take plain keys first, such as the summary along
// the bottom edge of its main window; the socket hands it back to the editor. Keys the editor has
// no use for still reach the host there, after a click on an empty spot or on a knob.
TEST_F (EmbeddedEditor, KeysTheHostHandsBackReachItWithThePointerOnItsEdge)
{
    const struct
    {
        X11EmbeddingHost::KeySymbol key;
        const char* name;
    } keys[] = { { XK_space, "space" }, { XK_Tab, "Tab" }, { XK_Home, "Home" } };

    for (const auto& [spot, spotName] : { std::pair { helpBox, "the help box" }, std::pair { volumeKnob, "a knob" } })
    {
        ASSERT_TRUE (clickAndSettle (spot)) << spotName;
        ASSERT_TRUE (host.movePointerOntoMainWindowEdge());

        for (const auto& k : keys)
        {
            const auto before = host.receivedKeys().size();
            host.pressKey (k.key);
            EXPECT_TRUE (host.pumpUntil ([&] { return hostReceived (k.key, 0, before); }))
                << k.name << " after a click on " << spotName << " never reached the host";
        }
    }
}
