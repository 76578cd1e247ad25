// The panel behind the controls, the 40 ms timer (help box, lamps, rate label, learn
// label) and the help box itself.
#include "editor/HelpTexts.h"
#include "editor/MainWindow.h"
#include "engine/PlainSynthAudioProcessor.h"
#include "widgets/ColourSchemes.h"

#include <cmath>

namespace
{
using UI = juce::LookAndFeel_V4::ColourScheme::UIColour;

bool sameScheme (const quillmoor::PellicorLookAndFeel_V2& lf, const quillmoor::ColourSchemeWithAccent& scheme)
{
    return lf.currentColourScheme == scheme.colours && lf.accentColour == scheme.accent;
}

// Black on a light text colour, white on a dark one: a faint backdrop that shows in
// either scheme.
juce::Colour backdropFor (juce::Colour text, juce::uint8 alpha)
{
    const auto r = text.getFloatRed(), g = text.getFloatGreen(), b = text.getFloatBlue();
    const auto brightness = std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
    return (brightness >= 0.5f ? juce::Colours::black : juce::Colours::white).withAlpha (alpha);
}

// A section caption reading upwards from its baseline start.
void drawCaption (juce::Graphics& g, const juce::Font& font, float x, float y, const juce::String& text)
{
    const juce::Graphics::ScopedSaveState state (g);
    g.setFont (font.withExtraKerningFactor (0.05f));
    g.addTransform (juce::AffineTransform::rotation (-1.57f, x, y));
    g.drawSingleLineText (text, (int) x, (int) y);
}

// Dashes of 3 with gaps of 3, each dash's outline stroked at half the line thickness.
void addDashedLine (juce::Path& outlines, std::initializer_list<juce::Point<float>> points, float thickness)
{
    juce::Path line;
    line.startNewSubPath (*points.begin());
    for (auto p = points.begin() + 1; p != points.end(); ++p)
        line.lineTo (*p);

    const float dashes[] { 3.0f, 3.0f };
    juce::Path dashed, outline;
    juce::PathStrokeType (thickness).createDashedStroke (dashed, line, dashes, 2);
    juce::PathStrokeType (thickness * 0.5f).createStrokedPath (outline, dashed);
    outlines.addPath (outline);
}

// An input that is not a number lights nothing.
float finiteOrZero (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

// What a lamp shows for an input x: a meter glides toward x and turns from blue-grey to
// red; a round lamp goes from black to orange. Returns whether anything changed.
bool showOnLamp (quillmoor::PassiveLed& lamp, float x)
{
    x = finiteOrZero (x);
    const auto oldColour = lamp.colour;
    const auto oldLevel = lamp.level;

    if (lamp.barStyle)
    {
        lamp.level = 0.2f * x + 0.8f * lamp.level;
        if (std::abs (lamp.level) <= 1.0e-9f)
            lamp.level = 0.0f;

        const auto hue = juce::jmax (0.0f, (1.0f - std::sqrt (juce::jmax (0.0f, x))) * 0.59f);
        lamp.colour = juce::Colour::fromHSV (hue, 0.8f * x + 0.2f, 0.8f * x + 0.2f, 1.0f);
    }
    else
    {
        x = juce::jlimit (0.0f, 1.0f, x);
        lamp.colour = juce::Colour ((juce::uint8) (int) (255.0f * x), (juce::uint8) ((int) (128.0f * x) % 256), (juce::uint8) 4);
    }

    return lamp.colour != oldColour || lamp.level != oldLevel;
}
}

//==============================================================================
void MainWindow::paint (juce::Graphics& g)
{
    const auto& scheme = defaultLookAndFeel->currentColourScheme;
    const auto background = scheme.getUIColour (UI::windowBackground);

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.fillAll (background);

    if (sameScheme (*defaultLookAndFeel, quillmoor::lightColourScheme))
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x44ffdd00), 324.0f, 0.0f,
                                                 background.withAlpha ((juce::uint8) 0x40), 324.0f, 334.8f, false));
        g.fillAll();
        lineThickness = 0.9f;
    }
    else
    {
        lineThickness = 0.5f;
    }

    const auto t = lineThickness;

    // A tick repaints a few small areas; what lies outside them is not even laid out.
    const auto shows = [&g] (juce::Rectangle<float> area) { return g.clipRegionIntersects (area.getSmallestIntegerContainer()); };

    // Band behind the vowel-pad row.
    g.setColour (colourMode ? background.darker (0.2f) : juce::Colour (0x44ffffff));
    g.fillRect (441, 156, 207, 48);

    separatorColour = scheme.getUIColour (UI::defaultText);
    g.setColour (separatorColour);

    // The captions read upwards from their baselines, within 14 units left of them.
    if (shows ({ 0.0f, 0.0f, 18.0f, 90.0f }))
        drawCaption (g, font14, 12.0f, 84.0f, "pitch");
    if (shows ({ 140.0f, 0.0f, 22.0f, 90.0f }))
        drawCaption (g, font14, 156.0f, 84.0f, "glottis");

    g.setFont (font12.withExtraKerningFactor (0.05f));
    g.drawText ("PB", juce::Rectangle<float> (6.0f, 9.0f, 18.0f, 12.0f), juce::Justification::left, false);

    if (shows ({ 384.0f, 0.0f, 48.0f, 8.0f }))
        g.drawImageWithin (titleImage, 384, 0, 48, 8, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);

    g.setFont (font12.withExtraKerningFactor (0.01f));
    for (auto [text, area, justification] : { std::tuple { "[breath noise]", juce::Rectangle<float> (558.0f, 33.0f, 66.0f, 12.0f), juce::Justification::centred },
                                              std::tuple { "physimouth", juce::Rectangle<float> (459.0f, 135.0f, 60.0f, 12.0f), juce::Justification::left } })
        if (shows (area))
            g.drawText (text, area, justification, true);

    g.fillRect (144.0f, 0.0f, t, 96.0f);
    g.fillRect (282.0f, 0.0f, t, 96.0f);
    g.fillRect (0.0f, 204.0f, 648.0f, t);
    g.fillRect (441.0f, 27.0f, t, 225.0f);
    g.fillRect (choirLineX, 204.0f, t, 48.0f);

    g.setFont (font9);
    g.drawText ("channels", juce::Rectangle<float> ((float) choirToggleX, 204.0f, 36.0f, 12.0f), juce::Justification::left, true);

    g.fillRect (345.0f, 207.0f, 0.25f, 42.0f);
    g.fillRect (0.0f, 252.0f, 648.0f, t);

    if (const auto& dashes = dashOutlines (t); shows (dashes.getBounds()))
        g.fillPath (dashes);

    // LFO routing: one line with an arrow up to each amount knob.
    g.setColour (separatorColour.withAlpha ((juce::uint8) 0xcc));
    g.fillRect (lfoArrowX[0] - 108.0f, lfoLineY, lfoArrowX[3] - lfoArrowX[0] + 108.0f, t);
    for (size_t i = 0; i < 3; ++i)
        if (shows ({ lfoArrowX[i] - 6.0f, lfoLineY - 37.0f, 14.0f, 38.0f }))
            g.drawArrow ({ lfoArrowX[i] + 6.0f, lfoLineY, lfoArrowX[i] - 3.0f, lfoLineY - 36.0f }, t, 4.0f, 4.0f);

    const auto textColour = defaultLookAndFeel->findColour (juce::Label::textColourId);

    if (knobs[ParamRow::constrx] != nullptr && knobs[ParamRow::varirate] != nullptr && shows ({ 584.0f, 120.0f, 64.0f, 32.0f }))
    {
        g.setColour (textColour.withAlpha ((juce::uint8) 0x80));
        g.fillRect (585.0f, 135.0f, 9.0f, t);
        g.drawArrow ({ 594.0f, 135.0f, 602.1f, 126.0f }, t, 4.0f, 4.0f);
        g.drawSingleLineText ("babble!", 603, 147);
    }

    g.setColour (juce::Colour (0xaa111111));
    g.fillRect (keyboard.getBounds().toFloat().expanded (6.0f, 3.0f));

    g.setColour (backdropFor (textColour, 0x24));
    for (auto* preview : { static_cast<juce::Component*> (&waveView), static_cast<juce::Component*> (&oscilloscope) })
        if (const auto backdrop = preview->getBounds().toFloat().expanded (6.0f, 0.0f); shows (backdrop))
            g.fillRoundedRectangle (backdrop, 18.0f);
}

