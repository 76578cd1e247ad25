// A state the host restores (a host preset, a host's undo) names itself in the editor's toolbar:
// its preset name, in the editor that is open and in one opened afterwards.
#include "tests/embedding/EmbeddingKit.h"

using namespace embedding;

namespace
{
class RestoredState : public EmbeddingTest
{
protected:
    void SetUp() override
    {
        // The name is compared as drawn with no pointer over it (a hovered button is lighter):
        // the pointer stays off the editor but for the click on ».
        host.movePointerOverMainWindow();
        ASSERT_NO_FATAL_FAILURE (open (1));
    }
};
} // namespace

TEST_F (RestoredState, TheToolbarShowsTheRestoredPresetName)
{
    auto& synth = editor (0);
    // Saved while the start-up preset is loaded: its name travels in the state.
    const auto saved = synth.plugin.getState();
    const auto savedName = pixels (presetName, synth);
    ASSERT_FALSE (savedName.empty());

    click (nextButton, synth);
    ASSERT_TRUE (host.pumpUntil ([&] { return pixels (presetName, synth) != savedName; })) << "» never loaded another preset";

    // As a host restores: the component, then the controller (JUCE's answers kNotImplemented
    // after it has taken the values).
    ASSERT_EQ (synth.plugin.setState (saved), Steinberg::kResultOk);
    synth.plugin.setControllerState (saved);
    EXPECT_TRUE (host.pumpUntil ([&] { return pixels (presetName, synth) == savedName; }))
        << "the toolbar kept the name of the preset loaded before the restore";

    host.movePointerOverMainWindow();
    closeEditor (synth);
    ASSERT_NO_FATAL_FAILURE (openEditor (synth));
    EXPECT_TRUE (host.pumpUntil ([&] { return pixels (presetName, synth) == savedName; }))
        << "the reopened editor shows another name than the restored state's";
}
