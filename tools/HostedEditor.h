#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

// A plug-in's editor shown in a top-level window of its own, as a DAW shows it, and
// what the X server displays there. The instance must outlive this object.
class HostedEditor
{
public:
    explicit HostedEditor (juce::AudioPluginInstance& instance, juce::Point<int> topLeft = {});
    ~HostedEditor();

    bool isOpen() const noexcept { return editor != nullptr; }
    juce::AudioProcessorEditor& window() { return *editor; }

    // Resizes the host's window as a user dragging it would; the plug-in may adjust.
    void resize (int width, int height);

    // Runs the message loop so the plug-in can draw and answer the window system.
    static void settle (int milliseconds);
    // Runs the message loop until the condition holds or the time is up; whether it held.
    static bool settleUntil (const std::function<bool()>& condition, int timeoutMs = 5000);

    // Input through the X server, as a user's pointer gives it: the server routes it to
    // whatever window lies under the point (the plug-in's own, inside ours). Points are
    // in the editor's pixels.
    void movePointer (juce::Point<int> inEditor) const;
    void click (juce::Point<int> inEditor, bool rightButton = false) const;

    // The window's pixels as the X server holds them (the plug-in draws into a window
    // of its own inside ours, so a component snapshot on this side would be blank).
    juce::Image capture() const;

private:
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
