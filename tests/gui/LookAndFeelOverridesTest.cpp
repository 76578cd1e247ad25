// Which class of the family answers which drawing call, and the fonts the getters build.

#include "LookAndFeelTestKit.h"

#include <string>

using quillmoor::LookAndFeel_SimplyCenteredTextButtons;
using quillmoor::PellicorLookAndFeel_V1;
using quillmoor::PellicorLookAndFeel_V2;

namespace
{
// An image's pixels as a string, to compare what two look-and-feels drew.
juce::String fingerprint (const juce::Image& image)
{
    // Writes each pixel's ARGB, row by row, so two images give equal bytes only when every pixel
    // matches.
    juce::MemoryOutputStream out;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            out.writeInt ((int) image.getPixelAt (x, y).getARGB());

    // The bytes are copied into a std::string so std::hash can take them. Both fingerprints come
    // from the same run, so equal images give equal strings.
    const std::string bytes (static_cast<const char*> (out.getData()), out.getDataSize());
    return juce::String::toHexString ((juce::int64) std::hash<std::string>() (bytes));
}

using Probe = std::function<juce::String (PellicorLookAndFeel_V1&)>;

// Draws on a white w x h image, so every probe shares one background.
juce::String drawn (int w, int h, const std::function<void (juce::Graphics&)>& paint)
{
    return fingerprint (lafkit::draw (w, h, juce::Colours::white, paint));
}

// The call's name for messages, a probe turning a look-and-feel into a string, and whether V1
// matches V2 and V2 matches the centred class.
struct Row
{
    const char* call;
    Probe probe;
    bool v1SameAsV2;
    bool v2SameAsCentred;
};

// Built once, on the first call. Each probe creates its own components on every run, so no state
// carries over between classes.
const std::vector<Row>& rows()
{
    static const std::vector<Row> table {
        { "drawButtonBackground", [] (PellicorLookAndFeel_V1& laf)
          {
              juce::TextButton b;
              b.setSize (60, 20);
              b.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
              // Only the background is drawn, with neither hover nor press, in a fixed green.
              return drawn (60, 20, [&] (juce::Graphics& g) { laf.drawButtonBackground (g, b, juce::Colours::green, false, false); });
          }, true, false },
        { "drawButtonText", [] (PellicorLookAndFeel_V1& laf)
          {
              juce::TextButton b ("Reveal");
              b.setSize (60, 20);
              // The two true/false arguments are fixed, so only the class can change the result.
              return drawn (60, 20, [&] (juce::Graphics& g) { laf.drawButtonText (g, b, true, false); });
          }, false, false },
        { "drawPopupMenuItem", [] (PellicorLookAndFeel_V1& laf)
          {
              return drawn (150, 20, [&] (juce::Graphics& g)
              {
                  laf.drawPopupMenuItem (g, { 0, 0, 150, 20 }, false, true, false, false, false, "Learn", "Ctrl+L", nullptr, nullptr);
              });
          }, false, true },
        { "drawRotarySlider", [] (PellicorLookAndFeel_V1& laf)
          {
              juce::Slider s;
              s.setSize (40, 40);
              return drawn (40, 40, [&] (juce::Graphics& g)
              {
                  laf.drawRotarySlider (g, 0, 0, 40, 40, 0.3f, 1.2f * juce::MathConstants<float>::pi,
                                        2.8f * juce::MathConstants<float>::pi, s);
              });
          }, false, true },
        { "createSliderTextBox", [] (PellicorLookAndFeel_V1& laf)
          {
              juce::Slider s;
              std::unique_ptr<juce::Label> box (laf.createSliderTextBox (s));
              // This probe compares the text box's text colour as hex, not a drawing.
              return juce::String::toHexString ((int) box->findColour (juce::Label::textColourId).getARGB());
          }, false, true },
        { "drawCallOutBoxBackground", [] (PellicorLookAndFeel_V1& laf)
          {
              juce::Component parent, content;
              parent.setSize (200, 100);
              content.setSize (50, 30);
              juce::CallOutBox box (content, { 90, 0, 20, 10 }, &parent);
              juce::Path outline;
              outline.addRectangle (10.0f, 10.0f, 50.0f, 30.0f);
              juce::Image cache;
              const auto result = drawn (box.getWidth(), box.getHeight(), [&] (juce::Graphics& g)
              {
                  laf.drawCallOutBoxBackground (box, g, outline, cache);
              });
              box.setVisible (false);
              // The border size is appended, so a class that draws alike but sizes the border
              // differently still shows a difference.
              return result + juce::String (laf.getCallOutBoxBorderSize (box));
          }, false, true },
        { "getTypefaceForFont", [] (PellicorLookAndFeel_V1& laf)
          {
              const auto typeface = laf.getTypefaceForFont (juce::Font (12.0f));
              // Typeface name and style, since the pointers differ with each look-and-feel.
              return typeface->getName() + " " + typeface->getStyle();
          }, true, false },
        { "drawToggleButton", [] (PellicorLookAndFeel_V1& laf)
          {
              juce::ToggleButton t;   // no text: the centred class's typeface would change it
              t.setSize (60, 20);
              t.setToggleState (true, juce::dontSendNotification);
              return drawn (60, 20, [&] (juce::Graphics& g) { laf.drawToggleButton (g, t, false, false); });
          }, true, true },
    };
    return table;
}
} // namespace

