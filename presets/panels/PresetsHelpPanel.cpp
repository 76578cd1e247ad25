/*
 * Builds and lays out the help overlay's three labels and close button over the browser's regions,
 * and shows or hides the overlay through the desktop animator. While it is shown, the overlay
 * hears mouse events from itself and all its children, so a mouse-up anywhere on it, the "X" or a
 * plain Escape each lead to toggleVisibility.
 */
#include "presets/panels/PresetsHelpPanel.h"
#include "presets/panels/PanelKeys.h"

namespace quillmoor
{
PresetsHelpPanel::PresetsHelpPanel()
{
    filterHelpLabel.setText ("Multi-select items to filter the list of presets.\n Alt, Ctrl, Cmd and Esc keys can be used.",
                             juce::dontSendNotification);
    filterHelpLabel.setFont (juce::Font (24.0f));
    filterHelpLabel.setJustificationType (juce::Justification::left);

    tableHelpLabel.setText ("Double click on cells to edit", juce::dontSendNotification);
    tableHelpLabel.setFont (juce::Font (24.0f));
    tableHelpLabel.setJustificationType (juce::Justification::centred);

    autoloadHelpLabel.setText ("Select to load the currently selected preset in the table ->", juce::dontSendNotification);
    autoloadHelpLabel.setJustificationType (juce::Justification::right);

    for (auto* child : std::initializer_list<juce::Component*> { &filterHelpLabel, &tableHelpLabel, &autoloadHelpLabel, &closeButton })
        addAndMakeVisible (child);

    // Key presses arrive through the private KeyListener base, and keyboard focus is grabbed on
    // each opening so that Escape reaches it.
    addKeyListener (this);
    setWantsKeyboardFocus (true);
    closeButton.onClick = [this] { toggleVisibility(); };
}

void PresetsHelpPanel::toggleVisibility()
{
    auto& animator = juce::Desktop::getInstance().getAnimator();

    if (isVisible())
    {
        // Stop listening first: the click that closes the overlay must not reach it twice.
        removeMouseListener (this);
        animator.fadeOut (this, fadeMilliseconds);
        return;
    }

    animator.fadeIn (this, fadeMilliseconds);
    // With true, mouse-ups on the labels and the button reach mouseUp as well, so a click on any
    // text closes the overlay.
    addMouseListener (this, true);
    grabKeyboardFocus();
    repaint();
}

void PresetsHelpPanel::mouseUp (const juce::MouseEvent&)
{
    toggleVisibility();
}

void PresetsHelpPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xc0008080));
}

void PresetsHelpPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    const int left = w / 5;
    const int th = juce::jmin (h, titleHeight);

    // The left fifth holds the filter hint, matching the browser's filter column. The top strip,
    // titleHeight tall, holds the autoload hint and the "X", and the table hint fills the area
    // below.
    filterHelpLabel.setBounds (2, 0, juce::jmax (0, left - 4), juce::jmax (h, 0));

    const int buttonHeight = juce::jmax (0, th - 4);
    // The close button gets its best width plus a 4 px margin, capped by the width to the right of
    // the left fifth.
    const int c = juce::jmin (w - left, closeButton.getBestWidthForHeight (buttonHeight) + 4);
    closeButton.setBounds (w - c + 2, 2, juce::jmax (0, c - 4), buttonHeight);

    autoloadHelpLabel.setBounds (left + titleIndent, 0,
                                 juce::jmax (0, (w - left) - (c + 2 * titleIndent)), juce::jmax (th, 0));
    tableHelpLabel.setBounds (left, th, w - left, h - th);
}

bool PresetsHelpPanel::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (! isPlainEscape (key))
        return false;

    toggleVisibility();
    return true;
}
}
