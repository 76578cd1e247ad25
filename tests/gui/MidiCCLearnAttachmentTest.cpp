/*
 * Tests MidiCCLearnAttachment on a real processor's MidiCCLearnManager. The fixture builds a
 * window with two knobs, each carrying a learn attachment. Tests drive an attachment through
 * handleMenuResult, timerCallback and mouse events, and send controller messages through the
 * processor. They check the manager's bound rows, the menu entries, the boxes that appear in the
 * window and the saved map file. The learn target lives in the manager and is shared by all
 * attachments, and each attachment's timer polls it to see whether a learn has ended, been taken
 * over or timed out.
 */
#include "editor/MidiCCLearnAttachment.h"
#include "engine/PlainSynthAudioProcessor.h"
#include "tests/support/ControllerMapRows.h"
#include "tests/support/ProcessorBlocks.h"
#include "widgets/ColourSchemes.h"
#include "widgets/PellicorLookAndFeel_V2.h"
#include "widgets/SliderKnob.h"
#include "LearnGuiSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <tuple>
#include <vector>

using quillmoor::MidiCCLearnAttachment;
using quillmoor::MidiCCLearnManager;
using quillmoor::MsgBoxChildComponent;

namespace
{
    using Row = ControllerMapRow;

    // One top-level menu item reduced to what the tests compare. Separators come out as id 0 with
    // empty text.
    struct MenuEntry
    {
        int id;
        juce::String text;
        bool enabled;
        bool operator== (const MenuEntry& o) const { return id == o.id && text == o.text && enabled == o.enabled; }
    };

    // Lets gtest print differing entries readably when a menu comparison fails.
    std::ostream& operator<< (std::ostream& os, const MenuEntry& e)
    {
        return os << e.id << " \"" << e.text << "\" " << (e.enabled ? "enabled" : "disabled");
    }

    // JUCE's MenuItemIterator walks only the top level here, in menu order.
    std::vector<MenuEntry> entries (const juce::PopupMenu& menu)
    {
        std::vector<MenuEntry> result;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            result.push_back ({ it.getItem().itemID, it.getItem().text, it.getItem().isEnabled });
        return result;
    }
}

// The editor side as the main window builds it: a 648 x 334 window in the editor's look, knobs
// named by their parameter ids and bound to them, one learn attachment per knob, on a real processor.
class LearnFrontEnd : public ::testing::Test
{
protected:
    LearnFrontEnd()
    {
        // The colour scheme goes in before the look is used, so that rendered snapshots and box
        // colours come from the light scheme.
        look.installColourScheme (quillmoor::lightColourScheme);
        window.setLookAndFeel (&look);
        window.setSize (648, 334);

        for (auto* k : { &knob, &otherKnob })
        {
            k->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            k->setTextBoxStyle (juce::Slider::TextBoxBelow, true, 36, 12);
            window.addAndMakeVisible (*k);
        }
        // Attachments find their parameter through the knob's component id; an id that names no
        // parameter leaves them without one.
        knob.setComponentID ("ps1");
        knob.setBounds (100, 100, 36, 48);
        otherKnob.setComponentID ("pe1");
        otherKnob.setBounds (200, 100, 36, 48);

        // Only the first knob is bound, so that parameter changes made by controllers move it. The
        // learn test checks the knob's value through this binding.
        knobBinding = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (proc.parameterState, "ps1", knob);
        learn = std::make_unique<MidiCCLearnAttachment> (map(), proc.parameterState, knob, window);
        otherLearn = std::make_unique<MidiCCLearnAttachment> (map(), proc.parameterState, otherKnob, window);
    }

    ~LearnFrontEnd() override
    {
        // Tests may leave popup menus open on the desktop; they would otherwise outlive the
        // fixture.
        learngui::closeMenus();
    }

    MidiCCLearnManager& map() { return proc.ccLearnManager; }
    juce::RangedAudioParameter* param (const char* id) { return proc.parameterState.getParameter (id); }

    // bindParameter returns a negative value when it refuses, for example on a controller that is
    // full. The ASSERT only leaves this helper, not the calling test.
    void bind (const char* id, int controller, float min = 0.0f, float max = 1.0f)
    {
        ASSERT_GE (map().bindParameter (param (id), controller), 0) << id;
        map().setBindingRange (param (id), min, max);
    }

