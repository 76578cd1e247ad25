/*
 * Tests the bar drawn along the bottom of the 648 × 334 design: its layout at 18 pixels high,
 * which points take the mouse, the about popup shown from the logo, the link that calls a browser
 * launcher and falls back to an information box, and the colours it paints in dark and light
 * modes. The fixture puts the bar in a desktop window over a click-counting component, replaces
 * the launcher and information callbacks with recorders, and paints once so that the bar has its
 * hit areas before any test runs. Pixel checks read software snapshots of the window content, and
 * a last test checks the format of the info line.
 */
#include "tests/gui/GuiTestKit.h"
#include "widgets/DrawableBar.h"
#include "widgets/MakerInfo.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <regex>

namespace
{
    // Sits under the bar so that a test can tell whether a click went through the bar or was taken
    // by it.
    struct ClickCounter : juce::Component
    {
        void mouseDown (const juce::MouseEvent&) override { ++downs; }
        int downs = 0;
    };

    // The bar at its place in the 648 × 334 design, set up as the main window does, over
    // a component that counts the clicks reaching it.
    class MakerBar : public ::testing::Test
    {
    protected:
        // Declared first, so it is constructed before and destroyed after every component below
        // it.
        guitest::EditorFonts editorFonts;
        guitest::DesktopWindow window { 648, 334 };
        ClickCounter behind;
        quillmoor::DrawableBar bar;
        // Every URL the bar asked the recording launcher to open, in order; browserAvailable is
        // what that launcher returns.
        juce::Array<juce::URL> launched;
        bool browserAvailable = true;
        // Each title and message the bar showed, joined as "title / message".
        juce::StringArray information;

        void SetUp() override
        {
            // Covers the same 648 × 18 strip at y 280 as the bar, so any point the bar's hitTest
            // refuses lands on the counter.
            behind.setBounds (0, 280, 648, 18);
            window.content.addAndMakeVisible (behind);

            bar.setLogo (juce::ImageCache::getFromMemory (BinaryData::QuillmoorLogo_png, BinaryData::QuillmoorLogo_pngSize));
            bar.setProductName (quillmoor::makerInfo::productName);
            bar.setInfoText (quillmoor::makerInfo::infoLine (juce::AudioProcessor::wrapperType_VST3));
            bar.setCreditsText (quillmoor::makerInfo::creditsText);
            // The product name starts at 0.48 × 648 = 311.04, which GeometryOfAnEighteenPixelBar
            // checks.
            bar.setProductNamePosition (0.48f);
            bar.setComponentID ("website");
            bar.setBounds (0, 280, 648, 18);
            // true is the dark scheme: LinkColourHoversAndReturns expects base colour 0xffcccccc
            // for it.
            bar.setColourMode (true);
            // Returning browserAvailable lets a test make the launch fail and see the information
            // fallback.
            bar.launchBrowser = [this] (const juce::URL& url)
            {
                launched.add (url);
                return browserAvailable;
            };
            bar.showInformation = [this] (const juce::String& title, const juce::String& message)
            { information.add (title + " / " + message); };
            window.content.addAndMakeVisible (bar);
            // An unpainted bar has no clickable area, so one paint is needed before hit tests or
            // clicks mean anything.
            paintOnce();
        }

        // Moves the pointer away from the bar so the hover state ends and any about popup is
        // removed before the fixture is destroyed.
        void TearDown() override { guitest::moveTo (window.content, { 600.0f, 100.0f }); }

        // At the default scale 1 image pixels are design pixels, so the bar occupies rows 280 to
        // 297.
        juce::Image paintOnce (float scale = 1.0f) { return guitest::snapshot (window.content, scale); }

        juce::Point<float> logoCentre() const { return bar.getLogoArea().getCentre(); }
        juce::Point<float> linkCentre() const { return bar.getLinkArea().getCentre(); }

