#pragma once

// Shared pieces of the editor tests: a processor whose settings file lives in a
// scratch folder, parameter access by id and synthetic mouse events.
#include "editor/MainWindow.h"
#include "editor/PlainSynthAudioProcessorEditor.h"
#include "engine/ParamDefinition.h"
#include "engine/PlainSynthAudioProcessor.h"
#include "tests/gui/GuiTestKit.h"
#include "tests/support/PlainParameter.h"

#include <gtest/gtest.h>

#include <memory>

namespace editortest
{
inline juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> position,
                                    juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                                    int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &target, &target, now, position, now, clicks, false);
}

class ProcessorFixture : public ::testing::Test
{
protected:
    juce::TemporaryFile settingsFolder;
    std::unique_ptr<PlainSynthAudioProcessor> processor;

    void SetUp() override
    {
        processor = std::make_unique<PlainSynthAudioProcessor>();
        ASSERT_TRUE (settingsFolder.getFile().createDirectory());
        processor->settingsFilePrefix = settingsFolder.getFile().getChildFile ("Brenvale").getFullPathName();
    }

    void TearDown() override
    {
        guitest::runMessageLoop (1);
        processor.reset();
        settingsFolder.getFile().deleteRecursively();
    }

    juce::File settingsFile() const { return juce::File (processor->settingsFilePrefix + "Settings.xml"); }

    juce::RangedAudioParameter& param (const char* id) const
    {
        auto* p = processor->parameterState.getParameter (id);
        if (p == nullptr)
            throw std::runtime_error (std::string ("no parameter ") + id);
        return *p;
    }

    // Sets a parameter as the host or a preset would (plain units).
    void setPlain (const char* id, float plain) const { setPlainParameter (*processor, id, plain); }

    float plain (const char* id) const
    {
        auto& p = param (id);
        return p.convertFrom0to1 (p.getValue());
    }
};

// A main window on its own, as the editor holds it.
class WindowFixture : public ProcessorFixture
{
protected:
    std::unique_ptr<MainWindow> window;

    void openWindow()
    {
        window = std::make_unique<MainWindow> (*processor);
        window->setBounds (0, 0, MainWindow::designWidth, MainWindow::designHeight);
    }

    void TearDown() override
    {
        window.reset();
        ProcessorFixture::TearDown();
    }

    quillmoor::SliderKnob& knob (int row) const
    {
        auto* k = window->knobs[(size_t) row].get();
        if (k == nullptr)
            throw std::runtime_error ("no knob in row " + std::to_string (row));
        return *k;
    }
};

// A main window shown in a real desktop window, so that mouse input reaches it through
// the window system's path.
class ShownWindowFixture : public WindowFixture
{
protected:
    std::unique_ptr<guitest::DesktopWindow> desktop;
    bool pointerMoved = false;

    void SetUp() override
    {
        WindowFixture::SetUp();
        openWindow();
        desktop = std::make_unique<guitest::DesktopWindow> (MainWindow::designWidth, MainWindow::designHeight);
        desktop->content.addAndMakeVisible (*window);
        window->setTopLeftPosition (0, 0);
    }

    void TearDown() override
    {
        if (window != nullptr && window->getPeer() != nullptr)
            guitest::release (*window, { 645.0f, 150.0f });
        // Out of the way of the windows other tests open on the same display.
        if (pointerMoved)
            juce::Desktop::setMousePosition ({ 1900, 1060 });
        desktop->content.removeAllChildren();
        window.reset();
        desktop.reset();
        ProcessorFixture::TearDown();
    }

    // JUCE asks the display where the pointer really is before it calls a control
    // "under the mouse", so the pointer moves as well as the events.
    void pointTo (juce::Point<float> p)
    {
        juce::Desktop::setMousePosition (window->localPointToGlobal (p).roundToInt());
        pointerMoved = true;
    }
    void hover (juce::Point<float> p) { pointTo (p); guitest::moveTo (*window, p); }
    void hover (juce::Component& c) { hover (window->getLocalPoint (&c, c.getLocalBounds().getCentre().toFloat())); }
    void press (juce::Point<float> p) { pointTo (p); guitest::press (*window, p); }
    void dragTo (juce::Point<float> p) { pointTo (p); guitest::dragTo (*window, p); }

    juce::Component* underMouse() const
    {
        return juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    }
};
}
