#include "editor/MainWindow.h"
#include "engine/PlainSynthAudioProcessor.h"
#include "widgets/ColourSchemes.h"
#include "widgets/EmbeddedFonts.h"

#include <BinaryData.h>

MainWindow::LearnAttachmentPlaceholder::LearnAttachmentPlaceholder (juce::Slider& k, juce::RangedAudioParameter* p)
    : knob (&k), parameter (p)
{
    k.addMouseListener (this, true);
}

MainWindow::LearnAttachmentPlaceholder::~LearnAttachmentPlaceholder()
{
    if (auto* k = knob.get())
        k->removeMouseListener (this);
}

MainWindow::MainWindow (PlainSynthAudioProcessor& p)
    : processor (p),
      keyboard (p.keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard),
      windowTypeface (quillmoor::embeddedFontA.createTypeface()),
      octaveSymbol (juce::String::fromUTF8 ("\xc2\xb3")),
      modulationSymbol (juce::String::fromUTF8 ("\xc6\x88")),
      titleImage (juce::ImageCache::getFromMemory (BinaryData::TitleLettering_png, BinaryData::TitleLettering_pngSize)),
      parameterState (p.parameterState),
      ccMapButton ("CC Map View"),
      ccStateLabel ("ccState", "Waiting CC..."),
      octaveToggle (octaveSymbol),
      chaosToggle ("ON"),
      choirDarkToggle ("dark"),
      choirBrightToggle ("bright"),
      choirMidToggle ("mid"),
      fxToggle ("ON"),
      mouthToggle ("ON"),
      auxEnvelopeToggle ("ON"),
      loopToggle ("LOOP")
{
    // Body step 1. The look stays with this window: its children inherit it, and JUCE's
    // process-wide default is never pointed at an object that this window's closing
    // destroys (two instances may have their editors open at once).
    defaultLookAndFeel = std::make_unique<quillmoor::PellicorLookAndFeel_V2>();
    defaultLookAndFeel->installColourScheme (quillmoor::lightColourScheme);
    setLookAndFeel (defaultLookAndFeel.get());
    // The lines and the fade slider take the scheme's text colour until a switch sets it.
    separatorColour = quillmoor::lightColourScheme.colours.getUIColour (juce::LookAndFeel_V4::ColourScheme::defaultText);

    font12 = juce::Font (windowTypeface).withHeight (12.0f);
    font14 = juce::Font (windowTypeface).withHeight (14.0f);
    font9 = juce::Font (windowTypeface).withHeight (9.0f);

    buildControls();
    addLearnAttachments();

    ccMapButton.onClick = [this] { showMidiCCMap(); };
    addAndMakeVisible (ccMapButton);
    ccStateLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (ccStateLabel);

    keyboard.setBounds (6, 301, 636, 30);
    keyboard.setScrollButtonsVisible (false);
    keyboard.setAvailableRange (24, 110);
    keyboard.setKeyWidth (636.0f / 51.0f);
    keyboard.setKeyPressBaseOctave (5);
    keyboard.setWantsKeyboardFocus (true);
    keyboard.setMouseClickGrabsKeyboardFocus (true);
    addAndMakeVisible (keyboard);
    setOpaque (true);

    // Placeholder maker bar: its place and id; its texts and logo arrive with it.
    topBar.setBounds (0, 280, designWidth, 18);
    topBar.setComponentID ("website");
    addAndMakeVisible (topBar);

    settings.folder = processor.settingsFilePrefix;
    settings.load();
    themeToggle->setToggleState (settings.setColours == 1, juce::sendNotification);
    windowWidth = GlobalSettings::acceptedWidth (settings.windowWidth);

    presetsToolbar.setBounds (204, 256, 444, 21);
    addAndMakeVisible (presetsToolbar);
    addAndMakeVisible (myToolTipWindow);

    applyTheme();
    startTimer (40);
}

MainWindow::~MainWindow()
{
    releaseLookAndFeels();

    settings.windowWidth = juce::jlimit (GlobalSettings::minimumWidth, GlobalSettings::maximumWidth, windowWidth);
    settings.setColours = colourMode ? 1 : 0;
    settings.save();

    stopTimer();

    for (auto& attachment : sliderAttachments)
        attachment.reset();
}

void MainWindow::releaseLookAndFeels()
{
    for (auto row : { ParamRow::tonguex, ParamRow::tonguey })
        if (knobs[(size_t) row] != nullptr)
            knobs[(size_t) row]->setLookAndFeel (nullptr);

    fadeSlider.setLookAndFeel (nullptr);
    presetsToolbar.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

void MainWindow::resized()
{
    myToolTipWindow.setBounds (228, 150, 162, 48);
    ccMapButton.setBounds (3, 1, 36, 6);
    ccStateLabel.setBounds (48, 0, 60, 12);
}

void MainWindow::showMidiCCMap()
{
    // Placeholder: the mapping list arrives with the MIDI learn front end.
}

void MainWindow::addLearnAttachments()
{
    for (int row = 0; row < numParams; ++row)
    {
        // The reference tuning and the two selectors have no learn menu.
        if (row >= ParamRow::a4tune || knobs[(size_t) row] == nullptr)
            continue;

        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameterState.getParameter (paramDefinitions[(size_t) row].id));
        learnAttachments.push_back (std::make_unique<LearnAttachmentPlaceholder> (*knobs[(size_t) row], parameter));
    }
}

juce::String MainWindow::infoLine (juce::AudioProcessor::WrapperType wrapper)
{
    const auto date = juce::Time::getCompilationDate().toString (true, false).trimEnd();
    const juce::String format = wrapper == juce::AudioProcessor::wrapperType_VST3 ? "VST3" : "";
    return "v" + juce::String (BRENVALE_VERSION_STRING) + " [" + date + "] " + "Intel" + " " + format;
}