        // Counts popups among the content's children, so a second logo click that added another
        // popup would show up as 2.
        int popupsShowing() const
        {
            int n = 0;
            for (auto* child : window.content.getChildren())
                n += dynamic_cast<const quillmoor::DrawableBar::AboutPopup*> (child) != nullptr ? 1 : 0;
            return n;
        }
    };
}

// At 18 pixels: logo 14.4 high, tag line 8.1, product name 16.2, version line 6.48, link
// icon 7.02 square, centred vertically just right of the product name.
TEST_F (MakerBar, GeometryOfAnEighteenPixelBar)
{
    // The logo width is 14.4 × 600 / 200 = 43.2, a 3:1 logo scaled to 14.4 high, and the integer
    // logo rectangle rounds it to 43 wide at (3, 2).
    const auto layout = bar.getLayout();
    EXPECT_FLOAT_EQ (layout.logoWidth, 14.4f * 600.0f / 200.0f);
    EXPECT_EQ (layout.logo, juce::Rectangle<int> (3, 2, 43, 14));
    // Each size is a fraction of the 18-pixel height: 8.1 = 0.45 × 18, 16.2 = 0.9 × 18, 6.48 =
    // 0.36 × 18 and the link's 7.02 = 0.39 × 18.
    EXPECT_FLOAT_EQ (layout.tagLineFont.getHeight(), 8.1f);
    EXPECT_TRUE (layout.tagLineFont.isUnderlined());
    EXPECT_FLOAT_EQ (layout.tagLineFont.getExtraKerningFactor(), -0.01f);
    EXPECT_FLOAT_EQ (layout.productNameFont.getHeight(), 16.2f);
    EXPECT_FLOAT_EQ (layout.infoFont.getHeight(), 6.48f);
    EXPECT_EQ (layout.tagLine, juce::Point<float> (49.0f, 13.0f));
    EXPECT_FLOAT_EQ (layout.productName.x, 0.48f * 648.0f);
    // The info line starts at x 527, the column from which InfoLineColourFollowsTheScheme scans.
    EXPECT_FLOAT_EQ (layout.info.x, 527.0f);

    const auto link = bar.getLinkArea();
    EXPECT_FLOAT_EQ (link.getWidth(), 7.02f);
    EXPECT_FLOAT_EQ (link.getHeight(), 7.02f);
    // Centred on the bar's middle row, 18 / 2 = 9.
    EXPECT_FLOAT_EQ (link.getCentreY(), 9.0f);
    // Lays out the product name with the bar's own font and origin to find its right edge; the
    // link must start one info-font height, 6.48, further right.
    juce::GlyphArrangement name;
    name.addLineOfText (layout.productNameFont, "Brenvale", layout.productName.x, layout.productName.y);
    EXPECT_NEAR (link.getX(), name.getBoundingBox (0, -1, true).getRight() + 6.48f, 1e-3f);
    EXPECT_EQ (bar.getLogoArea(), layout.logo.toFloat());
}

