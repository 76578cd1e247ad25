// Every control moves its parameter and follows it; the pitch knobs snap off-grid values; opening
// the editor changes no value; double-click and Alt-click return to defaults; only the reference
// tuning takes typed values.
#include "tests/gui/EditorTestKit.h"
#include "tests/support/OddValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace editortest;

namespace
{
// Plain value on a grid starting at the range's start, as a slider snaps it.
double snapped (double v, double start, double interval)
{
    return interval > 0.0 ? start + interval * std::floor ((v - start) / interval + 0.5) : v;
}

// The normalised value of a plain value, from the table's range and skew.
double normalisedFromTable (int row, double plain)
{
    const auto& d = paramDefinitions[(size_t) row];
    return std::pow ((plain - d.minimum) / (d.maximum - d.minimum), paramSkew (row));
}

double plainFromTable (int row, double normalised)
{
    const auto& d = paramDefinitions[(size_t) row];
    return d.minimum + (d.maximum - d.minimum) * std::pow (normalised, 1.0 / paramSkew (row));
}

struct ParameterEvents : public juce::AudioProcessorListener
{
    std::vector<std::pair<int, float>> changes;
    std::vector<int> gestures, gestureEnds;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { changes.emplace_back (index, value); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { gestures.push_back (index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { gestureEnds.push_back (index); }
};

class MainWindowBindings : public WindowFixture {};
}

TEST_F (MainWindowBindings, EveryKnobMovesItsParameterAndFollowsIt)
{
    openWindow();

    for (int row = 0; row < numParams; ++row)
    {
        auto* k = window->knobs[(size_t) row].get();
        if (k == nullptr)
            continue;

        const auto& d = paramDefinitions[(size_t) row];
        SCOPED_TRACE (d.id);
        auto& p = param (d.id);
        // The two pitch knobs step in semitones of the +-36 scale.
        const bool pitch = row == ParamRow::ps1 || row == ParamRow::pe1;
        const double interval = pitch ? 1.0 / 72.0 : d.interval;

        // The control moves the parameter: 30 % along the range, on the row's grid.
        const double v = snapped (d.minimum + 0.3 * (d.maximum - d.minimum), d.minimum, interval);
        k->setValue (v, juce::sendNotificationSync);
        EXPECT_NEAR (p.getValue(), normalisedFromTable (row, v), 2e-6);

        // The parameter, set as automation or a preset would, moves the control.
        p.setValueNotifyingHost (0.75f);
        EXPECT_NEAR (k->getValue(), snapped (plainFromTable (row, 0.75), d.minimum, d.interval),
                     1e-5 * (d.maximum - d.minimum));
    }
}

TEST_F (MainWindowBindings, TogglesAndSelectorsMoveTheirParametersAndFollowThem)
{
    openWindow();
    auto& w = *window;
    const std::pair<juce::Button*, const char*> toggles[] = {
        { &w.octaveToggle, "md1" }, { &w.chaosToggle, "chaoson" }, { &w.choirDarkToggle, "choiron2" },
        { &w.choirBrightToggle, "choiron3" }, { &w.choirMidToggle, "choiron4" }, { &w.fxToggle, "fxon" },
        { &w.mouthToggle, "physimouth" }, { &w.auxEnvelopeToggle, "env2on" }, { &w.loopToggle, "loop2" },
    };

    for (const auto& [toggle, id] : toggles)
    {
        SCOPED_TRACE (id);
        for (bool on : { true, false })
        {
            toggle->setToggleState (on, juce::sendNotificationSync);
            EXPECT_EQ (param (id).getValue(), on ? 1.0f : 0.0f);
            param (id).setValueNotifyingHost (on ? 0.0f : 1.0f);
            EXPECT_EQ (toggle->getToggleState(), ! on);
        }
    }

    const std::tuple<juce::ComboBox*, const char*, int> boxes[] = { { &w.pbRangeBox, "pbrange", 1 }, { &w.voicesBox, "voices", 2 } };
    for (const auto& [box, id, first] : boxes)
    {
        SCOPED_TRACE (id);
        for (int i = 0; i < box->getNumItems(); ++i)
        {
            box->setSelectedItemIndex (i, juce::sendNotificationSync);
            EXPECT_FLOAT_EQ (plain (id), (float) (first + i));
        }
        setPlain (id, (float) first + 3.0f);
        EXPECT_EQ (box->getText(), juce::String (first + 3));
    }
}

// An off-grid pitch moves onto its semitone as an edit the host hears (in a gesture, so its own
// display follows) once the editor is on screen, not while it is only built; one already on its
// semitone is neither written nor announced.
TEST_F (MainWindowBindings, PitchKnobsSnapOnlyOffGridValuesAndTellTheHostAsAnEdit)
{
    struct Case { const char* id; int row; float before; float after; bool announced; };
    const Case cases[] = {
        { "ps1", ParamRow::ps1, 0.3f, 22.0f / 72.0f, true },
        { "pe1", ParamRow::pe1, 0.81f, 58.0f / 72.0f, true },
        { "ps1", ParamRow::ps1, 0.13f, 9.0f / 72.0f, true },
        { "ps1", ParamRow::ps1, 0.5f, 0.5f, false },
        { "pe1", ParamRow::pe1, (float) (53.0 / 72.0), (float) (53.0 / 72.0), false },
        // 22/72 as a text of six places, as a host or a hand-written state may keep it.
        { "ps1", ParamRow::ps1, 0.305556f, 0.305556f, false },
        { "pe1", ParamRow::pe1, 0.0f, 0.0f, false },
        { "pe1", ParamRow::pe1, 1.0f, 1.0f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.id) + " at " + std::to_string (c.before));
        window.reset();
        param ("ps1").setValueNotifyingHost (0.5f);
        param ("pe1").setValueNotifyingHost (0.5f);
        param (c.id).setValueNotifyingHost (c.before);

        ParameterEvents events;
        processor->addListener (&events);
        openWindow();
        EXPECT_FLOAT_EQ (param (c.id).getValue(), c.before) << "moved by an editor not yet shown";
        EXPECT_TRUE (events.changes.empty());
        guitest::DesktopWindow desktop (MainWindow::designWidth, MainWindow::designHeight);
        desktop.content.addAndMakeVisible (*window);
        desktop.content.removeAllChildren();
        desktop.content.addAndMakeVisible (*window); // shown again: nothing more
        processor->removeListener (&events);
        desktop.content.removeAllChildren();

        EXPECT_FLOAT_EQ (param (c.id).getValue(), c.after);
        EXPECT_EQ (knob (c.row).getInterval(), 1.0 / 72.0);

        if (c.announced)
        {
            ASSERT_EQ (events.changes.size(), 1u);
            EXPECT_EQ (events.changes[0].first, c.row);
            EXPECT_FLOAT_EQ (events.changes[0].second, c.after);
            EXPECT_EQ (events.gestures, std::vector<int> { c.row });
            EXPECT_EQ (events.gestureEnds, std::vector<int> { c.row });
        }
        else
        {
            EXPECT_TRUE (events.changes.empty()) << events.changes.size() << " values announced, the first of row "
                                                 << events.changes.front().first;
            EXPECT_TRUE (events.gestures.empty());
        }
    }
}

// Opening and closing the editor leaves every value as it was and tells the host of none: an
// editor a host builds before it restores a song must leave it nothing to report back.
TEST_F (MainWindowBindings, OpeningAndClosingTheEditorChangesAndAnnouncesNoValue)
{
    for (int row = 0; row < numParams; ++row)
        setPlain (paramDefinitions[(size_t) row].id, (float) oddvalues::plain (row));

    std::vector<float> before;
    for (int row = 0; row < numParams; ++row)
        before.push_back (param (paramDefinitions[(size_t) row].id).getValue());

    ParameterEvents events;
    processor->addListener (&events);
    {
        guitest::DesktopWindow desktop (1296, 669);
        auto editor = std::make_unique<PlainSynthAudioProcessorEditor> (*processor);
        desktop.content.addAndMakeVisible (*editor);
        auto& w = *editor->mainWindow;
        // The fader's first run is posted by the constructor: one message-loop turn after it.
        ASSERT_TRUE (guitest::runMessageLoopUntil ([&] { return w.oscilloscope.getAlpha() < 1.0f; }));
        desktop.content.removeAllChildren();
    }
    guitest::runMessageLoop();
    processor->removeListener (&events);

    for (int row = 0; row < numParams; ++row)
        EXPECT_EQ (param (paramDefinitions[(size_t) row].id).getValue(), before[(size_t) row]) << paramDefinitions[(size_t) row].id;

    for (const auto& [index, value] : events.changes)
        ADD_FAILURE() << "announced " << (index < numParams ? paramDefinitions[(size_t) index].id : "another parameter")
                      << " = " << value;
    EXPECT_TRUE (events.gestures.empty());
}

TEST_F (MainWindowBindings, DoubleClickAndAltClickSetTheDefault)
{
    openWindow();
    struct Case { int row; const char* id; float away; float expected; const char* text; };
    const Case cases[] = {
        { ParamRow::midq, "midq", 1.5f, 0.4f, nullptr },     // the stored default 0 lies below the range
        { ParamRow::mstrlphz, "mstrlphz", 700.0f, 4000.0f, nullptr },
        { ParamRow::a4tune, "a4tune", 0.5f, 0.0f, "440.00 Hz" },
        { ParamRow::volume1, "volume1", 0.2f, 1.0f, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto& k = knob (c.row);
        const auto centre = k.getLocalBounds().getCentre().toFloat();

        setPlain (c.id, c.away);
        k.mouseDoubleClick (mouseEvent (k, centre, juce::ModifierKeys::leftButtonModifier, 2));
        EXPECT_NEAR (plain (c.id), c.expected, 1e-4);

        setPlain (c.id, c.away);
        k.mouseDown (mouseEvent (k, centre, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier)));
        k.mouseUp (mouseEvent (k, centre, juce::ModifierKeys::altModifier));
        EXPECT_NEAR (plain (c.id), c.expected, 1e-4);

        if (c.text != nullptr)
        {
            EXPECT_EQ (MainWindow::valueBoxOf (k)->getText(), c.text);
        }
    }
}

// What is typed into a value box and holds no number, or no finite one, leaves its value as it
// was, in every value box the editor lets the user type into.
TEST_F (MainWindowBindings, ATypedTextThatIsNoNumberKeepsTheValue)
{
    openWindow();
    int editableBoxes = 0;

    for (int row = 0; row < numParams; ++row)
    {
        auto* k = window->knobs[(size_t) row].get();
        auto* box = k != nullptr ? MainWindow::valueBoxOf (*k) : nullptr;
        if (box == nullptr || ! (box->isEditableOnSingleClick() || box->isEditableOnDoubleClick()))
            continue;
        ++editableBoxes;

        const auto& def = paramDefinitions[(size_t) row];
        auto* p = window->parameterState.getParameter (def.id);
        p->setValueNotifyingHost (0.75f);
        const auto value = p->getValue();
        const auto shown = box->getText();

        for (const auto* text : { " ", "", "abc", "Hz", "-", ".", "nan", "inf", "-inf", "1e999" })
        {
            box->showEditor();
            auto* editor = box->getCurrentTextEditor();
            ASSERT_NE (editor, nullptr) << def.id;
            editor->setText (text, false);
            box->hideEditor (false);
            EXPECT_EQ (p->getValue(), value) << def.id << " '" << text << "'";
            EXPECT_EQ (box->getText(), shown) << def.id << " '" << text << "'";
        }
    }

    EXPECT_GT (editableBoxes, 0);
}

TEST_F (MainWindowBindings, OnlyTheReferenceTuningTakesTypedValues)
{
    openWindow();

    for (int row = 0; row < numParams; ++row)
    {
        auto* k = window->knobs[(size_t) row].get();
        if (k == nullptr)
            continue;
        if (auto* box = MainWindow::valueBoxOf (*k))
        {
            const bool editable = box->isEditableOnSingleClick() || box->isEditableOnDoubleClick();
            EXPECT_EQ (editable, row == ParamRow::a4tune) << paramDefinitions[(size_t) row].id;
        }
    }

    // Typed through the row's own text rule: a frequency in Hz, clamped to +-1 semitone.
    auto* box = MainWindow::valueBoxOf (knob (ParamRow::a4tune));
    ASSERT_NE (box, nullptr);
    struct Typed { const char* text; float value; const char* shown; };
    const Typed typed[] = { { "466.16", 1.0f, "466.16 Hz" }, { "415.3 Hz", -1.0f, "415.30 Hz" }, { "880", 1.0f, "466.16 Hz" },
                            { "452.893", 0.5f, "452.89 Hz" } };
    for (const auto& t : typed)
    {
        box->showEditor();
        auto* editor = box->getCurrentTextEditor();
        ASSERT_NE (editor, nullptr) << t.text;
        editor->setText (t.text, false);
        box->hideEditor (false);
        EXPECT_NEAR (plain ("a4tune"), t.value, 1e-3) << t.text;
        EXPECT_EQ (box->getText(), t.shown) << t.text;
    }
}
