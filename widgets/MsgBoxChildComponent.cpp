/*
 * Implements a message box that lives inside another component. The constructor wires the buttons
 * and keys to answer(), which calls onResult and then hides the box. addTextField and setTexts
 * change the contents. resized() lays everything out as fixed shares of the box's height and
 * width, and also reapplies text colours, so any change to contents or colours takes effect
 * through the next resized() call. paint() draws the background, the border and each field's name.
 */
#include "widgets/MsgBoxChildComponent.h"

namespace quillmoor
{

namespace
{
    // Each button's width as a share of the box width: a 400 px box gets 64 px buttons.
    constexpr float buttonWidthShare = 0.16f;

    // resized() runs after every text or field change, so an equal font is not set on the label
    // again.
    void setFontIfChanged (juce::Label& label, const juce::Font& font)
    {
        if (label.getFont() != font)
            label.setFont (font);
    }
}

MsgBoxChildComponent::MsgBoxChildComponent (juce::String title, juce::String message)
{
    // Without focus, keyPressed never sees Return or Escape.
    setWantsKeyboardFocus (true);

    // The labels let clicks pass through to the box, so clicking on the text still reaches the box
    // itself.
    titleLabel.setInterceptsMouseClicks (false, false);
    messageLabel.setInterceptsMouseClicks (false, false);
    titleLabel.setText (title, juce::dontSendNotification);
    messageLabel.setText (message, juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centred);
    messageLabel.setJustificationType (juce::Justification::topLeft);

    addAndMakeVisible (titleLabel);
    addAndMakeVisible (messageLabel);
    addAndMakeVisible (okButton);
    addAndMakeVisible (cancelButton);

    // The buttons take the same answer() path as Return (1) and Escape (0).
    okButton.onClick = [this] { answer (1); };
    cancelButton.onClick = [this] { answer (0); };

    cancelButton.setVisible (true);
    cancelButton.setEnabled (true);
    // At construction the size is still zero; this call mainly applies the text colours, and the
    // real layout comes when showCentredIn sets the size.
    resized();
}

MsgBoxChildComponent::~MsgBoxChildComponent() = default;

void MsgBoxChildComponent::answer (int result)
{
    // The callback may replace itself or show this box again, so it runs before the box hides.
    if (onResult)
        onResult (result);

    setVisible (false);
}

void MsgBoxChildComponent::addTextField (const juce::String& name, const juce::String& initialText,
                                         const juce::String& allowedCharacters, int maximumLength)
{
    // The OwnedArray takes ownership below, so each field is deleted with the box.
    auto* field = new juce::TextEditor (name);
    field->setSelectAllWhenFocused (true);
    // Return and Escape go on to this box, which answers them.
    field->setEscapeAndReturnKeysConsumed (false);
    field->setText (initialText, false);

    // A filter is only installed when there is a restriction; true hands the filter's ownership to
    // the editor.
    if (allowedCharacters.isNotEmpty() || maximumLength > 0)
        field->setInputFilter (new juce::TextEditor::LengthAndCharacterRestriction (maximumLength, allowedCharacters), true);

    textFields.add (field);
    addAndMakeVisible (field);
    // Layout is redone so that all fields share the row again, now counting the new one.
    resized();
}

juce::TextEditor* MsgBoxChildComponent::getTextField (const juce::String& name) const
{
    // Linear search; with duplicate names, the earliest added field wins.
    for (auto* field : textFields)
        if (field->getName() == name)
            return field;

    return nullptr;
}

void MsgBoxChildComponent::setTexts (const juce::String& title, const juce::String& message, bool withCancel)
{
    titleLabel.setText (title, juce::dontSendNotification);
    messageLabel.setText (message, juce::dontSendNotification);
    // Cancel is hidden and also disabled, and resized() reads its visibility to choose between one
    // centred button and two.
    cancelButton.setVisible (withCancel);
    cancelButton.setEnabled (withCancel);
    resized();
}

void MsgBoxChildComponent::showCentredIn (juce::Component& parent, int width, int height)
{
    parent.addChildComponent (*this);
    // The size is set before centring, because the centre position depends on it.
    setSize (width, height);
    setCentrePosition (parent.getLocalBounds().getCentre());
    // Always-on-top plus toFront puts the box above sibling overlays that are also always on top.
    setAlwaysOnTop (true);
    setVisible (true);
    toFront (true);
    grabKeyboardFocus();
}

void MsgBoxChildComponent::visibilityChanged()
{
    // An owner that shows the box again with setVisible still gets it brought in front of
    // everything.
    if (isShowing())
        toFront (true);
}

void MsgBoxChildComponent::paint (juce::Graphics& g)
{
    auto& lf = getLookAndFeel();
    // Unless the owner has fixed a background, it is the look-and-feel's window background,
    // slightly darkened and hue-rotated.
    const auto background = backgroundColour.value_or (
        lf.findColour (juce::ResizableWindow::backgroundColourId).darker (0.1f).withRotatedHue (0.9f));

    g.fillAll (background);
    // A 1 px border, much darker than the fill.
    g.setColour (background.darker (0.9f));
    g.drawRect (getLocalBounds(), 1);

    if (textFields.isEmpty())
        return;

    // Each field's name sits in the gap to its left.
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    g.setFont (juce::Font (0.08f * h));
    g.setColour (getTextColour());

    for (auto* field : textFields)
    {
        const auto area = field->getBounds().toFloat();
        // Each name sits in a strip 0.08·w wide just left of its field. With w = 400 and one
        // field, the field starts at x = 110, so the name fills x = 78..110.
        g.drawText (field->getName(), juce::Rectangle<float> (area.getX() - 0.08f * w, area.getY(), 0.08f * w, area.getHeight()),
                    juce::Justification::left, false);
    }
}

juce::Colour MsgBoxChildComponent::getTextColour() const
{
    return textColour.value_or (getLookAndFeel().findColour (juce::Label::textColourId));
}

bool MsgBoxChildComponent::keyPressed (const juce::KeyPress& key)
{
    // Keys with any modifier are left to the parent.
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;

    if (key == juce::KeyPress::escapeKey)
    {
        answer (0);
        return true;
    }

    if (key == juce::KeyPress::returnKey)
    {
        answer (1);
        return true;
    }

    return false;
}

void MsgBoxChildComponent::resized()
{
    // Labels always take the text colour. Buttons and fields only take it when textColour is set;
    // otherwise they keep the look-and-feel's colours.
    const auto text = getTextColour();
    titleLabel.setColour (juce::Label::textColourId, text);
    messageLabel.setColour (juce::Label::textColourId, text);

    if (textColour.has_value())
    {
        for (auto* button : { &okButton, &cancelButton })
        {
            button->setColour (juce::TextButton::textColourOffId, text);
            button->setColour (juce::TextButton::textColourOnId, text);
        }

        for (auto* field : textFields)
        {
            field->setColour (juce::TextEditor::textColourId, text);
            // applyColourToAllText also recolours text that was typed earlier, not just new text.
            field->applyColourToAllText (text);
        }
    }

    auto area = getLocalBounds().toFloat();
    const auto w = area.getWidth();
    const auto h = area.getHeight();

    // Font heights follow the box height: title 0.12·h, message 0.08·h, and field text 0.12·h
    // below.
    setFontIfChanged (titleLabel, juce::Font (0.12f * h));
    setFontIfChanged (messageLabel, juce::Font (0.08f * h));

    // From the top: title 20% of h, message 26%, field row 20%, and a button strip of 12% at the
    // bottom. With h = 250 these are 50, 65, 50 and 30 px, leaving 55 px empty.
    titleLabel.setBounds (area.removeFromTop (0.2f * h).toNearestInt());
    messageLabel.setBounds (area.removeFromTop (0.26f * h).toNearestInt());

    // The field row keeps its band even without fields, so every box has the same proportions.
    const auto fieldRow = area.removeFromTop (0.2f * h);
    const auto n = (float) textFields.size();
    // n fields with n + 1 equal gaps. For w = 400 and n = 2: fieldWidth = 133.3 − 20 = 113.3 and
    // gap = (400 − 226.7) / 3 = 57.8.
    const auto fieldWidth = w / (n + 1.0f) - 0.05f * w;
    const auto gap = (w - n * fieldWidth) / (n + 1.0f);
    auto x = gap;

    for (auto* field : textFields)
    {
        field->setBounds (juce::Rectangle<float> (x, fieldRow.getY(), fieldWidth, fieldRow.getHeight()).toNearestInt());
        field->applyFontToAllText (juce::Font (0.12f * h));
        x += fieldWidth + gap;
    }

    const auto strip = area.removeFromBottom (0.12f * h);
    const auto buttonWidth = buttonWidthShare * w;
    const auto buttonY = strip.getY() + 0.01f * h;
    // Buttons are 0.10·h tall, inset by 0.01·h at the top and bottom of the strip.
    const auto buttonHeight = juce::jmax (0.0f, strip.getHeight() - 0.02f * h);
    const auto place = [&] (juce::Button& b, float bx)
    {
        b.setBounds (juce::Rectangle<float> (bx, buttonY, buttonWidth, buttonHeight).toNearestInt());
    };

    if (cancelButton.isVisible())
    {
        // Three equal gaps around two buttons. For w = 400 and 64 px buttons: gap 90.7, so OK is
        // at x = 90.7 and Cancel at x = 245.3.
        const auto buttonGap = (w - 2.0f * buttonWidth) / 3.0f;
        place (okButton, buttonGap);
        place (cancelButton, 2.0f * buttonGap + buttonWidth);
    }
    else
    {
        // A lone OK is centred: (400 − 64) / 2 = 168.
        place (okButton, (w - buttonWidth) / 2.0f);
    }
}

} // namespace quillmoor
