// Keys the editor has no use for go on to the host after any panel, box or menu of the editor
// has been used and closed: no button or selector takes the keyboard focus, however late it
// was made, and Tab moves no focus outside a text field. A key reaches the host when the
// editor's peer did not use it (the window layer then passes it on).
#include "tests/gui/OpenEditorKit.h"

#include "editor/MidiCCLearnAttachment.h"
#include "widgets/MsgBoxChildComponent.h"

#include <functional>

namespace
{
using quillmoor::MidiCCLearnAttachment;

class PanelKeys : public OpenEditor
{
protected:
    MidiCCLearnAttachment& learnOf (const char* id)
    {
        for (auto& a : window().learnAttachments)
            if (a->getParameter() != nullptr && a->getParameter()->getParameterID() == id)
                return *a;
        throw std::runtime_error (std::string ("no learn menu on ") + id);
    }

    // The in-window box that shows now (a learn box or the browser's report).
    quillmoor::MsgBoxChildComponent* boxShown() const
    {
        quillmoor::MsgBoxChildComponent* shown = nullptr;
        forEachComponent (window(), [&] (juce::Component& c)
        {
            if (auto* box = dynamic_cast<quillmoor::MsgBoxChildComponent*> (&c); box != nullptr && box->isShowing())
                shown = box;
        });
        return shown;
    }

    static void forEachComponent (juce::Component& root, const std::function<void (juce::Component&)>& visit)
    {
        visit (root);
        for (auto* child : root.getChildren())
            forEachComponent (*child, visit);
    }

    // A key as the window layer hands it to the editor: whether any component used it.
    bool keyUsed (const juce::KeyPress& key) const
    {
        auto* peer = editor->getPeer();
        const bool down = peer->handleKeyUpOrDown (true);
        const bool pressed = peer->handleKeyPress (key);
        peer->handleKeyUpOrDown (false);
        return down || pressed;
    }

    void pressKey (int code) const
    {
        keyUsed (juce::KeyPress (code));
        guitest::runMessageLoop();
    }

    void type (const juce::String& text) const
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            editor->getPeer()->handleKeyPress (juce::KeyPress ((int) c, {}, c));
        }
    }

    void settle() const
    {
        guitest::runMessageLoop();
        guitest::finishFades();
        guitest::runMessageLoop();
    }
};
} // namespace

// Every button and selector of the window wants no keyboard focus, also those of boxes that are
// made when first needed (the learn boxes, the browser's report), whatever panel was shown.
TEST_F (PanelKeys, NoButtonOrSelectorTakesTheFocusHoweverLateItWasMade)
{
    auto& w = openEditor();
    auto& toolbar = w.presetsToolbar;

    clickOn (toolbar.saveButton);
    clickOn (toolbar.programPanel.getCloseButton());
    clickOn (toolbar.nameButton);
    toolbar.presetsPanel.revealInFileManager = [] (const juce::File&) { return false; };
    clickOn (toolbar.presetsPanel.revealFolderButton);
    clickOn (toolbar.presetsPanel.closeButton);
    learnOf ("volume1").handleMenuResult (MidiCCLearnAttachment::editItem);
    learnOf ("pw1").showMessage ("Invalid CC number", "Please enter a value between 0 and 127.");
    learnOf ("rf1").handleMenuResult (MidiCCLearnAttachment::forgetAllItem);
    w.showMidiCCMap();
    settle();

    juce::StringArray keeping;
    forEachComponent (w, [&] (juce::Component& c)
    {
        if ((dynamic_cast<juce::Button*> (&c) != nullptr || dynamic_cast<juce::ComboBox*> (&c) != nullptr)
            && c.getWantsKeyboardFocus())
            keeping.add (c.getName().isNotEmpty() ? c.getName() : juce::String (typeid (c).name()));
    });
    EXPECT_TRUE (keeping.isEmpty()) << "these take the keyboard focus: " << keeping.joinIntoString (", ");
}

