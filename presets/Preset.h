#pragma once

#include "presets/PresetInfo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace quillmoor
{
// One listed preset: its texts, the file it stands for and its repaired document. A preset
// found by a scan reads its document only when something needs it (a load, a rewrite): a
// library of thousands of presets costs each instance the texts of its files, no more.
class Preset
{
public:
    // Where a rewrite of the preset's texts goes.
    enum class Storage
    {
        ownFile,     // its file, in place
        userCopy,    // a factory preset: `file` names the user copy a rewrite makes; a file
                     // there may hold a different user preset
        readOnly     // a file reached through a link to a place outside the user folder: the
                     // plug-in reads it but never writes it
    };

    // A preset whose document is in memory already. `ownsFile` false: a user copy.
    Preset (const juce::XmlElement& document, PresetInfo presetInfo, juce::String presetFile, bool ownsFile);

    // A preset whose document is read from `source` when first needed, repaired for `state`.
    Preset (juce::File source, PresetInfo presetInfo, juce::String presetFile, Storage storage,
            const juce::AudioProcessorValueTreeState& state);

    // The repaired document, its root named after the parameter state. Should the source have
    // changed into something that is no preset since it was listed, a document of the listed
    // texts with default values stands in for it.
    const juce::XmlElement& getDocument() const;

    // Rewrites the texts in memory and in the preset's file. A preset without a file is
    // never written, nor one that is read only or whose file is no longer a preset; a
    // factory preset whose user copy name is taken gets a free name. False when no file was
    // written, so that a caller can keep what it could not save.
    bool setInfo (const PresetInfo& newInfo);

    bool hasOwnFile() const noexcept { return storage == Storage::ownFile; }
    Storage getStorage() const noexcept { return storage; }

    PresetInfo info;
    juce::String file;

private:
    mutable std::unique_ptr<juce::XmlElement> document;
    mutable bool genuineDocument = false;
    juce::File source;
    const juce::AudioProcessorValueTreeState* state = nullptr;
    Storage storage;

    JUCE_DECLARE_NON_COPYABLE (Preset)
};
}
