#pragma once

#include "tools/Vst3Interfaces.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct _XDisplay;
union _XEvent;

// A host on X11 in the manner of a GTK application such as Ardour: a main window that covers
// the screen (a DAW's timeline), and for each plug-in editor a top-level window of its own that
// keeps the keyboard focus in a focus window of its own, with a child window into which the
// plug-in's view is embedded through IPlugView ("X11EmbedWindowID"). Each view is given a frame
// (IPlugFrame); all frames offer one Linux run loop (Steinberg::Linux::IRunLoop), through which
// the plug-ins have their file descriptors watched and their timers run on the caller's thread.
// Several views may come from several instances of one plug-in in this one process.
//
// As a click-to-focus window manager does with such a window, every click into a plug-in window
// first moves the keyboard focus back to that window's focus window and is then let through to
// the window under the pointer. As GTK does when the window manager asks it to take the focus for
// that click, the host then gives the focus to its focus window once more, stamped with the
// click's time, after the view took it. Keys that reach the host's windows are recorded.
//
// Input goes through the X server (XTest), as a person's would. Everything runs on the
// caller's thread, which plays the host's GUI thread: call pump() or pumpUntil() to let the
// host and the plug-ins handle what arrived. A host that serves the run loop from a thread of its
// own (Carla main's engine runner) is played by calling pump() on that thread: the calls here are
// not thread-safe, so the caller keeps any two threads from calling at once.
class X11EmbeddingHost
{
public:
    // Connects to $DISPLAY (waiting a little for a server that is resetting) and shows the main
    // window; isOpen() tells whether that worked.
    X11EmbeddingHost();
    ~X11EmbeddingHost();

    bool isOpen() const noexcept { return display != nullptr; }

    // Opens a plug-in window at the view's size and attaches the view. Windows are numbered
    // from 0 in the order they were opened. The first stands at the top left of the screen,
    // the second at the bottom right, over a corner of the first, as a host's windows overlap.
    bool attach (Steinberg::IPlugView& view, std::string& error);
    // Calls removed() on every view (or on the view of one window) and closes its window; the
    // numbers of the others stay.
    void detach();
    void detach (size_t window);
    // Carla main's closing of a view: what was registered through the window's run loop goes
    // (with runLoopPerWindow) and the view is handed back without removed(), which the caller
    // makes (setFrame (nullptr), removed()) on whichever thread, while another may pump: the run
    // loop's registrations may change meanwhile. The window stays until detach (window).
    Steinberg::IPtr<Steinberg::IPlugView> takeView (size_t window);

    // Runs one round of the loop: waits up to maxWait for the host's X connection, a
    // plug-in's file descriptor or timer, and handles what is due.
    void pump (std::chrono::milliseconds maxWait = std::chrono::milliseconds (10));
    // Pumps until done() holds or the time is up; returns done().
    bool pumpUntil (const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds (10));

    // Input through the X server, at a point of a window's embedded view (its own pixels). A
    // click returns once the host has let it through (it moved the focus to itself first). A drag
    // presses there, moves by (dx, dy) in small steps, letting the plug-in see each, and
    // releases. Keys are X key symbols (XK_Return of <X11/keysym.h>); a character's key is
    // pressed with Shift where the character needs it, and with `modifier` (XK_Control_L) held
    // when one is given.
    using KeySymbol = unsigned long;
    void click (int x, int y, size_t window = 0);
    void drag (int x, int y, int dx, int dy, size_t window = 0);
    void pressKey (KeySymbol key, KeySymbol modifier = 0);
    void typeText (const std::string& text);
    // Moves the pointer over a part of the main window that no plug-in window covers, as a
    // person moves it to the timeline; the keyboard focus stays where it was.
    void movePointerOverMainWindow();
    // Moves the pointer onto the strip along the bottom edge of the main window (Ardour's
    // summary), where no plug-in window covers it, and returns once the host knows it is there.
    // While it rests there, the host gives a key that reaches a plug-in window back to the view
    // first, as Ardour does (see handBackKey), and takes only keys that reach the main window.
    bool movePointerOntoMainWindowEdge();

    // While held, the plug-ins' connections to the X server are left alone: the run loop neither
    // waits for them nor calls their handlers, while it serves the plug-ins' other descriptors
    // (their posted messages and timers) as before. What the server sends them meanwhile stays
    // unread unless a plug-in reads it itself.
    void holdPlugInDisplayInput (bool held);
    // While held, the host is busy elsewhere: what the server sends its own windows (a click
    // into a plug-in window, which the host's grab holds until the host passes it on) stays
    // unread, while the plug-ins run as before. A click given meanwhile returns at once. Released,
    // the host handles what arrived meanwhile before this returns.
    void holdHostInput (bool held);
    // The X server's clock, in its events' milliseconds.
    unsigned long serverTime();
    // Whether everything the X server sent to the plug-ins' connections has been read by them.
    bool plugInDisplayInputRead() const;

