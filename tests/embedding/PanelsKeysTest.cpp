// One editor embedded as Ardour embeds it: after a panel of the editor has been used and closed
// and a spot that takes no keys clicked, the keys the editor has no use for reach the host with
// the pointer over the host's main window (Ardour's timeline).
#include "tests/embedding/EmbeddingKit.h"

#include <functional>

using namespace embedding;

namespace
{
constexpr DesignPoint savePanelClose { 416, 324 }; // the save panel's "close"
constexpr DesignPoint browserClose { 640, 5 };     // the browser's "X"
constexpr DesignPoint ccMapButton { 21, 4 };       // "CC Map View"
constexpr DesignPoint presetNameButton { 387, 266 };
constexpr DesignPoint underTheBrowser { 150, 100 }; // which the browser and the save panel cover
constexpr DesignPoint inTheMap { 70, 40 };          // which the CC map view covers

class EmbeddedPanels : public EmbeddingTest
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE (open (1)); }
};
} // namespace

TEST_F (EmbeddedPanels, KeysReachTheHostAfterAnyPanel)
{
    auto& synth = editor (0);
    const auto presetName = pixels (embedding::presetName, synth);
    // Where the panels lie, as the editor shows them with no panel: a panel has closed (and
    // its fade ended) when these show again.
    host.movePointerOverMainWindow();
    const auto underThePanels = pixel (underTheBrowser), underTheMap = pixel (inTheMap);

    const struct
    {
        const char* what;
        std::function<void()> useAndClose;
    } panels[] = {
        { "the save panel: a name typed, save new, close",
          [&] { ASSERT_TRUE (clickAndSettle (saveButton, &nameRowRight)) << "the save panel never showed";
                ASSERT_TRUE (clickAndSettle (nameRowRight, &nameRowRight)) << "the Name row never opened";
                host.typeText ("Panel Keys");
                click (saveNewButton);
                click (savePanelClose);
                ASSERT_TRUE (host.pumpUntil ([&] { return pixels (embedding::presetName, synth) != presetName
                                                          && pixel (underTheBrowser) == underThePanels; }))
                    << "the saved preset never showed its name"; } },
        { "the browser, opened and closed with its X",
          [&] { click (presetNameButton);
                ASSERT_TRUE (host.pumpUntil ([&] { return pixel (underTheBrowser) != underThePanels; })) << "the browser never showed";
                click (browserClose);
                ASSERT_TRUE (host.pumpUntil ([&] { return pixel (underTheBrowser) == underThePanels; })) << "the browser never closed"; } },
        { "the CC map view, closed with a click beside it",
          [&] { click (ccMapButton);
                ASSERT_TRUE (host.pumpUntil ([&] { return pixel (inTheMap) != underTheMap; })) << "the map never showed";
                click (helpBox);
                ASSERT_TRUE (host.pumpUntil ([&] { return pixel (inTheMap) == underTheMap; })) << "the map never closed"; } },
    };

    for (const auto& panel : panels)
    {
        SCOPED_TRACE (panel.what);
        ASSERT_NO_FATAL_FAILURE (panel.useAndClose());
        ASSERT_TRUE (clickAndSettle (helpBox));
        host.movePointerOverMainWindow();

        for (const auto& [key, name] : { std::pair { XK_space, "space" }, std::pair { XK_Return, "Return" }, std::pair { XK_Tab, "Tab" } })
        {
            const auto before = host.receivedKeys().size();
            host.pressKey (key);
            EXPECT_TRUE (host.pumpUntil ([&] { return hostReceived (key, 0, before); })) << "the editor kept " << name;
        }
    }
}
