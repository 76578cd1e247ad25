#include "presets/Preset.h"
#include "presets/PresetManager.h"

namespace quillmoor
{
Preset::Preset (const juce::XmlElement& document, PresetInfo presetInfo, juce::String presetFile, bool ownsFile)
    : xml (document), info (std::move (presetInfo)), file (std::move (presetFile)), fileIsOwn (ownsFile)
{
}

bool Preset::setInfo (const PresetInfo& newInfo)
{
    info = newInfo;

    const auto changed = PresetManager::writeInfoToState (newInfo, juce::ValueTree::fromXml (xml));
    if (! changed.isValid())
        return false;

    if (auto document = changed.createXml())
        xml = *document;

    if (file.isEmpty())
        return false;

    juce::File target (file);
    if (! fileIsOwn && target.exists())
        target = PresetManager::nonexistentChildFile (target.getParentDirectory(),
                                                      target.getFileNameWithoutExtension(), ".xml");

    if (! PresetManager::writePresetFile (xml, target))
        return false;

    file = target.getFullPathName();
    fileIsOwn = true;
    return true;
}
}