    // Four parameters fill a controller; the tests expect a fifth to be refused with a message.
    void fillController (int controller)
    {
        for (auto* id : { "pt1", "os", "pw1", "rf1" })
            bind (id, controller);
    }

    void sendControllers (std::initializer_list<std::pair<int, int>> messages)
    {
        processorblocks::sendControllers (proc, messages);
    }

    // Looks for a visible box among the window's children, leaving out the first attachment's
    // manual-entry box. That way the manual entry never counts as a message.
    MsgBoxChildComponent* messageBoxShown()
    {
        for (auto* child : window.getChildren())
            if (auto* box = dynamic_cast<MsgBoxChildComponent*> (child); box != nullptr && box->isVisible()
                                                                       && box != learn->getManualBox())
                return box;
        return nullptr;
    }

    // Opens the manual entry, types the three fields and answers with Return.
    void enterManually (const juce::String& cc, const juce::String& min, const juce::String& max)
    {
        learn->handleMenuResult (MidiCCLearnAttachment::editItem);
        auto* box = learn->getManualBox();
        ASSERT_NE (box, nullptr);
        box->getTextField ("CC")->setText (cc);
        box->getTextField ("Min")->setText (min);
        box->getTextField ("Max")->setText (max);
        // keyPressed returns true when the box handled Return, which submits the three fields.
        EXPECT_TRUE (box->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    }

    // Each test starts without a map file and removes the one its processor leaves behind.
    struct NoMapFile
    {
        // This member is declared before proc. It therefore deletes the file before the processor
        // is built and again after the processor is destroyed, so the save the processor makes on
        // destruction is removed too.
        NoMapFile() { userMapFile().deleteFile(); }
        ~NoMapFile() { userMapFile().deleteFile(); }
    } noMapFile;

    // Declared before the look and the window, so the fonts exist for every rendered snapshot.
    guitest::EditorFonts editorFonts;
    PlainSynthAudioProcessor proc;
    quillmoor::PellicorLookAndFeel_V2 look;
    juce::Component window;
    juce::Slider knob, otherKnob;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> knobBinding;
    std::unique_ptr<MidiCCLearnAttachment> learn, otherLearn;
};

TEST_F (LearnFrontEnd, LearnedControllerBindsOnItsFirstMessageAndMovesParameterAndKnobFromTheNext)
{
    ASSERT_EQ (learn->getParameter(), param ("ps1"));
    param ("ps1")->setValueNotifyingHost (0.5f);

    learn->handleMenuResult (MidiCCLearnAttachment::learnItem);
    // Starting to learn puts this knob's parameter into the manager's learn target and starts the
    // attachment's polling timer.
    EXPECT_EQ (map().learnTarget.load(), param ("ps1"));
    EXPECT_TRUE (learn->isTimerRunning());

    // The first message only binds controller 7 with the default range 0..1. Its value of 100 is
    // not applied.
    sendControllers ({ { 7, 100 } });
    EXPECT_EQ (boundRows (map()), (std::vector<Row> { { 7, "ps1", 0.0f, 1.0f } }));
    EXPECT_FLOAT_EQ (param ("ps1")->getValue(), 0.5f) << "the learning message is not applied";

    sendControllers ({ { 7, 20 } });
    // The value is mapped over the range 0..1: 20 / 127 = 0.157. The knob follows through its
    // SliderAttachment.
    EXPECT_NEAR (param ("ps1")->getValue(), 20.0f / 127.0f, 1e-6f);
    EXPECT_NEAR (knob.getValue(), param ("ps1")->convertFrom0to1 (20.0f / 127.0f), 1e-6);

    // The next tick sees the target gone and stops waiting, without a message.
    learn->timerCallback();
    EXPECT_FALSE (learn->isTimerRunning());
    EXPECT_EQ (messageBoxShown(), nullptr);
}

TEST_F (LearnFrontEnd, MenuFollowsTheLearnStateAndTheMapping)
{
    const std::vector<MenuEntry> idle {
        { 1, "Learn CC", true }, { 2, "Edit mapping...", true }, { 0, "", true }, { 3, "Forget this", false }, { 4, "Forget all", true } };
    EXPECT_EQ (entries (learn->createMenu()), idle);

    learn->handleMenuResult (MidiCCLearnAttachment::learnItem);
    // A binding made while learning shows its controller in the Edit entry and enables Forget
    // this.
    bind ("ps1", 74);
    const std::vector<MenuEntry> learning {
        { 1, "Learning... (move a controller)", false }, { 2, "Edit mapping (CC 74)...", true }, { 0, "", true },
        { 3, "Forget this", true }, { 4, "Forget all", true } };
    EXPECT_EQ (entries (learn->createMenu()), learning);
    EXPECT_EQ (entries (otherLearn->createMenu())[0], (MenuEntry { 1, "Learn CC", true })) << "only this knob is learning";

    learn->handleMenuResult (MidiCCLearnAttachment::forgetItem);
    EXPECT_TRUE (boundRows (map()).empty());

    // Dismissing the menu (0) does nothing.
    bind ("ps1", 74);
    learn->handleMenuResult (0);
    EXPECT_EQ (boundRows (map()).size(), 1u);
}

TEST_F (LearnFrontEnd, PopupClicksOpenTheMenuAndNeverMoveTheKnob)
{
    // The window must be on the desktop for real mouse events, and popup menus are counted as
    // desktop windows.
    learngui::putOnDesktop (window);
    param ("ps1")->setValueNotifyingHost (0.25f);
    const auto valueBefore = knob.getValue();
    // The middle of the first knob's rotary area, which covers x 100..136 and y 100..136 above its
    // 12-pixel value box.
    const juce::Point<float> centre (118.0f, 118.0f);

    struct Press
    {
        const char* what;
        juce::ModifierKeys buttons, keys;
        bool opensMenu;
    };
    for (auto p : { Press { "right drag", juce::ModifierKeys::rightButtonModifier, {}, true },
                    Press { "Ctrl+left drag", juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::ctrlModifier, true },
                    Press { "left drag", juce::ModifierKeys::leftButtonModifier, {}, false } })
    {
        // Reset on each turn, because the plain left drag moves the parameter.
        param ("ps1")->setValueNotifyingHost (0.25f);
        const int windowsBefore = learngui::desktopWindows();
        // A drag 40 right and 60 up, which raises a rotary horizontal-vertical knob when it is let
        // through.
        learngui::dragWith (window, centre, centre + juce::Point<float> (40.0f, -60.0f), p.buttons, p.keys);

        EXPECT_EQ (learngui::desktopWindows() > windowsBefore, p.opensMenu) << p.what;
        if (p.opensMenu)
        {
            EXPECT_EQ (&learngui::newestDesktopWindow()->getLookAndFeel(), &look) << "the menu takes the knob's look";
            EXPECT_DOUBLE_EQ (knob.getValue(), valueBefore) << p.what;
            EXPECT_FLOAT_EQ (param ("ps1")->getValue(), 0.25f) << p.what;
        }
        else
        {
            EXPECT_GT (knob.getValue(), valueBefore) << "a plain drag still turns the knob";
        }
        learngui::closeMenus();
    }

    // A right click on the knob's value box opens the menu too.
    const int windowsBefore = learngui::desktopWindows();
    // y 142 falls in the value box, which spans 136..148 below the knob.
    learngui::sendMouse (window, { 118.0f, 142.0f }, juce::ModifierKeys::rightButtonModifier);
    learngui::sendMouse (window, { 118.0f, 142.0f }, {});
    EXPECT_GT (learngui::desktopWindows(), windowsBefore);
}

// juce::Slider starts a drag on any press (a linear slider jumps to the click at once) and resets
// to its default on any double click. The panel's knob leaves popup presses to its learn
// attachment and keeps its value; the attachment still sees them.
TEST_F (LearnFrontEnd, KnobThatIgnoresPopupPressesKeepsItsValue)
{
    learngui::putOnDesktop (window);
    // Near the top of the linear slider at x 300..316 and y 100..180, so a slider that jumps to
    // the click changes its value.
    const juce::Point<float> press (308.0f, 105.0f);
    const auto rightClick = [&]
    {
        learngui::sendMouse (window, press, juce::ModifierKeys::rightButtonModifier);
        learngui::sendMouse (window, press, {});
    };

    struct Gesture
    {
        const char* what;
        juce::Slider::SliderStyle style;
        std::function<void()> perform;
    };
    const Gesture gestures[] {
        { "right press and drag on a linear slider", juce::Slider::LinearVertical,
          [&] { learngui::dragWith (window, press, press + juce::Point<float> (0.0f, 60.0f), juce::ModifierKeys::rightButtonModifier); } },
        { "right double click on a knob", juce::Slider::RotaryHorizontalVerticalDrag,
          [&] { rightClick(); learngui::closeMenus(); rightClick(); } },
    };

    for (const auto& gesture : gestures)
    {
        for (bool guarded : { false, true })
        {
            // The same setup with a plain juce::Slider and with SliderKnob: the menu must open for
            // both, but only the plain slider moves.
            std::unique_ptr<juce::Slider> slider = guarded ? std::make_unique<quillmoor::SliderKnob>() : std::make_unique<juce::Slider>();
            slider->setSliderStyle (gesture.style);
            slider->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
            slider->setComponentID ("attack1");
            slider->setBounds (300, 100, 16, 80);
            window.addAndMakeVisible (*slider);
            juce::AudioProcessorValueTreeState::SliderAttachment binding (proc.parameterState, "attack1", *slider);
            // A double click resets to 0.01, away from the 0.5 set below, so an unwanted reset
            // shows in the value.
            slider->setDoubleClickReturnValue (true, 0.01, juce::ModifierKeys::altModifier);
            MidiCCLearnAttachment sliderLearn (map(), proc.parameterState, *slider, window);

            param ("attack1")->setValueNotifyingHost (0.5f);
            const int windowsBefore = learngui::desktopWindows();
            gesture.perform();

            EXPECT_GT (learngui::desktopWindows(), windowsBefore) << gesture.what << ": the learn menu opens either way";
            if (guarded)
                EXPECT_FLOAT_EQ (param ("attack1")->getValue(), 0.5f) << gesture.what;
            else
                EXPECT_NE (param ("attack1")->getValue(), 0.5f) << gesture.what << " moves a plain juce::Slider";
            learngui::closeMenus();
        }
    }
}

TEST_F (LearnFrontEnd, SecondKnobTakesOverTheLearnAndTheFirstStopsAtItsNextTick)
{
    learn->handleMenuResult (MidiCCLearnAttachment::learnItem);
    otherLearn->handleMenuResult (MidiCCLearnAttachment::learnItem);
    // The last attachment to learn owns the shared target.
    EXPECT_EQ (map().learnTarget.load(), param ("pe1"));

    // The first attachment's tick finds the target no longer its own and stops polling. It leaves
    // the target alone so the second knob can still learn.
    learn->timerCallback();
    EXPECT_FALSE (learn->isTimerRunning());
    EXPECT_TRUE (otherLearn->isTimerRunning());
    EXPECT_EQ (map().learnTarget.load(), param ("pe1")) << "the first knob does not clear the second's target";
}

TEST_F (LearnFrontEnd, LearningGivesUpAtTheFirstTickAfterEightSeconds)
{
    learn->handleMenuResult (MidiCCLearnAttachment::learnItem);
    // 50 ms a tick, so 160 ticks make 8000 ms and still count as waiting. The 161st tick, at 8050
    // ms, gives up and clears the target.
    EXPECT_EQ (MidiCCLearnAttachment::tickMs, 50);

    for (int tick = 1; tick <= 160; ++tick) // 8000 ms
        learn->timerCallback();
    EXPECT_TRUE (learn->isTimerRunning());
    EXPECT_EQ (map().learnTarget.load(), param ("ps1"));

    learn->timerCallback(); // 8050 ms
    EXPECT_FALSE (learn->isTimerRunning());
    EXPECT_EQ (map().learnTarget.load(), nullptr);

    // Learning again starts the count from zero.
    learn->handleMenuResult (MidiCCLearnAttachment::learnItem);
    // A new learn resets the tick count, so 160 ticks again leave it waiting.
    for (int tick = 1; tick <= 160; ++tick)
        learn->timerCallback();
    EXPECT_EQ (map().learnTarget.load(), param ("ps1"));
}

TEST_F (LearnFrontEnd, LearnOnAFullControllerKeepsTheOldMappingAndSaysSo)
{
    fillController (20);
    // Controller 20 holds four parameters; ps1 sits on 10 with range 0.2..0.6 so the kept mapping
    // is recognisable.
    bind ("ps1", 10, 0.2f, 0.6f);
    const auto before = boundRows (map());

    learn->handleMenuResult (MidiCCLearnAttachment::learnItem);
    sendControllers ({ { 20, 90 } });
    // The learning message on the full controller ends the learn by clearing the target, but binds
    // nothing. The next tick reports this.
    EXPECT_EQ (map().learnTarget.load(), nullptr);
    learn->timerCallback();

    EXPECT_FALSE (learn->isTimerRunning());
    EXPECT_EQ (boundRows (map()), before);
    auto* box = messageBoxShown();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->titleLabel.getText(), "CC already full");
    EXPECT_EQ (box->messageLabel.getText(), "CC 20 already has 4 parameters assigned to it. Forget one of them first. "
                                            "The existing mapping on CC 10 is kept.");
    EXPECT_FALSE (box->cancelButton.isVisible());
    // Centred in the 648 x 334 window: (648 - 240) / 2 = 204 and (334 - 140) / 2 = 97.
    EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (204, 97, 240, 140)) << "centred in the window";
    guitest::keepSnapshot (lafkit::render (window), "message-full");

    // A successful learn afterwards reports nothing.
    box->setVisible (false);
    learn->handleMenuResult (MidiCCLearnAttachment::learnItem);
    sendControllers ({ { 21, 1 } });
    learn->timerCallback();
    EXPECT_EQ (messageBoxShown(), nullptr);
}

