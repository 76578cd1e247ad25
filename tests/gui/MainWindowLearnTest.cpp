// MIDI learn from the knobs of the real editor, with the processor binding and applying
// controllers: the menu on every knob but the reference tuning, learning, the give-up,
// manual entry in the window, forgetting, closing while learning and the mapping list.
#include "tests/gui/LearnGuiSupport.h"
#include "tests/gui/OpenEditorKit.h"

#include "editor/MidiCCMapViewer.h"
#include "tests/support/ControllerMapRows.h"
#include "tests/support/ProcessorBlocks.h"

#include <sys/stat.h>

namespace
{
using quillmoor::MidiCCLearnAttachment;
using quillmoor::MsgBoxChildComponent;
using namespace ParamRow;

// One item of a knob's learn menu, kept as its text and enabled flag; the equality lets whole
// menus be compared as vectors in a single EXPECT_EQ.
struct MenuEntry
{
    juce::String text;
    bool enabled;
    bool operator== (const MenuEntry& o) const { return text == o.text && enabled == o.enabled; }
};

// Printer that gtest uses to show a MenuEntry when a comparison fails, e.g. "Forget this"
// disabled.
std::ostream& operator<< (std::ostream& os, const MenuEntry& e)
{
    return os << "\"" << e.text << "\" " << (e.enabled ? "enabled" : "disabled");
}

// A parameter's mapping as bindingOf reads it: the controller number and the stored range, with
// min above max allowed; controller -1 with 0 and 0 means unbound.
struct Binding
{
    int controller;
    float min, max;
    bool operator== (const Binding& o) const { return controller == o.controller && min == o.min && max == o.max; }
};

std::ostream& operator<< (std::ostream& os, const Binding& b)
{
    return os << "CC " << b.controller << " [" << b.min << ", " << b.max << "]";
}

// Fixture that opens the real editor on a processor and reaches into the processor's learn
// manager, the editor's learn attachments and the boxes they show.
class WindowLearn : public OpenEditor
{
protected:
    // Clearing every binding and any pending learn target makes each test start from an empty map,
    // whatever the processor held before.
    void SetUp() override
    {
        OpenEditor::SetUp();
        map().forgetAll();
        map().learnTarget = nullptr;
    }

    quillmoor::MidiCCLearnManager& map() { return processor->ccLearnManager; }
    juce::RangedAudioParameter* param (const char* id) { return state().getParameter (id); }

    // Finds the attachment whose parameter is the one with this id; the throw is what proves that
    // a knob has no learn menu at all.
    MidiCCLearnAttachment& learnOf (const char* id)
    {
        for (auto& a : window().learnAttachments)
            if (a->getParameter() == param (id))
                return *a;
        throw std::runtime_error (std::string ("no learn menu on ") + id);
    }

    // Builds the same menu the attachment would pop up and flattens it, skipping separators, so an
    // index such as [1] for the edit entry or [2] for "Forget this" counts only real items.
    std::vector<MenuEntry> menuOf (const char* id)
    {
        std::vector<MenuEntry> result;
        const auto menu = learnOf (id).createMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (! it.getItem().isSeparator)
                result.push_back ({ it.getItem().text, it.getItem().isEnabled });
        return result;
    }

    void sendControllers (std::initializer_list<std::pair<int, int>> messages)
    {
        processorblocks::sendControllers (*processor, messages);
    }

    // The box a learn menu shows in the window, if one is showing.
    MsgBoxChildComponent* boxShown()
    {
        // Only visible boxes count, so a box a test has hidden with setVisible (false) reads as
        // gone.
        for (auto* child : window().getChildren())
            if (auto* box = dynamic_cast<MsgBoxChildComponent*> (child); box != nullptr && box->isVisible())
                return box;
        return nullptr;
    }

