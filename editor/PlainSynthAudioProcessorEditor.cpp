#include "editor/PlainSynthAudioProcessorEditor.h"
#include "engine/PlainSynthAudioProcessor.h"

PlainSynthAudioProcessorEditor::PlainSynthAudioProcessorEditor (PlainSynthAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      synthProcessor (p)
{
    setResizable (true, true);
    // Limits keep the transform invertible and the window within what X11 can map; the
    // aspect lets a host propose sizes close to what resized() settles on.
    setResizeLimits (GlobalSettings::minimumWidth, heightForWidth (GlobalSettings::minimumWidth),
                     GlobalSettings::maximumWidth, heightForWidth (GlobalSettings::maximumWidth));
    getConstrainer()->setFixedAspectRatio ((double) MainWindow::designWidth / (double) MainWindow::designHeight);

    settings.folder = p.settingsFilePrefix;
    settings.load();

    const int width = GlobalSettings::acceptedWidth (settings.windowWidth);
    setSize (width, heightForWidth (width));

    mainWindow = std::make_unique<MainWindow> (p);
    addAndMakeVisible (*mainWindow);
    // The size above came before the window existed, so it is laid out now.
    resized();
}

PlainSynthAudioProcessorEditor::~PlainSynthAudioProcessorEditor() = default;

void PlainSynthAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff808080));
}

void PlainSynthAudioProcessorEditor::resized()
{
    if (mainWindow == nullptr)
        return;

    // A host may set any size through its own window; only sane widths are taken.
    const int width = juce::jlimit (GlobalSettings::minimumWidth, GlobalSettings::maximumWidth, getWidth());
    const int height = heightForWidth (width);
    const bool corrected = width != getWidth() || height != getHeight();

    mainWindow->setBounds (0, 0, MainWindow::designWidth, MainWindow::designHeight);
    mainWindow->windowWidth = width;

    if (mainWindow->isVisible())
    {
        mainWindow->setTransform (juce::AffineTransform::scale ((float) width / (float) MainWindow::designWidth));
        setBounds (getX(), getY(), width, height);
    }

    // A host's wrapper that is resizing us ignores our own correction of the height;
    // tell it again once its resize is over, so that its window follows.
    if (corrected)
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<juce::Component> (this)]
        {
            if (auto* editor = safe.getComponent())
                if (auto* parent = editor->getParentComponent())
                    parent->childBoundsChanged (editor);
        });
}