TEST_F (LearnFrontEnd, ManualEntryShowsTheCurrentMapping)
{
    learn->handleMenuResult (MidiCCLearnAttachment::editItem);
    auto* box = learn->getManualBox();
    ASSERT_NE (box, nullptr);
    EXPECT_TRUE (box->isVisible());
    EXPECT_EQ (box->getParentComponent(), &window);
    EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (204, 97, 240, 140));
    EXPECT_EQ (box->titleLabel.getText(), "Manual CC edit");
    EXPECT_TRUE (box->messageLabel.getText().startsWith ("Enter a MIDI CC number (0-127)"));
    EXPECT_TRUE (box->cancelButton.isVisible());
    EXPECT_EQ (box->backgroundColour, juce::Colour (0xff484857));

    const auto texts = [box] { return std::vector<juce::String> { box->getTextField ("CC")->getText(),
                                                                  box->getTextField ("Min")->getText(),
                                                                  box->getTextField ("Max")->getText() }; };
    // Unmapped, the CC field is empty and shows its placeholder, and the range shows its defaults
    // to three decimals.
    EXPECT_EQ (texts(), (std::vector<juce::String> { "", "0.000", "1.000" }));
    EXPECT_EQ (box->getTextField ("CC")->getTextToShowWhenEmpty(), "None");

    box->setVisible (false);
    bind ("ps1", 5, 0.25f, 0.75f);
    learn->handleMenuResult (MidiCCLearnAttachment::editItem);
    // The box is shown again with fields refreshed from the current mapping: 0.25 becomes "0.250".
    EXPECT_EQ (learn->getManualBox(), box) << "the box is reused";
    EXPECT_EQ (texts(), (std::vector<juce::String> { "5", "0.250", "0.750" }));

    const auto image = lafkit::render (window);
    guitest::keepSnapshot (image, "manual-entry");
    EXPECT_EQ (image.getPixelAt (210, 100), juce::Colour (0xff484857)) << "the box, drawn over the window";
    // The top-left corner pixel belongs to the border, drawn in the background colour darkened by
    // 0.9.
    EXPECT_EQ (image.getPixelAt (204, 97), juce::Colour (0xff484857).darker (0.9f)) << "its border";

    // Typing into "CC" stops at three digits.
    auto* cc = box->getTextField ("CC");
    cc->setText ({});
    // Ten digits typed at once leave only the first three.
    cc->insertTextAtCaret ("4294967297");
    EXPECT_EQ (cc->getText(), "429");

    // Cancel changes nothing.
    cc->setText ("9");
    // Cancel discards the typed 9, so ps1 stays on controller 5 with its range.
    box->cancelButton.onClick();
    EXPECT_EQ (boundRows (map()), (std::vector<Row> { { 5, "ps1", 0.25f, 0.75f } }));
}

