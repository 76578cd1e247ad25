#pragma once

#include "editor/GlobalSettings.h"
#include "editor/KeylessButtons.h"
#include "editor/MidiCCLearnAttachment.h"
#include "editor/SharedDefaultLookAndFeel.h"
#include "engine/ParamDefinition.h"
#include "presets/panels/PresetsToolbar.h"
#include "widgets/CEnvDisplay_ADSR_loop.h"
#include "widgets/CFilters_Ctrls.h"
#include "widgets/CLFODisplay.h"
#include "widgets/ClickToggle.h"
#include "widgets/CustomMidiKeys.h"
#include "widgets/DrawableBar.h"
#include "widgets/LookAndFeel_SimplyCenteredTextButtons.h"
#include "widgets/NameDisplay.h"
#include "widgets/NoiseTypeAttachment.h"
#include "widgets/NoiseTypeSelector.h"
#include "widgets/Oscilloscope.h"
#include "widgets/PassiveLed.h"
#include "widgets/PellicorLookAndFeel_V2.h"
#include "widgets/SliderKnob.h"
#include "widgets/SliderXY.h"
#include "widgets/WaveView_Brenvale.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

class PlainSynthAudioProcessor;

// The editor's one content component: every control, display and panel on a fixed
// 648 x 334 design that the editor scales to its width as a whole.
//
// Source split: MainWindow.cpp construction and teardown, MainWindowLayout.cpp the
// control tables and the knob factory, MainWindowBindings.cpp bindings and enable
// rules, MainWindowTheme.cpp the colour pass, MainWindowChrome.cpp the maker bar,
// MainWindowPainting.cpp the panel's painting, the timer and the help box.
class MainWindow : public juce::Component,
                   public juce::Timer
{
public:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    static constexpr int designWidth = 648;
    static constexpr int designHeight = 334;

    // The help box: the help text of the control under the mouse, over a faint backdrop.
    class myToolTipWindow : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override;
        // Repaints only when the text changes.
        void setText (const juce::String& newText);
        const juce::String& getText() const noexcept { return text; }

    private:
        juce::String text { " " };
    };

    explicit MainWindow (PlainSynthAudioProcessor& p);
    ~MainWindow() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void parentHierarchyChanged() override;

    // Builds the caption and knob of a table row, binds the knob and returns it.
    // Called again for a row, it replaces that row's knob, caption and attachment.
    quillmoor::SliderKnob* createKnob (int row, int x, int y, int width, int height, int captionHeight);
    // Places one choir toggle (21 x 9) and binds it to its row.
    void createToggle (int row, quillmoor::ClickToggle& toggle, std::unique_ptr<ButtonAttachment>& slot, int x, int y);

    void releativePhysimouthCtrlsEnabled();
    void doSnapSettings();
    void snapParameter (int steps, int row);
    // Moves off-grid pitch values onto their semitone, once, when the window first goes on screen.
    void snapPitchesOnceShown();
    void updateChoirRoomEnables();
    void applyTheme();
    void switchColourScheme();
    void showMidiCCMap();

    // A slider's value box (its label child), if it has one.
    static juce::Label* valueBoxOf (juce::Slider& knob);

    // The version line of the maker bar: "v1.0.1 [<build date>] Intel <format>".
    static juce::String infoLine (juce::AudioProcessor::WrapperType wrapper);

    //==============================================================================
    // Members in construction order (destruction runs in reverse).
    // First, so that every font made by name below resolves to the embedded faces.
    juce::SharedResourcePointer<quillmoor::SharedDefaultLookAndFeel> typefaceLookAndFeel;
    float lineThickness = 0.9f;
    int windowWidth = 1024;
    PlainSynthAudioProcessor& processor;
    CustomMidiKeys keyboard;
    quillmoor::DrawableBar topBar;
    quillmoor::PresetsToolbar presetsToolbar;
    class myToolTipWindow myToolTipWindow;
    std::unique_ptr<quillmoor::PellicorLookAndFeel_V2> defaultLookAndFeel;
    quillmoor::LookAndFeel_SimplyCenteredTextButtons centredButtonsLookAndFeel;
    juce::LookAndFeel_V4 plainSliderLookAndFeel;
    juce::Typeface::Ptr windowTypeface;
    juce::Font font12, font14, font9;
    juce::String octaveSymbol, modulationSymbol;
    juce::Image titleImage;
    std::unique_ptr<quillmoor::ClickToggle> themeToggle;
    std::array<std::unique_ptr<quillmoor::SliderKnob>, numParams> knobs;
    std::array<std::unique_ptr<quillmoor::NameDisplay>, numParams> captions;
    juce::AudioProcessorValueTreeState& parameterState;
    std::array<std::unique_ptr<SliderAttachment>, numParams> sliderAttachments;
    quillmoor::SliderXY vowelPad;
    std::vector<std::unique_ptr<quillmoor::MidiCCLearnAttachment>> learnAttachments;
    juce::TextButton ccMapButton;
    juce::Label ccStateLabel;
    int ccBlinkCounter = 0;
    NoiseTypeSelector noiseSelector;
    std::unique_ptr<NoiseTypeAttachment> noiseAttachment;
    quillmoor::WaveView_Brenvale waveView;
    quillmoor::Oscilloscope oscilloscope;
    quillmoor::CEnvDisplay_ADSR_loop auxEnvelopeDisplay, envelopeDisplay;
    juce::Slider fadeSlider;
    quillmoor::CLFODisplay chaosDisplay;
    quillmoor::CFilters_Ctrls midEqDisplay;
    quillmoor::ClickToggle octaveToggle, chaosToggle, choirDarkToggle, choirBrightToggle, choirMidToggle,
                           fxToggle, mouthToggle, auxEnvelopeToggle, loopToggle;
    // One per toggle above, in the same order.
    std::array<std::unique_ptr<ButtonAttachment>, 9> buttonAttachments;
    juce::Label modRateLabel;
    float choirLineX = 309.0f;
    int choirToggleX = 312;
    juce::ComboBox pbRangeBox, voicesBox;
    std::array<std::unique_ptr<ComboBoxAttachment>, 2> comboAttachments;
    std::array<quillmoor::SliderKnob*, 2> snapKnobs {};
    bool pitchesSnapped = false;
    std::array<float, 4> lfoArrowX {};
    float lfoLineY = 0.0f;
    quillmoor::PassiveLed lfoPitchLamp, lfoTightLamp, lfoGainLamp, variLfoLamp, outputMeter;
    bool colourMode = false;
    GlobalSettings settings;
    juce::Colour separatorColour;
    bool physimouthOn = false, characterLfoOn = false, chaosOn = false;
    // Last: it watches every component of the window, those added later (panels, message boxes)
    // included, from before the constructor's body adds them.
    quillmoor::KeylessButtons keylessButtons { *this };

private:
    friend struct MainWindowLayout;

    // The normalised value of a parameter, 0 when the state does not hold it.
    float normalisedValue (const char* id) const;
    void setKnobsEnabled (std::initializer_list<int> rows, bool enabled);

    void buildControls();
    void bindToggle (quillmoor::ClickToggle& toggle, int row);
    void installEnableRules();
    void runEnableRulesOnce();
    void updateBlendAlpha();
    void updateFormantEnables();
    void updateLfoEnables();
    void updateAuxEnvelopeEnables();
    void updateEffectEnables (bool on);
    void updateScopeFade();
    void updateMouthEnables();
    void updateChaosEnables();
    void updateCharacterEnables();
    void addLearnAttachments();
    void setUpMakerBar();
    void releaseLookAndFeels();

    // The timer's steps (MainWindowPainting.cpp).
    void updateHelpBox();
    void updateLamps();
    void updateLearnLabel();

    // The dashed separators as outlines to fill, made for one line thickness at a time:
    // stroking them anew on every repaint would cost more than the rest of the panel.
    const juce::Path& dashOutlines (float thickness);
    juce::Path dashOutlinePath;
    float dashOutlineThickness = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
