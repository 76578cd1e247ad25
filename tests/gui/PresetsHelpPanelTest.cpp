#include "presets/panels/PresetsHelpPanel.h"
#include "tests/gui/BrowserTestKit.h"

using quillmoor::PresetsHelpPanel;

class HelpOverlay : public BrowserFixture
{
protected:
    PresetsHelpPanel help;

    void SetUp() override
    {
        BrowserFixture::SetUp();
        showInWindow (help, { 0, 0, 648, 300 });
        open();
    }

    void open()
    {
        ASSERT_FALSE (help.isVisible());
        help.toggleVisibility();
        guitest::finishFades();
        ASSERT_TRUE (help.isVisible());
        ASSERT_EQ (help.getAlpha(), 1.0f);
    }
};

TEST_F (HelpOverlay, TextsLieOverWhatTheyExplain)
{
    EXPECT_EQ (help.filterHelpLabel.getBounds(), juce::Rectangle<int> (2, 0, 125, 300));
    EXPECT_EQ (help.tableHelpLabel.getBounds(), juce::Rectangle<int> (129, 18, 519, 282));
    EXPECT_EQ (help.closeButton.getRight(), 646);
    EXPECT_EQ (help.closeButton.getY(), 2);
    EXPECT_EQ (help.closeButton.getHeight(), 14);

    // The browser's toggle and "?" take the right end of the title row; the pointer text ends before them.
    help.titleIndent = 150;
    help.resized();
    EXPECT_EQ (help.autoloadHelpLabel.getX(), 129 + 150);
    EXPECT_EQ (help.autoloadHelpLabel.getRight(), 648 - (help.closeButton.getWidth() + 4) - 150);

    // Translucent teal over everything under it.
    const auto snapshot = help.createComponentSnapshot ({ 300, 200, 1, 1 }, true, 1.0f);
    EXPECT_TRUE (colourNear (snapshot.getPixelAt (0, 0), juce::Colour (0xc0008080)));
}

TEST_F (HelpOverlay, EscapeClosesItButNotWithAModifier)
{
    ASSERT_TRUE (help.hasKeyboardFocus (true));

    for (auto mods : { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier })
    {
        EXPECT_FALSE (pressEscape (mods));
        EXPECT_TRUE (help.isVisible());
    }

    EXPECT_TRUE (pressEscape());
    EXPECT_FALSE (help.isVisible());
}

TEST_F (HelpOverlay, AnyClickOnItClosesItOnce)
{
    // The "X" both is a button and lies on the overlay: one click must not close and reopen.
    click (help.closeButton);
    guitest::finishFades();
    EXPECT_FALSE (help.isVisible());

    for (auto* target : std::initializer_list<juce::Component*> { &help.filterHelpLabel, &help.tableHelpLabel, &help.autoloadHelpLabel })
    {
        open();
        click (*target);
        guitest::finishFades();
        EXPECT_FALSE (help.isVisible());
    }

    open();
    click (help, { 300, 10 }); // the overlay itself, between the texts
    EXPECT_FALSE (help.isVisible());

    // Hidden, it no longer listens: a later click elsewhere does not bring it back.
    click (window, { 690, 390 });
    EXPECT_FALSE (help.isVisible());
}
