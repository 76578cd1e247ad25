// Before the plug-in asks for the keyboard focus after a click, it waits (looking at the server's
// clock) until the server's time has passed the press, so that a host's late focus request for
// that same click cannot undo it. Only a real press the server stamped is waited for: a press
// another program sent with a time of its choosing (here far ahead of the server's clock) would
// otherwise hold the host's UI thread at every focus request.
//
// How often the plug-in looks at the clock is counted by the server itself (the RECORD
// extension): each look is a property append of nothing to a window of the plug-in's own.
#include "tests/embedding/EmbeddingKit.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>

#include <chrono>
#include <poll.h>

using namespace embedding;

namespace
{
// Records every ChangeProperty request made to the server by any client.
class ClockLookRecorder
{
public:
    ClockLookRecorder()
        : control (XOpenDisplay (nullptr)), data (XOpenDisplay (nullptr))
    {
        int major = 0, minor = 0;
        if (control == nullptr || data == nullptr || ! XRecordQueryVersion (control, &major, &minor))
            return;

        const auto root = DefaultRootWindow (control);
        XSetWindowAttributes attributes {};
        attributes.event_mask = PropertyChangeMask;
        clockWindow = XCreateWindow (control, root, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent, CWEventMask, &attributes);
        markWindow = XCreateWindow (control, root, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, nullptr);
        markAtom = XInternAtom (control, "BRENVALE_RECORD_MARK", False);

        auto* range = XRecordAllocRange();
        range->core_requests.first = X_ChangeProperty;
        range->core_requests.last = X_ChangeProperty;
        XRecordClientSpec everyClient = XRecordAllClients;
        context = XRecordCreateContext (control, 0, &everyClient, 1, &range, 1);
        XFree (range);
        XSync (control, False);

        if (context != 0 && ! XRecordEnableContextAsync (data, context, intercept, reinterpret_cast<XPointer> (this)))
            context = 0;
    }

    ~ClockLookRecorder()
    {
        if (context != 0)
        {
            XRecordDisableContext (control, context);
            XRecordFreeContext (control, context);
        }
        if (data != nullptr)
            XCloseDisplay (data);
        if (control != nullptr)
            XCloseDisplay (control);
    }

    bool recording() const noexcept { return context != 0; }

    // The server's time now.
    unsigned long serverTime()
    {
        const unsigned char nothing = 0;
        XChangeProperty (control, clockWindow, XA_WM_NAME, XA_STRING, 8, PropModeReplace, &nothing, 0);
        XEvent event {};
        XWindowEvent (control, clockWindow, PropertyChangeMask, &event);
        return event.xproperty.time;
    }

    // The plug-in's looks at the clock that the server handled since the last call: a mark is set
    // after them, and everything recorded up to the mark is counted.
    int looksSinceLastCount()
    {
        const unsigned char nothing = 0;
        const auto marksBefore = marks;
        XChangeProperty (control, markWindow, markAtom, XA_STRING, 8, PropModeReplace, &nothing, 0);
        XSync (control, False);

        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (20);
        while (marks == marksBefore && std::chrono::steady_clock::now() < until)
        {
            XRecordProcessReplies (data);
            pollfd fd { ConnectionNumber (data), POLLIN, 0 };
            if (marks == marksBefore)
                poll (&fd, 1, 100);
        }
        EXPECT_GT (marks, marksBefore) << "the server never recorded the mark";

        const auto counted = looks;
        looks = 0;
        return counted;
    }

private:
    static void intercept (XPointer closure, XRecordInterceptData* recorded)
    {
        auto& self = *reinterpret_cast<ClockLookRecorder*> (closure);

        if (recorded->category == XRecordFromClient && recorded->data_len * 4 >= sizeof (xChangePropertyReq))
        {
            const auto* request = reinterpret_cast<const xChangePropertyReq*> (recorded->data);

            if (request->property == self.markAtom)
                ++self.marks;
            else if (request->mode == PropModeAppend && request->nUnits == 0 && request->property == XA_WM_NAME)
                ++self.looks;
        }

        XRecordFreeData (recorded);
    }

    Display* control = nullptr;
    Display* data = nullptr;
    XRecordContext context = 0;
    Window clockWindow = 0, markWindow = 0;
    Atom markAtom = None;
    int marks = 0, looks = 0;
};

class FocusWait : public EmbeddingTest
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE (open (1)); }
};
} // namespace

TEST_F (FocusWait, APressSentByAnotherProgramIsNotWaitedFor)
{
    ClockLookRecorder recorder;
    if (! recorder.recording())
        GTEST_SKIP() << "the X server has no RECORD extension";

    auto& e = editor (0);
    const auto mouthWas = e.parameter ("physimouth");

    // Sent, not given by the server: stamped ten minutes ahead of the server's clock.
    host.sendButtonClick (mouthToggle.x * editorScale, mouthToggle.y * editorScale, recorder.serverTime() + 600000, e.window);
    ASSERT_TRUE (host.pumpUntil ([&] { return e.parameter ("physimouth") != mouthWas; })) << "the sent click never reached the toggle";
    EXPECT_EQ (recorder.looksSinceLastCount(), 0) << "looks at the server's clock for a press of another program's time";

    // A press of the server's own is still waited for.
    ASSERT_TRUE (clickAndSettle (mouthToggle, e));
    ASSERT_TRUE (host.pumpUntil ([&] { return e.parameter ("physimouth") == mouthWas; })) << "the click never reached the toggle";
    EXPECT_GE (recorder.looksSinceLastCount(), 1) << "a real click's focus request no longer waits for the server's clock";
}