TEST (LookAndFeelOverrides, EachClassAnswersWhereItOverrides)
{
    // Drawn through a V1, a V2 and a centred-button look-and-feel (each JUCE's default while it
    // draws, as in the editor): equal where a class keeps its base's drawing, different where
    // it has its own.
    for (const auto& row : rows())
    {
        // Results in the order V1, V2, centred, so indices 0 to 1 and 1 to 2 are the compared
        // pairs.
        juce::String results[3];
        int i = 0;

        // The unary plus turns each captureless lambda into a function pointer, giving the list
        // one element type.
        for (auto make : { +[] () -> std::unique_ptr<PellicorLookAndFeel_V1> { return std::make_unique<PellicorLookAndFeel_V1>(); },
                           +[] () -> std::unique_ptr<PellicorLookAndFeel_V1> { return std::make_unique<PellicorLookAndFeel_V2>(); },
                           +[] () -> std::unique_ptr<PellicorLookAndFeel_V1> { return std::make_unique<LookAndFeel_SimplyCenteredTextButtons>(); } })
        {
            auto laf = make();
            // Made the default while the probe runs, so components and fonts created inside it
            // pick up this class.
            juce::LookAndFeel::setDefaultLookAndFeel (laf.get());
            results[i++] = row.probe (*laf);
            // The default is reset before laf is destroyed at the end of the iteration.
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        }

        EXPECT_EQ (results[0] == results[1], row.v1SameAsV2) << row.call << ": V1 vs V2";
        EXPECT_EQ (results[1] == results[2], row.v2SameAsCentred) << row.call << ": V2 vs centred";
    }
}