    // Opens the manual entry of a knob, fills the three fields and answers with Return.
    void enterManually (const char* id, const juce::String& cc, const juce::String& min, const juce::String& max)
    {
        // The edit item opens the manual entry box. A failing ASSERT here returns from this helper
        // only, so the calling test goes on and reports its own checks too.
        learnOf (id).handleMenuResult (MidiCCLearnAttachment::editItem);
        auto* box = boxShown();
        ASSERT_NE (box, nullptr);
        box->getTextField ("CC")->setText (cc);
        box->getTextField ("Min")->setText (min);
        box->getTextField ("Max")->setText (max);
        // True means the box took the Return key as its answer.
        EXPECT_TRUE (box->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    }

    // Scans the controllers from 0 upward and each slot on them, returning the first slot holding
    // this parameter; with no slot holding it the result is {-1, 0, 0}.
    Binding bindingOf (const char* id)
    {
        for (int c = 0; c < quillmoor::MidiCCLearnManager::numControllers; ++c)
            for (auto& slot : map().bindings[(size_t) c])
                if (slot.parameter.load() == param (id))
                    return { c, slot.min.load(), slot.max.load() };
        return { -1, 0.0f, 0.0f };
    }
};
}

TEST_F (WindowLearn, APopupClickOnAnyKnobButTheReferenceTuningOpensItsMenuAndMovesNothing)
{
    auto& w = openEditor();

    struct Press
    {
        int row;
        juce::Point<int> at; // in the knob
        juce::ModifierKeys buttons, keys;
    };
    // A popup click is either a right button press or a left press with Ctrl held, as the press
    // table below mixes them.
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier), left (juce::ModifierKeys::leftButtonModifier),
        ctrl (juce::ModifierKeys::ctrlModifier);
    const Press presses[] = {
        { ps1, { 18, 18 }, right, {} },     // rotary
        { ps1, { 18, 42 }, right, {} },     // its value box
        { attack1, { 9, 30 }, right, {} },  // vertical fader
        { os, { 30, 6 }, right, {} },       // bar
        { tonguex, { 60, 3 }, left, ctrl }, // Ctrl+click
        { mideq, { 40, 9 }, right, {} },    // box at the right
        { mix, { 12, 12 }, left, ctrl },
    };

    // Each press is checked against a fresh window count and the parameter's own value, so one
    // press's menu cannot satisfy the next.
    for (const auto& p : presses)
    {
        auto& knob = *w.knobs[(size_t) p.row];
        SCOPED_TRACE (knob.getComponentID() + " " + p.at.toString());
        const float before = param (paramDefinitions[(size_t) p.row].id)->getValue();
        const int windows = learngui::desktopWindows();

        // Pressed and dragged as a hand would: the knob must not turn.
        juce::ModifierKeys::currentModifiers = p.keys.withFlags (p.buttons.getRawFlags());
        mouse (knob, p.at, p.buttons);
        mouse (knob, p.at + juce::Point<int> (20, -20), p.buttons);
        // Releasing keeps the held keys but drops the button flags, so the up event carries no
        // button.
        juce::ModifierKeys::currentModifiers = p.keys;
        mouse (knob, p.at + juce::Point<int> (20, -20), {});
        // The modifier state is global; resetting it keeps it from leaking into the next press or
        // test.
        juce::ModifierKeys::currentModifiers = {};

        EXPECT_GT (learngui::desktopWindows(), windows) << "a menu window opened";
        // The menu's window takes the editor's default look-and-feel rather than another one.
        EXPECT_EQ (&learngui::newestDesktopWindow()->getLookAndFeel(), w.defaultLookAndFeel.get());
        EXPECT_EQ (param (paramDefinitions[(size_t) p.row].id)->getValue(), before);
        // Closing the menu before the next press resets the count of desktop windows that the next
        // check compares against.
        learngui::closeMenus();
    }

    // The reference tuning has no menu, and a right click on it changes nothing.
    auto& tuning = *w.knobs[a4tune];
    const float before = param ("a4tune")->getValue();
    const int windows = learngui::desktopWindows();
    mouse (tuning, { 24, 6 }, right);
    mouse (tuning, { 24, 6 }, {});
    EXPECT_EQ (learngui::desktopWindows(), windows);
    EXPECT_EQ (param ("a4tune")->getValue(), before);
    // No attachment exists for the reference tuning, so learnOf throws.
    EXPECT_THROW (learnOf ("a4tune"), std::runtime_error);
}