TEST_F (LearnFrontEnd, ManualEntryBindsClampsOrRefuses)
{
    struct Case
    {
        const char* what;
        bool fillSeven;               // controller 7 holds four other parameters first
        const char *cc, *min, *max;
        std::vector<Row> expected;    // ps1 starts on controller 5 with 0.25..0.75
        const char* messageTitle;     // nullptr: no message
    };
    const std::vector<Case> cases {
        { "empty CC binds 0", false, "", "0.000", "1.000", { { 0, "ps1", 0.0f, 1.0f } }, nullptr },
        { "reversed range", false, "7", "0.8", "0.2", { { 7, "ps1", 0.8f, 0.2f } }, nullptr },
        { "min above 1", false, "7", "1.5", "0.5", { { 7, "ps1", 1.0f, 0.5f } }, nullptr },
        { "emptied max", false, "7", "0.3", "", { { 7, "ps1", 0.3f, 0.0f } }, nullptr },
        { "same controller keeps nothing but the new range", false, "5", "0.1", "0.9", { { 5, "ps1", 0.1f, 0.9f } }, nullptr },
        { "200", false, "200", "0", "1", { { 5, "ps1", 0.25f, 0.75f } }, "Invalid CC number" },
        { "128", false, "128", "0", "1", { { 5, "ps1", 0.25f, 0.75f } }, "Invalid CC number" },
        { "wraps in 32 bits", false, "4294967297", "0", "1", { { 5, "ps1", 0.25f, 0.75f } }, "Invalid CC number" },
        { "full controller", true, "7", "0", "1",
          { { 5, "ps1", 0.25f, 0.75f }, { 7, "pt1", 0, 1 }, { 7, "os", 0, 1 }, { 7, "pw1", 0, 1 }, { 7, "rf1", 0, 1 } },
          "CC already full" },
    };

    for (const auto& c : cases)
    {
        map().forgetAll();
        bind ("ps1", 5, 0.25f, 0.75f);
        if (c.fillSeven)
            fillController (7);
        // Cleared per case, so that the flag shows whether this entry changed the map. A refusal
        // must leave it false.
        map().bindingsChanged = false;
        // Hides the previous case's message, so that messageBoxShown finds only this case's
        // message.
        if (auto* old = messageBoxShown())
            old->setVisible (false);

        enterManually (c.cc, c.min, c.max);

        EXPECT_EQ (boundRows (map()), c.expected) << c.what;
        EXPECT_EQ (map().bindingsChanged.load(), c.messageTitle == nullptr) << c.what;
        auto* box = messageBoxShown();
        EXPECT_EQ (box != nullptr, c.messageTitle != nullptr) << c.what;
        if (box != nullptr && c.messageTitle != nullptr)
        {
            EXPECT_EQ (box->titleLabel.getText(), c.messageTitle) << c.what;
            EXPECT_FALSE (box->cancelButton.isVisible()) << c.what;
        }
    }

    // The last case's message is still visible. ps1 had a mapping, so it names the kept one on CC
    // 5.
    EXPECT_EQ (messageBoxShown()->messageLabel.getText(),
               "CC 7 already has 4 parameters assigned to it. Forget one of them first. The existing mapping on CC 5 is kept.");

    // A controller that already holds this parameter among four takes a new range.
    map().forgetAll();
    fillController (7);
    // Leaves controller 7 with three others plus ps1, four in all. Re-entering 7 for ps1 counts as
    // a range change, not a fifth parameter, and ps1 keeps its place in the rows.
    map().forgetParameter (param ("rf1"));
    bind ("ps1", 7, 0.4f, 0.6f);
    enterManually ("7", "0.9", "0.1");
    EXPECT_EQ (boundRows (map()), (std::vector<Row> { { 7, "pt1", 0, 1 }, { 7, "os", 0, 1 }, { 7, "pw1", 0, 1 }, { 7, "ps1", 0.9f, 0.1f } }));

    // Without a mapping the refusal says the control stays unmapped.
    map().forgetParameter (param ("ps1"));
    bind ("rf1", 7);
    // Hides the message left over from the loop's last case, so that the next lookup finds the new
    // one.
    messageBoxShown()->setVisible (false);
    enterManually ("7", "0", "1");
    EXPECT_EQ (messageBoxShown()->messageLabel.getText(),
               "CC 7 already has 4 parameters assigned to it. Forget one of them first. This control stays unmapped.");
}

