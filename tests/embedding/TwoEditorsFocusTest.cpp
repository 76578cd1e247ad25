// Two instances' editors open at once in one host process. One shows its controller map, a
// modal list of its own window; a field typed into and closed in the other leaves the keyboard
// focus where it was, and the map stays with its own editor.
#include "tests/embedding/EmbeddingKit.h"

#include <cstdlib>

using namespace embedding;

namespace
{
constexpr DesignPoint ccMapButton { 21, 4 };       // "CC Map View", top left
constexpr DesignArea inTheMap { 40, 30, 60, 20 };  // inside the list it shows

class TwoEditorsFocus : public EmbeddingTest
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE (open (2)); }
};
} // namespace

TEST_F (TwoEditorsFocus, AFieldClosingInOneEditorKeepsTheFocusWhileTheOtherShowsItsMap)
{
    const struct
    {
        size_t mapped, typing;
        double typedHertz;
        const char* typed;
    } cases[] = { { 0, 1, 447.0, "447" }, { 1, 0, 433.0, "433" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("the map in editor " + std::to_string (c.mapped));
        auto& mapped = editor (c.mapped);
        auto& typing = editor (c.typing);

        const auto beforeMap = pixels (inTheMap, mapped);
        click (ccMapButton, mapped);
        ASSERT_TRUE (host.pumpUntil ([&] { return pixels (inTheMap, mapped) != beforeMap; })) << "the map never showed";
        const auto map = pixels (inTheMap, mapped);

        ASSERT_TRUE (startTyping (a4Box, typing)) << "the A4 box never opened";
        host.typeText (c.typed);
        host.pressKey (XK_Return);
        ASSERT_TRUE (host.pumpUntil ([&] { return std::abs (typing.parameter ("a4tune") - a4TuneFor (c.typedHertz)) < 1.0e-3f; }))
            << c.typed << " never reached the A4 box";

        // A key the editor has no use for goes through the same queue after the field closed.
        const auto before = host.receivedKeys().size();
        host.pressKey (XK_space);
        ASSERT_TRUE (host.pumpUntil ([&] { return hostReceived (XK_space, 0, before); })) << "space never reached the host";
        EXPECT_TRUE (host.viewHasKeyboardFocus (typing.window)) << "the editor typed into lost the keyboard focus";
        EXPECT_FALSE (host.viewHasKeyboardFocus (mapped.window)) << "the editor showing its map took the keyboard focus";
        EXPECT_EQ (pixels (inTheMap, mapped), map) << "the map closed";

        // The map closes with a click beside it, in its own editor.
        click (helpBox, mapped);
        ASSERT_TRUE (host.pumpUntil ([&] { return pixels (inTheMap, mapped) == beforeMap; })) << "the map never closed";
    }
}