TEST_F (WindowLearn, ALearnedControllerBindsOnItsFirstMessageAndMovesParameterAndKnobFromTheNext)
{
    auto& w = openEditor();
    auto& knob = *w.knobs[volume1];
    const float before = param ("volume1")->getValue();

    // "Forget this" starts disabled because nothing is bound to volume1 yet.
    EXPECT_EQ (menuOf ("volume1"), (std::vector<MenuEntry> { { "Learn CC", true }, { "Edit mapping...", true },
                                                              { "Forget this", false }, { "Forget all", true } }));
    // Choosing Learn sets the manager's target, starts the knob's timer and turns the first menu
    // entry into a disabled "Learning..." line.
    learnOf ("volume1").handleMenuResult (MidiCCLearnAttachment::learnItem);
    EXPECT_EQ (map().learnTarget.load(), param ("volume1"));
    EXPECT_TRUE (learnOf ("volume1").isTimerRunning());
    EXPECT_EQ (menuOf ("volume1").front(), (MenuEntry { "Learning... (move a controller)", false }));

    // The first controller message after Learn only creates the binding, on CC 21 with the full
    // range 0 to 1, and clears the target; its value 0 is not applied.
    sendControllers ({ { 21, 0 } });
    EXPECT_EQ (bindingOf ("volume1"), (Binding { 21, 0.0f, 1.0f }));
    EXPECT_EQ (param ("volume1")->getValue(), before) << "the binding message is not applied";
    EXPECT_EQ (map().learnTarget.load(), nullptr);

    // Value 127 on the bound CC maps to the top of 0..1, so the parameter reads 1.0.
    sendControllers ({ { 21, 127 } });
    EXPECT_EQ (param ("volume1")->getValue(), 1.0f);
    // The knob follows the parameter asynchronously, so the message loop runs until it reaches its
    // maximum.
    guitest::runMessageLoopUntil ([&] { return knob.getValue() == knob.getMaximum(); });
    EXPECT_EQ (knob.getValue(), knob.getMaximum()) << "the knob follows";

    // One tick after the binding stops the timer and rebuilds the menu with the CC number and
    // "Forget this" enabled.
    learnOf ("volume1").timerCallback();
    EXPECT_FALSE (learnOf ("volume1").isTimerRunning());
    EXPECT_EQ (menuOf ("volume1"), (std::vector<MenuEntry> { { "Learn CC", true }, { "Edit mapping (CC 21)...", true },
                                                              { "Forget this", true }, { "Forget all", true } }));
}

TEST_F (WindowLearn, ASecondKnobTakesOverAndLearningGivesUpAfterEightSeconds)
{
    openEditor();
    auto& first = learnOf ("ps1");
    auto& second = learnOf ("pt1");

    // Learning on the second knob replaces the target; the first knob's next tick then stops its
    // own timer without clearing the target, which now belongs to pt1.
    first.handleMenuResult (MidiCCLearnAttachment::learnItem);
    second.handleMenuResult (MidiCCLearnAttachment::learnItem);
    first.timerCallback();
    EXPECT_FALSE (first.isTimerRunning());
    EXPECT_EQ (map().learnTarget.load(), param ("pt1")) << "the first knob leaves the second's target alone";

    // Per the comment, 160 ticks make 8000 ms, so one tick stands for 50 ms. The timer is still
    // running after the 160th tick and gives up on the 161st.
    for (int tick = 1; tick <= 160; ++tick) // 8000 ms
        second.timerCallback();
    EXPECT_TRUE (second.isTimerRunning());
    EXPECT_EQ (map().learnTarget.load(), param ("pt1"));
    second.timerCallback();
    EXPECT_FALSE (second.isTimerRunning());
    EXPECT_EQ (map().learnTarget.load(), nullptr);

    // Nothing binds any more.
    sendControllers ({ { 30, 64 } });
    // With the target cleared by the give-up, CC 30 binds nothing.
    EXPECT_EQ (bindingOf ("pt1").controller, -1);
}

