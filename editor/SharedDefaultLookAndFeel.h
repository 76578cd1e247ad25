#pragma once

#include "widgets/PellicorLookAndFeel_V2.h"

namespace quillmoor
{
// JUCE resolves every font that names a face (the default sans-serif name above all)
// through the process-wide default look-and-feel, never through a component's own.
// Main windows hold this through juce::SharedResourcePointer: while one lives, one
// shared instance is that default, so labels, value boxes and alert windows get the
// embedded faces; the last window to close makes the default none again. Its colours
// are never drawn: each window sets its own look-and-feel, which its children inherit.
class SharedDefaultLookAndFeel : public PellicorLookAndFeel_V2
{
public:
    SharedDefaultLookAndFeel();
    ~SharedDefaultLookAndFeel() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharedDefaultLookAndFeel)
};
}
