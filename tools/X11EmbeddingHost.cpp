#include "tools/X11EmbeddingHost.h"

#include "tools/Vst3Object.h"

#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

using namespace Steinberg;
using Clock = std::chrono::steady_clock;

//==============================================================================
// The run loop a Linux host offers through the view's frame. Like Ardour's, it keeps plain
// pointers to the handlers (the plug-in unregisters them before they go), calls a handler
// when its descriptor is readable and a timer handler every interval, all on the host's thread.
// With editorhost's manners it holds a reference to each handler registered, removes one
// registration a call, and calls every handler every round without waiting. With Carla main's,
// each window's frame offers a run loop of its own (a Window facade), whose registrations the
// host drops when it closes that window; one thread still serves them all.
class X11EmbeddingHost::RunLoop : public Vst3Object<Linux::IRunLoop, Vst3Lifetime::hostOwned>
{
public:
    explicit RunLoop (const Manners& mannersToUse) : manners (mannersToUse) {}
    ~RunLoop() override = default;

    // The run loop one window's frame offers: its registrations are the window's own.
    class Window : public Vst3Object<Linux::IRunLoop, Vst3Lifetime::hostOwned>
    {
    public:
        Window (RunLoop& loopToUse, int ownerWindow) : loop (loopToUse), owner (ownerWindow) {}
        ~Window() override = default;

        tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* h, Linux::FileDescriptor fd) override { return loop.addWatch (h, fd, owner); }
        tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* h) override { return loop.removeWatch (h, owner); }
        tresult PLUGIN_API registerTimer (Linux::ITimerHandler* h, Linux::TimerInterval ms) override { return loop.addTimer (h, ms, owner); }
        tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* h) override { return loop.removeTimer (h, owner); }

    private:
        RunLoop& loop;
        const int owner;
    };

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        return addWatch (handler, fd, shared);
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        return removeWatch (handler, shared);
    }

    size_t registrations() const
    {
        const std::lock_guard<std::recursive_mutex> hold (lock);
        return watches.size();
    }

    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override
    {
        return addTimer (handler, milliseconds, shared);
    }

    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        return removeTimer (handler, shared);
    }

    // What was registered through a window's run loop goes, and the plug-in is not told (Carla
    // main clears its plug-in's run loop before it removes the view).
    void dropRegistrationsOf (int window)
    {
        const std::lock_guard<std::recursive_mutex> hold (lock);
        closedWindows.push_back (window);
        const auto owned = [window] (const auto& r) { return r.owner == window; };
        watches.erase (std::remove_if (watches.begin(), watches.end(), owned), watches.end());
        timers.erase (std::remove_if (timers.begin(), timers.end(), owned), timers.end());
    }

    // How many times a handler was called, on any thread.
    size_t handlerCalls() const noexcept { return calls; }

    // Registrations a plug-in took off the run loop of a window still open (Carla main's runner
    // may be walking that loop meanwhile, and survives no entry taken away under it).
    size_t takenFromOpenWindows() const noexcept { return takenFromOpen; }

    // The run loop a window's frame offers; it lives as long as this loop, as the shared one does
    // (the plug-in may ask for it again while it lets go of the view).
    Linux::IRunLoop& windowLoop (int window)
    {
        windowLoops.push_back (std::make_unique<Window> (*this, window));
        return *windowLoops.back();
    }

    std::vector<int> watchedDescriptors() const
    {
        const std::lock_guard<std::recursive_mutex> hold (lock);
        std::vector<int> fds;
        for (const auto& w : watches)
            fds.push_back (w.fd);
        return fds;
    }

    // Waits for the host's own descriptor or one of the plug-in's, at most until the next timer
    // is due or maxWait is over, then calls the handlers of what is ready and the timers due.
    // Handlers may register and unregister others while they run. Descriptors `held` names are
    // neither waited for nor handed to their handlers.
    template <typename HostEvents>
    void dispatch (int hostFd, bool hostEventsQueued, std::chrono::milliseconds maxWait, HostEvents&& handleHostEvents,
                   const std::function<bool (int)>& held)
    {
        auto wait = hostEventsQueued ? std::chrono::milliseconds (0) : maxWait;
        const auto now = Clock::now();
        std::vector<Watch> watched;
        std::vector<Timer> due;
        {
            const std::lock_guard<std::recursive_mutex> hold (lock);
            for (const auto& t : timers)
                wait = std::min (wait, std::chrono::duration_cast<std::chrono::milliseconds> (std::max (t.due - now, Clock::duration (0))));
            for (const auto& w : watches)
                if (held == nullptr || ! held (w.fd))
                    watched.push_back (w);
            due = timers;
        }

        std::vector<pollfd> fds { { hostFd, POLLIN, 0 } };
        for (const auto& w : watched)
            fds.push_back ({ w.fd, POLLIN, 0 });

        poll (fds.data(), (nfds_t) fds.size(), (int) wait.count());
        handleHostEvents();

        // Carla main's runner goes through what it found registered without looking again: a
        // handler dropped on another thread meanwhile is still called once.
        for (size_t i = 0; i < watched.size(); ++i)
            if ((fds[i + 1].revents & (POLLIN | POLLERR | POLLHUP)) != 0 && (manners.runLoopPerWindow || isWatched (watched[i].id)))
            {
                ++calls;
                watched[i].handler->onFDIsSet (watched[i].fd);
            }

        for (const auto& t : due)
        {
            if (t.due > Clock::now())
                continue;
            {
                const std::lock_guard<std::recursive_mutex> hold (lock);
                auto current = std::find_if (timers.begin(), timers.end(), [&t] (const Timer& other) { return other.id == t.id; });
                if (current == timers.end())
                    continue;
                current->due = Clock::now() + current->interval;
            }
            ++calls;
            t.handler->onTimer();
        }
    }

