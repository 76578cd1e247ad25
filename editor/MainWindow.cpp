#include "editor/MainWindow.h"
#include "editor/MidiCCMapViewer.h"
#include "engine/PlainSynthAudioProcessor.h"
#include "widgets/ColourSchemes.h"
#include "widgets/EmbeddedFonts.h"

#include <BinaryData.h>

MainWindow::MainWindow (PlainSynthAudioProcessor& p)
    : processor (p),
      keyboard (p.keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard),
      presetsToolbar (p.presetManager, &p.undoManager, p.pluginState),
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
    // The look stays with this window: its children inherit it, and JUCE's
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
    keyboard.setUpForPanel();
    addAndMakeVisible (keyboard);
    setOpaque (true);
    // A click on a part that takes no keys focuses the window itself, which uses none, so they
    // go on to the host; else JUCE would focus the first control in order (the "CC Map View"
    // button, which takes Return).
    setWantsKeyboardFocus (true);

    setUpMakerBar();

    settings.folder = processor.settingsFilePrefix;
    settings.load();
    themeToggle->setToggleState (settings.setColours == 1, juce::sendNotification);
    windowWidth = GlobalSettings::acceptedWidth (settings.windowWidth);

    presetsToolbar.setBounds (204, 256, 444, 21);
    addAndMakeVisible (presetsToolbar);
    addAndMakeVisible (myToolTipWindow);

    applyTheme();
    topBar.setColourMode (colourMode);
    startTimer (40);
}

MainWindow::~MainWindow()
{
    releaseLookAndFeels();

    // A field changes only where the editor shows something else than the file gave it (a
    // width out of range opened at the default, a colour value other than 1 meant light).
    const int width = juce::jlimit (GlobalSettings::minimumWidth, GlobalSettings::maximumWidth, windowWidth);
    if (width != GlobalSettings::acceptedWidth (settings.windowWidth))
        settings.windowWidth = width;
    if (colourMode != (settings.setColours == 1))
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
    // The panels are this window's children, not the toolbar's.
    for (auto* c : std::initializer_list<juce::Component*> { &presetsToolbar, &presetsToolbar.presetsPanel, &presetsToolbar.programPanel })
        c->setLookAndFeel (nullptr);
    presetsToolbar.panelLookAndFeel = nullptr;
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
    quillmoor::MidiCCMapViewer::launch (processor.ccLearnManager, ccMapButton, *this);
}

void MainWindow::addLearnAttachments()
{
    for (int row = 0; row < numParams; ++row)
    {
        // The reference tuning and the two selectors have no learn menu.
        if (row >= ParamRow::a4tune || knobs[(size_t) row] == nullptr)
            continue;

        learnAttachments.push_back (std::make_unique<quillmoor::MidiCCLearnAttachment> (processor.ccLearnManager, parameterState,
                                                                                        *knobs[(size_t) row], *this));
    }
}

juce::String MainWindow::infoLine (juce::AudioProcessor::WrapperType wrapper)
{
    return quillmoor::makerInfo::infoLine (wrapper);
}
