/*
 * Lays out and paints the maker strip and handles its two active areas. paint takes positions from
 * getLayout, using the size cached in resized. It records logoArea and linkArea as it draws, so
 * hitTest and the mouse handlers only find these areas after a first paint. The logo opens an
 * AboutPopup that is added to the bar's parent and removed on mouse exit or destruction. The link
 * icon hands the fixed website URL to launchBrowser and falls back to showInformation.
 */
#include "widgets/DrawableBar.h"

#include "widgets/LinkIconPathData.h"

namespace quillmoor
{
    namespace
    {
        constexpr const char* tagLineText = "Vantrel Audio Tools";
        // Baseline of the tag line and the info text, as a fraction of bar height; the product
        // name sits 5% lower.
        constexpr float baselineFraction = 0.752f;
    }

    DrawableBar::DrawableBar()
    {
        setPaintingIsUnclipped (true);
    }

    DrawableBar::~DrawableBar()
    {
        // The popup is a member of the bar but a child of the parent while it shows, so it is
        // detached before the member is destroyed.
        if (auto* parent = aboutPopup.getParentComponent())
            parent->removeChildComponent (&aboutPopup);
    }

    void DrawableBar::setColourMode (bool dark)
    {
        colourMode = dark;
        baseColour = juce::Colour (dark ? 0xffcccccc : 0xffa7a7a7);
        // The link colour is a fixed colour contrasted against the base colour, more strongly in
        // dark mode, then set to half saturation; restingLinkColour keeps it for mouseExit.
        linkColour = juce::Colour (0xff1144ff).contrasting (baseColour, dark ? 0.75f : 0.48f).withSaturation (0.5f);
        restingLinkColour = linkColour;
        repaint();
    }

    juce::Path DrawableBar::makeLinkIcon()
    {
        juce::Path icon;
        // Rebuilt from the stored data on every call, and paint calls it on every paint.
        icon.loadPathFromData (linkIconPathData, sizeof (linkIconPathData));
        return icon;
    }

    juce::Font DrawableBar::titleFont (float height) const
    {
        // With no typeface set, a default font of the same height is used.
        return titleTypeface != nullptr ? juce::Font (titleTypeface).withHeight (height) : juce::Font (height);
    }

    DrawableBar::Layout DrawableBar::getLayout() const
    {
        const auto w = (float) barWidth;
        const auto h = (float) barHeight;

        Layout layout;
        // A bar without its image keeps a square logo area.
        const float aspect = logo.isValid() ? (float) logo.getWidth() / (float) logo.getHeight() : 1.0f;
        // A 40-pixel-high bar with a 2:1 logo gets logoWidth 64 and a box 32 pixels high, offset
        // so that it sits vertically centred.
        layout.logoWidth = 0.8f * h * aspect;
        layout.logo = { juce::roundToInt (0.005f * w), juce::roundToInt ((h - 0.8f * h) / 2.0f + 0.5f),
                        juce::roundToInt (layout.logoWidth), juce::roundToInt (0.8f * h) };

        layout.tagLineFont = titleFont (0.45f * h).withExtraKerningFactor (-0.01f);
        layout.tagLineFont.setUnderline (true);
        // Casting through int drops the fractional part, so the tag line and info positions land
        // on whole pixels; the product name is not truncated.
        layout.tagLine = { (float) (int) (0.01f * w + layout.logoWidth), (float) (int) (baselineFraction * h) };

        layout.productNameFont = titleFont (0.9f * h);
        layout.productName = { productNamePosition * w, 1.05f * baselineFraction * h };

        layout.infoFont = titleFont (0.36f * h);
        // The info text starts at 81.4% of the width.
        layout.info = { (float) (int) (w - 0.186f * w), (float) (int) (baselineFraction * h) };
        return layout;
    }

    void DrawableBar::paint (juce::Graphics& g)
    {
        const auto w = (float) barWidth;
        const auto h = (float) barHeight;
        const auto layout = getLayout();

        // The gradient runs between fixed x positions 40 and 800, whatever the bar's size.
        g.setGradientFill (juce::ColourGradient (baseColour.withAlpha ((juce::uint8) 0xe6), 40.0f, 200.0f,
                                                 juce::Colour (0xaa111111), 800.0f, 200.0f, false));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);

        g.setFont (layout.tagLineFont);
        g.setColour (juce::Colour (0xbb555555));
        g.drawSingleLineText (tagLineText, (int) layout.tagLine.x, (int) layout.tagLine.y, juce::Justification::left);

        juce::GlyphArrangement name;
        name.addLineOfText (layout.productNameFont, productName, layout.productName.x, layout.productName.y);
        g.setColour (linkColour);
        name.draw (g);

        const float side = 0.39f * h;
        // The link area is a square 0.39 × height wide, placed 1% of the width past the right edge
        // of the drawn product name and centred vertically. It is recomputed on every paint, so it
        // follows changes to the name or font.
        linkArea = { name.getBoundingBox (0, -1, true).getRight() + 0.01f * w, (h - side) / 2.0f, side, side };
        linkIcon = makeLinkIcon();
        // Skips the fill when nothing is to be drawn or the loaded icon is empty.
        if (! g.getClipBounds().isEmpty() && ! linkIcon.isEmpty())
            g.fillPath (linkIcon, linkIcon.getTransformToScaleToFit (linkArea, true));

