#include "tools/X11EmbeddingHost.h"

#include "tools/Vst3Object.h"

#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdint>
#include <poll.h>

using namespace Steinberg;
using Clock = std::chrono::steady_clock;

//==============================================================================
// The run loop a Linux host offers through the view's frame. Like Ardour's, it keeps plain
// pointers to the handlers (the plug-in unregisters them before they go), calls a handler
// when its descriptor is readable and a timer handler every interval, all on the host's thread.
class X11EmbeddingHost::RunLoop : public Vst3Object<Linux::IRunLoop, Vst3Lifetime::hostOwned>
{
public:
    ~RunLoop() override = default;

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        if (handler == nullptr || fd < 0)
            return kInvalidArgument;
        watches.push_back ({ handler, fd, ++lastId });
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        return removeAllOf (watches, handler);
    }

    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override
    {
        if (handler == nullptr || milliseconds == 0)
            return kInvalidArgument;
        const auto interval = std::chrono::milliseconds (milliseconds);
        timers.push_back ({ handler, interval, Clock::now() + interval, ++lastId });
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        return removeAllOf (timers, handler);
    }

    // Waits for the host's own descriptor or one of the plug-in's, at most until the next timer
    // is due or maxWait is over, then calls the handlers of what is ready and the timers due.
    // Handlers may register and unregister others while they run.
    template <typename HostEvents>
    void dispatch (int hostFd, bool hostEventsQueued, std::chrono::milliseconds maxWait, HostEvents&& handleHostEvents)
    {
        auto wait = hostEventsQueued ? std::chrono::milliseconds (0) : maxWait;
        const auto now = Clock::now();
        for (const auto& t : timers)
            wait = std::min (wait, std::chrono::duration_cast<std::chrono::milliseconds> (std::max (t.due - now, Clock::duration (0))));

        std::vector<pollfd> fds { { hostFd, POLLIN, 0 } };
        const auto watched = watches;
        for (const auto& w : watched)
            fds.push_back ({ w.fd, POLLIN, 0 });

        poll (fds.data(), (nfds_t) fds.size(), (int) wait.count());
        handleHostEvents();

        for (size_t i = 0; i < watched.size(); ++i)
            if ((fds[i + 1].revents & (POLLIN | POLLERR | POLLHUP)) != 0 && isWatched (watched[i].id))
                watched[i].handler->onFDIsSet (watched[i].fd);

        const auto due = timers;
        for (const auto& t : due)
        {
            if (t.due > Clock::now())
                continue;
            auto current = std::find_if (timers.begin(), timers.end(), [&t] (const Timer& other) { return other.id == t.id; });
            if (current == timers.end())
                continue;
            current->due = Clock::now() + current->interval;
            t.handler->onTimer();
        }
    }

private:
    struct Watch
    {
        Linux::IEventHandler* handler;
        int fd;
        int id;
    };

    struct Timer
    {
        Linux::ITimerHandler* handler;
        std::chrono::milliseconds interval;
        Clock::time_point due;
        int id;
    };

    template <typename Registrations, typename Handler>
    static tresult removeAllOf (Registrations& registrations, Handler* handler)
    {
        const auto before = registrations.size();
        registrations.erase (std::remove_if (registrations.begin(), registrations.end(),
                                             [handler] (const auto& r) { return r.handler == handler; }),
                             registrations.end());
        return registrations.size() != before ? kResultTrue : kResultFalse;
    }

    bool isWatched (int id) const
    {
        return std::any_of (watches.begin(), watches.end(), [id] (const Watch& w) { return w.id == id; });
    }

    std::vector<Watch> watches;
    std::vector<Timer> timers;
    int lastId = 0;
};

//==============================================================================
// The frame of the embedded view: a resize the view asks for is made and confirmed with
// onSize, as a host's window follows its plug-in; the run loop is one of its interfaces.
class X11EmbeddingHost::Frame : public Vst3Object<IPlugFrame, Vst3Lifetime::hostOwned>
{
public:
    Frame (X11EmbeddingHost& hostToUse, RunLoop& loopToOffer) : host (hostToUse), loop (loopToOffer) {}
    ~Frame() override = default;

    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
    {
        if (view == nullptr || newSize == nullptr)
            return kInvalidArgument;
        host.resizeTo (newSize->getWidth(), newSize->getHeight());
        view->onSize (newSize);
        return kResultTrue;
    }

private:
    tresult queryOtherInterface (const TUID queried, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (queried, Linux::IRunLoop::iid))
            return loop.queryInterface (queried, obj);
        *obj = nullptr;
        return kNoInterface;
    }

    X11EmbeddingHost& host;
    RunLoop& loop;
};

