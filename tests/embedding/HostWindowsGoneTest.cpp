// A host closes a plug-in window while the plug-in still has events about it to read: the
// host's window, the socket and the plug-in's own window inside are destroyed, and the view is
// removed afterwards. This host's X error handler ends the process on any error, as GTK's ends
// Ardour: whatever the plug-in asks about the windows that are gone must never reach it.
#include "tests/embedding/EmbeddingKit.h"

#include <functional>

using namespace embedding;

namespace
{
class HostWindowsGone : public EmbeddingTest
{
protected:
    // Two instances: the first one's window goes, the second's stays.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE (open (2)); }

    // A click on an editor's physimouth switches it. As the plug-ins read one connection, they
    // have then read everything sent before, the events about the window that went included.
    void clickTakenBy (Instance& i)
    {
        const auto mouth = i.parameter ("physimouth");
        click (mouthToggle, i);
        ASSERT_TRUE (host.pumpUntil ([&] { return i.parameter ("physimouth") != mouth; }))
            << "the editor in window " << i.window << " never took its click";
    }
};
} // namespace

TEST_F (HostWindowsGone, EventsAboutDestroyedHostWindowsNeverEndTheHost)
{
    auto& closing = editor (0);
    auto& other = editor (1);

    // What a host and its window manager do around closing a window, queued for the plug-in
    // before the windows are destroyed.
    const struct
    {
        const char* what;
        std::function<void (X11EmbeddingHost&, size_t window)> queue;
    } cases[] = {
        { "the window is moved (the plug-in walks up from its window)",
          [] (X11EmbeddingHost& h, size_t w) { h.moveWindow (w, 8, 8); } },
        { "the socket loses the focus and the window is deactivated",
          [] (X11EmbeddingHost& h, size_t w) { h.sendXEmbed (w, X11EmbeddingHost::xembedFocusOut);
                                                h.sendXEmbed (w, X11EmbeddingHost::xembedWindowDeactivate); } },
        { "the socket gains the focus",
          [] (X11EmbeddingHost& h, size_t w) { h.sendXEmbed (w, X11EmbeddingHost::xembedWindowActivate);
                                                h.sendXEmbed (w, X11EmbeddingHost::xembedFocusIn); } },
        { "the pointer moves over the editor (it repaints the help box)",
          [] (X11EmbeddingHost& h, size_t w) { h.movePointerOverMainWindow();
                                                h.movePointerTo (volumeKnob.x * editorScale, volumeKnob.y * editorScale, w); } },
        { "a key the editor has no use for (it passes it to the socket)",
          [] (X11EmbeddingHost& h, size_t) { h.pressKey (XK_space); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The editor has the keyboard focus, as after a click into it.
        ASSERT_TRUE (clickAndSettle (helpBox, closing)) << "the editor never took the focus";

        c.queue (host, closing.window);
        host.destroyWindow (closing.window);
        ASSERT_NO_FATAL_FAILURE (clickTakenBy (other));
        closeEditor (closing);

        // The plug-in lives on: the other editor passes on the keys it has no use for, and the
        // closed one opens again (over the other), draws and takes its clicks.
        const auto before = host.receivedKeys().size();
        host.pressKey (XK_space);
        EXPECT_TRUE (host.pumpUntil ([&] { return hostReceived (XK_space, 0, before); })) << "the other editor kept space";
        ASSERT_NO_FATAL_FAILURE (openEditor (closing));
        ASSERT_NO_FATAL_FAILURE (clickTakenBy (closing));
    }
}