        g.setFont (layout.infoFont);
        g.setColour (juce::Colour (colourMode ? 0xffaaaaaa : 0xff111111));
        g.drawSingleLineText (infoText, (int) layout.info.x, (int) layout.info.y, juce::Justification::left);

        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        if (logo.isValid())
            g.drawImage (logo, layout.logo.getX(), layout.logo.getY(), layout.logo.getWidth(), layout.logo.getHeight(),
                         0, 0, logo.getWidth(), logo.getHeight());
        // Recorded even when there is no image, so the square area from getLayout still takes
        // clicks.
        logoArea = layout.logo.toFloat();

        if (mouseOverLogo)
        {
            g.setColour (juce::Colour (0x440000ff));
            // The highlight is 0.76 × height tall, slightly shorter than the logo box's 0.8 ×
            // height.
            g.fillRect (logoArea.getX(), logoArea.getY(), layout.logoWidth, 0.76f * h);
        }
    }

    void DrawableBar::resized()
    {
        barWidth = getWidth();
        // Cached for getLayout, which paint calls; before the first resize the size stays 1 × 1.
        barHeight = getHeight();
    }

    bool DrawableBar::hitTest (int x, int y)
    {
        const juce::Point<float> p ((float) x, (float) y);
        // Only these two rectangles accept the mouse, so clicks anywhere else reach the components
        // behind the bar.
        return logoArea.contains (p) || linkArea.contains (p);
    }

    void DrawableBar::mouseEnter (const juce::MouseEvent& e)
    {
        if (linkArea.contains (e.position))
        {
            // The hover colour contrasts with the base colour, and only the link's rectangle is
            // repainted.
            linkColour = juce::Colour::contrasting (baseColour, juce::Colour (0xffffaabb));
            repaint (linkArea.getSmallestIntegerContainer());
        }

        mouseOverLogo = logoArea.contains (e.position);
        if (mouseOverLogo)
            repaint (logoArea.getSmallestIntegerContainer());
    }

    void DrawableBar::mouseExit (const juce::MouseEvent&)
    {
        mouseOverLogo = false;
        // Leaving the bar restores the link colour and removes the popup, so the popup closes as
        // soon as the pointer leaves the bar.
        linkColour = restingLinkColour;
        if (auto* parent = aboutPopup.getParentComponent())
            parent->removeChildComponent (&aboutPopup);
        repaint();
    }

    void DrawableBar::mouseDown (const juce::MouseEvent& e)
    {
        // The logo wins where the two rectangles overlap.
        if (logoArea.contains (e.position))
            showAboutPopup();
        else if (linkArea.contains (e.position))
            openWebsite();
    }

    void DrawableBar::mouseUp (const juce::MouseEvent&)
    {
        setMouseCursor (juce::MouseCursor::NormalCursor);
    }

    void DrawableBar::showAboutPopup()
    {
        // Without a parent there is nowhere to place the popup, so the click does nothing.
        auto* parent = getParentComponent();
        if (parent == nullptr)
            return;

        // The popup takes half the parent's size and is centred. Its texts are copied each time it
        // shows, so setter calls made in between take effect at the next showing.
        aboutPopup.setSize (parent->getWidth() / 2, parent->getHeight() / 2);
        aboutPopup.setVisible (true);
        // In front of everything, the controls that keep themselves on top (the vowel pad) too.
        aboutPopup.setAlwaysOnTop (true);
        parent->addAndMakeVisible (aboutPopup);
        aboutPopup.setCentreRelative (0.5f, 0.5f);
        aboutPopup.infoText = infoText;
        aboutPopup.creditsText = creditsText;
        aboutPopup.toFront (false);
        aboutPopup.repaint();
    }

    void DrawableBar::openWebsite()
    {
        const juce::URL page (websiteUrl);
        // When no launcher is set or the launcher reports failure, the message is shown only if a
        // reporter is set.
        if (! launchBrowser || ! launchBrowser (page))
            if (showInformation)
                showInformation ("No browser", "Website unreachable.");
    }

    void DrawableBar::AboutPopup::paint (juce::Graphics& g)
    {
        const int w = getWidth();
        const int h = getHeight();
        // The text column starts at one eighth of the parent's width; an 800-pixel parent gives x0
        // = 100. With no parent it uses twice the popup width, which gives w / 4.
        const int x0 = (getParentComponent() != nullptr ? getParentComponent()->getWidth() : 2 * w) / 8;

        g.fillAll (juce::Colour (0xdd111111));
        g.setColour (juce::Colour (0xffbbbbbb));

        const auto menuFont = getLookAndFeel().getPopupMenuFont();
        g.setFont (menuFont.withExtraKerningFactor (0.045f).withHeight (0.054f * (float) h));
        // The credits fill the top half in at most 4 lines. The info text and the notice share the
        // bottom half, the info from its top and the notice from its bottom.
        g.drawFittedText (creditsText, { x0, 0, w, h / 2 }, juce::Justification::topLeft, 4);
        g.drawFittedText (infoText, { x0, h - h / 2, w, h / 2 }, juce::Justification::topLeft, 2);

        g.setFont (menuFont.withHeight (0.046f * (float) h));
        g.drawFittedText (trademarkNotice, { x0, h - h / 2, w, h / 2 }, juce::Justification::bottomLeft, 4);

        g.setColour (juce::Colour (0xbbaaaaaa));
        // A panel left of the text column, inset 4 pixels, with its width x0 - 8 capped by the
        // popup width and clamped at zero.
        g.fillRect (4, 4, juce::jmax (juce::jmin (w, x0) - 8, 0), juce::jmax (h - 8, 0));
    }
}
