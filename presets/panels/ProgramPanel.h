#pragma once

#include "presets/PresetInfo.h"
#include "presets/PresetManager.h"
#include "presets/panels/customTextPropCmpnt.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillmoor
{
// The save panel: names, types and annotates the live state and writes it as a preset,
// over the loaded preset's file ("update") or as a new file in the user folder ("save new").
// An overlay owned by the preset toolbar; hidden until toggled.
class ProgramPanel : public juce::Component,
                     private juce::TextPropertyComponent::Listener
{
public:
    explicit ProgramPanel (PresetManager& manager);
    ~ProgramPanel() override;

    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void toggleVisibility();
    PresetInfo getInfo() const;

    void updateCurrentPreset();
    void saveAsNewPreset();

    // Children, for the owner's look-and-feel and for tests.
    juce::TextButton& getUpdateButton() noexcept { return updateButton; }
    juce::TextButton& getSaveNewButton() noexcept { return saveNewButton; }
    juce::TextButton& getCloseButton() noexcept { return closeButton; }
    juce::Label& getMessageLabel() noexcept { return messageLabel; }
    juce::PropertyPanel& getProperties() noexcept { return properties; }
    customTextPropCmpnt* getTypeRow() const noexcept { return typeRow; }

    int fadeMs = 120;

    static const juce::String helpText;

private:
    void textPropertyComponentChanged (juce::TextPropertyComponent* row) override;

    customTextPropCmpnt* createTextProperty (juce::Value& value, const juce::String& label, int maxChars);
    void populateTypeRow();
    void finishSave();
    void showMessage (const juce::String& text);
    void showWriteFailure (const PresetManager::SaveResult& result);

    juce::PropertyPanel properties;
    juce::Label messageLabel;
    juce::TextButton updateButton { "update" };
    juce::TextButton saveNewButton { "save new" };
    juce::TextButton closeButton { "close" };
    juce::Value nameValue, fileNameValue, typeValue, authorValue, notesValue;
    customTextPropCmpnt* typeRow = nullptr;
    const juce::String typeRowLabel { "Type [new or existing]" };
    bool hasFile = true;
    bool updateAllowed = false;
    bool saveNewAllowed = false;
    bool nameTaken = false;
    PresetManager& presetManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgramPanel)
};
}
