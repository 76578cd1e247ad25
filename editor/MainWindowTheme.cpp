// The colour pass that pushes the current scheme into the window's children.
#include "editor/MainWindow.h"
#include "widgets/ColourSchemes.h"

void MainWindow::switchColourScheme()
{
    if (defaultLookAndFeel == nullptr)
        return;

    const bool dark = themeToggle != nullptr && themeToggle->getToggleState();
    const auto& scheme = dark ? quillmoor::darkColourScheme : quillmoor::lightColourScheme;
    defaultLookAndFeel->installColourScheme (scheme);
    separatorColour = scheme.colours.getUIColour (juce::LookAndFeel_V4::ColourScheme::defaultText);

    // The window's look is the same object with new colours: children that copy colours
    // when their look changes (value boxes, combo boxes, lists, text editors) copy them
    // again. The pass below then sets what the window sets on top of that.
    sendLookAndFeelChange();
    applyTheme();

    // The help box inherits the window's look, so it follows without being given it.
    topBar.setColourMode (colourMode);
    repaint();
}

void MainWindow::applyTheme()
{
    if (defaultLookAndFeel == nullptr)
        return;

    for (auto* child : getChildren())
    {
        if (child->getComponentID() == "theme")
            continue;

        child->setColour (juce::TextButton::buttonColourId, findColour (juce::TextButton::buttonColourId, true));
        child->setColour (juce::TextButton::buttonOnColourId, findColour (juce::TextButton::buttonOnColourId, true));
        child->setColour (juce::ComboBox::outlineColourId, juce::Colour (0xaa000000));
        child->setPaintingIsUnclipped (false);
    }

    const auto& scheme = defaultLookAndFeel->currentColourScheme;
    using UI = juce::LookAndFeel_V4::ColourScheme::UIColour;

    for (int row = 0; row < numParams; ++row)
    {
        auto& knob = knobs[(size_t) row];
        if (knob == nullptr)
            continue;

        // Every colour change makes the slider rebuild its value box, so the box's own
        // settings come after the knob's colours.
        knob->setColour (juce::Slider::thumbColourId, scheme.getUIColour (UI::defaultFill));

        if (row >= ParamRow::delay && row <= ParamRow::mix)
            knob->setColour (juce::Slider::backgroundColourId, scheme.getUIColour (UI::windowBackground));

        if (row == ParamRow::constrx)
            knob->setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xffff0000));

        if (auto* box = valueBoxOf (*knob))
        {
            box->setColour (juce::Label::textColourId, defaultLookAndFeel->accentColour);
            box->setFont (font12);
            box->setPaintingIsUnclipped (true);
        }
    }

    colourMode = themeToggle != nullptr && themeToggle->getToggleState();

    // The window carries defaultLookAndFeel for all its children; only the plain bars
    // and the panels' centred buttons differ.
    for (auto row : { ParamRow::tonguex, ParamRow::tonguey })
    {
        if (auto& knob = knobs[(size_t) row])
        {
            knob->setLookAndFeel (&plainSliderLookAndFeel);
            knob->setColour (juce::Slider::trackColourId, defaultLookAndFeel->findColour (juce::Slider::trackColourId));
        }
    }

    fadeSlider.setLookAndFeel (&plainSliderLookAndFeel);
    fadeSlider.setColour (juce::Slider::backgroundColourId, separatorColour.withAlpha ((juce::uint8) 0x80));
    fadeSlider.setColour (juce::Slider::thumbColourId, separatorColour.withAlpha ((juce::uint8) 0xff));
    fadeSlider.setColour (juce::Slider::trackColourId, juce::Colour (0x00ffffff));

    centredButtonsLookAndFeel.installColourScheme (colourMode ? quillmoor::darkColourScheme : quillmoor::lightColourScheme);
    presetsToolbar.panelLookAndFeel = &centredButtonsLookAndFeel;
    for (auto* c : std::initializer_list<juce::Component*> { &presetsToolbar, &presetsToolbar.presetsPanel, &presetsToolbar.programPanel })
        c->setLookAndFeel (&centredButtonsLookAndFeel);
    // Reaches the panels too: the toolbar forwards it to them.
    presetsToolbar.sendLookAndFeelChange();

    auxEnvelopeDisplay.repaint();
    envelopeDisplay.repaint();
    // The pad caches its colours; a scheme written into the same look-and-feel sends no change.
    vowelPad.lookAndFeelChanged();
    waveView.repaint();
}