TEST_F (LearnFrontEnd, ForgetAllAsksFirst)
{
    bind ("ps1", 1);
    bind ("pe1", 2);

    // Forget all only asks, through a box with Cancel. Cancel, Escape and the OK of another
    // message must all keep both bindings.
    learn->handleMenuResult (MidiCCLearnAttachment::forgetAllItem);
    auto* box = messageBoxShown();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->titleLabel.getText(), "Forget all MIDI CC mappings?");
    EXPECT_EQ (box->messageLabel.getText(), "This removes every learned MIDI CC mapping in this plugin instance, not just this control.");
    EXPECT_TRUE (box->cancelButton.isVisible() && box->cancelButton.isEnabled());

    // Buttons clicked as JUCE does it for a click (asynchronously), keys as the box receives them;
    // nothing here needs the display's keyboard focus, which parallel editor tests share.
    const auto press = [] (juce::Button& b)
    {
        b.triggerClick();
        guitest::runMessageLoop();
    };

    press (box->cancelButton);
    EXPECT_FALSE (box->isVisible());
    EXPECT_EQ (boundRows (map()).size(), 2u);

    learn->handleMenuResult (MidiCCLearnAttachment::forgetAllItem);
    EXPECT_TRUE (box->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (box->isVisible());
    EXPECT_EQ (boundRows (map()).size(), 2u);

    // A message shown meanwhile must not inherit the question's answer.
    learn->showMessage ("t", "m");
    box->okButton.onClick();
    EXPECT_EQ (boundRows (map()).size(), 2u);

    learn->handleMenuResult (MidiCCLearnAttachment::forgetAllItem);
    EXPECT_TRUE (box->cancelButton.isVisible()) << "the question shows Cancel again";
    press (box->okButton);
    EXPECT_TRUE (boundRows (map()).empty());
}

