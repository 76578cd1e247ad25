/*
 * Shows a plug-in's editor as a top-level desktop window and drives it through the X server as a
 * user would. The constructor opens the window. settle and settleUntil run the JUCE message loop
 * so the plug-in can draw and handle events. movePointer and click inject XTest pointer events at
 * screen points derived from the editor, and capture reads the window's pixels back. Each X
 * request opens its own display connection and closes it afterwards, so no X state persists
 * between calls.
 */
#include "tools/HostedEditor.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

HostedEditor::HostedEditor (juce::AudioPluginInstance& instance, juce::Point<int> topLeft)
    : editor (instance.createEditorIfNeeded())
{
    // Without an editor, isOpen reports false and movePointer, click and capture return early;
    // resize and window need an open editor.
    if (editor == nullptr)
        return;

    editor->setOpaque (true);
    editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    editor->setTopLeftPosition (topLeft);
    editor->setVisible (true);
}

HostedEditor::~HostedEditor() = default;

void HostedEditor::resize (int width, int height)
{
    editor->setSize (width, height);
}

void HostedEditor::settle (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool HostedEditor::settleUntil (const std::function<bool()>& condition, int timeoutMs)
{
    // The condition is checked before any waiting, so one that already holds returns true at once.
    // Waiting happens in 20 ms slices, so it can run up to one slice past timeoutMs.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        settle (20);
    }
    return true;
}

namespace
{
// A connection of our own for each request, flushed before it closes.
template <typename Fn>
void withDisplay (Fn&& fn)
{
    if (Display* display = XOpenDisplay (nullptr))
    {
        fn (display);
        // XSync flushes the queued requests and waits for the server before the connection closes.
        // If XOpenDisplay fails, fn never runs and the request is dropped without notice.
        XSync (display, False);
        XCloseDisplay (display);
    }
}
}

void HostedEditor::movePointer (juce::Point<int> inEditor) const
{
    if (editor == nullptr)
        return;

    const auto onScreen = editor->localPointToGlobal (inEditor);
    withDisplay ([&] (Display* display)
    {
        // Screen -1 makes XTest use the screen the pointer is on; the coordinates are global ones
        // from localPointToGlobal.
        XTestFakeMotionEvent (display, -1, onScreen.x, onScreen.y, CurrentTime);
    });
}

void HostedEditor::click (juce::Point<int> inEditor, bool rightButton) const
{
    movePointer (inEditor);
    // The plug-in sees the pointer arrive before the button goes down, as with a hand.
    settle (60);

    const unsigned button = rightButton ? 3 : 1;
    withDisplay ([&] (Display* display)
    {
        XTestFakeButtonEvent (display, button, True, CurrentTime);
        // X button 1 is the left button and 3 the right. The release carries a 30 ms delay, so the
        // press and release do not arrive at the same instant.
        XTestFakeButtonEvent (display, button, False, 30);
    });
}

juce::Image HostedEditor::capture() const
{
    auto* peer = editor != nullptr ? editor->getPeer() : nullptr;
    if (peer == nullptr)
        return {};

    // A connection of our own: window ids are the server's, not the connection's.
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return {};

    const auto window = (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle());
    XWindowAttributes attributes {};
    juce::Image result;

    if (XGetWindowAttributes (display, window, &attributes) != 0 && attributes.width > 0 && attributes.height > 0)
    {
        if (XImage* image = XGetImage (display, window, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height,
                                       AllPlanes, ZPixmap))
        {
            // Channel of a pixel by its mask, whatever the visual's layout.
            auto channel = [] (unsigned long pixel, unsigned long mask)
            {
                int shift = 0;
                // Shifts the mask down to its lowest set bit. For example, mask 0xff0000 gives
                // shift 16 and mask 0xff, which extracts bits 16 to 23 of the pixel; a mask wider
                // than eight bits is truncated by the cast.
                while (mask != 0 && (mask & 1) == 0) { mask >>= 1; ++shift; }
                return (juce::uint8) ((pixel >> shift) & mask);
            };

            // Left uncleared because the loop below writes every pixel.
            result = juce::Image (juce::Image::RGB, attributes.width, attributes.height, false);
            const juce::Image::BitmapData pixels (result, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < attributes.height; ++y)
                for (int x = 0; x < attributes.width; ++x)
                {
                    const auto p = XGetPixel (image, x, y);
                    pixels.setPixelColour (x, y, juce::Colour (channel (p, image->red_mask), channel (p, image->green_mask),
                                                               channel (p, image->blue_mask)));
                }

            XDestroyImage (image);
        }
    }

    XCloseDisplay (display);
    return result;
}
