/*
 * Builds the save panel from four text rows bound to juce::Value members plus three buttons, and
 * writes presets through the manager. Each time the panel shows, visibilityChanged reloads the
 * rows from the manager's snapshot and sets which buttons may act; each row edit then trims the
 * text and, for the name row, checks it against listed names and derives the file name for save
 * new. Update and save new ask the manager to write; a failure keeps the panel open with the
 * message, a success goes through finishSave, which closes it.
 */
#include "presets/panels/ProgramPanel.h"

namespace quillmoor
{
const juce::String ProgramPanel::helpText (
    "To save a new preset copy, edit the name.\n\n"
    "To enter a Type name you can either create a new one or Right-Click on the field\n"
    "to choose an existing Type from the PopUp menu.\n\n"
    "Tip: You can still modify Name, Author, Type and Note later, in the preset table.");

namespace
{
const juce::String nameRowLabel ("Name");

// Keeps the set's sorted order, so the Type menu lists types as the set sorts them.
juce::StringArray toStringArray (const std::set<juce::String>& set)
{
    juce::StringArray list;
    for (const auto& s : set)
        list.add (s);
    return list;
}
}

ProgramPanel::ProgramPanel (PresetManager& manager) : presetManager (manager)
{
    juce::Array<juce::PropertyComponent*> rows;
    // Limits are 40 characters for the name, 24 for type and author, 200 for notes; creating the
    // type row fills its menu from presetManager, already bound here.
    rows.add (createTextProperty (nameValue, nameRowLabel, 40));
    rows.add (createTextProperty (typeValue, typeRowLabel, 24));
    rows.add (createTextProperty (authorValue, "Author", 24));
    rows.add (createTextProperty (notesValue, "Notes", 200));
    properties.addProperties (rows);

    for (auto* child : std::initializer_list<juce::Component*> { &properties, &messageLabel, &updateButton,
                                                                 &saveNewButton, &closeButton })
        addAndMakeVisible (child);

    updateButton.onClick = [this] { updateCurrentPreset(); };
    saveNewButton.onClick = [this] { saveAsNewPreset(); };
    closeButton.onClick = [this] { toggleVisibility(); };
}

ProgramPanel::~ProgramPanel() = default;

customTextPropCmpnt* ProgramPanel::createTextProperty (juce::Value& value, const juce::String& label, int maxChars)
{
    auto* row = new customTextPropCmpnt (value, label, maxChars);
    row->setName (label);
    // The panel listens to each row, so every edit reaches textPropertyComponentChanged.
    row->addListener (this);
    row->setPreferredHeight (32);

    // Rows are told apart by label; only the type row is kept, for its menu.
    if (label == typeRowLabel)
    {
        typeRow = row;
        populateTypeRow();
    }

    return row;
}

void ProgramPanel::populateTypeRow()
{
    if (typeRow != nullptr)
        typeRow->populateMenu (toStringArray (presetManager.getTypes()));
}

void ProgramPanel::toggleVisibility()
{
    auto& animator = juce::Desktop::getInstance().getAnimator();

    // Fades in when not showing; always-on-top follows whether the panel now shows, which stays
    // false while its parent is hidden.
    if (! isShowing())
    {
        animator.fadeIn (this, fadeMs);
        grabKeyboardFocus();
        setAlwaysOnTop (isShowing());
        repaint();
    }
    else
    {
        animator.fadeOut (this, fadeMs); // hides the panel at once, a proxy fades
    }
}

PresetInfo ProgramPanel::getInfo() const
{
    return { nameValue.toString(), authorValue.toString(), typeValue.toString(), notesValue.toString() };
}

void ProgramPanel::visibilityChanged()
{
    if (! isShowing())
        return;

    // Every field is reloaded on each showing, so edits left from an earlier opening are
    // discarded.
    const auto& snapshot = presetManager.getSnapshot();
    nameValue = snapshot.info.name;
    fileNameValue = snapshot.file;
    typeValue = snapshot.info.type;
    authorValue = snapshot.info.author;
    notesValue = snapshot.info.notes;

    hasFile = snapshot.file.isNotEmpty();
    // Update needs both a file to write over and edits to write.
    updateButton.setEnabled (snapshot.modified && hasFile);
    // A state without a file (a host's restore) that carries a listed name would be saved
    // as a second preset of that name, and the rescan would then load the other one.
    saveNewButton.setEnabled (! hasFile && ! presetManager.isNameListed (snapshot.info.name));

    // The message label never takes mouse clicks from what lies under it.
    messageLabel.setInterceptsMouseClicks (false, false);
    showMessage (helpText);

    populateTypeRow();
    properties.refreshAll();
}

void ProgramPanel::textPropertyComponentChanged (juce::TextPropertyComponent* row)
{
    // Rewrites the row only when trimming changed the text.
    const auto trimmed = row->getText().trim();
    if (trimmed != row->getText())
        row->setText (trimmed);

    if (row->getName() == nameRowLabel)
    {
        // A listed name blocks both save new and update.
        if (presetManager.isNameListed (trimmed))
        {
            showMessage ("Another preset already has this name");
            saveNewAllowed = false;
            nameTaken = true;
        }
        else
        {
            saveNewAllowed = true;
            nameTaken = false;
            // The file base for save new follows each accepted name edit.
            fileNameValue = PresetManager::legalFileBase (trimmed);
            showMessage ("Filename for save new will be: " + fileNameValue.toString());
        }
    }

    // Edits to other rows keep the last name verdict; update also needs the loaded preset to have
    // a file.
    updateAllowed = ! nameTaken && hasFile;

    saveNewButton.setEnabled (saveNewAllowed);
    updateButton.setEnabled (updateAllowed);
}

void ProgramPanel::updateCurrentPreset()
{
    const auto info = getInfo();

    // Without a file nothing is written and the panel just finishes.
    if (presetManager.getSnapshot().file.isNotEmpty())
    {
        if (const auto result = presetManager.updateCurrentPreset (info); ! result.ok())
        {
            showWriteFailure (result);
            return;
        }
    }

    finishSave();
}

void ProgramPanel::saveAsNewPreset()
{
    const auto info = getInfo();
    auto base = fileNameValue.toString();
    // Without a name edit since showing there is no file name yet: take it from the name.
    if (base.isEmpty())
        base = PresetManager::legalFileBase (info.name);

    // On failure the message replaces the help text and the panel stays open.
    if (const auto result = presetManager.saveAsNewPreset (info, base); ! result.ok())
    {
        showWriteFailure (result);
        return;
    }

    finishSave();
}

// The saved preset was rescanned and loaded by the library, so it is current and clean.
void ProgramPanel::finishSave()
{
    populateTypeRow();
    updateButton.setEnabled (false);
    saveNewButton.setEnabled (false);
    showMessage ({});
    toggleVisibility();
}

void ProgramPanel::showMessage (const juce::String& text)
{
    messageLabel.setText (text, juce::dontSendNotification);
    messageLabel.setJustificationType (juce::Justification::topLeft);
}

// Nothing was written and nothing reloaded: the panel stays open with the user's texts,
// and the live state keeps its edits.
void ProgramPanel::showWriteFailure (const PresetManager::SaveResult& result)
{
    showMessage (result.describe());
}

void ProgramPanel::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId).darker (0.1f).withRotatedHue (0.9f));
}

void ProgramPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    const int b = juce::jmin (h, 20);

    // Properties get their content height, capped to leave b pixels for the button row; the
    // message label takes the same height right below.
    properties.setBounds (0, 0, w, juce::jmax (0, juce::jmin (h - b, properties.getTotalContentHeight())));
    const auto p = properties.getBounds();
    messageLabel.setBounds (p.getX(), p.getBottom(), p.getWidth(), p.getHeight());

    // Buttons are centred as a 225-pixel group once w reaches 226: with w = 400, x starts at 87;
    // each width is then clipped to the space left.
    int x = w >= 226 ? (w - 225) / 2 : 0;
    const int y = h - b;
    juce::TextButton* buttons[] = { &updateButton, &saveNewButton, &closeButton };

    for (size_t i = 0; i < 3; ++i)
    {
        const int width = juce::jmax (0, juce::jmin (70, w - x));
        buttons[i]->setBounds (x, y, width, b);
        x += width;
        if (i < 2)
            x += juce::jmax (0, juce::jmin (15, w - x));
    }
}
}