TEST_F (MakerBar, OnlyTheLogoAndTheLinkTakeTheMouse)
{
    quillmoor::DrawableBar unpainted;
    unpainted.setBounds (0, 0, 648, 18);
    EXPECT_FALSE (unpainted.hitTest (10, 9)) << "nothing is clickable before the first paint";

    // Integer corners, so the edge cases below test exactly where the rectangle's half-open bounds
    // end.
    const auto logo = bar.getLogoArea().toNearestInt();
    struct Case
    {
        int x, y;
        bool hits;
    };
    // The points at y 9 with x 200, 320 and 600 lie in the bar away from the logo and the link;
    // 320 falls past the product name's start at 311.
    const Case cases[] = {
        { logo.getX(), logo.getY(), true },                  // left and top edges belong to the logo
        { logo.getRight(), logo.getCentreY(), false },       // the right edge does not
        { logo.getCentreX(), logo.getBottom(), false },      // nor the bottom edge
        { (int) linkCentre().x, (int) linkCentre().y, true },
        { 200, 9, false }, { 320, 9, false }, { 600, 9, false }, { 1, 1, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (bar.hitTest (c.x, c.y), c.hits) << c.x << ", " << c.y;

    // Elsewhere a click reaches the component behind the bar.
    guitest::click (window.content, { 200.0f, 289.0f });
    guitest::click (window.content, { 600.0f, 289.0f });
    EXPECT_EQ (behind.downs, 2);
    // A link click is taken by the bar, leaving the counter at 2.
    guitest::click (bar, linkCentre());
    EXPECT_EQ (behind.downs, 2);
}

// A logo click shows one popup of half the window's size in its middle; leaving the logo
// removes it.
TEST_F (MakerBar, LogoClickShowsTheAboutPopupUntilThePointerLeaves)
{
    guitest::moveTo (bar, logoCentre());
    EXPECT_TRUE (bar.isMouseOverLogo());
    // A second click while the popup shows must not add another one.
    guitest::click (bar, logoCentre());
    guitest::click (bar, logoCentre());
    EXPECT_EQ (popupsShowing(), 1);

    const auto& popup = bar.getAboutPopup();
    EXPECT_EQ (popup.getParentComponent(), &window.content);
    // Half of 648 × 334 is 324 × 167, centred at (324, 167) within a pixel.
    EXPECT_EQ (popup.getWidth(), 324);
    EXPECT_EQ (popup.getHeight(), 167);
    EXPECT_NEAR (popup.getBounds().getCentreX(), 324, 1);
    EXPECT_NEAR (popup.getBounds().getCentreY(), 167, 1);
    EXPECT_TRUE (popup.isVisible());
    // The last child is painted on top of its siblings.
    EXPECT_EQ (window.content.getChildren().getLast(), &popup) << "in front";
    EXPECT_EQ (popup.creditsText, juce::String (quillmoor::makerInfo::creditsText));
    EXPECT_EQ (popup.infoText, quillmoor::makerInfo::infoLine (juce::AudioProcessor::wrapperType_VST3));

    // Hovering tints the logo blue.
    const auto hovered = paintOnce().getPixelAt (4, 283);
    // (300, 100) is above the bar, so the hover ends and the popup goes; the plain logo must be
    // less blue than the hovered one.
    guitest::moveTo (window.content, { 300.0f, 100.0f });
    EXPECT_FALSE (bar.isMouseOverLogo());
    EXPECT_EQ (popupsShowing(), 0);
    const auto plain = paintOnce().getPixelAt (4, 283);
    EXPECT_GT ((int) hovered.getBlue() - (int) hovered.getRed(), (int) plain.getBlue() - (int) plain.getRed());
}

TEST_F (MakerBar, WithoutAParentTheLogoShowsNothing)
{
    quillmoor::DrawableBar lone;
    lone.setBounds (0, 0, 648, 18);
    // The bar is never added to a parent; painting it still lays it out and gives it a logo area.
    juce::Image image (juce::Image::ARGB, 648, 18, true);
    juce::Graphics g (image);
    lone.paintEntireComponent (g, false);
    ASSERT_FALSE (lone.getLogoArea().isEmpty()) << "a bar without its image keeps a logo area";
    // Called directly with a built event because the bar is not on screen; with no parent the
    // popup has nowhere to be added.
    lone.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), lone.getLogoArea().getCentre(), {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &lone, &lone, juce::Time::getCurrentTime(), lone.getLogoArea().getCentre(), juce::Time::getCurrentTime(), 1, false));
    EXPECT_EQ (lone.getAboutPopup().getParentComponent(), nullptr);
}

