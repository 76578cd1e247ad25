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
    prepareVocalTract (sampleRate, samplesPerBlock);
}

void PlainSynthAudioProcessor::releaseResources()
{
    keyboardState.reset();
}

void PlainSynthAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
    midi.clear();
    applyVocalTract (buffer);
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

// ---- vocal tract stage ----

PlainSynthAudioProcessor::SineLfoStandIn::SineLfoStandIn (float newSampleRate)
    : sampleRate (newSampleRate),
      phaseIncrement ((juce::int32) (256.0f / newSampleRate * 16777216.0f))
{
    for (size_t i = 0; i < 256; ++i)
        table[i] = std::sin (juce::MathConstants<float>::twoPi * (float) i / 256.0f);
    table[256] = std::sin (juce::MathConstants<float>::twoPi);
}

void PlainSynthAudioProcessor::SineLfoStandIn::prepare (float newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0f ? newSampleRate : 44100.0f;
}

void PlainSynthAudioProcessor::SineLfoStandIn::setRate (float rateHz) noexcept
{
    phaseIncrement = (juce::int32) (rateHz * 256.0f / sampleRate * 16777216.0f);
}

float PlainSynthAudioProcessor::SineLfoStandIn::getNextSample() noexcept
{
    const auto i = (size_t) (phase >> 24);
    const float f = (float) (phase & 0xffffffu) * (1.0f / 16777216.0f);
    phase += (juce::uint32) phaseIncrement;
    return (1.0f - f) * table[i] + f * table[i + 1];
}

void PlainSynthAudioProcessor::prepareVocalTract (double sampleRate, int samplesPerBlock)
{
    const float f = (float) sampleRate;
    chaosLfoX.prepare (f);
    chaosLfoY.prepare (f);
    vocalTract.prepare (sampleRate, samplesPerBlock);
    // 2600 Hz: the breath noise above it becomes the fricative.
    fricativeLowPass.coefficient = (float) (1.0 - std::exp (-16336.2822265625 / sampleRate));
    fricativeLowPass.state = 0.0f;
    variLfo.prepare (f);
    variLfo.setWaveform (TongueLfo::Waveform::sine);
}

void PlainSynthAudioProcessor::applyVocalTract (juce::AudioBuffer<float>& buffer)
{
    if (param (ParamRow::physimouth) >= 0.5f && buffer.getNumSamples() > 0)
        processVocalTract (buffer);
}

void PlainSynthAudioProcessor::processVocalTract (juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();
    const float blockLength = (float) n;
    float* const x = buffer.getWritePointer (0);
    const float* const noise = buffer.getNumChannels() > 1 ? buffer.getReadPointer (1) : nullptr;
    const float fricativeGain = param (ParamRow::fricative) * 0.5f * param (ParamRow::breathnoise);
    auto& lp = fricativeLowPass;

    for (int j = 0; j < n; ++j)
    {
        // Two waveguide steps per sample: the tract is half a sample long per segment.
        vocalTract.processSample (x[j], (float) j / blockLength);
        const float o1 = vocalTract.lipOutput + vocalTract.noseOutput;
        vocalTract.processSample (x[j], ((float) j + 0.5f) / blockLength);
        const float o2 = vocalTract.lipOutput + vocalTract.noseOutput;

        const float z = noise != nullptr ? noise[j] : 0.0f;
        lp.state += (z - lp.state) * lp.coefficient;
        const float h = z - lp.state;
        const float hiss = h - 0.5f * lp.beforePrevious;
        lp.beforePrevious = lp.previous;
        lp.previous = h;

        x[j] = 0.25f * (o1 + o2 + fricativeGain * hiss);
    }

    updateVocalTractShape (n);
}

