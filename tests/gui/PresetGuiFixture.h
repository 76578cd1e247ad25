#pragma once

#include "tests/gui/BrowserTestKit.h"
#include "tests/unit/PresetFixture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>

// The preset fixture with a stand-in for the main window: a 648 x 334 component on the
// desktop, so that panels added to it are showing, receive mouse events and fade.
class PresetGuiFixture : public PresetFixture
{
protected:
    juce::Component host;

    void SetUp() override
    {
        PresetFixture::SetUp();
        host.setBounds (100, 100, 648, 334);
        host.setOpaque (true);
        host.addToDesktop (0);
        host.setVisible (true);
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        guitest::runMessageLoop();
        host.removeFromDesktop();
        PresetFixture::TearDown();
    }

    // A button press as the user makes it: posted, then delivered (disabled buttons ignore it).
    static void click (juce::Button& button)
    {
        button.triggerClick();
        guitest::runMessageLoop();
    }

    // Real mouse events through the window's peer, so that mouse listeners hear them.
    static void mouse (juce::Component& target, juce::Point<int> local, juce::ModifierKeys buttons)
    {
        auto* peer = target.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto position = peer->globalToLocal (target.localPointToGlobal (local).toFloat());
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                                juce::MouseInputSource::defaultPressure, 0.0f, juce::Time::currentTimeMillis());
    }

    static void rightClick (juce::Component& target)
    {
        const auto centre = target.getLocalBounds().getCentre();
        mouse (target, centre, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
        mouse (target, centre, juce::ModifierKeys());
        guitest::runMessageLoop();
    }

    static void drag (juce::Component& target, juce::Point<int> from, juce::Point<int> to)
    {
        const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
        mouse (target, from, left);
        for (int i = 1; i <= 8; ++i)
            mouse (target, from + (to - from) * i / 8, left);
        mouse (target, to, juce::ModifierKeys());
        guitest::runMessageLoop();
    }

    // Types into the editable label of a row (a property row's text) and presses Return.
    static void typeInto (juce::Component& row, const juce::String& text)
    {
        auto* label = findChild<juce::Label> (row);
        ASSERT_NE (label, nullptr);
        label->showEditor();
        auto* editor = label->getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        editor->setText (text, true);
        editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        guitest::runMessageLoop(); // the editor posts its Return
        EXPECT_FALSE (label->isBeingEdited());
    }

    template <typename T>
    static T* findChild (juce::Component& parent, std::function<bool (T&)> matches = {})
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* t = dynamic_cast<T*> (child))
                if (matches == nullptr || matches (*t))
                    return t;
            if (auto* found = findChild<T> (*child, matches))
                return found;
        }
        return nullptr;
    }

    static juce::PropertyComponent* findRow (juce::Component& parent, const juce::String& name)
    {
        return findChild<juce::PropertyComponent> (parent, [&] (juce::PropertyComponent& c) { return c.getName() == name; });
    }
};

// Makes a folder unwritable for this thread: mode 0555, and for root also without the
// capability that lets root write anyway. Undone on destruction.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder (const juce::File& f) : folder (f)
    {
        ::chmod (folder.getFullPathName().toRawUTF8(), 0555);
        header.version = _LINUX_CAPABILITY_VERSION_3;
        header.pid = 0;
        if (::geteuid() == 0 && ::syscall (SYS_capget, &header, saved) == 0)
        {
            __user_cap_data_struct reduced[2] = { saved[0], saved[1] };
            reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
            dropped = ::syscall (SYS_capset, &header, reduced) == 0;
        }
    }

    ~ReadOnlyFolder()
    {
        if (dropped)
            ::syscall (SYS_capset, &header, saved);
        ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
    }

    // Whether a file can be created in the folder now (it is removed again).
    bool writable() const
    {
        auto probe = folder.getChildFile ("probe.tmp");
        const bool created = probe.create().wasOk();
        probe.deleteFile();
        return created;
    }

private:
    juce::File folder;
    __user_cap_header_struct header {};
    __user_cap_data_struct saved[2] {};
    bool dropped = false;
};
