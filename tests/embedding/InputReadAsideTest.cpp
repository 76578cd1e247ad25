// Input that reaches the editor while it waits on the X server for something else (a repaint
// waits for the server's word that the last picture is drawn, and reads whatever else the server
// has sent meanwhile) is handled all the same, with nothing more to read on the editor's
// connection. Such input used to stay in the plug-in's queue until more came from the server: a
// click into an editor at rest had no effect, however long one waited, until the pointer moved.
#include "tests/embedding/EmbeddingKit.h"

using namespace embedding;

namespace
{
constexpr DesignArea volumeKnobArea { 390, 48, 36, 46 };

class InputReadAside : public EmbeddingTest
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE (open (1)); }

    // Ends holding back the plug-ins' connections to the X server, whatever the test's end.
    struct Hold
    {
        explicit Hold (X11EmbeddingHost& h) : host (h) { host.holdPlugInDisplayInput (true); }
        ~Hold() { host.holdPlugInDisplayInput (false); }
        X11EmbeddingHost& host;
    };
};
} // namespace

// The host keeps the handler of the plug-in's connection back from the click on: what the
// connection has, the plug-in reads itself. The click is read by the repaint of a knob that the
// host turns right after it, and then nothing more comes.
TEST_F (InputReadAside, AClickTheEditorReadWhileRepaintingTakesEffect)
{
    auto& synth = editor (0);
    const auto volume = synth.plugin.findParameter ("volume1");
    ASSERT_TRUE (volume.has_value());
    const auto panelSpot = pixel (nameRowRight, synth);
    const auto knob = pixels (volumeKnobArea, synth);

    const Hold hold (host);
    click (saveButton, synth);
    synth.plugin.setParamNormalized (*volume, synth.parameter ("volume1") < 0.5f ? 0.8 : 0.2);
    ASSERT_TRUE (host.pumpUntil ([&] { return pixels (volumeKnobArea, synth) != knob && host.plugInDisplayInputRead(); }))
        << "the editor did not read the click while it repainted the knob";

    EXPECT_TRUE (host.pumpUntil ([&] { return pixel (nameRowRight, synth) != panelSpot; }))
        << "the click on \"save\" never opened the save panel";
}