TEST_F (LearnFrontEnd, EveryChangeReachesTheMapFileAtTheNextSaveTick)
{
    // Runs the manager's save tick by hand, then reads back what it wrote.
    const auto saved = [this]
    {
        map().timerCallback();
        return userMapFile().loadFileAsString();
    };

    learn->handleMenuResult (MidiCCLearnAttachment::learnItem);
    sendControllers ({ { 3, 64 } });
    // Ranges are written with one decimal as attributes of one Binding element each.
    EXPECT_TRUE (saved().contains ("<Binding cc=\"3\" paramID=\"ps1\" min=\"0.0\" max=\"1.0\"/>"));

    enterManually ("9", "0.5", "0.25");
    EXPECT_TRUE (saved().contains ("<Binding cc=\"9\" paramID=\"ps1\" min=\"0.5\" max=\"0.25\"/>"));

    learn->handleMenuResult (MidiCCLearnAttachment::forgetItem);
    EXPECT_FALSE (saved().contains ("paramID=\"ps1\""));

    bind ("pe1", 4);
    learn->confirmForgetAll();
    messageBoxShown()->okButton.onClick();
    // An emptied map is still written as a root element with no bindings.
    EXPECT_TRUE (saved().contains ("<MIDICCMap>"));
    EXPECT_FALSE (saved().contains ("<Binding"));
}