    // What a host and its window manager do to a plug-in window, without letting the plug-ins
    // run: what they are sent stays in their queues until the next pump().
    // - Moves the pointer to a point of a window's view (no click).
    void movePointerTo (int x, int y, size_t window = 0);
    // - Moves a plug-in window by (dx, dy); every client watching the screen's windows is told.
    void moveWindow (size_t window, int dx, int dy);
    // - Sends the view an XEmbed message, as GtkSocket does when its window gains or loses the
    //   focus or becomes active.
    enum XEmbedMessage : long { xembedWindowActivate = 1, xembedWindowDeactivate = 2, xembedFocusIn = 4, xembedFocusOut = 5 };
    void sendXEmbed (size_t window, XEmbedMessage message);
    // - Sends a window's view a press and release of the first button at a point of it, as
    //   another program may (XSendEvent, not through the server's input), stamped with `time`.
    void sendButtonClick (int x, int y, unsigned long time, size_t window = 0);
    // - Destroys a plug-in window (its top-level, the socket and the plug-in's own window in it)
    //   before the view is told, as a host may when it closes it. The view keeps its frame until
    //   detach (window) calls removed().
    void destroyWindow (size_t window);

    // How the host's run loop and its closing of a view behave; by default as Ardour's. Set
    // before attach().
    struct Manners
    {
        // The SDK's editorhost: unregisterEventHandler removes one registration of the handler
        // a call, and the loop holds a reference to every handler registered. A handler left
        // registered once its plug-in has gone is never released here (editorhost releases it
        // at exit, and crashes): eventHandlerRegistrations() tells.
        bool unregistersOnePerCall = false;
        // editorhost takes the frame away (setFrame (nullptr)) before it calls removed().
        bool takesFrameBeforeRemoved = false;
        // Carla main: each window's frame offers a run loop of its own (all served by one
        // thread), and closing a window first drops what was registered through its run loop,
        // without telling the plug-in, then calls removed(). A round of the loop calls the
        // handlers it found registered at its start, also one dropped on another thread since.
        bool runLoopPerWindow = false;
    };
    void setManners (const Manners& m) { manners = m; }
    // The run loop's registrations of event handlers.
    size_t eventHandlerRegistrations() const;
    // How many times the run loop called a plug-in's handler, on whichever thread pumped it.
    size_t handlerCalls() const;
    // With runLoopPerWindow: how many registrations a plug-in took off the run loop of a window
    // that was still open (not one it was closing).
    size_t registrationsTakenFromOpenWindows() const;

    // Whether the keyboard focus is in a window's embedded view (not the host's own windows).
    bool viewHasKeyboardFocus (size_t window = 0) const;
    // Whether the host has done all it does for the last click into a window, GTK's late
    // taking of the focus included (which comes once the view took the focus for the click).
    bool clickSettled (size_t window = 0) const;
    // A view's pixel at a point of it, as 0xRRGGBB; and those of an area, row by row.
    unsigned long pixelAt (int x, int y, size_t window = 0) const;
    std::vector<unsigned long> pixelsIn (int x, int y, int width, int height, size_t window = 0) const;

    struct ReceivedKey
    {
        KeySymbol key;
        std::string name;
        bool pressed, modifier;
        unsigned state; // the modifier and button mask the event carried (ControlMask, ...)
    };
    // Every key event that reached the host's windows.
    const std::vector<ReceivedKey>& receivedKeys() const noexcept { return keys; }

    X11EmbeddingHost (const X11EmbeddingHost&) = delete;
    X11EmbeddingHost& operator= (const X11EmbeddingHost&) = delete;

private:
    class Frame;
    class RunLoop;
    struct PluginWindow;

    void handleHostEvents();
    void takeFocusLate (PluginWindow& w);
    bool handBackKey (_XEvent& event);
    bool coveredByPluginWindow (int x, int y) const;
    void resizeTo (PluginWindow& w, int width, int height);
    void placeWindow (size_t index);
    void pressButton (int x, int y, size_t window, bool releaseToo = false);
    bool isDisplayConnection (int fd) const;
    unsigned long viewChild (size_t window) const;
    const PluginWindow* windowAt (size_t index) const;

    _XDisplay* display = nullptr;
    unsigned long mainWindow = 0, mainFocusWindow = 0, mainEdge = 0, clockWindow = 0; // X window ids
    bool pointerOnMainEdge = false;
    // Kept by this host, not by the plug-in's references: a plug-in may keep a reference it
    // never gives back, but uses neither once the view is removed.
    std::unique_ptr<RunLoop> runLoop;
    std::vector<std::unique_ptr<PluginWindow>> windows;
    std::vector<ReceivedKey> keys;
    int clicksPassedOn = 0;
    bool plugInDisplayInputHeld = false, hostInputHeld = false;
    Manners manners;
};