// The popup's texts start at an eighth of the window's width, right of a grey stripe.
TEST_F (MakerBar, AboutPopupPaintsStripeAndTextsFromXEightyOne)
{
    guitest::click (bar, logoCentre());
    auto& popup = const_cast<quillmoor::DrawableBar::AboutPopup&> (bar.getAboutPopup());
    // At scale 1 the snapshot is 324 × 167, so column 81 is an eighth of the 648-pixel window.
    const auto shot = guitest::snapshot (popup);
    guitest::savePng (guitest::snapshot (popup, 2.0f), "about-popup");

    const auto background = juce::Colour (0xdd111111);
    // The expected stripe colour is the second colour composited over the popup's background.
    const auto stripe = background.overlaidWith (juce::Colour (0xbbaaaaaa));
    // The popup is translucent and the snapshot keeps alpha, so the alpha difference counts
    // alongside channelDistance by taking the larger of the two.
    auto argbDistance = [] (juce::Colour a, juce::Colour b)
    { return juce::jmax (guitest::channelDistance (a, b), std::abs ((int) a.getAlpha() - (int) b.getAlpha())); };

    // Column 40 lies in the stripe and column 2, at the left edge, shows the background.
    EXPECT_LE (argbDistance (shot.getPixelAt (40, 80), stripe), 2);
    EXPECT_LE (argbDistance (shot.getPixelAt (2, 80), background), 2);
    int textPixelsBefore81 = 0, textPixelsFrom81 = 0;
    // Columns 77 to 80 must stay background and columns 81 to 89 must hold more than 30 text
    // pixels, which pins the text's start to x 81.
    for (int y = 0; y < 167; ++y)
    {
        for (int x = 77; x < 81; ++x)
            textPixelsBefore81 += argbDistance (shot.getPixelAt (x, y), background) > 8 ? 1 : 0;
        for (int x = 81; x < 90; ++x)
            textPixelsFrom81 += argbDistance (shot.getPixelAt (x, y), background) > 8 ? 1 : 0;
    }
    EXPECT_EQ (textPixelsBefore81, 0);
    EXPECT_GT (textPixelsFrom81, 30);
    // Leaving the logo removes the popup before TearDown.
    guitest::moveTo (window.content, { 300.0f, 100.0f });
}

TEST_F (MakerBar, LinkClickOpensOnlyTheMakersAddress)
{
    guitest::click (bar, linkCentre());
    ASSERT_EQ (launched.size(), 1);
    EXPECT_EQ (launched[0].toString (false), "https://quillmoor.example/");
    EXPECT_EQ (bar.getWebsiteUrl().toString (false), "https://quillmoor.example/");
    EXPECT_TRUE (information.isEmpty());

    // With the launcher reporting failure the click still calls it, making 2, and then shows
    // exactly one information message.
    browserAvailable = false;
    guitest::click (bar, linkCentre());
    EXPECT_EQ (launched.size(), 2);
    EXPECT_EQ (information, juce::StringArray ("No browser / Website unreachable."));

    // The logo does not launch anything.
    guitest::click (bar, logoCentre());
    EXPECT_EQ (launched.size(), 2);
}

TEST_F (MakerBar, TheDefaultInformationBoxIsAnAlertWindow)
{
    // This bar keeps its default showInformation, whose alert appears only after the message loop
    // runs, hence the wait.
    quillmoor::DrawableBar plain;
    plain.showInformation ("No browser", "Website unreachable.");
    guitest::runMessageLoopUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; });
    auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    ASSERT_NE (modal, nullptr);
    auto* alert = dynamic_cast<juce::AlertWindow*> (modal);
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "No browser");
    // Cancels the alert and pumps messages so it is gone before the fixture tears down.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    guitest::runMessageLoop (50);
}

TEST_F (MakerBar, LinkColourHoversAndReturns)
{
    for (bool dark : { true, false })
    {
        bar.setColourMode (dark);
        EXPECT_EQ (bar.getBaseColour().getARGB(), dark ? 0xffccccccu : 0xffa7a7a7u);
        const auto resting = bar.getLinkColour();
        // The resting link colour is half-saturated in both schemes.
        EXPECT_NEAR (resting.getSaturation(), 0.5f, 0.01f);

        guitest::moveTo (bar, linkCentre());
        // Hovered, the link takes juce::Colour::contrasting of the base and a fixed colour;
        // leaving restores exactly the resting colour.
        EXPECT_EQ (bar.getLinkColour(), juce::Colour::contrasting (bar.getBaseColour(), juce::Colour (0xffffaabb)));
        guitest::moveTo (window.content, { 300.0f, 100.0f });
        EXPECT_EQ (bar.getLinkColour(), resting);
    }
}

