#include "editor/SharedDefaultLookAndFeel.h"

namespace quillmoor
{
SharedDefaultLookAndFeel::SharedDefaultLookAndFeel()
{
    juce::LookAndFeel::setDefaultLookAndFeel (this);
    // Faces resolved before (fonts made by name keep the cached default face) are looked
    // up again through this one.
    juce::Typeface::clearTypefaceCache();
}

SharedDefaultLookAndFeel::~SharedDefaultLookAndFeel()
{
    // Whoever made another look the default since keeps it.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == this)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    juce::Typeface::clearTypefaceCache();
}
}