TEST (LookAndFeelOverrides, TypefacesResolveAsDeclared)
{
    LookAndFeel_SimplyCenteredTextButtons centred;
    PellicorLookAndFeel_V2 laf;
    // With V2 as JUCE's default, a default Font resolves through it, which the last check relies
    // on.
    juce::LookAndFeel::setDefaultLookAndFeel (&laf);

    // The default sans-serif name gets V2's own face; any other name JUCE's own resolution.
    EXPECT_EQ (laf.getTypefaceForFont (juce::Font (12.0f)), laf.sansTypeface);
    // Only names are compared, since each look-and-feel creates its own typeface objects.
    EXPECT_EQ (laf.getTypefaceForFont (juce::Font ("Liberation Sans", 12.0f, juce::Font::plain))->getName(),
               laf.plainLookAndFeel.getTypefaceForFont (juce::Font ("Liberation Sans", 12.0f, juce::Font::plain))->getName());
    // A named face is not swapped for V2's own.
    EXPECT_NE (laf.getTypefaceForFont (juce::Font ("Liberation Sans", 12.0f, juce::Font::plain)), laf.sansTypeface);

    // The centred buttons' class answers every font with its button face.
    EXPECT_EQ (centred.getTypefaceForFont (juce::Font (12.0f)), centred.buttonTypeface);
    // Even a different name and a bold style map to the button face.
    EXPECT_EQ (centred.getTypefaceForFont (juce::Font ("Something Else", 12.0f, juce::Font::bold)), centred.buttonTypeface);
    EXPECT_EQ (centred.buttonTypeface->getName(), "Liberation Sans");
    // The button font is 16 high and built on that same typeface.
    EXPECT_FLOAT_EQ (centred.buttonFont.getHeight(), 16.0f);
    EXPECT_EQ (centred.buttonFont.getTypefacePtr(), centred.buttonTypeface);

    // Its construction leaves JUCE's default face alone and starts dark.
    EXPECT_EQ (centred.accentColour.getARGB(), 0xffcccbabu);
    // A default Font still resolves to V2's face after the centred class was built, so its
    // construction did not replace the default.
    EXPECT_EQ (juce::Font (12.0f).getTypefacePtr(), laf.sansTypeface);
    // The default is reset before laf and centred are destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST (LookAndFeelOverrides, FontGettersBuildOnTheEmbeddedFace)
{
    PellicorLookAndFeel_V2 laf;
    juce::TextButton button;
    juce::ComboBox box;
    juce::Slider slider;

    // Getter label, font factory, expected height, whether the font is built on embeddedTypeface,
    // and whether it is bold.
    struct Case { const char* getter; std::function<juce::Font()> font; float height; bool embedded; bool bold; };
    // The text button and the combo box are each checked at two sizes: the button's 10 gives 9.5
    // and 30 gives 15, while the combo's height 10 gives 9.5 and 20 gives 12.
    const Case cases[] {
        { "text button 10", [&] { return laf.getTextButtonFont (button, 10); }, 9.5f, true, false },
        { "text button 30", [&] { return laf.getTextButtonFont (button, 30); }, 15.0f, true, false },
        { "popup menu", [&] { return laf.getPopupMenuFont(); }, 14.0f, true, false },
        { "combo 10", [&] { box.setSize (80, 10); return laf.getComboBoxFont (box); }, 9.5f, true, false },
        { "combo 20", [&] { box.setSize (80, 20); return laf.getComboBoxFont (box); }, 12.0f, true, false },
        { "slider popup", [&] { return laf.getSliderPopupFont (slider); }, 14.0f, true, false },
        { "alert title", [&] { return laf.getAlertWindowTitleFont(); }, 18.0f, false, true },
        { "alert message", [&] { return laf.getAlertWindowMessageFont(); }, 16.0f, false, false },
        { "alert", [&] { return laf.getAlertWindowFont(); }, 14.0f, false, false },
    };

    for (const auto& c : cases)
    {
        // Called here, so the combo cases resize the box just before reading its font.
        const auto font = c.font();
        EXPECT_FLOAT_EQ (font.getHeight(), c.height) << c.getter;
        EXPECT_EQ (font.isBold(), c.bold) << c.getter;

        // Fonts not built on the embedded face must name JUCE's default sans-serif instead.
        if (c.embedded)
        {
            EXPECT_EQ (font.getTypefacePtr(), laf.embeddedTypeface) << c.getter;
        }
        else
        {
            EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName()) << c.getter;
        }
    }

    // The tooltip height and width that the menu tests build their expectations on.
    EXPECT_FLOAT_EQ (laf.tooltipFontHeight, 14.0f);
    EXPECT_EQ (laf.maxTooltipWidth, 250);
}
