// The two colour schemes of the whole editor: the toggle, the theme pass over knobs,
// toolbar, panels and maker bar, the choice kept in the settings file, two editors in
// different schemes, and the embedded faces that fonts made by name resolve to.
#include "tests/gui/GuiTestKit.h"
#include "tests/gui/OpenEditorKit.h"

#include "presets/panels/PresetPanelColours.h"
#include "widgets/ColourSchemes.h"

#include <map>
#include <vector>

namespace
{
using namespace ParamRow;

struct SchemeLook
{
    const char* name;
    bool dark;
    juce::uint32 thumb, valueText, effectCentre, separator;
    const quillmoor::ColourSchemeWithAccent& scheme;
};

const SchemeLook darkLook { "dark", true, 0xff42a2ff, 0xffcccbab, 0xff323232, 0xffdddddd, quillmoor::darkColourScheme };
const SchemeLook lightLook { "light", false, 0xff4272ff, 0xff000000, 0xffaaaaff, 0xff111100, quillmoor::lightColourScheme };

juce::Colour pixelAtCentre (juce::Component& c)
{
    const auto image = c.createComponentSnapshot (c.getLocalBounds(), false);
    // The dial of a knob with a box below is the square at its top.
    return image.getPixelAt (image.getWidth() / 2, juce::jmin (image.getWidth(), image.getHeight()) / 2);
}

// The panel background the preset panels derive from a scheme.
juce::Colour panelBackgroundOf (const quillmoor::ColourSchemeWithAccent& scheme)
{
    quillmoor::LookAndFeel_SimplyCenteredTextButtons reference;
    reference.installColourScheme (scheme);
    quillmoor::derivePanelColours (&reference);
    return reference.findColour (quillmoor::panelBackgroundColourId);
}

// Records what of it gets painted on screen.
struct PaintProbe : juce::Component
{
    PaintProbe() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics& g) override { painted = painted.getUnion (g.getClipBounds()); }
    juce::Rectangle<int> painted;
};

class Theme : public OpenEditor
{
protected:
    void expectLook (MainWindow& w, const SchemeLook& look)
    {
        SCOPED_TRACE (look.name);
        EXPECT_EQ (w.themeToggle->getToggleState(), look.dark);
        EXPECT_EQ (w.colourMode, look.dark);
        EXPECT_EQ (w.separatorColour.getARGB(), look.separator);

        for (int r = 0; r < numParams; ++r)
        {
            auto* k = w.knobs[(size_t) r].get();
            if (k == nullptr)
                continue;
            SCOPED_TRACE (paramDefinitions[(size_t) r].id);
            EXPECT_EQ (k->findColour (juce::Slider::thumbColourId).getARGB(), look.thumb);
            if (auto* box = MainWindow::valueBoxOf (*k))
            {
                EXPECT_EQ (box->findColour (juce::Label::textColourId).getARGB(), look.valueText);
            }
            if (r >= delay && r <= mix)
            {
                EXPECT_EQ (k->findColour (juce::Slider::backgroundColourId).getARGB(), look.effectCentre);
            }
            if (r >= spread && r <= wetmix)
            {
                EXPECT_EQ (k->findColour (juce::Slider::backgroundColourId).getARGB(), 0xffaaaaffu);
            }
        }
        EXPECT_EQ (w.knobs[constrx]->findColour (juce::Slider::rotarySliderOutlineColourId).getARGB(), 0xffff0000u);

        // What the knobs show: the dial in the thumb colour (shaded), the effect knobs'
        // centres in the scheme's background, the choir knobs' always light.
        EXPECT_LE (guitest::channelDistance (pixelAtCentre (*w.knobs[ps1]), juce::Colour (look.thumb).darker (0.45f)), 8);
        EXPECT_EQ (pixelAtCentre (*w.knobs[delay]).getARGB(), look.effectCentre);
        EXPECT_EQ (pixelAtCentre (*w.knobs[spread]).getARGB(), 0xffaaaaffu);

        // The toggle keeps white off and black on in both schemes.
        auto& toggle = *w.themeToggle;
        EXPECT_EQ (toggle.findColour (juce::TextButton::buttonColourId).getARGB(), 0xffffffffu);
        EXPECT_EQ (toggle.findColour (juce::TextButton::buttonOnColourId).getARGB(), 0xff000000u);
        EXPECT_EQ (pixelAtCentre (toggle).getARGB(), look.dark ? 0xff000000u : 0xffffffffu);

        // The preset strip and both panels follow through the centred-buttons look.
        auto& centred = w.centredButtonsLookAndFeel;
        auto& toolbar = w.presetsToolbar;
        EXPECT_EQ (toolbar.panelLookAndFeel, &centred);
        for (auto* c : std::initializer_list<juce::Component*> { &toolbar, &toolbar.presetsPanel, &toolbar.programPanel })
            EXPECT_EQ (&c->getLookAndFeel(), &centred);
        EXPECT_EQ (centred.currentColourScheme.getUIColour (juce::LookAndFeel_V4::ColourScheme::windowBackground),
                   look.scheme.colours.getUIColour (juce::LookAndFeel_V4::ColourScheme::windowBackground));
        const auto panel = panelBackgroundOf (look.scheme);
        EXPECT_EQ (toolbar.presetsPanel.findColour (quillmoor::panelBackgroundColourId), panel);
        EXPECT_EQ (toolbar.programPanel.findColour (quillmoor::panelBackgroundColourId), panel);

        EXPECT_EQ (w.topBar.getColourMode(), look.dark);

        // Combo boxes copy their text colour into their label when their look changes.
        for (auto* box : { &w.voicesBox, &w.pbRangeBox })
        {
            auto* text = findChild<juce::Label> (*box);
            ASSERT_NE (text, nullptr);
            EXPECT_EQ (text->findColour (juce::Label::textColourId),
                       look.scheme.colours.getUIColour (juce::LookAndFeel_V4::ColourScheme::defaultText));
        }
    }

