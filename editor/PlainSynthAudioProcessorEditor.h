#pragma once

#include "editor/GlobalSettings.h"
#include "editor/MainWindow.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class PlainSynthAudioProcessor;

// The resizable frame a host shows: its one child, the main window, is the fixed
// 648 x 334 design scaled to the frame's width; the height always follows the width.
class PlainSynthAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit PlainSynthAudioProcessorEditor (PlainSynthAudioProcessor& p);
    ~PlainSynthAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    static int heightForWidth (int width) noexcept { return (int) ((float) width * 0.51666665f); }

    PlainSynthAudioProcessor& synthProcessor;
    std::unique_ptr<MainWindow> mainWindow;
    GlobalSettings settings;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlainSynthAudioProcessorEditor)
};