TEST_F (WindowLearn, ManualEntryInTheMiddleOfTheWindow)
{
    auto& w = openEditor();

    struct Case
    {
        const char* what;
        const char* cc;
        const char* min;
        const char* max;
        Binding expected;
        const char* message; // title of the box that answers, if any
    };
    const Case cases[] = {
        { "empty CC binds 0", "", "0.0", "1.0", { 0, 0.0f, 1.0f }, nullptr },
        { "200 is refused", "200", "0.0", "1.0", { 5, 0.25f, 0.5f }, "Invalid CC number" },
        { "a reversed range is kept", "7", "0.8", "0.2", { 7, 0.8f, 0.2f }, nullptr },
        { "1.5 stores 1, an emptied Max 0", "7", "1.5", "", { 7, 1.0f, 0.0f }, nullptr },
        { "its own full controller takes it", "9", "0.25", "0.75", { 9, 0.25f, 0.75f }, nullptr },
    };

    // Every case starts from delay on CC 5 with range 0.25..0.5 and three other parameters on CC
    // 9, so the refused case can show that the old binding survives.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        map().forgetAll();
        ASSERT_GE (map().bindParameter (param ("delay"), 5), 0);
        map().setBindingRange (param ("delay"), 0.25f, 0.5f);
        for (auto* other : { "ps1", "pt1", "pe1" })
            ASSERT_GE (map().bindParameter (param (other), 9), 0);

        enterManually ("delay", c.cc, c.min, c.max);
        EXPECT_EQ (bindingOf ("delay"), c.expected);
        auto* answer = boxShown();
        // Only the refused CC answers with a box. The others close silently, e.g. "1.5" is stored
        // as 1 and an emptied Max as 0.
        EXPECT_EQ (answer != nullptr, c.message != nullptr);
        if (answer != nullptr && c.message != nullptr)
        {
            EXPECT_EQ (answer->titleLabel.getText(), c.message);
            // A 240 by 140 box at (204, 97), centred in the window.
            EXPECT_EQ (answer->getBounds(), juce::Rectangle<int> (204, 97, 240, 140)) << "centred in the window";
            EXPECT_EQ (answer->getParentComponent(), &w);
            // Returning dismisses the answer so that the next case's boxShown finds the new entry
            // box and not this one.
            answer->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        }
    }

    // The box shows what is bound, and Cancel keeps it.
    learnOf ("delay").handleMenuResult (MidiCCLearnAttachment::editItem);
    // After the loop the last case leaves delay on CC 9 at 0.25..0.75, and the fields show that
    // binding with three decimals.
    auto* box = boxShown();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getTextField ("CC")->getText(), "9");
    EXPECT_EQ (box->getTextField ("Min")->getText(), "0.250");
    EXPECT_EQ (box->getTextField ("Max")->getText(), "0.750");
    guitest::savePng (w.createComponentSnapshot (w.getLocalBounds()), "window-manual-cc");
    box->getTextField ("CC")->setText ("3");
    clickOn (box->cancelButton);
    // Cancel discards the edited CC 3, so the binding stays on 9.
    EXPECT_EQ (bindingOf ("delay"), (Binding { 9, 0.25f, 0.75f }));
}

TEST_F (WindowLearn, ForgetThisAndForgetAllAskedFirst)
{
    openEditor();
    ASSERT_GE (map().bindParameter (param ("regen"), 12), 0);
    ASSERT_GE (map().bindParameter (param ("shimmer"), 13), 0);

    // "Forget this" removes the binding at once, with no question asked.
    learnOf ("regen").handleMenuResult (MidiCCLearnAttachment::forgetItem);
    EXPECT_EQ (bindingOf ("regen").controller, -1);
    EXPECT_FALSE (menuOf ("regen")[2].enabled) << "nothing left to forget";

    // Cancel and Escape leave every mapping; OK removes them all.
    for (const char* answer : { "Cancel", "Escape", "OK" })
    {
        SCOPED_TRACE (answer);
        // "Forget all" asks first. Each pass reopens the question, and only the OK pass clears
        // shimmer's CC 13.
        learnOf ("regen").handleMenuResult (MidiCCLearnAttachment::forgetAllItem);
        auto* box = boxShown();
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->titleLabel.getText(), "Forget all MIDI CC mappings?");
        if (juce::String (answer) == "Cancel")
            clickOn (box->cancelButton);
        else if (juce::String (answer) == "Escape")
            box->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        else
            clickOn (box->okButton);
        // Every answer, Escape included, closes the box.
        EXPECT_EQ (boxShown(), nullptr);
        EXPECT_EQ (bindingOf ("shimmer").controller, juce::String (answer) == "OK" ? -1 : 13);
    }
}

TEST_F (WindowLearn, ClosingTheEditorWhileAKnobLearnsLeavesTheTargetSet)
{
    openEditor();
    learnOf ("chaosrate").handleMenuResult (MidiCCLearnAttachment::learnItem);
    // Closing the editor leaves the manager's target set; the processor alone still binds the next
    // controller message.
    closeEditor();

    EXPECT_EQ (map().learnTarget.load(), param ("chaosrate"));
    sendControllers ({ { 44, 10 } });
    EXPECT_EQ (bindingOf ("chaosrate").controller, 44);

    // A new editor shows it.
    openEditor();
    // Entry [1] of the new editor's menu shows the CC learned while no editor was open.
    EXPECT_EQ (menuOf ("chaosrate")[1].text, "Edit mapping (CC 44)...");
}

