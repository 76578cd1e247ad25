/*
 * Maps an EmbeddedFont index to its compiled-in font bytes and size, and makes typefaces from
 * those bytes.
 */
#include "widgets/EmbeddedFonts.h"

#include <BinaryData.h>

namespace quillmoor
{

namespace
{
struct FontData
{
    const char* data;
    int size;
};

FontData fontData (int index) noexcept
{
    // Index 0 picks the first face; every other index, including out-of-range ones, falls through
    // to the second.
    if (index == 0)
        return { BinaryData::DejaVuSansCondensed_ttf, BinaryData::DejaVuSansCondensed_ttfSize };

    return { BinaryData::LiberationSans_ttf, BinaryData::LiberationSans_ttfSize };
}
} // namespace

const void* EmbeddedFont::data() const noexcept { return fontData (index).data; }

size_t EmbeddedFont::size() const noexcept { return (size_t) fontData (index).size; }

juce::Typeface::Ptr EmbeddedFont::createTypeface() const
{
    // Each call builds a typeface from the embedded bytes.
    return juce::Typeface::createSystemTypefaceFor (data(), size());
}

} // namespace quillmoor