const juce::Path& MainWindow::dashOutlines (float thickness)
{
    if (dashOutlinePath.isEmpty() || thickness != dashOutlineThickness)
    {
        dashOutlinePath.clear();
        addDashedLine (dashOutlinePath, { { 1.62f, 27.0f }, { 282.0f, 27.0f } }, thickness);
        addDashedLine (dashOutlinePath, { { 378.0f, 0.0f }, { 378.0f, 27.0f }, { 648.0f, 27.0f } }, thickness);
        addDashedLine (dashOutlinePath, { { 540.0f, 27.0f }, { 540.0f, 87.0f }, { 648.0f, 87.0f } }, thickness);
        dashOutlineThickness = thickness;
    }
    return dashOutlinePath;
}

//==============================================================================
void MainWindow::timerCallback()
{
    updateHelpBox();
    updateLamps();
    modRateLabel.setText ("Mod: " + juce::String (processor.modRateDisplayValue.load (std::memory_order_relaxed), 1) + " Hz",
                          juce::dontSendNotification);
    updateLearnLabel();
}

void MainWindow::updateHelpBox()
{
    if (! myToolTipWindow.isShowing())
        return;

    // The first child under the mouse, or being dragged, is the one explained.
    for (auto* child : getChildren())
    {
        if (! child->isMouseOverOrDragging (true))
            continue;

        // A drag that has left its control says nothing until it returns.
        myToolTipWindow.setText (child->isMouseOver (true) ? quillmoor::helpTexts::lookUp (child->getComponentID())
                                                           : juce::String());
        return;
    }

    myToolTipWindow.setText ({});
}