private:
    static constexpr int shared = -1; // registered through the loop all frames share

    struct Watch
    {
        Linux::IEventHandler* handler;
        int fd;
        int id;
        int owner;
    };

    struct Timer
    {
        Linux::ITimerHandler* handler;
        std::chrono::milliseconds interval;
        Clock::time_point due;
        int id;
        int owner;
    };

    tresult addWatch (Linux::IEventHandler* handler, Linux::FileDescriptor fd, int owner)
    {
        const std::lock_guard<std::recursive_mutex> hold (lock);
        if (handler == nullptr || fd < 0)
            return kInvalidArgument;
        if (manners.unregistersOnePerCall)
        {
            // editorhost takes one handler a descriptor.
            if (std::any_of (watches.begin(), watches.end(), [fd] (const Watch& w) { return w.fd == fd; }))
                return kInvalidArgument;
            handler->addRef();
        }
        watches.push_back ({ handler, fd, ++lastId, owner });
        return kResultTrue;
    }

    tresult removeWatch (Linux::IEventHandler* handler, int owner)
    {
        const std::lock_guard<std::recursive_mutex> hold (lock);
        if (! manners.unregistersOnePerCall)
            return countTaken (removeAllOf (watches, handler, owner), owner);

        if (handler == nullptr)
            return kInvalidArgument;
        const auto found = std::find_if (watches.begin(), watches.end(),
                                         [handler, owner] (const Watch& w) { return w.handler == handler && w.owner == owner; });
        if (found == watches.end())
            return kResultFalse;
        watches.erase (found);
        handler->release();
        return kResultTrue;
    }

    tresult addTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds, int owner)
    {
        const std::lock_guard<std::recursive_mutex> hold (lock);
        if (handler == nullptr || milliseconds == 0)
            return kInvalidArgument;
        const auto interval = std::chrono::milliseconds (milliseconds);
        timers.push_back ({ handler, interval, Clock::now() + interval, ++lastId, owner });
        return kResultTrue;
    }

    tresult removeTimer (Linux::ITimerHandler* handler, int owner)
    {
        const std::lock_guard<std::recursive_mutex> hold (lock);
        return countTaken (removeAllOf (timers, handler, owner), owner);
    }

    tresult countTaken (tresult removed, int owner)
    {
        if (removed == kResultTrue && owner != shared
            && std::find (closedWindows.begin(), closedWindows.end(), owner) == closedWindows.end())
            ++takenFromOpen;
        return removed;
    }

    template <typename Registrations, typename Handler>
    static tresult removeAllOf (Registrations& registrations, Handler* handler, int owner)
    {
        const auto before = registrations.size();
        registrations.erase (std::remove_if (registrations.begin(), registrations.end(),
                                             [handler, owner] (const auto& r) { return r.handler == handler && r.owner == owner; }),
                             registrations.end());
        return registrations.size() != before ? kResultTrue : kResultFalse;
    }

    bool isWatched (int id) const
    {
        const std::lock_guard<std::recursive_mutex> hold (lock);
        return std::any_of (watches.begin(), watches.end(), [id] (const Watch& w) { return w.id == id; });
    }

    const Manners manners;
    // The registrations may change on another thread than the one that pumps (a host that
    // removes a view while its runner serves the loop); handlers are called without it.
    mutable std::recursive_mutex lock;
    std::vector<Watch> watches;
    std::vector<Timer> timers;
    int lastId = 0;
    std::atomic<size_t> calls { 0 };
    std::atomic<size_t> takenFromOpen { 0 };
    std::vector<int> closedWindows;
    std::vector<std::unique_ptr<Window>> windowLoops;
};

