#pragma once

#include "engine/MidiCCLearnManager.h"
#include "widgets/MsgBoxChildComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace quillmoor
{

// The MIDI learn menu of one knob: learn the next controller moved, enter or edit the mapping by
// hand, forget it, or forget every mapping. Mappings live in the processor's controller map; the
// dialogs are in-window boxes centred in `window`. The knob and the window are held weakly, so
// either may go first.
class MidiCCLearnAttachment : public juce::MouseListener,
                              private juce::Timer
{
public:
    enum MenuItem
    {
        learnItem = 1,
        editItem,
        forgetItem,
        forgetAllItem
    };

    static constexpr int tickMs = 50;
    static constexpr int giveUpMs = 8000;
    static constexpr int boxWidth = 240;
    static constexpr int boxHeight = 140;

    // The parameter is the one whose id is the knob's component ID. Registers itself as a mouse
    // listener of the knob and all its children.
    MidiCCLearnAttachment (MidiCCLearnManager& manager, juce::AudioProcessorValueTreeState& state,
                           juce::Slider& knob, juce::Component& window);
    ~MidiCCLearnAttachment() override;

    // Right button, or a click with Ctrl held. A knob must not treat such a press as a drag.
    static bool isPopupClick (const juce::ModifierKeys& mods) noexcept;

    void mouseDown (const juce::MouseEvent&) override;

    juce::PopupMenu createMenu() const;
    void showMenu();
    void handleMenuResult (int itemId);
    void promptForManualCC();
    void applyManualCC (int result);
    void confirmForgetAll();
    void forgetAllMappings (int result);
    void showMessage (const juce::String& title, const juce::String& message);
    MsgBoxChildComponent& getMessageBox();
    // Says why changed mappings were not saved, when the map has something to tell: after a
    // change here, and from the main window's timer for a save that failed at the map's tick or
    // refused a binding the map file had no room for.
    void reportUnsavedMappings();

    // Learn watchdog, every tickMs while waiting for a controller.
    void timerCallback() override;

    // Waiting for a controller: the main window blinks its learn-status label meanwhile.
    using juce::Timer::isTimerRunning;

    juce::RangedAudioParameter* getParameter() const noexcept { return parameter; }
    MsgBoxChildComponent* getManualBox() const noexcept { return manualBox.get(); }

private:
    void showBox (MsgBoxChildComponent&);
    void reportFullController (int controller);

    MidiCCLearnManager* manager;
    juce::WeakReference<juce::Component> knob;
    juce::WeakReference<juce::Component> window;
    juce::RangedAudioParameter* parameter;
    int elapsedMs = 0;
    std::unique_ptr<MsgBoxChildComponent> manualBox;
    std::unique_ptr<MsgBoxChildComponent> messageBox;
    juce::Colour boxColour { 0xff484857 };
    // Light on the fixed dark box in both schemes (the light scheme's dark text was unreadable on it).
    juce::Colour boxTextColour { 0xffdddddd };

    JUCE_DECLARE_WEAK_REFERENCEABLE (MidiCCLearnAttachment)
    JUCE_DECLARE_NON_COPYABLE (MidiCCLearnAttachment)
};

} // namespace quillmoor