    void switchScheme() { clickOn (*window().themeToggle); }
};
}

TEST_F (Theme, WithoutSettingsTheEditorOpensDarkAndTheToggleSwitchesEverything)
{
    ASSERT_FALSE (settingsFile().exists());
    editor = showEditor (*processor);
    auto& w = window();
    expectLook (w, darkLook);

    PaintProbe probe;
    w.addAndMakeVisible (probe);
    probe.setBounds (w.getLocalBounds());
    guitest::runMessageLoopUntil ([&] { return probe.painted == w.getLocalBounds(); });
    probe.painted = {};

    switchScheme();
    guitest::runMessageLoopUntil ([&] { return probe.painted == w.getLocalBounds(); });
    expectLook (w, lightLook);
    EXPECT_EQ (probe.painted, w.getLocalBounds()) << "the whole window is drawn again";


    switchScheme();
    expectLook (w, darkLook);
    w.removeChildComponent (&probe);
}

TEST_F (Theme, TheChoiceIsStoredWhenTheWindowClosesAndRestoredWhenItOpens)
{
    for (const auto* start : { &darkLook, &lightLook })
    {
        SCOPED_TRACE (start->name);
        openEditor (start->dark);
        expectLook (window(), *start);
        switchScheme();
        closeEditor();

        GlobalSettings stored;
        stored.folder = processor->settingsFilePrefix;
        stored.load();
        EXPECT_EQ (stored.setColours, start->dark ? 0 : 1);

        editor = showEditor (*processor);
        expectLook (window(), start->dark ? lightLook : darkLook);
        closeEditor();
    }
}