// After each panel, box or menu has been used and closed, and a click on a spot of the window
// that takes no keys, the space bar (a host's transport), Return and Tab go on to the host.
TEST_F (PanelKeys, AfterAnyPanelKeysGoOnToTheHost)
{
    auto& w = openEditor();
    auto& toolbar = w.presetsToolbar;
    auto& browser = toolbar.presetsPanel;
    browser.revealInFileManager = [] (const juce::File&) { return false; };

    const auto answerShownBox = [this] (bool ok)
    {
        auto* box = boxShown();
        ASSERT_NE (box, nullptr) << "no box shows";
        clickOn (ok ? box->okButton : box->cancelButton);
    };

    const struct
    {
        const char* what;
        std::function<void()> useAndClose;
    } panels[] = {
        { "the save panel, its buttons and close",
          [&] { clickOn (toolbar.saveButton); settle();
                clickOn (toolbar.programPanel.getUpdateButton()); clickOn (toolbar.programPanel.getSaveNewButton());
                clickOn (toolbar.programPanel.getCloseButton()); } },
        { "the save panel, a name typed and saved as new",
          [&] { clickOn (toolbar.saveButton); settle();
                auto* row = findChild<juce::TextPropertyComponent> (toolbar.programPanel.getProperties());
                ASSERT_NE (row, nullptr);
                auto* label = findChild<juce::Label> (*row);
                ASSERT_NE (label, nullptr);
                clickOn (*label);
                type ("Keys Case");
                pressKey (juce::KeyPress::returnKey);
                clickOn (toolbar.programPanel.getSaveNewButton()); } },
        { "the browser, its help overlay closed with its X, the browser with its X",
          [&] { clickOn (toolbar.nameButton); settle();
                clickOn (browser.helpButton); settle();
                clickOn (browser.helpPanel.closeButton); settle();
                clickOn (browser.closeButton); } },
        { "the browser closed with Escape",
          [&] { clickOn (toolbar.nameButton); settle(); pressKey (juce::KeyPress::escapeKey); } },
        { "the browser's report of a folder it could not show",
          [&] { clickOn (toolbar.nameButton); settle(); clickOn (browser.revealFolderButton); settle();
                answerShownBox (true); clickOn (browser.closeButton); } },
        { "the CC map view, closed with a click beside it",
          [&] { clickOn (w.ccMapButton); settle(); clickAt ({ 309, 175 }); } },
        { "the CC map view, closed with Escape",
          [&] { clickOn (w.ccMapButton); settle(); pressKey (juce::KeyPress::escapeKey); } },
        { "a learn menu dismissed",
          [&] { learnOf ("volume1").showMenu(); guitest::runMessageLoop(); juce::PopupMenu::dismissAllActiveMenus(); } },
        { "manual entry cancelled",
          [&] { learnOf ("volume1").handleMenuResult (MidiCCLearnAttachment::editItem); settle(); answerShownBox (false); } },
        { "manual entry of a controller out of range, then its message",
          [&] { learnOf ("volume1").handleMenuResult (MidiCCLearnAttachment::editItem); settle();
                boxShown()->getTextField ("CC")->setText ("200");
                answerShownBox (true); settle(); answerShownBox (true); } },
        { "forget all, confirmed",
          [&] { learnOf ("volume1").handleMenuResult (MidiCCLearnAttachment::forgetAllItem); settle(); answerShownBox (true); } },
        { "the about popup",
          [&] { const auto logo = w.topBar.getLogoArea().getCentre().roundToInt();
                mouse (w.topBar, logo, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)); guitest::runMessageLoop();
                mouse (w.topBar, logo, juce::ModifierKeys()); } },
    };

    const struct
    {
        int code;
        const char* name;
    } keys[] = { { juce::KeyPress::spaceKey, "space" }, { juce::KeyPress::returnKey, "Return" }, { juce::KeyPress::tabKey, "Tab" } };

    for (const auto& panel : panels)
    {
        SCOPED_TRACE (panel.what);
        panel.useAndClose();
        settle();
        // A spot that takes no keys: the help box.
        clickAt ({ 309, 175 });

        const auto* focused = juce::Component::getCurrentlyFocusedComponent();
        EXPECT_TRUE (dynamic_cast<const juce::Button*> (focused) == nullptr && dynamic_cast<const juce::ComboBox*> (focused) == nullptr)
            << "a button or selector has the keyboard focus";
        for (const auto& k : keys)
            EXPECT_FALSE (keyUsed (juce::KeyPress (k.code))) << "the editor kept " << k.name;
        settle();
    }
}

// In a text field being typed in, Tab moves on to the next field of the panel or box; it is the
// editor's, and does not go on to the host.
TEST_F (PanelKeys, TabMovesOnFromATextFieldToTheNext)
{
    auto& w = openEditor();
    auto& panel = w.presetsToolbar.programPanel;

    const auto fieldIsIn = [] (juce::Component& c)
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return dynamic_cast<juce::TextEditor*> (focused) != nullptr && c.isParentOf (focused);
    };

    clickOn (w.presetsToolbar.saveButton);
    settle();
    auto& rows = panel.getProperties();
    std::vector<juce::TextPropertyComponent*> fields;
    forEachComponent (rows, [&] (juce::Component& c)
    {
        if (auto* row = dynamic_cast<juce::TextPropertyComponent*> (&c))
            fields.push_back (row);
    });
    ASSERT_EQ (fields.size(), 4u);
    clickOn (*findChild<juce::Label> (*fields[0]));
    ASSERT_TRUE (fieldIsIn (*fields[0])) << "the Name row never opened";
    EXPECT_TRUE (keyUsed (juce::KeyPress (juce::KeyPress::tabKey)));
    guitest::runMessageLoop();
    EXPECT_TRUE (fieldIsIn (*fields[1])) << "Tab did not move on to the Type row";
    clickOn (panel.getCloseButton());
    settle();

    learnOf ("volume1").handleMenuResult (MidiCCLearnAttachment::editItem);
    settle();
    auto* box = boxShown();
    ASSERT_NE (box, nullptr);
    clickOn (*box->getTextField ("CC"));
    ASSERT_TRUE (fieldIsIn (*box) && box->getTextField ("CC")->hasKeyboardFocus (false));
    EXPECT_TRUE (keyUsed (juce::KeyPress (juce::KeyPress::tabKey)));
    EXPECT_TRUE (box->getTextField ("Min")->hasKeyboardFocus (false)) << "Tab did not move on to Min";
}
