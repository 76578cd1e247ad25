#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace quillmoor
{

// A small question or message box that lives inside the editor as an ordinary child, so it works
// in every host without native or modal windows. It answers 1 (OK, Return) or 0 (Cancel, Escape)
// through onResult and hides itself; the owner sizes, places and shows it, and reuses it.
class MsgBoxChildComponent : public juce::Component
{
public:
    MsgBoxChildComponent (juce::String title, juce::String message);
    ~MsgBoxChildComponent() override;

    // maximumLength 0 leaves the length free; an empty allowedCharacters accepts every character.
    void addTextField (const juce::String& name, const juce::String& initialText,
                       const juce::String& allowedCharacters, int maximumLength = 0);

    // The first field added under this name, or nullptr.
    juce::TextEditor* getTextField (const juce::String& name) const;

    // New texts, laid out again: a question shows "Cancel", a notice only "OK".
    void setTexts (const juce::String& title, const juce::String& message, bool withCancel);
    // Adds the box to `parent` at this size, centred, in front of everything there (always-on-top
    // overlays too), and gives it the keyboard focus.
    void showCentredIn (juce::Component& parent, int width, int height);

    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    std::function<void (int)> onResult;
    juce::Label titleLabel;
    juce::Label messageLabel;
    juce::TextButton okButton { "OK" };
    juce::TextButton cancelButton { "Cancel" };
    juce::OwnedArray<juce::TextEditor> textFields;
    std::optional<juce::Colour> backgroundColour;
    // Colour of every text of the box (labels, field names and texts, button texts), for an
    // owner that fixes the background; empty: the look-and-feel's label text colour.
    std::optional<juce::Colour> textColour;

private:
    void answer (int result);
    juce::Colour getTextColour() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MsgBoxChildComponent)
};

} // namespace quillmoor