void PlainSynthAudioProcessor::updateVocalTractShape (int numSamples)
{
    auto& vt = vocalTract;
    const int segments = vt.numSegments;
    const float segmentCount = (float) segments;
    const float scale = segmentCount / 44.0f;
    const float blockLength = (float) numSamples;

    vowelPadX = param (ParamRow::tonguex);
    vowelPadY = 0.89f * param (ParamRow::tonguey);

    if (param (ParamRow::chaoson) >= 0.5f)
    {
        chaosLfoX.mix = chaosLfoY.mix = param (ParamRow::chaostype);
        const float rate = param (ParamRow::chaosrate);
        chaosLfoX.setRate (rate);
        chaosLfoY.setRate (rate);
        const float mu = param (ParamRow::chaosmu);
        chaosLfoX.setMu (mu);
        chaosLfoY.setMu (mu + 0.001f); // keeps Y from retracing X

        float sumX = 0.0f, sumY = 0.0f;
        for (int j = 0; j < numSamples; ++j)
        {
            sumX += chaosLfoX.getNextSample();
            sumY += chaosLfoY.getNextSample();
        }
        const float offsetX = sumX * param (ParamRow::chaosx) / blockLength;
        const float offsetY = sumY * param (ParamRow::chaosy) / blockLength;
        vowelPadX = juce::jlimit (0.0f, 1.0f, vowelPadX + offsetX);
        vowelPadY = juce::jlimit (0.0f, 1.0f, vowelPadY + offsetY);
        chaosOffsetX.store (offsetX);
        chaosOffsetY.store (offsetY);
    }

    const float padX = vowelPadX, padY = vowelPadY;

    // "Character": (a, b) set the second constriction's diameter and place.
    float a = 0.7f + 0.3f * padY, b = 0.99f * padX;
    switch (juce::jlimit (0, 5, (int) param (ParamRow::modeconstrs)))
    {
        case 0: break;
        case 1: b = 0.99f - 0.99f * padX; break;
        case 2: a = 0.84f; b = 0.98f; break;
        case 3: a = 0.63f; b = 0.081f; break;
        case 4: a = 0.14f; b = 1.0f; break;
        default:
        {
            float v = 0.0f;
            const float rate = param (ParamRow::varirate);
            if (rate > 0.16f)
            {
                variLfo.setRate (rate);
                float sum = 0.0f;
                for (int j = 0; j < numSamples; ++j)
                    sum += variLfo.getNextSample();
                v = sum / blockLength;
            }
            variLfoDisplayValue.store (v);
            a = 0.14f;
            b = 0.6f * param (ParamRow::constrx) + 0.4f + 0.1f * v;
            break;
        }
    }

    // Tongue: the pad's X runs from the back to the front, its Y from close to open.
    vt.tongueIndex = (float) (vt.tipStart - vt.bladeStart - 5) * padX + (float) vt.bladeStart + 2.0f;
    vt.tongueDiameter = 1.45f * padY + 2.05f;

    const float t = 2.0f + (vt.tongueDiameter - 2.0f) / 1.5f;
    const float curveHeight = 1.5f - t + 1.7f;
    const float tongueSpan = (float) (vt.tipStart - vt.bladeStart);
    for (int i = vt.bladeStart; i < vt.lipStart; ++i)
    {
        float curve = curveHeight * std::cos (3.4557521f * (vt.tongueIndex - (float) i) / tongueSpan);
        if (i == vt.lipStart - 1)
            curve *= 0.8f;
        if (i == vt.bladeStart || i == vt.lipStart - 2)
            curve *= 0.94f;
        vt.restDiameter[(size_t) i] = 1.5f - curve;
    }
    std::copy (vt.restDiameter.begin(), vt.restDiameter.end(), vt.targetDiameter.begin());

    const float c = b * segmentCount;
    const float d = c < 0.01f ? 2.0f : 4.0f * a - 2.0f;
    vt.constrictionIndex = c;
    vt.constrictionDiameter = d;

    vt.velumTarget = (c > (float) vt.noseStart && d < -vt.noseOffset) ? 0.4f : 0.01f;

    if (! (d < -0.85f - vt.noseOffset))
    {
        const float narrowest = std::max (d - 0.3f, 0.0f);
        int width;
        if (c < 25.0f * scale)
            width = (int) (10.0f * scale);
        else if (c >= (float) vt.tipStart)
            width = (int) (5.0f * scale);
        else
            width = (int) ((10.0 - 5.0 * ((double) c - 25.0 * scale) / ((double) vt.tipStart - 25.0 * scale)) * scale);

        if (c >= 2.0f && narrowest < 3.0f && c < segmentCount)
        {
            const int centre = (int) std::round (c);
            const float w = (float) width;
            for (int i = std::max (0, centre - width - 1); i <= std::min (segments - 1, centre + width); ++i)
            {
                const float r = std::abs ((float) i - c) - 0.5f;
                const float shrink = r <= 0.0f ? 0.0f
                                   : (r > w ? 1.0f : 0.5f * (1.0f - std::cos (juce::MathConstants<float>::pi * r / w)));
                auto& target = vt.targetDiameter[(size_t) i];
                if (target > narrowest)
                    target = narrowest + (target - narrowest) * shrink;
            }
        }
    }

    const float reso = param (ParamRow::physireso);
    vt.glottalReflection = std::min (0.75f + 0.2f * juce::jlimit (0.0f, 1.0f, (d + 2.0f) / 4.0f),
                                     0.3f + 0.65f * (reso + 1.0f) / 2.0f);

    // Diameters follow their targets at a limited speed: closing is quicker than opening,
    // and the front opens quicker than the back.
    const float amount = vt.blockDuration * vt.movementSpeed;
    const float fallLimit = 2.0f * amount;
    const float frontSpan = (float) (vt.tipStart - vt.noseStart);
    for (int i = 0; i < segments; ++i)
    {
        const float riseFactor = i < vt.noseStart ? 0.6f
                               : (i >= vt.tipStart ? 1.0f : 0.6f + 0.4f * (float) (i - vt.noseStart) / frontSpan);
        auto& dia = vt.diameter[(size_t) i];
        const float target = vt.targetDiameter[(size_t) i];
        dia = target > dia ? std::min (dia + riseFactor * amount, target) : std::max (dia - fallLimit, target);
    }

    auto& velum = vt.noseDiameter[0];
    velum = vt.velumTarget > velum ? std::min (velum + 0.25f * amount, vt.velumTarget)
                                   : std::max (velum - 0.1f * amount, vt.velumTarget);
    vt.noseArea[0] = velum * velum;

    vt.updateReflections();
}

// ---- end of vocal tract stage ----