//==============================================================================
// The frame of an embedded view: a resize the view asks for is made and confirmed with
// onSize, as a host's window follows its plug-in; the host's one run loop is one of its
// interfaces.
class X11EmbeddingHost::Frame : public Vst3Object<IPlugFrame, Vst3Lifetime::hostOwned>
{
public:
    Frame (X11EmbeddingHost& hostToUse, PluginWindow& windowToResize, Linux::IRunLoop& loopToOffer)
        : host (hostToUse), window (windowToResize), loop (loopToOffer) {}
    ~Frame() override = default;

    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
    {
        if (view == nullptr || newSize == nullptr)
            return kInvalidArgument;
        host.resizeTo (window, newSize->getWidth(), newSize->getHeight());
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
    PluginWindow& window;
    Linux::IRunLoop& loop;
};

// One plug-in window: the top-level, GTK's focus window in it, the socket the view lives in.
struct X11EmbeddingHost::PluginWindow
{
    unsigned long topLevel = 0, focusWindow = 0, embed = 0; // X window ids
    int width = 0, height = 0;
    bool destroyed = false; // by destroyWindow, before the view was removed
    // GTK's answer to the window manager's WM_TAKE_FOCUS for the last click, not given yet, and
    // that click's time.
    bool takeFocusDue = false;
    unsigned long takeFocusTime = 0;
    IPtr<IPlugView> view;
    std::unique_ptr<Frame> frame;
};

//==============================================================================
namespace
{
// GTK's X error handler (GDK's), which Ardour keeps: it is the process's, for every connection
// (the plug-in's too), and an error it is not told to expect ends the process. So does this one,
// with GDK's words and what the request was.
int endTheHost (Display* display, XErrorEvent* error)
{
    char text[128] = {}, request[128] = {};
    XGetErrorText (display, error->error_code, text, sizeof (text));
    const auto code = std::to_string ((int) error->request_code);
    XGetErrorDatabaseText (display, "XRequest", code.c_str(), "?", request, sizeof (request));
    std::fprintf (stderr,
                  "The program 'X11EmbeddingHost' received an X Window System error.\n"
                  "The error was '%s'.\n  (Details: serial %lu error_code %d request_code %d (%s) minor_code %d)\n",
                  text, error->serial, (int) error->error_code, (int) error->request_code, request, (int) error->minor_code);
    std::fflush (stderr);
    std::abort();
}

// The atoms of the window manager's and GTK's window properties, which a host with its window
// manager made long before a plug-in asks for them. JUCE only looks some of them up and sets
// or reads properties with the answer; missing, they would be errors, which here are fatal.
constexpr const char* hostAtoms[] = { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING", "WM_STATE",
                                      "WM_CHANGE_STATE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN",
                                      "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_FRAME_EXTENTS",
                                      "_NET_WORKAREA", "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS" };

// What a window manager and GTK put on a program's top-level: the manager's WM_STATE (managed,
// shown) and the process that owns it.
void markAsManagedTopLevel (Display* display, Window window)
{
    const auto wmState = XInternAtom (display, "WM_STATE", False);
    const long state[] = { NormalState, None };
    XChangeProperty (display, window, wmState, wmState, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (state), 2);
    const long pid = (long) getpid();
    XChangeProperty (display, window, XInternAtom (display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (&pid), 1);
}

// Ardour's summary along the bottom of its main window: a widget that takes plain keys first.
constexpr int mainEdgeHeight = 40;
}

X11EmbeddingHost::X11EmbeddingHost()
{
    // A server whose last client just left resets and takes no connections meanwhile (an Xvfb
    // between two tests of one process).
    const auto end = Clock::now() + std::chrono::seconds (10);
    while ((display = XOpenDisplay (nullptr)) == nullptr && Clock::now() < end)
        poll (nullptr, 0, 20);

    XSetErrorHandler (endTheHost);
    if (display == nullptr)
        return;

    std::vector<Atom> atoms (std::size (hostAtoms));
    XInternAtoms (display, const_cast<char**> (hostAtoms), (int) std::size (hostAtoms), False, atoms.data());

    // The main window takes keys (its shortcuts) like every window of the host, in a focus
    // window of its own; it lies below the plug-in windows.
    const auto screen = DefaultScreen (display);
    const auto black = BlackPixel (display, screen);
    mainWindow = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, (unsigned) DisplayWidth (display, screen),
                                      (unsigned) DisplayHeight (display, screen), 0, black, black);
    XStoreName (display, mainWindow, "X11EmbeddingHost");
    XSelectInput (display, mainWindow, KeyPressMask | KeyReleaseMask | FocusChangeMask);
    XSetWindowAttributes inputOnly {};
    mainFocusWindow = XCreateWindow (display, mainWindow, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, &inputOnly);
    XSelectInput (display, mainFocusWindow, KeyPressMask | KeyReleaseMask | FocusChangeMask);
    XMapWindow (display, mainFocusWindow);
    mainEdge = XCreateSimpleWindow (display, mainWindow, 0, DisplayHeight (display, screen) - mainEdgeHeight,
                                    (unsigned) DisplayWidth (display, screen), mainEdgeHeight, 0, black, black);
    XSelectInput (display, mainEdge, EnterWindowMask | LeaveWindowMask);
    XMapWindow (display, mainEdge);
    markAsManagedTopLevel (display, mainWindow);
    XMapWindow (display, mainWindow);
    XSync (display, False);
}

X11EmbeddingHost::~X11EmbeddingHost()
{
    detach();
    runLoop.reset();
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

    auto w = std::make_unique<PluginWindow>();
    w->width = size.getWidth();
    w->height = size.getHeight();

    const auto root = DefaultRootWindow (display);
    const auto black = BlackPixel (display, DefaultScreen (display));
    w->topLevel = XCreateSimpleWindow (display, root, 0, 0, (unsigned) w->width, (unsigned) w->height, 0, black, black);
    XStoreName (display, w->topLevel, "X11EmbeddingHost plug-in");
    XSelectInput (display, w->topLevel, KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask);
    markAsManagedTopLevel (display, w->topLevel);

    // GTK's focus window: an input-only child outside the visible area that holds the keyboard
    // focus, so that keys come to the host wherever the pointer is.
    XSetWindowAttributes inputOnly {};
    w->focusWindow = XCreateWindow (display, w->topLevel, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, &inputOnly);
    XSelectInput (display, w->focusWindow, KeyPressMask | KeyReleaseMask | FocusChangeMask);

    // The socket the view lives in (GtkSocket's window); it asks for no key events.
    w->embed = XCreateSimpleWindow (display, w->topLevel, 0, 0, (unsigned) w->width, (unsigned) w->height, 0, black, black);
    XSelectInput (display, w->embed, StructureNotifyMask | SubstructureNotifyMask);

    // Click to focus: a click anywhere in the window reaches the host first.
    XGrabButton (display, AnyButton, AnyModifier, w->topLevel, False, ButtonPressMask | ButtonReleaseMask,
                 GrabModeSync, GrabModeAsync, None, None);

    const auto index = windows.size();
    windows.push_back (std::move (w));
    auto& added = *windows.back();
    placeWindow (index);

    XMapWindow (display, added.focusWindow);
    XMapWindow (display, added.embed);
    XMapRaised (display, added.topLevel);
    XSync (display, False);
    pumpUntil ([this, &added]
    {
        XWindowAttributes attributes {};
        return XGetWindowAttributes (display, added.topLevel, &attributes) != 0 && attributes.map_state == IsViewable;
    });
    // As a window manager focuses a window that opens.
    XSetInputFocus (display, added.focusWindow, RevertToParent, CurrentTime);
    XSync (display, False);

    if (runLoop == nullptr)
        runLoop = std::make_unique<RunLoop> (manners);
    Linux::IRunLoop& offered = manners.runLoopPerWindow ? runLoop->windowLoop ((int) index) : *runLoop;
    added.frame = std::make_unique<Frame> (*this, added, offered);
    view.setFrame (added.frame.get());

    if (view.attached (reinterpret_cast<void*> ((std::uintptr_t) added.embed), kPlatformTypeX11EmbedWindowID) != kResultTrue)
    {
        error = "the view did not attach";
        view.setFrame (nullptr);
        detach (index);
        return false;
    }

    added.view = IPtr<IPlugView> (&view);
    if (view.getSize (&size) == kResultTrue)
        resizeTo (added, size.getWidth(), size.getHeight());
    return true;
}

void X11EmbeddingHost::detach()
{
    for (size_t i = 0; i < windows.size(); ++i)
        detach (i);
}

IPtr<IPlugView> X11EmbeddingHost::takeView (size_t window)
{
    if (window >= windows.size() || windows[window] == nullptr)
        return {};
    if (manners.runLoopPerWindow && runLoop != nullptr)
        runLoop->dropRegistrationsOf ((int) window);
    return std::exchange (windows[window]->view, nullptr);
}

void X11EmbeddingHost::detach (size_t window)
{
    if (window >= windows.size() || windows[window] == nullptr)
        return;

    auto& w = *windows[window];
    if (manners.runLoopPerWindow && runLoop != nullptr)
        runLoop->dropRegistrationsOf ((int) window);
    if (w.view != nullptr)
    {
        if (manners.takesFrameBeforeRemoved)
            w.view->setFrame (nullptr);
        w.view->removed();
        if (! manners.takesFrameBeforeRemoved)
            w.view->setFrame (nullptr);
        w.view = nullptr;
    }

    if (display != nullptr && w.topLevel != 0 && ! w.destroyed)
    {
        XDestroyWindow (display, w.topLevel);
        XSync (display, False);
    }
    windows[window].reset();
}

const X11EmbeddingHost::PluginWindow* X11EmbeddingHost::windowAt (size_t index) const
{
    return index < windows.size() && windows[index] != nullptr && ! windows[index]->destroyed ? windows[index].get() : nullptr;
}

void X11EmbeddingHost::placeWindow (size_t index)
{
    auto& w = *windows[index];
    const auto screen = DefaultScreen (display);
    // The second window stands at the bottom right, over the first's corner when both are large.
    const int x = index == 0 ? 0 : std::max (0, DisplayWidth (display, screen) - w.width);
    const int y = index == 0 ? 0 : std::max (0, DisplayHeight (display, screen) - w.height);
    XMoveWindow (display, w.topLevel, x, y);
}

void X11EmbeddingHost::resizeTo (PluginWindow& w, int width, int height)
{
    if (width <= 0 || height <= 0 || w.destroyed)
        return;
    w.width = width;
    w.height = height;
    XResizeWindow (display, w.topLevel, (unsigned) width, (unsigned) height);
    XResizeWindow (display, w.embed, (unsigned) width, (unsigned) height);
    for (size_t i = 0; i < windows.size(); ++i)
        if (windows[i].get() == &w)
            placeWindow (i);
    XFlush (display);
}

// GTK's answer to the window manager's WM_TAKE_FOCUS for the last click: stamped with the click's
// time, the server ignores it when the view took the focus after the click.
void X11EmbeddingHost::takeFocusLate (PluginWindow& w)
{
    XSetInputFocus (display, w.focusWindow, RevertToParent, w.takeFocusTime);
    XSync (display, False);
    w.takeFocusDue = false;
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
            {
                // The window manager's click to focus, then GTK's focus window of the clicked
                // window takes the focus; the click goes on to the window under the pointer.
                // The window manager also asks GTK to take the focus (WM_TAKE_FOCUS, with the
                // click's time), which GTK does when its loop gets round to it: here, as late as
                // it may be, once the click's window took the focus.
                for (const auto& w : windows)
                    if (w != nullptr && w->topLevel == event.xbutton.window)
                    {
                        XSetInputFocus (display, w->focusWindow, RevertToParent, event.xbutton.time);
                        w->takeFocusDue = true;
                        w->takeFocusTime = event.xbutton.time;
                        // The view may have taken the focus for this click already, stamped after
                        // it: a plug-in that reads its input before the host (a busy host) can
                        // find the button down at the server and act on the press first. The
                        // server then ignored the request above: the focus never comes to the
                        // focus window, and GTK's late request, as late as it may be, is ignored
                        // the same way. It is made now, and the click has all it gets.
                        XSync (display, False);
                        Window focused = 0;
                        int revert = 0;
                        XGetInputFocus (display, &focused, &revert);
                        if (focused != w->focusWindow)
                            takeFocusLate (*w);
                    }
                XAllowEvents (display, ReplayPointer, event.xbutton.time);
                XFlush (display);
                ++clicksPassedOn;
                break;
            }

            case FocusOut:
            {
                // The server ignores it when the focus changed at a later time than the click's.
                for (const auto& w : windows)
                    if (w != nullptr && w->takeFocusDue && w->focusWindow == event.xfocus.window
                        && event.xfocus.mode == NotifyNormal)
                        takeFocusLate (*w);
                break;
            }

            case EnterNotify:
            case LeaveNotify:
                // Ardour's summary: entered, it makes plain keys go to the focused widget first.
                if (event.xcrossing.window == mainEdge && event.xcrossing.detail != NotifyInferior)
                    pointerOnMainEdge = event.type == EnterNotify;
                break;

            case KeyPress:
            case KeyRelease:
            {
                if (handBackKey (event))
                    break;
                // Only the host's windows ask for keys. A key sent to the host names the window it
                // was sent to (the embedding window), not the one that took it.
                const auto key = XLookupKeysym (&event.xkey, 0);
                const char* name = XKeysymToString (key);
                keys.push_back ({ key, name != nullptr ? name : "?", event.type == KeyPress, IsModifierKey (key) != 0,
                                  event.xkey.state });
                break;
            }

            default:
                break;
        }
    }
}

