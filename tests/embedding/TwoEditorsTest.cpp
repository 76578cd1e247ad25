// Two instances' editors open at once in one host process, the second window over a corner of
// the first, as a musician has them in Ardour. A field in edit in one editor leaves the other
// editor to itself: what is done there reaches it, and its keys reach the host.
#include "tests/embedding/EmbeddingKit.h"

#include <cmath>
#include <tuple>

using namespace embedding;

namespace
{
class TwoEditors : public EmbeddingTest
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE (open (2)); }

    // The A4 box of `i` in edit: opened with a click (or, when it has not closed since it lost
    // the keyboard focus to the other editor, still open, the click placing its caret).
    void openTheField (Instance& i) { ASSERT_TRUE (startTyping (a4Box, i)) << "the A4 box never opened"; }
};
} // namespace

TEST_F (TwoEditors, WhileOneEditsAFieldTheOtherTakesItsOwnDragClickAndTyping)
{
    const struct
    {
        size_t editing, other;
        double typedHertz;
        const char* typed;
    } cases[] = { { 0, 1, 447.0, "447" }, { 1, 0, 433.0, "433" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("a field in edit in editor " + std::to_string (c.editing));
        auto& editing = editor (c.editing);
        auto& other = editor (c.other);

        // Each time the first thing done in the other editor since the field opened.
        ASSERT_NO_FATAL_FAILURE (openTheField (editing));
        const auto volume = other.parameter ("volume1"), editingVolume = editing.parameter ("volume1");
        drag (volumeKnob, 0, -60, other);
        EXPECT_TRUE (host.pumpUntil ([&] { return other.parameter ("volume1") > volume; }))
            << "the drag never turned the Volume knob it was made on";
        EXPECT_EQ (editing.parameter ("volume1"), editingVolume) << "the drag turned the other editor's Volume";

        ASSERT_NO_FATAL_FAILURE (openTheField (editing));
        const auto mouth = other.parameter ("physimouth"), editingMouth = editing.parameter ("physimouth");
        click (mouthToggle, other);
        EXPECT_TRUE (host.pumpUntil ([&] { return other.parameter ("physimouth") != mouth; }))
            << "the click never switched the toggle it was made on";
        EXPECT_EQ (editing.parameter ("physimouth"), editingMouth) << "the click switched the other editor's toggle";

        ASSERT_NO_FATAL_FAILURE (openTheField (editing));
        const auto tuning = editing.parameter ("a4tune");
        EXPECT_TRUE (startTyping (a4Box, other)) << "the clicked A4 box never opened";
        host.typeText (c.typed);
        host.pressKey (XK_Return);
        EXPECT_TRUE (host.pumpUntil ([&] { return std::abs (other.parameter ("a4tune") - a4TuneFor (c.typedHertz)) < 1.0e-3f; }))
            << c.typed << " never reached the A4 box it was typed into";
        EXPECT_EQ (editing.parameter ("a4tune"), tuning) << c.typed << " reached the other editor's A4 box";
    }
}

// Clicked where no control takes keys, an editor keeps no keys, although the other editor has
// a field in edit, and wherever the pointer goes afterwards.
TEST_F (TwoEditors, KeysOfAnEditorClickedWhileTheOtherEditsAFieldReachTheHost)
{
    auto& editing = editor (0);
    auto& other = editor (1);
    ASSERT_NO_FATAL_FAILURE (openTheField (editing));
    const auto tuning = editing.parameter ("a4tune");

    ASSERT_TRUE (clickAndSettle (helpBox, other)) << "the clicked editor never kept the keyboard focus";
    host.movePointerOverMainWindow();

    for (const auto& [key, modifier, state] : { std::tuple { XK_space, 0ul, 0u }, std::tuple { XK_z, (unsigned long) XK_Control_L, (unsigned) ControlMask } })
    {
        const auto before = host.receivedKeys().size();
        host.pressKey (key, modifier);
        EXPECT_TRUE (host.pumpUntil ([&] { return hostReceived (key, state, before); }))
            << "the host never had " << (key == XK_space ? "space" : "Ctrl+Z");
    }
    EXPECT_EQ (editing.parameter ("a4tune"), tuning);
}

// A click into an editor that the plug-in acts on before the host passed it on, as a plug-in
// that reads its input before a busy host may: it takes the keyboard focus first, stamped after
// the click, and the server ignores the host's own focus request for that click. (Here the
// plug-in is told of the press by a sent one while the host's grab holds the real press; on a
// loaded machine JUCE found the button down at the server itself.) The click settles all the
// same, in the editor it was made in, and what is typed next reaches the box it opened.
TEST_F (TwoEditors, AClickThePlugInActsOnBeforeTheHostPassedItOnSettlesInItsEditor)
{
    auto& first = editor (0);
    auto& clicked = editor (1);
    ASSERT_NO_FATAL_FAILURE (openTheField (first));
    const auto tuning = first.parameter ("a4tune");

    host.holdHostInput (true);
    click (a4Box, clicked);
    // In a later millisecond than the click, as a plug-in's focus request after it is.
    const auto clickedBy = host.serverTime();
    host.pumpUntil ([&] { return host.serverTime() != clickedBy; });
    host.sendButtonClick (a4Box.x * editorScale, a4Box.y * editorScale, CurrentTime, clicked.window);
    const bool tookTheFocusFirst = host.pumpUntil ([&] { return host.viewHasKeyboardFocus (clicked.window); });
    host.holdHostInput (false);
    ASSERT_TRUE (tookTheFocusFirst) << "the plug-in never took the keyboard focus for the press";

    ASSERT_TRUE (host.pumpUntil ([&] { return host.clickSettled (clicked.window) && host.viewHasKeyboardFocus (clicked.window); }))
        << "the click never settled";
    // Two presses reached the box (the sent one and the real one): the second placed the caret.
    host.pressKey (XK_a, XK_Control_L);
    host.typeText ("447");
    host.pressKey (XK_Return);
    EXPECT_TRUE (host.pumpUntil ([&] { return std::abs (clicked.parameter ("a4tune") - a4TuneFor (447.0)) < 1.0e-3f; }))
        << "447 never reached the A4 box it was typed into";
    EXPECT_EQ (first.parameter ("a4tune"), tuning) << "447 reached the other editor's A4 box";
}