// A map file that cannot be read is kept as it is, so what is learned now cannot be saved:
// the first change says so and why, later ones do not repeat it.
TEST_F (LearnFrontEnd, AnUnreadableMapFileIsKeptAndTheFirstChangeSaysSo)
{
    // Each case prepares the file, then builds a fresh manager that loads it. Learning works in
    // memory, and the first change shows why it cannot be saved. Later changes stay silent, and
    // neither the save tick nor the manager's destruction touches the file.
    struct Case
    {
        const char* what;
        std::function<void (const juce::File&)> make;
        const char* message;
    };
    const std::vector<Case> cases {
        { "another program's document",
          [] (const juce::File& f) { ASSERT_TRUE (f.replaceWithText ("<settings>not a map</settings>")); },
          "The file midiCCMap.svd is not a map this plug-in can read, so it is left alone: "
          "new mappings last only until the plug-in closes." },
        // JUCE's reader stops at the stray close tag: an empty map, written over the bindings.
        { "a map with a stray close tag",
          [] (const juce::File& f)
          {
              ASSERT_TRUE (f.replaceWithText ("<MIDICCMap></PARAM><Binding cc=\"1\" paramID=\"ps1\" min=\"0.0\" max=\"1.0\"/>"
                                              "<Binding cc=\"2\" paramID=\"pe1\" min=\"0.0\" max=\"1.0\"/>"
                                              "<Binding cc=\"4\" paramID=\"pt1\" min=\"0.0\" max=\"1.0\"/>"
                                              "<Binding cc=\"5\" paramID=\"os\" min=\"0.0\" max=\"1.0\"/>"));
          },
          "The file midiCCMap.svd is not a map this plug-in can read, so it is left alone: "
          "new mappings last only until the plug-in closes." },
        { "a folder", [] (const juce::File& f) { ASSERT_TRUE (f.createDirectory()); },
          "The file midiCCMap.svd is not a regular file, so it is left alone: "
          "new mappings last only until the plug-in closes." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = userMapFile();
        file.deleteRecursively();
        c.make (file);
        // A folder cannot be read as text, so it is recorded as "folder" for the final comparison.
        const auto before = file.isDirectory() ? juce::String ("folder") : file.loadFileAsString();
        // A manager of its own, not the processor's, so that its end of life can be checked within
        // the case.
        auto owned = std::make_unique<MidiCCLearnManager>();
        auto& manager = *owned;
        manager.attach (file, proc.parameterState);
        manager.loadFromFile();
        auto attachment = std::make_unique<MidiCCLearnAttachment> (manager, proc.parameterState, knob, window);

        attachment->handleMenuResult (MidiCCLearnAttachment::learnItem);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 3, 64), 0);
        manager.processMidiBuffer (midi);
        attachment->timerCallback();
        EXPECT_EQ (manager.findController (param ("ps1")), 3) << "the mapping works meanwhile";

        auto* box = messageBoxShown();
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->titleLabel.getText(), "Mappings cannot be saved");
        EXPECT_EQ (box->messageLabel.getText(), c.message);
        box->setVisible (false);

        attachment->handleMenuResult (MidiCCLearnAttachment::forgetItem);
        attachment->forgetAllMappings (1);
        EXPECT_EQ (messageBoxShown(), nullptr) << "said once";

        // Neither the save tick nor the end of the instance writes it.
        manager.timerCallback();
        // The attachment goes first, since it refers to the manager.
        attachment.reset();
        owned.reset();
        EXPECT_EQ (file.isDirectory() ? juce::String ("folder") : file.loadFileAsString(), before);
        // Drops the boxes this case left in the window and puts the knobs back. Otherwise the next
        // case would find a stale message.
        window.removeAllChildren();
        window.addAndMakeVisible (knob);
        window.addAndMakeVisible (otherKnob);
    }
    // deleteRecursively removes whichever kind of file the last case left, folder included.
    userMapFile().deleteRecursively();
}

