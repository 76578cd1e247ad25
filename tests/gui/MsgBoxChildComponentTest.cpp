/*
 * Checks the message box: how it lays out title, message, named text fields and OK/Cancel by its
 * size, and how it answers. OK, Return and a field's Return report 1 through `onResult`; Cancel
 * and Escape report 0; each answer hides the box. Fields filter typed characters, can cap their
 * length, and are looked up by exact name, with the first match winning. Painting uses a
 * background colour that can be overridden, a darker 1-pixel border, and each field's name drawn
 * in the gap to its left.
 */
#include "widgets/MsgBoxChildComponent.h"
#include "LearnGuiSupport.h"

#include <gtest/gtest.h>

#include <vector>

using quillmoor::MsgBoxChildComponent;

namespace
{
    // A 240 x 140 box with three fields, recording its answers, its text in the editor's fonts.
    struct AnsweringBox
    {
        // Fields get the names F0, F1, ... with no initial text and no character limit. `setSize`
        // comes after the fields so the layout includes them, and the callback keeps a pointer to
        // this object.
        explicit AnsweringBox (int numFields = 3)
        {
            for (int i = 0; i < numFields; ++i)
                box.addTextField ("F" + juce::String (i), {}, {});
            box.setSize (240, 140);
            box.onResult = [this] (int r) { answers.push_back (r); };
        }

        // Declared before `box`, so the fonts are set up before the box is built, since members
        // are constructed in declaration order.
        guitest::EditorFonts editorFonts;
        MsgBoxChildComponent box { "Title", "Message" };
        std::vector<int> answers;
    };
}

TEST (MsgBoxChildComponent, LaysOutTitleMessageFieldsAndButtonsByProportion)
{
    AnsweringBox b;
    auto& box = b.box;

    // For 240 x 140, the title takes the top 28 pixels and the message the next 36, ending at y
    // 64.
    EXPECT_EQ (box.titleLabel.getBounds(), juce::Rectangle<int> (0, 0, 240, 28));
    EXPECT_EQ (box.messageLabel.getBounds(), juce::Rectangle<int> (0, 28, 240, 36));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (box.textFields[i]->getBounds(), juce::Rectangle<int> (24 + 72 * i, 64, 48, 28)) << i;
    EXPECT_EQ (box.okButton.getBounds(), juce::Rectangle<int> (54, 125, 38, 14));
    EXPECT_EQ (box.cancelButton.getBounds(), juce::Rectangle<int> (147, 125, 38, 14));
    EXPECT_FLOAT_EQ (box.titleLabel.getFont().getHeight(), 0.12f * 140.0f);
    EXPECT_FLOAT_EQ (box.messageLabel.getFont().getHeight(), 0.08f * 140.0f);
    EXPECT_EQ (box.titleLabel.getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (box.messageLabel.getJustificationType(), juce::Justification::topLeft);

    // Hiding "Cancel" centres "OK"; showing it again restores the pair.
    box.cancelButton.setVisible (false);
    box.resized();
    // Alone, OK is centred: (240 - 38) / 2 = 101.
    EXPECT_EQ (box.okButton.getBounds(), juce::Rectangle<int> (101, 125, 38, 14));
    box.cancelButton.setVisible (true);
    box.resized();
    EXPECT_EQ (box.okButton.getBounds(), juce::Rectangle<int> (54, 125, 38, 14));
    EXPECT_EQ (box.cancelButton.getBounds(), juce::Rectangle<int> (147, 125, 38, 14));

    // Without fields the band between message and buttons stays empty: the buttons do not move up.
    AnsweringBox plain (0);
    EXPECT_EQ (plain.box.messageLabel.getBounds(), juce::Rectangle<int> (0, 28, 240, 36));
    EXPECT_EQ (plain.box.okButton.getBounds(), juce::Rectangle<int> (54, 125, 38, 14));
    plain.box.backgroundColour = juce::Colour (0xff203040);
    const auto image = lafkit::render (plain.box);
    guitest::keepSnapshot (image, "msgbox-plain");
    // The field band (y 64..92, inside the 1-pixel border) holds nothing but background.
    EXPECT_FALSE (learngui::hasInk (image, { 1, 64, 238, 28 }, juce::Colour (0xff203040)));

    // A short box never gives a button a negative height.
    plain.box.setSize (100, 10);
    // A 10-pixel-high box is too short for the normal button row.
    EXPECT_GE (plain.box.okButton.getHeight(), 0);
}

TEST (MsgBoxChildComponent, OkCancelAndKeysAnswerThenHide)
{
    AnsweringBox b;
    auto& box = b.box;
    // Shows the box again first, since every answer hides it.
    const auto press = [&] (juce::KeyPress key)
    {
        box.setVisible (true);
        return box.keyPressed (key);
    };

    box.setVisible (true);
    box.okButton.onClick();
    EXPECT_FALSE (box.isVisible());
    box.setVisible (true);
    box.cancelButton.onClick();
    EXPECT_FALSE (box.isVisible());

    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (box.isVisible());
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::escapeKey)));
    // OK, Cancel, Return and Escape, in that order, give 1, 0, 1, 0.
    EXPECT_EQ (b.answers, (std::vector<int> { 1, 0, 1, 0 }));

    // With a modifier the keys are left to others, and so is every other key.
    for (auto key : { juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0),
                      juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::commandModifier, 0),
                      juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::altModifier, 0),
                      juce::KeyPress ('a') })
    {
        EXPECT_FALSE (press (key)) << key.getTextDescription();
        EXPECT_TRUE (box.isVisible());
    }
    // None of the four rejected keys added an answer.
    EXPECT_EQ (b.answers.size(), 4u);

    // Without a callback the box only hides.
    box.onResult = nullptr;
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (box.isVisible());
}

