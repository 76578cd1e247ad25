#pragma once

#include "tools/Vst3Interfaces.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct _XDisplay;

// A host window on X11 in the manner of a GTK application (Ardour's plug-in window): a
// top-level window that keeps the keyboard focus in a focus window of its own, a child window
// into which a plug-in's view is embedded through IPlugView ("X11EmbedWindowID"), and the frame
// the view is given (IPlugFrame) with the Linux run loop (Steinberg::Linux::IRunLoop) through
// which the plug-in has its file descriptors watched and its timers run on the caller's thread.
//
// As a click-to-focus window manager does with such a window, every click into it first moves
// the keyboard focus back to the host's focus window and is then let through to the window
// under the pointer. Keys that reach the host's windows are recorded.
//
// Input goes through the X server (XTest), as a person's would. Everything runs on the
// caller's thread, which plays the host's GUI thread: call pump() or pumpUntil() to let the
// host and the plug-in handle what arrived.
class X11EmbeddingHost
{
public:
    // Connects to $DISPLAY (waiting a little for a server that is resetting); isOpen() tells
    // whether that worked.
    X11EmbeddingHost();
    ~X11EmbeddingHost();

    bool isOpen() const noexcept { return display != nullptr; }

    // Creates the windows at the view's size and attaches the view; the view is kept until
    // detach(), which calls removed() and lets the view and the windows go.
    bool attach (Steinberg::IPlugView& view, std::string& error);
    void detach();

    // Runs one round of the loop: waits up to maxWait for the host's X connection, a
    // plug-in's file descriptor or timer, and handles what is due.
    void pump (std::chrono::milliseconds maxWait = std::chrono::milliseconds (10));
    // Pumps until done() holds or the time is up; returns done().
    bool pumpUntil (const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds (10));

    // Input through the X server, at a point of the embedded view (its own pixels). A click
    // returns once the host has let it through (it moved the focus to itself first). Keys are X
    // key symbols (XK_Return of <X11/keysym.h>); a character's key is pressed with Shift where
    // the character needs it.
    using KeySymbol = unsigned long;
    void click (int x, int y);
    void pressKey (KeySymbol key);
    void typeText (const std::string& text);

    // Whether the keyboard focus is in the embedded view's windows (not the host's own).
    bool viewHasKeyboardFocus() const;
    // The view's pixel at a point of it, as 0xRRGGBB.
    unsigned long pixelAt (int x, int y) const;

    struct ReceivedKey
    {
        KeySymbol key;
        std::string name;
        bool pressed, modifier;
    };
    // Every key event that reached the host's windows.
    const std::vector<ReceivedKey>& receivedKeys() const noexcept { return keys; }

    X11EmbeddingHost (const X11EmbeddingHost&) = delete;
    X11EmbeddingHost& operator= (const X11EmbeddingHost&) = delete;

private:
    class Frame;
    class RunLoop;

    void handleHostEvents();
    void resizeTo (int width, int height);
    unsigned long viewChild() const;

    _XDisplay* display = nullptr;
    unsigned long topLevel = 0, focusWindow = 0, embed = 0; // X window ids
    Steinberg::IPtr<Steinberg::IPlugView> attachedView;
    // Kept by this host, not by the plug-in's references: a plug-in may keep a reference it
    // never gives back, but uses neither once the view is removed.
    std::unique_ptr<RunLoop> runLoop;
    std::unique_ptr<Frame> frame;
    std::vector<ReceivedKey> keys;
    int clicksPassedOn = 0;
};