// The version line is light grey on the dark scheme and near-black on the light one:
// the text's strongest pixels, found against a paint without it, carry that colour.
TEST_F (MakerBar, InfoLineColourFollowsTheScheme)
{
    for (bool dark : { true, false })
    {
        bar.setColourMode (dark);
        // Paints at scale 4 with and without the info text; the pixel the text changes most is
        // taken as the text's colour.
        const auto info = bar.getInfoText();
        const auto withText = paintOnce (4.0f);
        bar.setInfoText ({});
        const auto without = paintOnce (4.0f);
        bar.setInfoText (info);
        // Saves a scale-3 image of the bar for inspection, named after the scheme.
        guitest::savePng (window.content.createComponentSnapshot (bar.getBounds(), true, 3.0f), dark ? "maker-bar-dark" : "maker-bar-light");

        juce::Colour strongest;
        int largest = 0;
        // Rows 280 to 297 and columns 527 to 647 of the design, scaled by 4: the info line's area
        // from layout.info.x to the right edge.
        for (int y = 280 * 4; y < 298 * 4; ++y)
            for (int x = 527 * 4; x < 648 * 4; ++x)
                if (const int d = guitest::channelDistance (withText.getPixelAt (x, y), without.getPixelAt (x, y)); d > largest)
                {
                    largest = d;
                    strongest = withText.getPixelAt (x, y);
                }
        ASSERT_GT (largest, 30) << "the version line is drawn";
        EXPECT_LE (guitest::channelDistance (strongest, juce::Colour (dark ? 0xffaaaaaa : 0xff111111)), 12)
            << (dark ? "dark: " : "light: ") << strongest.toString();
    }
}

TEST_F (MakerBar, LinkIconIsOurOutlineFilledInTheLinkColour)
{
    // The icon path must be nearly square, width over height within 5 % of 1.
    const auto icon = quillmoor::DrawableBar::makeLinkIcon();
    ASSERT_FALSE (icon.isEmpty());
    EXPECT_NEAR (icon.getBounds().getWidth() / icon.getBounds().getHeight(), 1.0f, 0.05f);

    // At scale 8 the 7.02-pixel link area is about 56 × 56 pixels, of which more than 200 must be
    // within 3 of the link colour.
    const auto shot = paintOnce (8.0f);
    // The link area is in bar coordinates, so it is moved down by the bar's y of 280 before
    // scaling.
    const auto area = (bar.getLinkArea() + juce::Point<float> (0.0f, 280.0f)) * 8.0f;
    int inLinkColour = 0;
    for (int y = (int) area.getY(); y < (int) area.getBottom(); ++y)
        for (int x = (int) area.getX(); x < (int) area.getRight(); ++x)
            inLinkColour += guitest::channelDistance (shot.getPixelAt (x, y), bar.getLinkColour()) <= 3 ? 1 : 0;
    EXPECT_GT (inLinkColour, 200);
}

TEST (MakerInfo, InfoLineNamesVersionBuildDateAndFormat)
{
    const auto vst3 = quillmoor::makerInfo::infoLine (juce::AudioProcessor::wrapperType_VST3).toStdString();
    // Version, then a bracketed build date as a day without leading zero, a three-letter month and
    // a year, then the architecture word and the format.
    EXPECT_TRUE (std::regex_match (vst3, std::regex (R"(v1\.0\.1 \[[1-9][0-9]? (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) 20[0-9]{2}\] Intel VST3)")))
        << vst3;
    // For the standalone wrapper the format word is empty, which leaves a trailing space after the
    // architecture word.
    const auto other = quillmoor::makerInfo::infoLine (juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_TRUE (other.endsWith ("] Intel ")) << other;
}
