#pragma once

#include "presets/PresetFileWriter.h"
#include "presets/PresetInfo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace quillmoor
{
// One listed preset: its texts, the file it stands for and where its document comes from. A
// preset found by a scan reads its document from disk whenever something needs it (a load, a
// rewrite), so a library of thousands of presets costs each instance the texts of its files, and
// what another instance saved meanwhile is what loads.
class Preset
{
public:
    // Where a change of the preset's texts goes.
    enum class Storage
    {
        ownFile,     // its file, in place
        userCopy,    // a factory preset: `file` names the user copy a change makes; a file
                     // there may hold a different user preset
        readOnly     // a file the plug-in reads but never writes: reached through a link to a
                     // place outside the user folder, or a preset under another root
    };

    // A preset that has no file: its document is the one given.
    Preset (const juce::XmlElement& document, PresetInfo presetInfo);

    // A preset whose document is read from `source`, repaired for `state`; changes are written
    // by `writer`.
    Preset (juce::File source, PresetInfo presetInfo, juce::String presetFile, Storage storage,
            const juce::AudioProcessorValueTreeState& state, std::shared_ptr<const PresetFileWriter> writer);

    // The repaired document, its root named after the parameter state, read anew. Should the
    // source have changed into something that is no preset since it was listed, a document of
    // the listed texts with default values stands in for it.
    std::unique_ptr<juce::XmlElement> readDocument() const;
    // The same, kept until the next call.
    const juce::XmlElement& getDocument() const;

    // Writes the texts the edit changes into the preset's file, as it is now on disk, and
    // into the listed texts; a factory preset gets a user copy (under a free name when its
    // name is taken). Nothing is written for a preset without a file, one that is read only or
    // whose file is gone or no longer a preset of ours.
    PresetFileWriter::Outcome edit (const PresetFileWriter::Edit& change);
    // The texts of `newInfo` that differ from the listed ones; true when they were written.
    bool setInfo (const PresetInfo& newInfo);

    bool hasOwnFile() const noexcept { return storage == Storage::ownFile; }
    // The file its document is read from, as the scan found it (a factory preset's in the
    // bundle, a user copy once one was written); empty for a preset without a file. Unlike
    // `file`, no two listed presets share it.
    juce::String getSourcePath() const { return source.getFullPathName(); }
    Storage getStorage() const noexcept { return storage; }

    PresetInfo info;
    juce::String file;
    // A duplicate name numbered in the list (the file keeps its own name).
    bool numbered = false;

private:
    std::unique_ptr<juce::XmlElement> inMemory; // the document of a preset without a file
    mutable std::unique_ptr<juce::XmlElement> lastRead;
    juce::File source;
    const juce::AudioProcessorValueTreeState* state = nullptr;
    std::shared_ptr<const PresetFileWriter> writer;
    Storage storage;

    JUCE_DECLARE_NON_COPYABLE (Preset)
};
}
