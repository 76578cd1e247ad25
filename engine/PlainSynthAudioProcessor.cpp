#include "engine/PlainSynthAudioProcessor.h"
#include "engine/ParameterText.h"

namespace
{
    // MERGE: stand-in for PresetManager::getUserPresetFolder() (the preset manager also creates
    // the folder). When the preset library is merged, call that instead and delete this function.
    juce::File userPresetFolder()
    {
        auto folder = juce::File::getSpecialLocation (juce::File::userMusicDirectory)
                          .getChildFile ("Quillmoor").getChildFile ("Brenvale Synth");
        folder.createDirectory();
        return folder;
    }
}

PlainSynthAudioProcessor::PlainSynthAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameterState (*this, &undoManager, "Brenvale", createParameterLayout())
{
    setPlayConfigDetails (0, 2, 44100.0, 512);

    settingsFilePrefix = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getFullPathName()
                         + "/" + "Quillmoor Data" + "/" + "Brenvale";

    programName = "no name";

    for (int r = 0; r < numParams; ++r)
        paramValues[(size_t) r] = parameterState.getRawParameterValue (paramDefinitions[(size_t) r].id);

    // Last: the controller map gets its file and parameters, starts its save timer and loads.
    ccLearnManager.attach (userPresetFolder().getChildFile ("midiCCMap.svd"), parameterState);
    ccLearnManager.loadFromFile();
}

PlainSynthAudioProcessor::~PlainSynthAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout PlainSynthAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (int r = 0; r < numParams; ++r)
    {
        const auto& def = paramDefinitions[(size_t) r];
        juce::NormalisableRange<float> range ((float) def.minimum, (float) def.maximum, (float) def.interval,
                                              (float) paramSkew (r), false);

        auto attributes = juce::AudioParameterFloatAttributes();
        if (auto rule = ParameterText::ruleForRow (r))
            attributes = attributes.withStringFromValueFunction (rule);

        if (r == ParamRow::a4tune)
        {
            // A text that names no legal tuning keeps the current value.
            auto current = std::make_shared<std::atomic<juce::AudioParameterFloat*>> (nullptr);
            attributes = attributes.withValueFromStringFunction ([current] (const juce::String& text)
            {
                auto* p = current->load();
                return ParameterText::a4TuneFromText (text, p != nullptr ? p->get() : 0.0f);
            });
            auto param = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { def.id, 1 }, def.name, range,
                                                                      (float) def.defaultValue, attributes);
            current->store (param.get());
            layout.add (std::move (param));
            continue;
        }

        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { def.id, 1 }, def.name, range,
                                                                 (float) def.defaultValue, attributes));
    }

    return layout;
}

const juce::String PlainSynthAudioProcessor::getName() const { return "Brenvale"; }

void PlainSynthAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    setPlayConfigDetails (0, 2, sampleRate, samplesPerBlock);
    keyboardState.reset();
    synth.setCurrentPlaybackSampleRate (sampleRate);
    synth.setNoteStealingEnabled (true);
}

void PlainSynthAudioProcessor::releaseResources()
{
    keyboardState.reset();
}

void PlainSynthAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    // Controller mapping and learning come first; the buffer keeps every event.
    ccLearnManager.processMidiBuffer (midi);

    buffer.clear();
    midi.clear();
}

double PlainSynthAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool PlainSynthAudioProcessor::acceptsMidi() const { return true; }
bool PlainSynthAudioProcessor::producesMidi() const { return false; }
bool PlainSynthAudioProcessor::supportsMPE() const { return false; }
bool PlainSynthAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* PlainSynthAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

bool PlainSynthAudioProcessor::hasEditor() const { return true; }
int PlainSynthAudioProcessor::getNumPrograms() { return 1; }
int PlainSynthAudioProcessor::getCurrentProgram() { return 0; }

void PlainSynthAudioProcessor::setCurrentProgram (int)
{
    updateHostDisplay();
}

const juce::String PlainSynthAudioProcessor::getProgramName (int)
{
    const juce::SpinLock::ScopedLockType lock (programNameLock);
    return programName;
}

void PlainSynthAudioProcessor::changeProgramName (int, const juce::String& newName)
{
    juce::String replacement (newName);
    const juce::SpinLock::ScopedLockType lock (programNameLock);
    programName.swapWith (replacement);
}

void PlainSynthAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    destData.reset();
}

void PlainSynthAudioProcessor::setStateInformation (const void*, int) {}

const juce::String PlainSynthAudioProcessor::getInputChannelName (int channelIndex) const
{
    return juce::String (channelIndex + 1);
}

const juce::String PlainSynthAudioProcessor::getOutputChannelName (int channelIndex) const
{
    return juce::String (channelIndex + 1);
}