//==============================================================================
namespace
{
// A plug-in sets window-manager properties on its windows (JUCE does); without a window
// manager some of their atoms do not exist, and the server answers with errors that Xlib's
// default handler would end the process for. The handler is the process's, for every
// connection (the plug-in's too), from the first host on: it lets errors pass.
int tolerateError (Display*, XErrorEvent*) { return 0; }
}

X11EmbeddingHost::X11EmbeddingHost()
{
    // A server whose last client just left resets and takes no connections meanwhile (an Xvfb
    // between two tests of one process).
    const auto end = Clock::now() + std::chrono::seconds (10);
    while ((display = XOpenDisplay (nullptr)) == nullptr && Clock::now() < end)
        poll (nullptr, 0, 20);

    XSetErrorHandler (tolerateError);
}

X11EmbeddingHost::~X11EmbeddingHost()
{
    detach();
    if (display != nullptr)
        XCloseDisplay (display);
}

bool X11EmbeddingHost::attach (IPlugView& view, std::string& error)
{
    if (display == nullptr)
    {
        error = "no X display";
        return false;
    }
    if (view.isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
    {
        error = "the view does not embed in an X11 window";
        return false;
    }

    ViewRect size (0, 0, 640, 480);
    view.getSize (&size);

    const auto root = DefaultRootWindow (display);
    const auto black = BlackPixel (display, DefaultScreen (display));
    topLevel = XCreateSimpleWindow (display, root, 0, 0, (unsigned) size.getWidth(), (unsigned) size.getHeight(), 0, black, black);
    XStoreName (display, topLevel, "X11EmbeddingHost");
    XSelectInput (display, topLevel, KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask);

    // GTK's focus window: an input-only child outside the visible area that holds the keyboard
    // focus, so that keys come to the host wherever the pointer is.
    XSetWindowAttributes inputOnly {};
    focusWindow = XCreateWindow (display, topLevel, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, &inputOnly);
    XSelectInput (display, focusWindow, KeyPressMask | KeyReleaseMask | FocusChangeMask);

    // The socket the view lives in (GtkSocket's window); it asks for no key events.
    embed = XCreateSimpleWindow (display, topLevel, 0, 0, (unsigned) size.getWidth(), (unsigned) size.getHeight(), 0, black, black);
    XSelectInput (display, embed, StructureNotifyMask | SubstructureNotifyMask);

    // Click to focus: a click anywhere in the window reaches the host first.
    XGrabButton (display, AnyButton, AnyModifier, topLevel, False, ButtonPressMask | ButtonReleaseMask,
                 GrabModeSync, GrabModeAsync, None, None);

    XMapWindow (display, focusWindow);
    XMapWindow (display, embed);
    XMapRaised (display, topLevel);
    XSync (display, False);
    pumpUntil ([this]
    {
        XWindowAttributes attributes {};
        return XGetWindowAttributes (display, topLevel, &attributes) != 0 && attributes.map_state == IsViewable;
    });
    XSetInputFocus (display, focusWindow, RevertToParent, CurrentTime);
    XSync (display, False);

    runLoop = std::make_unique<RunLoop>();
    frame = std::make_unique<Frame> (*this, *runLoop);
    view.setFrame (frame.get());

    if (view.attached (reinterpret_cast<void*> ((std::uintptr_t) embed), kPlatformTypeX11EmbedWindowID) != kResultTrue)
    {
        error = "the view did not attach";
        view.setFrame (nullptr);
        detach();
        return false;
    }

    attachedView = IPtr<IPlugView> (&view);
    if (view.getSize (&size) == kResultTrue)
        resizeTo (size.getWidth(), size.getHeight());
    return true;
}

void X11EmbeddingHost::detach()
{
    if (attachedView != nullptr)
    {
        attachedView->removed();
        attachedView->setFrame (nullptr);
        attachedView = nullptr;
    }

    if (display != nullptr && topLevel != 0)
    {
        XDestroyWindow (display, topLevel);
        XSync (display, False);
    }
    topLevel = focusWindow = embed = 0;
    frame.reset();
    runLoop.reset();
}

void X11EmbeddingHost::resizeTo (int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    XResizeWindow (display, topLevel, (unsigned) width, (unsigned) height);
    XResizeWindow (display, embed, (unsigned) width, (unsigned) height);
    XFlush (display);
}

void X11EmbeddingHost::handleHostEvents()
{
    while (XPending (display) > 0)
    {
        XEvent event;
        XNextEvent (display, &event);

        switch (event.type)
        {
            case ButtonPress:
                // The window manager's click to focus, then GTK's focus window takes the focus;
                // the click goes on to the window under the pointer.
                XSetInputFocus (display, focusWindow, RevertToParent, event.xbutton.time);
                XAllowEvents (display, ReplayPointer, event.xbutton.time);
                XFlush (display);
                ++clicksPassedOn;
                break;

            case KeyPress:
            case KeyRelease:
            {
                // Only the host's windows ask for keys. A key sent to the host names the window it
                // was sent to (the embedding window), not the one that took it.
                const auto key = XLookupKeysym (&event.xkey, 0);
                const char* name = XKeysymToString (key);
                keys.push_back ({ key, name != nullptr ? name : "?", event.type == KeyPress, IsModifierKey (key) });
                break;
            }

            default:
                break;
        }
    }
}

void X11EmbeddingHost::pump (std::chrono::milliseconds maxWait)
{
    if (display == nullptr)
        return;
    XFlush (display);

    if (runLoop == nullptr)
    {
        pollfd hostFd { ConnectionNumber (display), POLLIN, 0 };
        if (XPending (display) == 0)
            poll (&hostFd, 1, (int) maxWait.count());
        handleHostEvents();
        return;
    }

    runLoop->dispatch (ConnectionNumber (display), XPending (display) > 0, maxWait, [this] { handleHostEvents(); });
}

bool X11EmbeddingHost::pumpUntil (const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto end = Clock::now() + limit;
    while (! done())
    {
        if (Clock::now() >= end)
            return done();
        pump();
    }
    return true;
}

void X11EmbeddingHost::click (int x, int y)
{
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates (display, embed, DefaultRootWindow (display), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent (display, DefaultScreen (display), rootX, rootY, CurrentTime);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XFlush (display);

    // Until then the pointer is held by the host's grab, but keys typed next would not wait.
    const auto before = clicksPassedOn;
    pumpUntil ([&] { return clicksPassedOn > before; });
}

void X11EmbeddingHost::pressKey (KeySymbol key)
{
    const auto code = XKeysymToKeycode (display, key);
    if (code == 0)
        return;

    // A symbol on the key's second level (an upper-case letter) needs Shift.
    const auto shift = XKeysymToKeycode (display, XK_Shift_L);
    const bool shifted = XkbKeycodeToKeysym (display, code, 0, 0) != key && XkbKeycodeToKeysym (display, code, 0, 1) == key;

    if (shifted)
        XTestFakeKeyEvent (display, shift, True, CurrentTime);
    XTestFakeKeyEvent (display, code, True, CurrentTime);
    XTestFakeKeyEvent (display, code, False, CurrentTime);
    if (shifted)
        XTestFakeKeyEvent (display, shift, False, CurrentTime);
    XFlush (display);
}

void X11EmbeddingHost::typeText (const std::string& text)
{
    // Latin-1 characters are their own key symbols.
    for (const auto c : text)
        pressKey ((KeySym) (unsigned char) c);
}

unsigned long X11EmbeddingHost::viewChild() const
{
    Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window first = 0;
    if (XQueryTree (display, embed, &rootReturn, &parent, &children, &count) != 0 && children != nullptr)
    {
        first = count > 0 ? children[0] : 0;
        XFree (children);
    }
    return first;
}

bool X11EmbeddingHost::viewHasKeyboardFocus() const
{
    Window focused = 0;
    int revert = 0;
    XGetInputFocus (display, &focused, &revert);

    const auto view = viewChild();
    const auto root = DefaultRootWindow (display);

    for (auto w = focused; view != 0 && w != 0 && w != PointerRoot && w != root;)
    {
        if (w == view)
            return true;
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree (display, w, &rootReturn, &parent, &children, &count) == 0)
            return false;
        if (children != nullptr)
            XFree (children);
        w = parent;
    }
    return false;
}

unsigned long X11EmbeddingHost::pixelAt (int x, int y) const
{
    auto* image = XGetImage (display, embed, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0;
    const auto pixel = XGetPixel (image, 0, 0) & 0xffffff;
    XDestroyImage (image);
    return pixel;
}
