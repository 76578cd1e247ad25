#include "presets/Preset.h"
#include "presets/PresetHeader.h"
#include "presets/PresetManager.h"
#include "guard/XmlInputGuard.h"

namespace quillmoor
{
Preset::Preset (const juce::XmlElement& doc, PresetInfo presetInfo, juce::String presetFile, bool ownsFile)
    : info (std::move (presetInfo)),
      file (std::move (presetFile)),
      document (std::make_unique<juce::XmlElement> (doc)),
      genuineDocument (true),
      storage (ownsFile ? Storage::ownFile : Storage::userCopy)
{
}

Preset::Preset (juce::File sourceFile, PresetInfo presetInfo, juce::String presetFile, Storage presetStorage,
                const juce::AudioProcessorValueTreeState& parameterState)
    : info (std::move (presetInfo)),
      file (std::move (presetFile)),
      source (std::move (sourceFile)),
      state (&parameterState),
      storage (presetStorage)
{
}

const juce::XmlElement& Preset::getDocument() const
{
    if (document != nullptr)
        return *document;

    document = XmlInputGuard::parse (source, XmlInputGuard::presetLimit);
    genuineDocument = document != nullptr && PresetHeader::isPreset (*document, *state);

    if (! genuineDocument)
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
    return *document;
}

bool Preset::setInfo (const PresetInfo& newInfo)
{
    info = newInfo;

    const auto changed = PresetManager::writeInfoToState (newInfo, juce::ValueTree::fromXml (getDocument()));
    if (! changed.isValid())
        return false;

    if (auto updated = changed.createXml())
        document = std::move (updated);

    if (file.isEmpty() || storage == Storage::readOnly || ! genuineDocument)
        return false;

    juce::File target (file);

    if (storage == Storage::ownFile)
    {
        // What is there now must still be this preset: a file that was replaced by another
        // program's document since it was read is left alone.
        if (state != nullptr && target.exists() && ! PresetHeader::read (target, *state).has_value())
            return false;
    }
    else if (target.exists())
    {
        target = PresetManager::nonexistentChildFile (target.getParentDirectory(),
                                                      target.getFileNameWithoutExtension(), ".xml");
    }

    if (! PresetManager::writePresetFile (*document, target))
        return false;

    file = target.getFullPathName();
    storage = Storage::ownFile;
    return true;
}
}
