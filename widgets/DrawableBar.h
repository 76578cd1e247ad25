#pragma once

#include "widgets/MakerInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quillmoor
{
    // The maker's strip: logo, tag line, product name with a link icon, and the version
    // line. Only the logo (about popup) and the link icon (maker's web page) take the
    // mouse; everywhere else clicks pass through to what lies behind.
    class DrawableBar : public juce::Component
    {
    public:
        // The box shown while the pointer rests on a clicked logo; a child of the bar's
        // parent while it shows.
        class AboutPopup : public juce::Component
        {
        public:
            static constexpr const char* trademarkNotice =
                "\n - VST is a trademark of Steinberg Media Technologies GmbH, "
                "\n registered in Europe and other countries."
                "\n - Audio Units is a trademark of Apple Inc.\t\t\t\t\n";

            void paint (juce::Graphics&) override;

            juce::String infoText, creditsText;
        };

        DrawableBar();
        ~DrawableBar() override;

        // Owner's set-up.
        void setLogo (const juce::Image& image) { logo = image; repaint(); }
        void setTitleTypeface (juce::Typeface::Ptr typeface) { titleTypeface = typeface; repaint(); }
        void setProductName (const juce::String& name) { productName = name; repaint(); }
        void setInfoText (const juce::String& text) { infoText = text; repaint(); }
        void setCreditsText (const juce::String& text) { creditsText = text; }
        void setProductNamePosition (float fractionOfWidth) { productNamePosition = fractionOfWidth; repaint(); }
        // true: dark colour scheme, false: light.
        void setColourMode (bool dark);

        // Opens a web page; true when a browser took it. Tests replace it.
        std::function<bool (const juce::URL&)> launchBrowser = [] (const juce::URL& url) { return url.launchInDefaultBrowser(); };
        // Tells the user something went wrong (title, message). Tests replace it.
        std::function<void (const juce::String&, const juce::String&)> showInformation =
            [] (const juce::String& title, const juce::String& message)
        { juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title, message); };

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        bool hitTest (int x, int y) override;
        void paint (juce::Graphics&) override;
        void resized() override;

        // Where the bar draws its parts at its current size (all in bar pixels).
        struct Layout
        {
            juce::Rectangle<int> logo;   // the logo image's box (also its mouse area)
            float logoWidth = 0.0f;      // 0.8 × height × the image's aspect
            juce::Font tagLineFont, productNameFont, infoFont;
            juce::Point<float> tagLine, productName, info; // baseline starts
        };
        Layout getLayout() const;

        const juce::URL& getWebsiteUrl() const noexcept { return websiteUrl; }
        const juce::String& getInfoText() const noexcept { return infoText; }
        juce::Rectangle<float> getLogoArea() const noexcept { return logoArea; }
        juce::Rectangle<float> getLinkArea() const noexcept { return linkArea; }
        juce::Colour getLinkColour() const noexcept { return linkColour; }
        juce::Colour getBaseColour() const noexcept { return baseColour; }
        bool getColourMode() const noexcept { return colourMode; }
        bool isMouseOverLogo() const noexcept { return mouseOverLogo; }
        const AboutPopup& getAboutPopup() const noexcept { return aboutPopup; }

        // The link icon's outline as stored (juce::Path::loadPathFromData format).
        static juce::Path makeLinkIcon();

    private:
        juce::Font titleFont (float height) const;
        void showAboutPopup();
        void openWebsite();

        bool colourMode = true;
        juce::Image logo;
        juce::Rectangle<float> logoArea;
        // Never settable: nothing from a file or preset may reach the browser.
        const juce::URL websiteUrl { makerInfo::websiteAddress };
        juce::Rectangle<float> linkArea;
        juce::String productName;
        juce::Colour linkColour { 0xff111111 };
        juce::Colour restingLinkColour { 0xff111111 }; // the link colour off hover
        juce::Path linkIcon;
        juce::Typeface::Ptr titleTypeface;
        juce::String infoText;
        juce::String creditsText { makerInfo::creditsText };
        int barWidth = 1, barHeight = 1;
        float productNamePosition = 0.38f;
        bool mouseOverLogo = false;
        juce::Colour baseColour { 0xffffffff };
        AboutPopup aboutPopup;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrawableBar)
    };
}
