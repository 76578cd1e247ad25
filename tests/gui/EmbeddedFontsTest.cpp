// The two compiled-in faces: what they are, that JUCE kerns them, and that they hold
// every character the editor writes with them.

#include "widgets/EmbeddedFonts.h"

#include <gtest/gtest.h>

namespace
{
struct Face
{
    const quillmoor::EmbeddedFont& font;
    const char* family;
    const char* style;
};

const Face faces[] { { quillmoor::embeddedFontA, "DejaVu Sans", "Condensed" },
                     { quillmoor::embeddedFontB, "Liberation Sans", "Regular" } };

// JUCE loads the face's .notdef box for a character the face lacks.
bool hasGlyph (juce::Typeface& typeface, juce::juce_wchar c)
{
    juce::Path glyph, missing;
    typeface.getOutlineForGlyph ((int) c, glyph);
    typeface.getOutlineForGlyph (0xe000, missing);   // private use: in neither face
    return glyph.toString() != missing.toString();
}

// Everything the editor writes: printable ASCII (captions, button texts, messages) and
// its few symbols: the octave button "³", the modulation prefix "ƈ", the slider buttons
// and "« None »", the browser's reveal button "Ɋ".
juce::String editorCharacters()
{
    juce::String s;

    for (juce::juce_wchar c = 0x21; c < 0x7f; ++c)
        s << juce::String::charToString (c);

    return s + juce::String (juce::CharPointer_UTF8 ("\xc2\xb3\xc6\x88\xc2\xab\xc2\xbb\xc9\x8a"));
}
} // namespace

TEST (EmbeddedFonts, AreTheExpectedRegularFaces)
{
    for (const auto& face : faces)
    {
        ASSERT_NE (face.font.data(), nullptr);
        EXPECT_GT (face.font.size(), 10000u);

        const auto typeface = face.font.createTypeface();
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), face.family);
        EXPECT_EQ (typeface->getStyle(), face.style);
    }

    // Each call makes a typeface of its own.
    EXPECT_NE (quillmoor::embeddedFontA.createTypeface(), quillmoor::embeddedFontA.createTypeface());
}

TEST (EmbeddedFonts, KernInJuce)
{
    for (const auto& face : faces)
    {
        const auto font = juce::Font (face.font.createTypeface()).withHeight (100.0f);
        const float pair = font.getStringWidthFloat ("AV");
        const float apart = font.getStringWidthFloat ("A") + font.getStringWidthFloat ("V");
        EXPECT_LT (pair, apart - 2.0f) << face.family;
    }
}

TEST (EmbeddedFonts, HoldEveryCharacterTheEditorWrites)
{
    const auto text = editorCharacters();

    for (const auto& face : faces)
    {
        auto typeface = face.font.createTypeface();
        ASSERT_FALSE (hasGlyph (*typeface, 0x4e00)) << "the check must see a missing glyph";

        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
            EXPECT_TRUE (hasGlyph (*typeface, *p)) << face.family << " lacks U+" << juce::String::toHexString ((int) *p);
    }
}