// Ardour's plug-in window gives a plain key to its focused widget first while the pointer rests on
// a widget that takes plain keys first (its summary): that is the socket the view lives in, which
// sends every key it gets to the view's window (a sent event, only to the view's connection).
bool X11EmbeddingHost::handBackKey (XEvent& event)
{
    if (! pointerOnMainEdge)
        return false;

    for (size_t i = 0; i < windows.size(); ++i)
    {
        const auto* w = windowAt (i);
        if (w == nullptr || (event.xkey.window != w->topLevel && event.xkey.window != w->focusWindow && event.xkey.window != w->embed))
            continue;

        const auto view = viewChild (i);
        if (view == 0)
            return true;
        XEvent key = event;
        key.xkey.window = view;
        key.xkey.subwindow = None;
        XSendEvent (display, view, False, NoEventMask, &key);
        XFlush (display);
        return true;
    }
    return false;
}

void X11EmbeddingHost::pump (std::chrono::milliseconds maxWait)
{
    if (display == nullptr)
        return;
    XFlush (display);

    if (runLoop == nullptr)
    {
        pollfd hostFd { hostInputHeld ? -1 : ConnectionNumber (display), POLLIN, 0 };
        if (hostInputHeld || XPending (display) == 0)
            poll (&hostFd, 1, (int) maxWait.count());
        if (! hostInputHeld)
            handleHostEvents();
        return;
    }

    // A negative descriptor is left out of poll().
    const auto hostFd = hostInputHeld ? -1 : ConnectionNumber (display);
    runLoop->dispatch (hostFd, ! hostInputHeld && XPending (display) > 0, maxWait, [this] { if (! hostInputHeld) handleHostEvents(); },
                       plugInDisplayInputHeld ? std::function<bool (int)> ([this] (int fd) { return isDisplayConnection (fd); })
                                              : std::function<bool (int)>());
}

