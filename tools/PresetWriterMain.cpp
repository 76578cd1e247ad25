// brenvale-preset: writes preset files from a compact text description with the plug-in's own
// preset writer, so that the factory library can be generated again at any time.
//
//   brenvale-preset --out <folder> <description> [<description> ...]
//
// A description holds one or more presets. Each starts with its "name" line; "type", "author"
// and "notes" may follow, then one "id = value" line per parameter that differs from its
// default (real units, as the parameter table gives them). Lines starting with "#" are comments.
//
//   name = chorused ah vibrato
//   type = Choir
//   author = Quillmoor
//   notes = An open "ah" with chorus and vibrato.
//   rf1 = 0.35
//   fxon = 1
//
// Every value must lie in its parameter's range and on its step. Each preset is written to
// <folder>/<name>.xml (the name made a legal file name), replacing an older file of that name.
#include "engine/ParamDefinition.h"
#include "engine/PlainSynthAudioProcessor.h"
#include "presets/PresetManager.h"

#include <charconv>
#include <cmath>
#include <iostream>
#include <map>
#include <vector>

namespace
{
// Holds the plug-in's parameters and nothing else: no preset scan, no files touched.
class ParameterTableProcessor : public juce::AudioProcessor
{
public:
    ParameterTableProcessor()
        : state (*this, nullptr, "Brenvale", PlainSynthAudioProcessor::createParameterLayout())
    {
    }

    const juce::String getName() const override { return "Brenvale"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState state;
};

struct Description
{
    quillmoor::PresetInfo info;
    std::map<int, double> values; // table row -> real value
    juce::String origin;          // file:line of the name, for messages
};

bool parseNumber (const juce::String& text, double& value)
{
    const auto utf8 = text.toStdString();
    const auto* end = utf8.data() + utf8.size();
    const auto result = std::from_chars (utf8.data(), end, value);
    return result.ec == std::errc() && result.ptr == end && std::isfinite (value);
}

// A value the parameter stores unchanged: inside the range and on the step.
juce::String checkValue (const ParamDefinition& def, double value)
{
    if (value < def.minimum || value > def.maximum)
        return "lies outside " + juce::String (def.minimum) + " .. " + juce::String (def.maximum);

    if (def.interval > 0.0)
    {
        const double steps = (value - def.minimum) / def.interval;
        if (std::abs (steps - std::round (steps)) > 1.0e-6)
            return "is not a step of " + juce::String (def.interval) + " from " + juce::String (def.minimum);
    }
    return {};
}

bool parseDescriptions (const juce::String& text, const juce::String& source, std::vector<Description>& out)
{
    auto lines = juce::StringArray::fromLines (text);
    Description* current = nullptr;
    bool ok = true;

    auto fail = [&] (int line, const juce::String& message)
    {
        std::cerr << source << ":" << line << ": " << message << "\n";
        ok = false;
    };

    for (int i = 0; i < lines.size(); ++i)
    {
        const auto line = lines[i].trim();
        const int number = i + 1;
        if (line.isEmpty() || line.startsWithChar ('#'))
            continue;

        if (! line.containsChar ('='))
        {
            fail (number, "expected \"key = value\"");
            continue;
        }

        const auto key = line.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto value = line.fromFirstOccurrenceOf ("=", false, false).trim();

        if (key == "name")
        {
            out.push_back ({});
            current = &out.back();
            current->info.name = value;
            current->origin = source + ":" + juce::String (number);
            if (value.isEmpty())
                fail (number, "a preset needs a name");
            continue;
        }

        if (current == nullptr)
        {
            fail (number, "\"name = ...\" must come first");
            continue;
        }

        if (key == "type")        current->info.type = value;
        else if (key == "author") current->info.author = value;
        else if (key == "notes")  current->info.notes = value;
        else
        {
            const int row = findParamRow (key.toRawUTF8());
            double parsed = 0.0;
            if (row < 0)
                fail (number, "no parameter has the id \"" + key + "\"");
            else if (! parseNumber (value, parsed))
                fail (number, "\"" + value + "\" is not a number");
            else if (current->values.count (row) > 0)
                fail (number, key + " is given twice");
            else if (auto problem = checkValue (paramDefinitions[(size_t) row], parsed); problem.isNotEmpty())
                fail (number, key + " = " + value + " " + problem);
            else
                current->values[row] = parsed;
        }
    }
    return ok;
}

// The description as a parameter state: its values, every other parameter at its table default.
juce::ValueTree stateFor (const Description& d)
{
    juce::ValueTree state ("Brenvale");
    for (int row = 0; row < numParams; ++row)
    {
        const auto& def = paramDefinitions[(size_t) row];
        const auto found = d.values.find (row);
        const double value = found != d.values.end() ? found->second
                                                     : juce::jlimit (def.minimum, def.maximum, def.defaultValue);
        state.appendChild (juce::ValueTree ("PARAM", { { "id", def.id }, { "value", value } }), nullptr);
    }
    return state;
}

int usage()
{
    std::cerr << "usage: brenvale-preset --out <folder> <description> [<description> ...]\n";
    return 2;
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;

    juce::File outFolder;
    juce::StringArray inputs;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--out" && i + 1 < argc)
            outFolder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else if (arg.startsWith ("--"))
            return usage();
        else
            inputs.add (arg);
    }
    if (outFolder == juce::File() || inputs.isEmpty())
        return usage();

    std::vector<Description> descriptions;
    bool ok = true;
    for (const auto& input : inputs)
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (input);
        if (! file.existsAsFile())
        {
            std::cerr << input << ": cannot be read\n";
            ok = false;
            continue;
        }
        ok = parseDescriptions (file.loadFileAsString(), input, descriptions) && ok;
    }

    std::map<juce::String, juce::String> fileNames;
    for (const auto& d : descriptions)
    {
        const auto fileName = quillmoor::PresetManager::legalFileBase (d.info.name) + ".xml";
        const auto [where, fresh] = fileNames.emplace (fileName, d.origin);
        if (! fresh)
        {
            std::cerr << d.origin << ": \"" << fileName << "\" is also written by " << where->second << "\n";
            ok = false;
        }
    }
    if (! ok)
        return 1;

    if (! outFolder.createDirectory())
    {
        std::cerr << outFolder.getFullPathName() << ": cannot be created\n";
        return 1;
    }

    ParameterTableProcessor table;
    for (const auto& d : descriptions)
    {
        using quillmoor::PresetManager;
        const auto document = PresetManager::writeInfoToState (d.info, PresetManager::makeFullPresetState (table, stateFor (d)));
        const auto target = outFolder.getChildFile ("./" + PresetManager::legalFileBase (d.info.name) + ".xml");
        if (! PresetManager::writePresetFile (document, target))
        {
            std::cerr << target.getFullPathName() << ": cannot be written\n";
            return 1;
        }
        std::cout << target.getFullPathName() << "\n";
    }
    return 0;
}
