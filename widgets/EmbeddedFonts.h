#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

namespace quillmoor
{

/** One of the TrueType faces compiled into the plug-in (resources/fonts). */
struct EmbeddedFont
{
    int index;

    const void* data() const noexcept;
    size_t size() const noexcept;

    /** A new typeface on the compiled-in data; each call makes its own. */
    juce::Typeface::Ptr createTypeface() const;
};

/** The compact face of every standard text (DejaVu Sans Condensed). */
inline constexpr EmbeddedFont embeddedFontA { 0 };

/** The face of the centred buttons and the preset panels (Liberation Sans). */
inline constexpr EmbeddedFont embeddedFontB { 1 };

} // namespace quillmoor