namespace
{
// The address of the other end of a socket: a connection to the X server ends at the server's.
std::string peerOf (int fd)
{
    sockaddr_storage address {};
    socklen_t length = sizeof (address);
    if (getpeername (fd, reinterpret_cast<sockaddr*> (&address), &length) != 0 || length <= sizeof (sa_family_t))
        return {};
    return std::string (reinterpret_cast<const char*> (&address), std::min ((size_t) length, sizeof (address)));
}
}

bool X11EmbeddingHost::isDisplayConnection (int fd) const
{
    const auto server = peerOf (ConnectionNumber (display));
    return ! server.empty() && peerOf (fd) == server;
}

void X11EmbeddingHost::holdPlugInDisplayInput (bool held)
{
    plugInDisplayInputHeld = held;
}

void X11EmbeddingHost::holdHostInput (bool held)
{
    hostInputHeld = held;
    if (held || display == nullptr)
        return;
    // Back, the host comes round to everything that arrived meanwhile.
    XSync (display, False);
    handleHostEvents();
}

unsigned long X11EmbeddingHost::serverTime()
{
    if (clockWindow == 0)
    {
        XSetWindowAttributes attributes {};
        attributes.event_mask = PropertyChangeMask;
        clockWindow = XCreateWindow (display, DefaultRootWindow (display), -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent,
                                     CWEventMask, &attributes);
    }

    // An empty append changes nothing, and its notification carries the server's time.
    const unsigned char nothing = 0;
    XChangeProperty (display, clockWindow, XA_WM_NAME, XA_STRING, 8, PropModeAppend, &nothing, 0);
    XSync (display, False);
    unsigned long time = CurrentTime;
    XEvent event;
    while (XCheckTypedWindowEvent (display, clockWindow, PropertyNotify, &event))
        time = event.xproperty.time;
    return time;
}

