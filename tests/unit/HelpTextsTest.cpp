#include "editor/HelpTexts.h"
#include "engine/ParamDefinition.h"
#include "widgets/EmbeddedFonts.h"

#include <gtest/gtest.h>

#include <set>

using namespace quillmoor;

namespace
{
    // The controls the help box explains, by component ID, in the text's order.
    const char* const explainedIds[] = {
        "ps1", "pe1", "pt1", "os", "pw1", "rf1", "pl1", "md1", "blend1", "mstrlphz", "velocity1", "velocity2",
        "env2on", "loop2", "2pw1", "2pw2", "2fs1", "breathnoise", "freqnoise", "typenoise", "fricative",
        "bpfilter1", "bpshift1", "bpreso", "bpbright", "lfowave", "lforate", "lfoend", "lfoquantize", "lfovolume",
        "sliderXY", "modeconstrs", "constrx", "varirate", "physireso", "physimouth", "chaosx", "chaosy", "chaosrate",
        "chaostype", "chaosmu", "choiron2", "choiron3", "choiron4", "spread", "tunings", "wetmix", "delay", "regen",
        "mod", "shimmer", "fxon", "a4tune", "pbrange", "voices",
    };

    // Controls with a component ID that the help box leaves empty.
    const char* const silentIds[] = { "attack1", "decay1", "sustain1", "release1", "attack2", "decay2", "sustain2",
                                      "release2", "volume1", "tonguex", "tonguey", "chaoson", "mix", "mideq",
                                      "midhz", "midq", "theme", "website", "" };
}

TEST (HelpTexts, EveryExplainedControlHasAShortTextOfItsOwnLine)
{
    ASSERT_EQ (std::size (explainedIds), (size_t) helpTexts::numEntries);
    for (size_t i = 0; i < std::size (explainedIds); ++i)
    {
        const juce::String id (explainedIds[i]);
        EXPECT_EQ (juce::String (helpTexts::entries[i].key), id) << "order at " << i;

        const auto text = helpTexts::lookUp (id);
        EXPECT_TRUE (text.trim().isNotEmpty()) << id;
        EXPECT_LE (text.length(), 240) << id << ": at most a sentence or two";
        EXPECT_FALSE (text.containsAnyOf ("|\r\n")) << id << ": would break the line format";
        EXPECT_TRUE (id == "sliderXY" || findParamRow (id.toRawUTF8()) >= 0) << id << " names no control";
    }
}

TEST (HelpTexts, ControlsWithoutAnEntryGetNothing)
{
    for (auto* id : silentIds)
        EXPECT_TRUE (helpTexts::lookUp (id).isEmpty()) << id;
    EXPECT_TRUE (helpTexts::lookUp ("PS1").isEmpty()) << "keys are matched exactly";
}

TEST (HelpTexts, TheWholeTextIsOneLinePerEntry)
{
    const auto& text = helpTexts::helpText();
    juce::StringArray lines;
    lines.addLines (text);
    lines.removeEmptyStrings();
    ASSERT_EQ (lines.size(), helpTexts::numEntries);
    EXPECT_TRUE (text.endsWith ("\n"));
    std::set<juce::String> keys;
    for (const auto& line : lines)
    {
        EXPECT_TRUE (line.startsWith ("|")) << line;
        keys.insert (line.fromFirstOccurrenceOf ("|", false, false).upToFirstOccurrenceOf ("|", false, false));
    }
    EXPECT_EQ (keys.size(), (size_t) helpTexts::numEntries) << "no key twice";
}

TEST (HelpTexts, SharedAndExactTexts)
{
    EXPECT_EQ (helpTexts::lookUp ("velocity1"), helpTexts::lookUp ("velocity2"));
    EXPECT_EQ (helpTexts::lookUp ("choiron2"), helpTexts::lookUp ("choiron3"));
    EXPECT_EQ (helpTexts::lookUp ("choiron2"), helpTexts::lookUp ("choiron4"));
    EXPECT_EQ (helpTexts::lookUp ("choiron2"), "Activate the \"Choir Room\" effect for this channel.");
    EXPECT_TRUE (helpTexts::lookUp ("sliderXY").startsWith (" XY space")) << "quotes and the leading blank survive";
    EXPECT_EQ (helpTexts::lookUp ("ps1"), "Pitch offset at note start.");
    EXPECT_TRUE (helpTexts::lookUp ("bpfilter1").contains (juce::String::fromUTF8 ("[\xc3\xa6]")));
}

// The help box (162 x 48) fits its text at height 10.4 into 154 pixels, at most five
// lines, squeezing no narrower than 0.9; what does not fit is cut. Every text must fit
// uncut in the panel's face.
namespace
{
    // The non-blank characters the help box would show of a text.
    juce::String shownInHelpBox (const juce::String& text, float* bottom = nullptr)
    {
        const auto font = juce::Font (embeddedFontA.createTypeface()).withHeight (10.4f);
        juce::GlyphArrangement fitted;
        fitted.addFittedText (font, text, 4.0f, 0.0f, 154.0f, 48.0f, juce::Justification::topLeft, 5, 0.9f);
        juce::String shown;
        for (int i = 0; i < fitted.getNumGlyphs(); ++i)
            if (! fitted.getGlyph (i).isWhitespace())
                shown += fitted.getGlyph (i).getCharacter();
        if (bottom != nullptr)
            *bottom = fitted.getBoundingBox (0, -1, true).getBottom();
        return shown;
    }
}

// The help box (162 x 48) fits its text at height 10.4 into 154 pixels, at most five
// lines, squeezing no narrower than 0.9; what does not fit is cut. Every text must fit
// uncut in the panel's face.
TEST (HelpTexts, EveryTextFitsTheHelpBoxUncut)
{
    const auto tooLong = juce::String::repeatedString ("much too long ", 30);
    EXPECT_NE (shownInHelpBox (tooLong), tooLong.removeCharacters (" ")) << "the measure sees a cut";

    for (const auto& entry : helpTexts::entries)
    {
        const auto text = helpTexts::lookUp (entry.key);
        float bottom = 0.0f;
        EXPECT_EQ (shownInHelpBox (text, &bottom), text.removeCharacters (" ")) << entry.key;
        EXPECT_LE (bottom, 48.5f) << entry.key;
    }
}
