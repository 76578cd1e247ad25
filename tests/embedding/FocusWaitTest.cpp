// Before the plug-in asks for the keyboard focus after a click, it waits until the server's clock
// has passed the press, so that a host's late focus request for that same click cannot undo it.
// To read the server's clock it makes a 1 x 1 window at (-1, -1) on the root for the wait. Only
// a real press the server stamped is waited for: a press another program sent with a time of its
// choosing (here far ahead of the server's clock) would hold the host's UI thread at every focus
// request.
#include "tests/embedding/EmbeddingKit.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <poll.h>

using namespace embedding;

namespace
{
// Counts the windows made on the root that look like the plug-in's clock probe, seen by a
// connection of its own.
class ClockProbeCounter
{
public:
    ClockProbeCounter() : display (XOpenDisplay (nullptr))
    {
        if (display == nullptr)
            return;
        XSelectInput (display, DefaultRootWindow (display), SubstructureNotifyMask);
        XSetWindowAttributes attributes {};
        attributes.event_mask = PropertyChangeMask;
        clock = XCreateWindow (display, DefaultRootWindow (display), -3, -3, 2, 2, 0, 0, InputOnly, CopyFromParent,
                               CWEventMask, &attributes);
        XSync (display, False);
    }

    ~ClockProbeCounter()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    // The server's time now: the stamp of a property change.
    unsigned long serverTime()
    {
        const unsigned char nothing = 0;
        XChangeProperty (display, clock, XA_WM_NAME, XA_STRING, 8, PropModeReplace, &nothing, 0);
        XEvent event {};
        XWindowEvent (display, clock, PropertyChangeMask, &event);
        return event.xproperty.time;
    }

    // The probes made since the last call. A window of ours is made after them; the server
    // tells its creation after theirs, so everything up to it is counted.
    int probesSinceLastCount()
    {
        if (display == nullptr)
            return -1;

        const auto mark = XCreateWindow (display, DefaultRootWindow (display), -5, -5, 2, 3, 0, 0, InputOnly,
                                         CopyFromParent, 0, nullptr);
        XFlush (display);

        int probes = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        while (std::chrono::steady_clock::now() < until)
        {
            while (XPending (display) > 0)
            {
                XEvent event {};
                XNextEvent (display, &event);
                if (event.type != CreateNotify)
                    continue;
                const auto& created = event.xcreatewindow;
                if (created.window == mark)
                {
                    XDestroyWindow (display, mark);
                    XSync (display, False);
                    return probes;
                }
                if (created.x == -1 && created.y == -1 && created.width == 1 && created.height == 1)
                    ++probes;
            }
            pollfd fd { ConnectionNumber (display), POLLIN, 0 };
            poll (&fd, 1, 100);
        }
        ADD_FAILURE() << "the server never told the mark's creation";
        return -1;
    }

private:
    Display* display = nullptr;
    Window clock = 0;
};

class FocusWait : public EmbeddingTest
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE (open (1)); }
};
} // namespace

TEST_F (FocusWait, APressSentByAnotherProgramIsNotWaitedFor)
{
    ClockProbeCounter probes;
    ASSERT_GE (probes.probesSinceLastCount(), 0) << "no connection to the test's display";
    auto& e = editor (0);
    const auto mouthWas = e.parameter ("physimouth");

    // Sent, not given by the server, and stamped far ahead of its clock (ten minutes).
    const unsigned long aheadOfTheServer = probes.serverTime() + 600000;
    host.sendButtonClick (mouthToggle.x * editorScale, mouthToggle.y * editorScale, aheadOfTheServer, e.window);
    ASSERT_TRUE (host.pumpUntil ([&] { return e.parameter ("physimouth") != mouthWas; })) << "the sent click never reached the toggle";
    EXPECT_EQ (probes.probesSinceLastCount(), 0) << "waited for the server's clock to pass a press of another program's time";

    // A press of the server's own is still waited for.
    ASSERT_TRUE (clickAndSettle (mouthToggle, e));
    ASSERT_TRUE (host.pumpUntil ([&] { return e.parameter ("physimouth") == mouthWas; })) << "the click never reached the toggle";
    EXPECT_GE (probes.probesSinceLastCount(), 1) << "a real click's focus request no longer waits for the server's clock";
}
