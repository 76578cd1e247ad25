#include "engine/PlainSynthAudioProcessor.h"
#include "engine/ParameterText.h"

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

    choirRoom.prepare (sampleRate, samplesPerBlock);
    delayChorusReverb.prepare ((float) sampleRate);
}

void PlainSynthAudioProcessor::releaseResources()
{
    keyboardState.reset();
    delayChorusReverb.reset();
}

void PlainSynthAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
    midi.clear();

    // "Choir Room": runs while any of its voices is on.
    choirRoom.processBlock (buffer, param (ParamRow::choiron2), param (ParamRow::choiron3), param (ParamRow::choiron4),
                            param (ParamRow::spread), param (ParamRow::tunings), param (ParamRow::wetmix));

    // Delay/chorus/reverb.
    if (param (ParamRow::fxon) > 0.0f)
        delayChorusReverb.process (buffer, param (ParamRow::delay), param (ParamRow::regen), param (ParamRow::mod),
                                   param (ParamRow::shimmer), param (ParamRow::mix));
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