TEST_F (LearnFrontEnd, ClosingTheEditorWhileLearningLeavesTheTargetSet)
{
    learn->handleMenuResult (MidiCCLearnAttachment::editItem);
    learn->handleMenuResult (MidiCCLearnAttachment::learnItem);
    ASSERT_NE (learn->getManualBox(), nullptr);

    // As the main window tears down: attachments first, then knobs and window.
    learn.reset();
    otherLearn.reset();
    knobBinding.reset();
    EXPECT_EQ (map().learnTarget.load(), param ("ps1"));

    sendControllers ({ { 11, 5 } });
    EXPECT_EQ (map().findController (param ("ps1")), 11);
}

TEST_F (LearnFrontEnd, WithoutTheWindowNoBoxAppears)
{
    auto lonelyWindow = std::make_unique<juce::Component>();
    juce::Slider lonelyKnob;
    lonelyKnob.setComponentID ("pt1");
    lonelyWindow->addAndMakeVisible (lonelyKnob);
    MidiCCLearnAttachment lonely (map(), proc.parameterState, lonelyKnob, *lonelyWindow);
    // The window goes before the attachment is used. Editing, forget all and messages must then
    // create no box.
    lonelyWindow.reset();

    lonely.handleMenuResult (MidiCCLearnAttachment::editItem);
    lonely.handleMenuResult (MidiCCLearnAttachment::forgetAllItem);
    lonely.showMessage ("t", "m");
    EXPECT_EQ (lonely.getManualBox(), nullptr);

    // A knob whose id names no parameter has no menu.
    juce::Slider stray;
    stray.setComponentID ("nosuch");
    MidiCCLearnAttachment strayLearn (map(), proc.parameterState, stray, window);
    // No parameter has this id, so the attachment has no parameter, and showMenu opens no window.
    EXPECT_EQ (strayLearn.getParameter(), nullptr);
    const int windowsBefore = learngui::desktopWindows();
    strayLearn.showMenu();
    EXPECT_EQ (learngui::desktopWindows(), windowsBefore);
}