TEST_F (WindowLearn, CCMapViewListsEveryBinding)
{
    auto& w = openEditor();
    ASSERT_GE (map().bindParameter (param ("volume1"), 74), 0);
    ASSERT_GE (map().bindParameter (param ("ps1"), 1), 0);
    ASSERT_GE (map().bindParameter (param ("pe1"), 1), 0);
    // A reversed range, min 0.75 above max 0.25, is listed as set.
    map().setBindingRange (param ("pe1"), 0.75f, 0.25f);

    clickOn (w.ccMapButton);
    juce::CallOutBox* box = nullptr;
    // The last CallOutBox among the window's children is taken as the one the button opened.
    for (auto* c : w.getChildren())
        if (auto* b = dynamic_cast<juce::CallOutBox*> (c))
            box = b;
    ASSERT_NE (box, nullptr);
    auto* list = findChild<quillmoor::MidiCCMapViewer> (*box);
    ASSERT_NE (list, nullptr);
    ASSERT_EQ (list->rows.size(), 3u);
    // pe1 comes before ps1 on the same CC 1, and volume1 on CC 74 comes last.
    EXPECT_EQ (list->rows[0].parameterId, "pe1");
    EXPECT_EQ (list->rows[1].parameterId, "ps1");
    EXPECT_EQ (list->rows[2].parameterId, "volume1");
    EXPECT_EQ (list->rows[0].min, 0.75f);
    // Height follows the rows: 16 per row plus 56, here 3 * 16 + 56 = 104.
    EXPECT_EQ (list->getHeight(), 3 * 16 + 56);
    EXPECT_EQ (list->parameterName ("volume1"), juce::String::fromUTF8 (paramDefinitions[volume1].name));
    EXPECT_TRUE (w.getLocalBounds().contains (box->getBounds()));
    guitest::savePng (w.createComponentSnapshot (w.getLocalBounds()), "window-cc-map");
    box->dismiss();
    // Running the message loop lets the dismissal be processed before the editor is torn down.
    guitest::runMessageLoop();
}

TEST_F (WindowLearn, BoxesReadInTheLightSchemeAndShowInFrontOfTheBrowser)
{
    auto& w = openEditor (false);

    // The browser covers every knob but the mid-EQ row below it.
    clickOn (w.presetsToolbar.nameButton);
    guitest::finishFades();
    ASSERT_TRUE (w.presetsToolbar.presetsPanel.isVisible());
    auto& midEq = *w.knobs[mideq];
    const int windows = learngui::desktopWindows();
    // The mid-EQ knob is the one row left uncovered by the open browser, and its right click still
    // opens a menu.
    mouse (midEq, { 9, 9 }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    mouse (midEq, { 9, 9 }, {});
    EXPECT_GT (learngui::desktopWindows(), windows);
    learngui::closeMenus();

    learnOf ("mideq").handleMenuResult (MidiCCLearnAttachment::editItem);
    auto* box = boxShown();
    ASSERT_NE (box, nullptr);
    // A hit test at the box's centre lands inside the box, so the box sits in front of the
    // browser.
    EXPECT_TRUE (isWithin (hitAt (box->getBounds().getCentre()), *box)) << "not hidden behind the browser";

    // Light texts on the fixed dark box, whatever the scheme's own text colour.
    const juce::Colour light (0xffdddddd);
    EXPECT_EQ (box->titleLabel.findColour (juce::Label::textColourId), light);
    EXPECT_EQ (box->messageLabel.findColour (juce::Label::textColourId), light);
    EXPECT_EQ (box->okButton.findColour (juce::TextButton::textColourOffId), light);
    box->getTextField ("CC")->setText ("12");
    EXPECT_EQ (box->getTextField ("CC")->findColour (juce::TextEditor::textColourId), light);

    const auto image = box->createComponentSnapshot (box->getLocalBounds(), true);
    int brightTitlePixels = 0;
    // Counts bright pixels in the top 28 rows across the box's 240-pixel width, where the title is
    // drawn.
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 240; ++x)
            brightTitlePixels += image.getPixelAt (x, y).getBrightness() > 0.7f ? 1 : 0;
    EXPECT_GT (brightTitlePixels, 40) << "the title is drawn light on the dark box";
    box->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
}

TEST_F (WindowLearn, ClosingTheEditorWithTheMappingListOpenLeavesNothingBehind)
{
    auto& w = openEditor();
    clickOn (w.ccMapButton);
    // The mapping list opens modal.
    ASSERT_NE (juce::Component::getCurrentlyModalComponent(), nullptr);
    closeEditor();
    // Closing the editor and running the loop must leave no modal component behind; one left over
    // could take the next editor's first click, which the toggle check below would catch.
    guitest::runMessageLoop (50);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);

    // The next editor's first click counts.
    auto& again = openEditor();
    const bool before = again.themeToggle->getToggleState();
    clickOn (*again.themeToggle);
    EXPECT_NE (again.themeToggle->getToggleState(), before);
}