void MainWindow::updateLamps()
{
    const auto lfo = (processor.lfoDisplayValue.load (std::memory_order_relaxed) + 1.0f) * 0.5f;
    const auto lfoWhen = [this, lfo] (const char* amountId)
    {
        const auto* amount = parameterState.getRawParameterValue (amountId);
        return amount != nullptr && amount->load (std::memory_order_relaxed) > 0.001f ? lfo : 0.0f;
    };

    const bool variLfoRuns = normalisedValue ("varirate") > 0.1f && physimouthOn && characterLfoOn;
    const auto variLfo = variLfoRuns ? (processor.variLfoDisplayValue.load (std::memory_order_relaxed) + 1.0f) * 0.5f : 0.0f;

    const std::pair<quillmoor::PassiveLed*, float> inputs[] {
        { &lfoPitchLamp, lfoWhen ("lfoend") },
        { &lfoTightLamp, lfoWhen ("lfoquantize") },
        { &lfoGainLamp, lfoWhen ("lfovolume") },
        { &variLfoLamp, variLfo },
        { &outputMeter, processor.outputPeakLevel.load (std::memory_order_relaxed) },
    };

    // A lamp that shows what it showed is left alone: an idle panel repaints nothing.
    for (auto [lamp, x] : inputs)
        if (showOnLamp (*lamp, x))
            lamp->repaint();
}

void MainWindow::updateLearnLabel()
{
    // "Waiting CC..." blinks red while a knob waits for a controller.
    const bool waiting = std::any_of (learnAttachments.begin(), learnAttachments.end(),
                                      [] (const auto& a) { return a->isTimerRunning(); });
    ccStateLabel.setVisible (waiting);

    if (waiting)
    {
        ++ccBlinkCounter;
        ccStateLabel.setColour (juce::Label::textColourId, ccBlinkCounter % 10 == 0 ? findColour (juce::Label::textColourId, false)
                                                                                   : juce::Colour (0xffff0000));
    }
    else
    {
        ccBlinkCounter = 0;
    }

    // A save of the mappings that failed at the map's own tick (or while no editor was open).
    if (! learnAttachments.empty())
        learnAttachments.front()->reportUnsavedMappings();
}

//==============================================================================
void MainWindow::myToolTipWindow::setText (const juce::String& newText)
{
    if (newText == text)
        return;

    text = newText;
    repaint();
}

void MainWindow::myToolTipWindow::paint (juce::Graphics& g)
{
    const auto c = getLookAndFeel().findColour (juce::Label::textColourId);

    g.setColour (backdropFor (c, 0x1a));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);

    if (text.isEmpty())
        return;

    g.setColour (c);
    g.setFont (10.4f);
    g.drawFittedText (text, 4, 0, juce::jmax (0, getWidth() - 8), getHeight(), juce::Justification::topLeft, 5, 0.9f);
}
