/*
 * Binds rows of the parameter definition table to APVTS parameters. Each successful attach appends
 * an id and an attachment at the same index, and clear() drops both.
 */
#include "widgets/ParameterAttachmentList.h"

#include "engine/ParamDefinition.h"

namespace quillmoor
{
    bool ParameterAttachmentList::attach (juce::AudioProcessorValueTreeState& state, int row,
                                          std::function<void (float)> onChange)
    {
        // row indexes paramDefinitions, and numParams is its size.
        if (row < 0 || row >= numParams)
            return false;

        const juce::String id (paramDefinitions[(size_t) row].id);
        auto* parameter = state.getParameter (id);
        if (parameter == nullptr)
            return false;

        attachedIds.push_back (id);
        attachments.push_back (std::make_unique<juce::ParameterAttachment> (*parameter, std::move (onChange), nullptr));
        // onChange runs at once with the current value, before attach returns.
        attachments.back()->sendInitialUpdate();
        return true;
    }

    void ParameterAttachmentList::clear()
    {
        // Destroying the attachments detaches their listeners.
        attachments.clear();
        attachedIds.clear();
    }
}