// A map save that fails at the map's own tick, with no learn menu involved (here the map file
// was made read only), is told in the open editor with the learn box, once.
TEST_F (WindowLearn, AMapSaveThatFailsAtItsTickIsToldInTheOpenEditor)
{
    const auto file = userMapFile();
    file.getParentDirectory().createDirectory();
    // A map file with one binding on CC 9 is written and then made read only with chmod 0444, so
    // the next save fails.
    ASSERT_TRUE (file.replaceWithText ("<MIDICCMap>\n  <Binding cc=\"9\" paramID=\"pt1\" min=\"0.0\" max=\"1.0\"/>\n</MIDICCMap>\n"));
    const auto kept = file.loadFileAsString();
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0444), 0);
    auto& w = openEditor();

    // Binding ps1 changes the map. The map's own tick tries the save and fails, but the message
    // waits for the window's tick.
    map().bindParameter (param ("ps1"), 5);
    map().timerCallback();
    EXPECT_EQ (boxShown(), nullptr) << "not before the window's own tick";
    w.timerCallback();

    auto* box = boxShown();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->titleLabel.getText(), "Mappings cannot be saved");
    EXPECT_TRUE (box->messageLabel.getText().contains ("midiCCMap.svd: it is read only")) << box->messageLabel.getText();
    // Hiding the box makes boxShown treat it as gone, so the second pair of ticks proves the
    // failure is not shown again.
    box->setVisible (false);

    map().timerCallback();
    w.timerCallback();
    EXPECT_EQ (boxShown(), nullptr) << "told once";
    // The read-only file keeps exactly what was written before the editor opened.
    EXPECT_EQ (file.loadFileAsString(), kept);

    ::chmod (file.getFullPathName().toRawUTF8(), 0644);
    file.deleteFile();
}

// A learn that the map file had no room for at the map's tick (another instance filled CC10
// first and saved) is told in the open editor as a full controller is told, once, and the knob
// keeps the mapping it had.
TEST_F (WindowLearn, ALearnTheMapFileHadNoRoomForIsToldInTheOpenEditor)
{
    const auto file = userMapFile();
    auto& w = openEditor();
    ASSERT_GE (map().bindParameter (param ("pw1"), 7), 0);
    // Saving pw1 on CC 7 puts that mapping in the shared file before the other processor writes to
    // it.
    ASSERT_TRUE (map().saveToFile());
    {
        // A second processor fills CC 10 with four parameters and saves the shared file; it is
        // destroyed at the end of the block.
        PlainSynthAudioProcessor other;
        for (auto* id : { "ps1", "pe1", "pt1", "os" })
            ASSERT_GE (other.ccLearnManager.bindParameter (other.parameterState.getParameter (id), 10), 0);
        ASSERT_TRUE (other.ccLearnManager.saveToFile());
    }

    learnOf ("pw1").handleMenuResult (MidiCCLearnAttachment::learnItem);
    // The learn binds CC 10 locally at once, since this processor has not yet read the other's
    // save.
    sendControllers ({ { 10, 64 } });
    learnOf ("pw1").timerCallback();
    EXPECT_EQ (bindingOf ("pw1"), (Binding { 10, 0.0f, 1.0f })) << "bound here: the file is not read yet";
    EXPECT_EQ (boxShown(), nullptr);

    // The map's tick reads the file, finds CC 10 full and puts pw1 back on CC 7; the window's tick
    // then shows the answer.
    map().timerCallback();
    w.timerCallback();
    auto* box = boxShown();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->titleLabel.getText(), "CC already full");
    EXPECT_EQ (box->messageLabel.getText(), "CC 10 already has 4 parameters assigned to it. Forget one of them first. "
                                            "The existing mapping on CC 7 is kept.");
    EXPECT_EQ (bindingOf ("pw1"), (Binding { 7, 0.0f, 1.0f }));
    EXPECT_EQ (menuOf ("pw1")[1], (MenuEntry { "Edit mapping (CC 7)...", true }));
    box->setVisible (false);

    map().timerCallback();
    w.timerCallback();
    EXPECT_EQ (boxShown(), nullptr) << "told once";
    file.deleteFile();
}
