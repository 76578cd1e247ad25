#include "tests/unit/PresetFixture.h"

// The parameter state's undo history: what counts as a step, and that undo and redo give
// back exactly the values they stored.
class UndoHistory : public PresetFixture
{
protected:
    juce::UndoManager& undo() { return processor->undoManager; }

    // The parameter state's timer: parameter values into the tree, recorded for undo.
    void flush() { state().copyState(); }

    juce::var treeValue (const juce::String& id)
    {
        return state().state.getChildWithProperty ("id", id)["value"];
    }

    // A value as a preset file or a host's state brings it: into the tree, not recorded.
    void storeFromFile (const juce::String& id, double value)
    {
        state().state.getChildWithProperty ("id", id).setProperty ("value", value, nullptr);
        flush();
        undo().clearUndoHistory();
    }

    // One edit as a knob makes it: a gesture of its own, hence a transaction of its own.
    void gestureEdit (const juce::String& id, float plainValue)
    {
        juce::ParameterAttachment knob (*state().getParameter (id), [] (float) {}, &undo());
        knob.setValueAsCompleteGesture (plainValue);
        flush();
    }
};

// Undo puts the stored value back into the tree; the parameter takes it through its
// normalised value. Unless that round trip is exact, the timer writes the difference back
// as a new step, which also throws the redo step away.
TEST_F (UndoHistory, UndoAndRedoGiveBackTheExactValues)
{
    juce::Random random (0x5eed);
    int checked = 0;

    for (auto* p : processor->getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);
        const auto& range = parameter->getNormalisableRange();
        const auto id = parameter->paramID;

        for (int i = 0; i < 150; ++i)
        {
            // Any value a file of ours may hold (stepped rows hold their steps).
            double fromFile = range.start + (range.end - range.start) * random.nextDouble();
            if (range.interval > 0.0f)
                fromFile = range.snapToLegalValue ((float) fromFile);
            storeFromFile (id, fromFile);
            const auto stored = treeValue (id);
            const float before = plainValue (id);
            ASSERT_EQ ((float) (double) stored, before) << id << " " << fromFile;

            const float edited = parameter->convertFrom0to1 (random.nextFloat());
            if (edited == before)
                continue;
            gestureEdit (id, edited);
            const float after = plainValue (id);
            ASSERT_EQ (undo().getUndoDescriptions().size(), 1) << id;

            undo().undo();
            flush();
            EXPECT_EQ (plainValue (id), before) << id << " " << fromFile;
            EXPECT_EQ (treeValue (id), stored) << id << " " << fromFile;
            EXPECT_EQ (undo().getUndoDescriptions().size(), 0) << id << " " << fromFile;
            ASSERT_EQ (undo().getRedoDescriptions().size(), 1) << id << " " << fromFile;

            undo().redo();
            flush();
            EXPECT_EQ (plainValue (id), after) << id << " " << fromFile;
            EXPECT_EQ (undo().getUndoDescriptions().size(), 1) << id << " " << fromFile;
            EXPECT_FALSE (undo().canRedo()) << id << " " << fromFile;
            ++checked;
        }
    }

    EXPECT_GT (checked, 9000);
}

// A host's restore starts a new history: nothing before it can be undone or redone, also
// not a change that the parameter state had not yet recorded.
TEST_F (UndoHistory, HostRestoreStartsANewHistory)
{
    const juce::String id ("ps1");
    gestureEdit (id, 0.2f);
    juce::MemoryBlock block;
    processor->getStateInformation (block);

    gestureEdit (id, 0.6f);
    gestureEdit (id, 0.8f);
    ASSERT_EQ (undo().getUndoDescriptions().size(), 3);
    undo().undo(); // leaves undo and redo steps
    ASSERT_TRUE (undo().canUndo() && undo().canRedo());
    // A learned controller or the host moves another parameter just before the restore.
    auto* other = state().getParameter ("pt1");
    other->setValueNotifyingHost (0.9f);

    processor->setStateInformation (block.getData(), (int) block.getSize());
    flush();
    EXPECT_FALSE (undo().canUndo());
    EXPECT_FALSE (undo().canRedo());
    EXPECT_FLOAT_EQ (plainValue (id), 0.2f);
    EXPECT_FLOAT_EQ (plainValue ("pt1"), 0.0f);

    EXPECT_FALSE (undo().undo());
    EXPECT_FALSE (undo().redo());
    flush();
    EXPECT_FLOAT_EQ (plainValue (id), 0.2f);

    // The first edit after it undoes to the restored value, and no further.
    gestureEdit (id, 0.9f);
    EXPECT_EQ (undo().getUndoDescriptions().size(), 1);
    undo().undo();
    flush();
    EXPECT_FLOAT_EQ (plainValue (id), 0.2f);
    EXPECT_FALSE (undo().canUndo());
}

// Every change of the parameter state is recorded, whoever makes it; a knob's gesture opens
// a step of its own, changes without a gesture (automation, learned controllers) join the
// step that is open.
TEST_F (UndoHistory, EditsFromEverySourceAreRecorded)
{
    const float start = plainValue ("ps1");

    // The host's automation.
    state().getParameter ("ps1")->setValueNotifyingHost (0.25f);
    flush();
    ASSERT_EQ (undo().getUndoDescriptions().size(), 1);

    // A learned controller, through the processor's own block.
    auto* learned = state().getParameter ("pt1");
    const float learnedStart = plainValue ("pt1");
    ASSERT_GE (processor->ccLearnManager.bindParameter (learned, 20), 0);
    processor->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> audio (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 127), 0);
    processor->processBlock (audio, midi);
    flush();
    ASSERT_FLOAT_EQ (plainValue ("pt1"), 1.0f);
    EXPECT_EQ (undo().getUndoDescriptions().size(), 1);

    // A knob.
    gestureEdit ("ps1", 0.75f);
    EXPECT_EQ (undo().getUndoDescriptions().size(), 2);

    undo().undo();
    flush();
    EXPECT_FLOAT_EQ (plainValue ("ps1"), 0.25f);
    undo().undo();
    flush();
    EXPECT_EQ (plainValue ("ps1"), start);
    EXPECT_EQ (plainValue ("pt1"), learnedStart);
    EXPECT_FALSE (undo().canUndo());
    EXPECT_EQ (undo().getRedoDescriptions().size(), 2);
}