TEST (MsgBoxChildComponent, ReturnAndEscapeInAFocusedFieldReachTheBox)
{
    juce::Component window;
    window.setSize (400, 300);
    AnsweringBox b;
    b.box.setVisible (false);
    window.addChildComponent (b.box);
    learngui::putOnDesktop (window);

    // Shown, it comes to the front with the keyboard focus.
    b.box.setVisible (true);
    // `hasKeyboardFocus (true)` also counts a focused child.
    EXPECT_TRUE (b.box.hasKeyboardFocus (true));

    auto* field = b.box.textFields[1];
    for (auto [key, expected] : { std::pair { juce::KeyPress::returnKey, 1 }, { juce::KeyPress::escapeKey, 0 } })
    {
        b.box.setVisible (true);
        field->grabKeyboardFocus();
        ASSERT_TRUE (field->hasKeyboardFocus (false));
        // Sent through the window's peer, the key reaches the focused field first and then the
        // box.
        EXPECT_TRUE (window.getPeer()->handleKeyPress (juce::KeyPress (key)));
        ASSERT_FALSE (b.answers.empty());
        EXPECT_EQ (b.answers.back(), expected);
        EXPECT_FALSE (b.box.isVisible());
    }

    // Shift+Return in a field is neither an answer nor consumed by the box.
    b.box.setVisible (true);
    field->grabKeyboardFocus();
    window.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_EQ (b.answers.size(), 2u);
    EXPECT_TRUE (b.box.isVisible());
}

TEST (MsgBoxChildComponent, FieldsFilterCharactersAndAreFoundByFirstName)
{
    const guitest::EditorFonts editorFonts;
    MsgBoxChildComponent box ("t", "m");
    box.addTextField ("Digits", "7", "0123456789");
    box.addTextField ("Any", "", "");
    box.addTextField ("Short", "", "0123456789", 3);
    box.addTextField ("Digits", "second", "");

    struct Case
    {
        const char* field;
        const char* typed;
        const char* expected;
    };
    // "Digits" starts at "7" and drops the letters and the dot, giving "71234". "Short" stops at 3
    // characters, giving "429". "Any" keeps everything.
    for (auto c : { Case { "Digits", "12a.3b4", "71234" },
                    Case { "Any", "x.Y z!", "x.Y z!" },
                    Case { "Short", "4294967297", "429" } })
    {
        auto* field = box.getTextField (c.field);
        ASSERT_NE (field, nullptr);
        field->moveCaretToEnd();
        field->insertTextAtCaret (c.typed);
        EXPECT_EQ (field->getText(), c.expected) << c.field;
    }

    // Two fields are named "Digits"; the lookup returns the first one added.
    EXPECT_EQ (box.getTextField ("Digits"), box.textFields[0]);
    EXPECT_EQ (box.getTextField ("digits"), nullptr) << "names match exactly";
    EXPECT_EQ (box.getTextField ("None"), nullptr);
    EXPECT_EQ (box.textFields[0]->getName(), "Digits");
}

TEST (MsgBoxChildComponent, PaintsBackgroundBorderAndFieldNames)
{
    AnsweringBox b;
    auto& box = b.box;
    auto& lf = box.getLookAndFeel();
    // Without an override, the background comes from the look-and-feel's window background,
    // darkened and with its hue rotated. Pixel (120, 5) lies in the title area.
    const auto defaultBackground = lf.findColour (juce::ResizableWindow::backgroundColourId).darker (0.1f).withRotatedHue (0.9f);

    auto image = lafkit::render (box);
    EXPECT_EQ (image.getPixelAt (120, 5), defaultBackground);

    const juce::Colour override (0xff484857);
    box.backgroundColour = override;
    image = lafkit::render (box);
    guitest::keepSnapshot (image, "msgbox-fields");
    EXPECT_EQ (image.getPixelAt (120, 5), override);
    // Opposite corners both show the border.
    EXPECT_EQ (image.getPixelAt (0, 70), override.darker (0.9f)) << "1-pixel border";
    EXPECT_EQ (image.getPixelAt (239, 139), override.darker (0.9f));

    // Each name in the gap left of its field; nothing right of the last field.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (learngui::hasInk (image, { 5 + 72 * i, 64, 19, 28 }, override)) << i;
    EXPECT_FALSE (learngui::hasInk (image, { 217, 64, 20, 28 }, override));
}
