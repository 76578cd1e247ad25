// The editor embedded as Ardour embeds it on Linux: the view attached through IPlugView to a
// window of a host that keeps the keyboard focus as a GTK application does, the plug-in's
// descriptors and timers run by the host's run loop, input given through the X server.
// A text field being edited takes the typed text from the first click; keys the editor has no
// use for reach the host.
#include "tools/DirectVst3Host.h"
#include "tools/X11EmbeddingHost.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <string>

using namespace Steinberg;

namespace
{
// Points of the 648 x 334 design; the editor opens 1296 wide, at twice the design.
struct DesignPoint
{
    int x, y;
};

constexpr int editorScale = 2;
constexpr DesignPoint saveButton { 564, 267 };  // the toolbar's "save", opens the save panel
constexpr DesignPoint nameRowRight { 600, 16 }; // the save panel's Name row, right of its text
constexpr DesignPoint saveNewButton { 331, 324 };
constexpr DesignPoint helpBox { 309, 175 };     // no control: the box that explains controls

class EmbeddedEditor : public ::testing::Test
{
protected:
    DirectVst3Host plugin;
    X11EmbeddingHost host;
    IPtr<IPlugView> view;

    void SetUp() override
    {
        ASSERT_TRUE (host.isOpen()) << "no X display";
        std::string error;
        ASSERT_TRUE (plugin.load (BRENVALE_VST3_PATH, error)) << error;
        view = plugin.createView();
        ASSERT_NE (view, nullptr);
        ASSERT_TRUE (host.attach (*view, error)) << error;
        // Drawn once the help box is no longer the embedding window's black.
        ASSERT_TRUE (host.pumpUntil ([this] { return pixel (helpBox) != 0; })) << "the editor never drew";
    }

    void TearDown() override
    {
        host.detach();
        view = nullptr;
        plugin.unload();
    }

    unsigned long pixel (DesignPoint p) const { return host.pixelAt (p.x * editorScale, p.y * editorScale); }
    void click (DesignPoint p) { host.click (p.x * editorScale, p.y * editorScale); }

    // Clicks and waits until the plug-in has taken the keyboard focus back from the host (so
    // it has the click) and shows the click's effect at `changes` (when given); whether it did.
    bool clickAndSettle (DesignPoint p, const DesignPoint* changes = nullptr)
    {
        const auto before = changes != nullptr ? pixel (*changes) : 0;
        click (p);
        return host.pumpUntil ([&] { return host.viewHasKeyboardFocus() && (changes == nullptr || pixel (*changes) != before); });
    }

    bool hostReceived (X11EmbeddingHost::KeySymbol key) const
    {
        const auto& keys = host.receivedKeys();
        return std::any_of (keys.begin(), keys.end(), [key] (const auto& k) { return k.pressed && k.key == key; });
    }
};
} // namespace

TEST_F (EmbeddedEditor, TheNameRowTakesTypedTextAtTheFirstClick)
{
    const auto file = juce::File::getSpecialLocation (juce::File::userMusicDirectory)
                          .getChildFile ("Quillmoor").getChildFile ("Brenvale Synth").getChildFile ("My Choir.xml");
    ASSERT_FALSE (file.exists());

    ASSERT_TRUE (clickAndSettle (saveButton, &nameRowRight)) << "the save panel never showed";
    // The row opens for editing, its text selected.
    ASSERT_TRUE (clickAndSettle (nameRowRight, &nameRowRight)) << "the Name row never opened";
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
// transport), not Return or an arrow (which a control the click did not touch would take).
TEST_F (EmbeddedEditor, KeysTheEditorHasNoUseForReachTheHost)
{
    ASSERT_TRUE (clickAndSettle (helpBox));

    const struct
    {
        X11EmbeddingHost::KeySymbol key;
        const char* name;
    } keys[] = { { XK_space, "space" }, { XK_Return, "Return" }, { XK_Left, "Left" } };

    for (const auto& k : keys)
    {
        host.pressKey (k.key);
        EXPECT_TRUE (host.pumpUntil ([&] { return hostReceived (k.key); }))
            << "the editor kept " << k.name << " and the host never had it";
    }
}
