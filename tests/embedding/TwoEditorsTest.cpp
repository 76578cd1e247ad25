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