TEST_F (Theme, ASwitchChangesNoBoundsAndNoParameterValue)
{
    openEditor (true);
    auto& w = window();
    // Something other than the defaults, so that a value written back would show.
    for (auto* id : { "ps1", "os", "tonguex", "delay", "voices", "choiron2" })
        setPlainValue (id, state().getParameter (id)->convertFrom0to1 (0.37f));

    auto everyBounds = [&]
    {
        std::vector<std::pair<juce::String, juce::Rectangle<int>>> all;
        std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
        {
            all.emplace_back (c.getComponentID() + "/" + c.getName(), c.getBoundsInParent());
            for (auto* child : c.getChildren())
                walk (*child);
        };
        walk (w);
        return all;
    };
    auto everyValue = [&]
    {
        std::vector<float> values;
        for (auto* p : processor->getParameters())
            values.push_back (p->getValue());
        return values;
    };

    const auto bounds = everyBounds();
    const auto values = everyValue();
    switchScheme();
    EXPECT_EQ (everyBounds(), bounds);
    EXPECT_EQ (everyValue(), values);
    switchScheme();
    EXPECT_EQ (everyBounds(), bounds);
    EXPECT_EQ (everyValue(), values);
}

// JUCE resolves fonts made by name through its process-wide default look-and-feel.
TEST_F (Theme, TwoEditorsInDifferentSchemesKeepTheirOwnColoursAndTheEmbeddedFaces)
{
    PlainSynthAudioProcessor secondProcessor;
    secondProcessor.settingsFilePrefix = processor->settingsFilePrefix;

    storeSettings (648, true);
    auto a = showEditor (*processor, { 40, 40 });
    storeSettings (648, false);
    auto b = showEditor (secondProcessor, { 40, 400 });
    auto& wa = *a->mainWindow;
    auto& wb = *b->mainWindow;

    // Fonts by name get the embedded face while a window lives, in both windows.
    auto* shared = dynamic_cast<quillmoor::SharedDefaultLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());
    ASSERT_NE (shared, nullptr);
    const juce::WeakReference<juce::LookAndFeel> sharedRef (shared);
    const auto embedded = shared->sansTypeface;
    EXPECT_EQ (juce::Font (12.0f).getTypefacePtr(), embedded);
    EXPECT_EQ (juce::Label().getFont().getTypefacePtr(), embedded);
    for (auto* w : { &wa, &wb })
    {
        EXPECT_EQ (w->ccStateLabel.getFont().getTypefacePtr(), embedded);
        // Its colours are never drawn: each window keeps its own look.
        EXPECT_EQ (&w->getLookAndFeel(), w->defaultLookAndFeel.get());
        EXPECT_EQ (&w->knobs[volume1]->getLookAndFeel(), w->defaultLookAndFeel.get());
    }

    expectLook (wa, darkLook);
    expectLook (wb, lightLook);

    // A switch in one never reaches the other.
    auto bKnob = [&] { return wb.knobs[volume1]->createComponentSnapshot (wb.knobs[volume1]->getLocalBounds()); };
    const auto bKnobBefore = bKnob();
    clickOn (*wa.themeToggle);
    expectLook (wa, lightLook);
    expectLook (wb, lightLook);
    clickOn (*wb.themeToggle);
    expectLook (wa, lightLook);
    expectLook (wb, darkLook);
    clickOn (*wa.themeToggle);
    expectLook (wa, darkLook);
    expectLook (wb, darkLook);
    clickOn (*wb.themeToggle);
    const auto bKnobAfter = bKnob();
    for (int y = 0; y < bKnobAfter.getHeight(); ++y)
        for (int x = 0; x < bKnobAfter.getWidth(); ++x)
            ASSERT_EQ (bKnobAfter.getPixelAt (x, y).getARGB(), bKnobBefore.getPixelAt (x, y).getARGB()) << x << "," << y;

    // One closes; the other keeps its scheme and its fonts.
    a.reset();
    guitest::runMessageLoop();
    expectLook (wb, lightLook);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), shared);
    EXPECT_EQ (juce::Font (12.0f).getTypefacePtr(), embedded);
    EXPECT_EQ (wb.ccStateLabel.getFont().getTypefacePtr(), embedded);

    // The last one closes: no default is left pointing at what is gone.
    b.reset();
    guitest::runMessageLoop();
    EXPECT_EQ (sharedRef.get(), nullptr);
    EXPECT_EQ (dynamic_cast<quillmoor::PellicorLookAndFeel_V2*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    EXPECT_NE (juce::Font (12.0f).getTypefacePtr(), embedded);
}
