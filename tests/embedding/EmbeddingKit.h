#pragma once

// The editor embedded as Ardour embeds it on Linux: each instance's view attached through
// IPlugView to a plug-in window of a host that keeps the keyboard focus as a GTK application
// does, the plug-ins' descriptors and timers run by the host's one run loop, input given through
// the X server. Several instances live in this one process, as in a host.
#include "tools/DirectVst3Host.h"
#include "tools/X11EmbeddingHost.h"

#include <gtest/gtest.h>

#include <X11/X.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace embedding
{
// Points of the 648 x 334 design; the editor opens 1296 wide, at twice the design.
struct DesignPoint
{
    int x, y;
};

constexpr int editorScale = 2;
constexpr DesignPoint saveButton { 564, 267 };   // the toolbar's "save", opens the save panel
constexpr DesignPoint nextButton { 533, 266 };   // the toolbar's "»"
constexpr DesignPoint nameRowRight { 600, 16 };  // the save panel's Name row, right of its text
constexpr DesignPoint saveNewButton { 331, 324 };
constexpr DesignPoint helpBox { 309, 175 };      // no control: the box that explains controls
constexpr DesignPoint a4Box { 117, 15 };         // "A4 tune", typed into after a click
constexpr DesignPoint volumeKnob { 408, 64 };
constexpr DesignPoint mouthToggle { 450, 141 };  // "physimouth"

// The toolbar's preset name, inside its button.
struct DesignArea
{
    int x, y, w, h;
};
constexpr DesignArea presetName { 287, 258, 200, 17 };

// One instance of the plug-in and its editor, in one of the host's plug-in windows.
struct Instance
{
    DirectVst3Host plugin;
    Steinberg::IPtr<Steinberg::IPlugView> view;
    size_t window = 0;

    float parameter (const char* id)
    {
        const auto tag = plugin.findParameter (id);
        return tag.has_value() ? (float) plugin.getParamNormalized (*tag) : -1.0f;
    }
};

class EmbeddingTest : public ::testing::Test
{
protected:
    X11EmbeddingHost host;
    std::vector<std::unique_ptr<Instance>> instances;

    void TearDown() override
    {
        host.detach();
        for (auto& i : instances)
        {
            i->view = nullptr;
            i->plugin.unload();
        }
    }

    // Loads `count` instances and opens each one's editor; call under ASSERT_NO_FATAL_FAILURE.
    // The pointer rests over the host's main window meanwhile: an editor that opened under it
    // would show the control there highlighted once it has the pointer's arrival, and the
    // pixels a test reads (the preset name) would depend on when that was.
    void open (size_t count)
    {
        ASSERT_TRUE (host.isOpen()) << "no X display";
        host.movePointerOverMainWindow();
        for (size_t n = 0; n < count; ++n)
        {
            instances.push_back (std::make_unique<Instance>());
            std::string error;
            ASSERT_TRUE (instances.back()->plugin.load (BRENVALE_VST3_PATH, error)) << error;
            ASSERT_NO_FATAL_FAILURE (openEditor (*instances.back()));
        }
    }

    // The host asks for the editor again (a window closed before is not reused).
    void openEditor (Instance& i)
    {
        i.view = i.plugin.createView();
        ASSERT_NE (i.view, nullptr);
        std::string error;
        ASSERT_TRUE (host.attach (*i.view, error)) << error;
        i.window = windowsOpened++;
        // Drawn once the help box is no longer the embedding window's black.
        ASSERT_TRUE (host.pumpUntil ([&] { return pixel (helpBox, i) != 0; })) << "the editor never drew";
    }

    void closeEditor (Instance& i)
    {
        host.detach (i.window);
        i.view = nullptr;
    }

    Instance& editor (size_t n) { return *instances[n]; }

    unsigned long pixel (DesignPoint p, const Instance& i) const
    {
        return host.pixelAt (p.x * editorScale, p.y * editorScale, i.window);
    }

    unsigned long pixel (DesignPoint p) const { return pixel (p, *instances.front()); }

    std::vector<unsigned long> pixels (DesignArea a, const Instance& i) const
    {
        return host.pixelsIn (a.x * editorScale, a.y * editorScale, a.w * editorScale, a.h * editorScale, i.window);
    }

    void click (DesignPoint p, const Instance& i) { host.click (p.x * editorScale, p.y * editorScale, i.window); }
    void click (DesignPoint p) { click (p, *instances.front()); }

    // Clicks and waits until the plug-in has taken the keyboard focus back from the host (so
    // it has the click), the host did all it does for the click, and the plug-in shows the
    // click's effect at `changes` (when given); whether it did.
    // What the click opens for typing is open before any key typed after it arrives: the keys
    // come to the plug-in behind the click.
    bool clickAndSettle (DesignPoint p, const Instance& i, const DesignPoint* changes = nullptr)
    {
        const auto before = changes != nullptr ? pixel (*changes, i) : 0;
        click (p, i);
        return host.pumpUntil ([&]
        {
            return host.clickSettled (i.window) && host.viewHasKeyboardFocus (i.window)
                   && (changes == nullptr || pixel (*changes, i) != before);
        });
    }

    bool clickAndSettle (DesignPoint p, const DesignPoint* changes = nullptr)
    {
        return clickAndSettle (p, *instances.front(), changes);
    }

    // Opens a value box for typing (its text selected) with a click. Not told by a pixel of the
    // box: it changes with the value, the caret's blinking and the pointer over it.
    bool startTyping (DesignPoint box, const Instance& i) { return clickAndSettle (box, i); }

    void drag (DesignPoint from, int dx, int dy, const Instance& i)
    {
        host.drag (from.x * editorScale, from.y * editorScale, dx, dy, i.window);
    }

    // Whether the host's windows had a press of `key` with all of `state`'s modifiers held,
    // among the keys they received from the `since`th on.
    bool hostReceived (X11EmbeddingHost::KeySymbol key, unsigned state = 0, size_t since = 0) const
    {
        const auto& keys = host.receivedKeys();
        return std::any_of (keys.begin() + (std::ptrdiff_t) std::min (since, keys.size()), keys.end(),
                            [=] (const auto& k) { return k.pressed && k.key == key && (k.state & state) == state; });
    }

private:
    size_t windowsOpened = 0;
};

// The normalised "a4tune" of a reference tuning in Hz (a semitone each way).
inline float a4TuneFor (double hertz)
{
    return (float) ((12.0 * std::log2 (hertz / 440.0) + 1.0) / 2.0);
}
} // namespace embedding
