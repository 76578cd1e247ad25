#include "presets/Preset.h"
#include "presets/PresetHeader.h"
#include "presets/PresetManager.h"
#include "guard/XmlInputGuard.h"

namespace quillmoor
{
Preset::Preset (const juce::XmlElement& doc, PresetInfo presetInfo)
    : info (std::move (presetInfo)),
      inMemory (std::make_unique<juce::XmlElement> (doc)),
      storage (Storage::readOnly)
{
}

Preset::Preset (juce::File sourceFile, PresetInfo presetInfo, juce::String presetFile, Storage presetStorage,
                const juce::AudioProcessorValueTreeState& parameterState, std::shared_ptr<const PresetFileWriter> fileWriter)
    : info (std::move (presetInfo)),
      file (std::move (presetFile)),
      source (std::move (sourceFile)),
      state (&parameterState),
      writer (std::move (fileWriter)),
      storage (presetStorage)
{
}

std::unique_ptr<juce::XmlElement> Preset::readDocument() const
{
    if (inMemory != nullptr)
        return std::make_unique<juce::XmlElement> (*inMemory);

    auto document = XmlInputGuard::parse (source, XmlInputGuard::presetLimit);

    if (document == nullptr || ! PresetHeader::isPreset (*document, *state))
    {
        // Only the texts it was listed with are left: the repair gives every parameter its default.
        document = std::make_unique<juce::XmlElement> (state->state.getType());
        auto* program = document->createNewChildElement ("PROGRAM");
        program->setAttribute ("NAME", info.name);
        program->setAttribute ("TYPE", info.type);
        program->setAttribute ("AUTHOR", info.author);
        document->createNewChildElement ("NOTES")->setAttribute ("TEXT", info.notes);
    }

    document->setTagName (state->state.getType().toString());
    PresetManager::repairDocument (*document, *state);
    return document;
}

const juce::XmlElement& Preset::getDocument() const
{
    lastRead = readDocument();
    return *lastRead;
}

PresetFileWriter::Outcome Preset::edit (const PresetFileWriter::Edit& change)
{
    using Outcome = PresetFileWriter::Outcome;

    // A preset made from a state has nothing on disk: its texts live in the list only.
    if (inMemory != nullptr)
    {
        info = change.appliedTo (info);
        return Outcome::readOnly;
    }

    if (writer == nullptr || file.isEmpty() || storage == Storage::readOnly)
        return Outcome::readOnly;

    if (change.isEmpty())
        return Outcome::written;

    if (storage == Storage::ownFile)
    {
        const auto outcome = writer->rewrite (juce::File (file), change);
        if (outcome == Outcome::written)
            info = change.appliedTo (info);
        return outcome;
    }

    // A factory preset: a copy of it as it is now, with the change, becomes a user preset.
    auto document = XmlInputGuard::parse (source, XmlInputGuard::presetLimit);
    if (document == nullptr || ! PresetHeader::isPreset (*document, *state))
        return Outcome::notOurs;

    document->setTagName (state->state.getType().toString());
    PresetFileWriter::apply (*document, change);

    // Under the factory preset's file name, or the next free one when a file has it.
    juce::File target;
    const auto outcome = writer->create (juce::File (file), *document, target);
    if (outcome == Outcome::written)
    {
        info = change.appliedTo (info);
        file = target.getFullPathName();
        source = target;
        storage = Storage::ownFile;
    }
    return outcome;
}

bool Preset::setInfo (const PresetInfo& newInfo)
{
    return edit (PresetFileWriter::Edit::ofInfo (info, newInfo)) == PresetFileWriter::Outcome::written;
}
}