size_t X11EmbeddingHost::eventHandlerRegistrations() const
{
    return runLoop != nullptr ? runLoop->registrations() : 0;
}

size_t X11EmbeddingHost::handlerCalls() const
{
    return runLoop != nullptr ? runLoop->handlerCalls() : 0;
}

size_t X11EmbeddingHost::registrationsTakenFromOpenWindows() const
{
    return runLoop != nullptr ? runLoop->takenFromOpenWindows() : 0;
}

bool X11EmbeddingHost::plugInDisplayInputRead() const
{
    if (runLoop == nullptr)
        return true;

    for (const auto fd : runLoop->watchedDescriptors())
    {
        int unread = 0;
        if (isDisplayConnection (fd) && ioctl (fd, FIONREAD, &unread) == 0 && unread > 0)
            return false;
    }
    return true;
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

void X11EmbeddingHost::pressButton (int x, int y, size_t window, bool releaseToo)
{
    if (windowAt (window) == nullptr)
        return;

    movePointerTo (x, y, window);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    if (releaseToo)
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XFlush (display);

    // Until then the pointer is held by the host's grab, but what comes next would not wait.
    // A host busy elsewhere passes nothing on meanwhile.
    if (hostInputHeld)
        return;
    const auto before = clicksPassedOn;
    pumpUntil ([&] { return clicksPassedOn > before; });
}

void X11EmbeddingHost::click (int x, int y, size_t window)
{
    // Pressed and released together, as a hand clicks (the release waits behind the press while
    // the host's grab holds the pointer). Released after the host had passed the press on, the
    // press lasted a round of the loop: on a loaded machine over JUCE's 300 ms, a long press,
    // which opens no label for editing and moves a bar slider to the pointer.
    pressButton (x, y, window, true);
}

void X11EmbeddingHost::drag (int x, int y, int dx, int dy, size_t window)
{
    const auto* w = windowAt (window);
    if (w == nullptr)
        return;

    pressButton (x, y, window);

    constexpr int steps = 8;
    for (int i = 1; i <= steps; ++i)
    {
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates (display, w->embed, DefaultRootWindow (display), x + dx * i / steps, y + dy * i / steps,
                               &rootX, &rootY, &child);
        XTestFakeMotionEvent (display, DefaultScreen (display), rootX, rootY, CurrentTime);
        XFlush (display);
        // Each step reaches the plug-in on its own, as a hand's movement does.
        const auto until = Clock::now() + std::chrono::milliseconds (20);
        pumpUntil ([until] { return Clock::now() >= until; });
    }

    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XFlush (display);
    pump();
}

void X11EmbeddingHost::pressKey (KeySymbol key, KeySymbol modifier)
{
    const auto code = XKeysymToKeycode (display, key);
    if (code == 0)
        return;

    // A symbol on the key's second level (an upper-case letter) needs Shift.
    const auto shift = XKeysymToKeycode (display, XK_Shift_L);
    const bool shifted = XkbKeycodeToKeysym (display, code, 0, 0) != key && XkbKeycodeToKeysym (display, code, 0, 1) == key;
    const auto held = modifier != 0 ? XKeysymToKeycode (display, modifier) : 0;

    if (held != 0)
        XTestFakeKeyEvent (display, held, True, CurrentTime);
    if (shifted)
        XTestFakeKeyEvent (display, shift, True, CurrentTime);
    XTestFakeKeyEvent (display, code, True, CurrentTime);
    XTestFakeKeyEvent (display, code, False, CurrentTime);
    if (shifted)
        XTestFakeKeyEvent (display, shift, False, CurrentTime);
    if (held != 0)
        XTestFakeKeyEvent (display, held, False, CurrentTime);
    XFlush (display);
}

void X11EmbeddingHost::typeText (const std::string& text)
{
    // Latin-1 characters are their own key symbols.
    for (const auto c : text)
        pressKey ((KeySym) (unsigned char) c);
}

bool X11EmbeddingHost::coveredByPluginWindow (int x, int y) const
{
    for (const auto& w : windows)
    {
        if (w == nullptr || w->destroyed)
            continue;
        int left = 0, top = 0;
        Window child = 0;
        XTranslateCoordinates (display, w->topLevel, DefaultRootWindow (display), 0, 0, &left, &top, &child);
        if (x >= left && x < left + w->width && y >= top && y < top + w->height)
            return true;
    }
    return false;
}

void X11EmbeddingHost::movePointerOverMainWindow()
{
    const auto screen = DefaultScreen (display);
    const int width = DisplayWidth (display, screen), height = DisplayHeight (display, screen);

    // Not onto the strip along the bottom edge (see movePointerOntoMainWindowEdge).
    for (const auto& [x, y] : { std::pair { width - 8, 8 }, std::pair { 8, height - mainEdgeHeight - 8 },
                                std::pair { width / 2, height / 2 } })
    {
        if (! coveredByPluginWindow (x, y))
        {
            XTestFakeMotionEvent (display, screen, x, y, CurrentTime);
            XFlush (display);
            pump();
            return;
        }
    }
}

bool X11EmbeddingHost::movePointerOntoMainWindowEdge()
{
    const auto screen = DefaultScreen (display);
    const int width = DisplayWidth (display, screen), y = DisplayHeight (display, screen) - mainEdgeHeight / 2;

    for (int x = 8; x < width; x += 64)
    {
        if (! coveredByPluginWindow (x, y))
        {
            XTestFakeMotionEvent (display, screen, x, y, CurrentTime);
            XFlush (display);
            return pumpUntil ([this] { return pointerOnMainEdge; });
        }
    }
    return false;
}

void X11EmbeddingHost::movePointerTo (int x, int y, size_t window)
{
    const auto* w = windowAt (window);
    if (w == nullptr)
        return;

    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates (display, w->embed, DefaultRootWindow (display), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent (display, DefaultScreen (display), rootX, rootY, CurrentTime);
    XSync (display, False);
}

void X11EmbeddingHost::moveWindow (size_t window, int dx, int dy)
{
    const auto* w = windowAt (window);
    if (w == nullptr)
        return;

    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates (display, w->topLevel, DefaultRootWindow (display), 0, 0, &x, &y, &child);
    XMoveWindow (display, w->topLevel, x + dx, y + dy);
    XSync (display, False);
}

void X11EmbeddingHost::sendXEmbed (size_t window, XEmbedMessage message)
{
    const auto view = viewChild (window);
    if (view == 0)
        return;

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = view;
    event.xclient.message_type = XInternAtom (display, "_XEMBED", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = message;
    XSendEvent (display, view, False, NoEventMask, &event);
    XSync (display, False);
}

void X11EmbeddingHost::sendButtonClick (int x, int y, unsigned long time, size_t window)
{
    const auto view = viewChild (window);
    if (view == 0)
        return;

    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates (display, view, DefaultRootWindow (display), x, y, &rootX, &rootY, &child);

    for (const auto type : { ButtonPress, ButtonRelease })
    {
        XEvent event {};
        event.xbutton.type = type;
        event.xbutton.window = view;
        event.xbutton.root = DefaultRootWindow (display);
        event.xbutton.time = time;
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.x_root = rootX;
        event.xbutton.y_root = rootY;
        event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        event.xbutton.button = Button1;
        event.xbutton.same_screen = True;
        XSendEvent (display, view, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
    }
    XSync (display, False);
}

void X11EmbeddingHost::destroyWindow (size_t window)
{
    if (windowAt (window) == nullptr)
        return;

    auto& w = *windows[window];
    XDestroyWindow (display, w.topLevel);
    XSync (display, False);
    w.destroyed = true;
}

unsigned long X11EmbeddingHost::viewChild (size_t window) const
{
    const auto* w = windowAt (window);
    if (w == nullptr)
        return 0;

    Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window first = 0;
    if (XQueryTree (display, w->embed, &rootReturn, &parent, &children, &count) != 0 && children != nullptr)
    {
        first = count > 0 ? children[0] : 0;
        XFree (children);
    }
    return first;
}

bool X11EmbeddingHost::viewHasKeyboardFocus (size_t window) const
{
    Window focused = 0;
    int revert = 0;
    XGetInputFocus (display, &focused, &revert);

    const auto view = viewChild (window);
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

bool X11EmbeddingHost::clickSettled (size_t window) const
{
    const auto* w = windowAt (window);
    return w != nullptr && ! w->takeFocusDue;
}

unsigned long X11EmbeddingHost::pixelAt (int x, int y, size_t window) const
{
    const auto pixels = pixelsIn (x, y, 1, 1, window);
    return pixels.empty() ? 0 : pixels.front();
}

std::vector<unsigned long> X11EmbeddingHost::pixelsIn (int x, int y, int width, int height, size_t window) const
{
    const auto* w = windowAt (window);
    if (w == nullptr || width <= 0 || height <= 0)
        return {};

    auto* image = XGetImage (display, w->embed, x, y, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};

    std::vector<unsigned long> pixels;
    pixels.reserve ((size_t) width * (size_t) height);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            pixels.push_back (XGetPixel (image, column, row) & 0xffffff);
    XDestroyImage (image);
    return pixels;
}
