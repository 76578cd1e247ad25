// brenvale-gallery: draws one of each standard control through the editor's
// look-and-feel family, in the dark and in the light scheme, into a PNG for review.
//
//   brenvale-gallery out.png [scale [x y w h]]
//
// scale is 1 by default (2 for a high-density view); x y w h crop the sheet (both pages,
// the light one below the dark one) to an area in design units.

#include "widgets/LookAndFeel_SimplyCenteredTextButtons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <iostream>
#include <memory>
#include <vector>

namespace
{
using quillmoor::LookAndFeel_SimplyCenteredTextButtons;
using quillmoor::PellicorLookAndFeel_V2;

/** A component that paints through a callback (for drawers that have no component of their own). */
struct Sketch : public juce::Component
{
    // The callback also receives the component, so a drawer can size its drawing to the current
    // bounds.
    explicit Sketch (std::function<void (juce::Component&, juce::Graphics&)> p) : paintFn (std::move (p)) {}
    void paint (juce::Graphics& g) override { paintFn (*this, g); }
    std::function<void (juce::Component&, juce::Graphics&)> paintFn;
};

/** One scheme's page: every control placed on a 648 x 334 panel, like the editor's design. */
class Page : public juce::Component
{
public:
    // Controls are laid out in bands: buttons at the top, sliders from y 40, text controls around
    // y 140 and drawers from y 200, all inside the 648 x 334 area that the snapshot captures.
    Page (PellicorLookAndFeel_V2& mainLaf, LookAndFeel_SimplyCenteredTextButtons& centredLaf, bool darkScheme)
        : laf (mainLaf), centred (centredLaf), dark (darkScheme)
    {
        setSize (648, 334);
        buildButtons();
        buildSliders();
        buildTextControls();
        buildDrawers();
    }

    // The callout, which sits on this page but is not in owned, goes first; then every control's
    // look-and-feel is cleared, so none still refers to the look-and-feels that writeSheet deletes
    // when its block ends.
    ~Page() override
    {
        callout.reset();

        for (auto& c : owned)
            c->setLookAndFeel (nullptr);
    }

    void paint (juce::Graphics& g) override
    {
        // Both colours come from the installed scheme, so one page class paints either scheme; the
        // caption takes y 318 to 332 at the bottom.
        g.fillAll (laf.findColour (juce::ResizableWindow::backgroundColourId));
        g.setColour (laf.findColour (juce::Label::textColourId));
        g.setFont (juce::Font (laf.embeddedTypeface).withHeight (12.0f));
        g.drawText (dark ? "dark scheme" : "light scheme", 4, 318, 200, 14, juce::Justification::centredLeft);
    }

private:
    // Makes the control, adds it as a visible child at the bounds and keeps ownership in owned, so
    // the returned reference lives as long as the page.
    template <typename T, typename... Args>
    T& add (juce::Rectangle<int> bounds, Args&&... args)
    {
        auto c = std::make_unique<T> (std::forward<Args> (args)...);
        auto& ref = *c;
        addAndMakeVisible (ref);
        ref.setBounds (bounds);
        owned.push_back (std::move (c));
        return ref;
    }

    juce::TextButton& button (juce::Rectangle<int> b, const juce::String& text)
    {
        auto& bt = add<juce::TextButton> (b, text);
        // The button's own colour is set from the main look-and-feel's button colour.
        bt.setColour (juce::TextButton::buttonColourId, laf.findColour (juce::TextButton::buttonColourId));
        return bt;
    }

    void buildButtons()
    {
        button ({ 6, 6, 60, 18 }, "normal");
        button ({ 70, 6, 60, 18 }, "on").setToggleState (true, juce::dontSendNotification);
        button ({ 134, 6, 60, 18 }, "disabled").setEnabled (false);
        auto& pressed = button ({ 198, 6, 60, 18 }, "pressed");
        // Forces the pressed look without a mouse, since no input reaches a snapshot.
        pressed.setState (juce::Button::buttonDown);
        // The two 40-wide buttons touch (262 + 40 = 302) and are marked connected on the touching
        // sides, to show the joined style.
        auto& left = button ({ 262, 6, 40, 18 }, "left");
        left.setConnectedEdges (juce::Button::ConnectedOnRight);
        auto& right = button ({ 302, 6, 40, 18 }, "right");
        right.setConnectedEdges (juce::Button::ConnectedOnLeft);
        // A 27 x 27 square and a 20 x 10 button show text at extreme sizes.
        button ({ 346, 6, 27, 27 }, "27").setToggleState (true, juce::dontSendNotification);
        button ({ 377, 6, 20, 10 }, juce::String (juce::CharPointer_UTF8 ("\xc2\xb3")));

        // Three 76-wide buttons at x 404, 484 and 564 use the centred look-and-feel; only the
        // middle one (i == 1) is disabled.
        for (int i = 0; i < 3; ++i)
        {
            const char* texts[] { "save new", "update", "\xc2\xab None \xc2\xbb" };
            auto& b = add<juce::TextButton> (juce::Rectangle<int> (404 + i * 80, 6, 76, 18),
                                             juce::String (juce::CharPointer_UTF8 (texts[i])));
            b.setLookAndFeel (&centred);
            if (i == 1)
                b.setEnabled (false);
        }

        add<juce::ToggleButton> (juce::Rectangle<int> (6, 30, 90, 20), "toggle on").setToggleState (true, juce::dontSendNotification);
        add<juce::ToggleButton> (juce::Rectangle<int> (100, 30, 90, 20), "toggle off");
        auto& disabled = add<juce::ToggleButton> (juce::Rectangle<int> (194, 30, 110, 20), "disabled on");
        disabled.setToggleState (true, juce::dontSendNotification);
        disabled.setEnabled (false);
    }

    // The text box is as wide as the knob and 12 high, with its outline made transparent; withBox
    // false drops the box, as the two tiny knobs do.
    juce::Slider& knob (juce::Rectangle<int> b, const juce::String& id, double min, double max, double value,
                        bool withBox = true)
    {
        auto& s = add<juce::Slider> (b);
        s.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        s.setComponentID (id);
        s.setRange (min, max, 0.0);
        s.setValue (value, juce::dontSendNotification);
        s.setTextBoxStyle (withBox ? juce::Slider::TextBoxBelow : juce::Slider::NoTextBox, true, b.getWidth(), 12);
        s.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
        return s;
    }

    void buildSliders()
    {
        // Sizes run from 16 to 80 units wide, with ranges 0..1, -24..24 and -1..1, so values sit
        // at different points of the arc.
        knob ({ 6, 60, 16, 16 }, "small", 0, 1, 0.3, false);
        knob ({ 26, 60, 21, 21 }, "full", 0, 1, 0.3, false);
        knob ({ 52, 56, 44, 56 }, "volume1", 0, 1, 0.7);
        knob ({ 100, 56, 44, 56 }, "ps1", -24, 24, -12);
        knob ({ 148, 56, 44, 56 }, "pe1", -24, 24, 0);
        knob ({ 196, 56, 44, 56 }, "bipolar", -1, 1, 0.5);
        knob ({ 244, 56, 44, 56 }, "disabled", 0, 1, 0.6).setEnabled (false);
        knob ({ 292, 40, 80, 92 }, "big", 0, 1, 0.45);

        // Two vertical sliders at x 380 and 396; only the first is enabled, so both states show
        // side by side.
        for (int i = 0; i < 2; ++i)
        {
            auto& v = add<juce::Slider> (juce::Rectangle<int> (380 + i * 16, 40, 12, 60));
            v.setSliderStyle (juce::Slider::LinearVertical);
            v.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
            v.setValue (0.6, juce::dontSendNotification);
            v.setEnabled (i == 0);
        }

        // Each bar's text box is the bar's full size, so the value is shown over the bar, rounded
        // to the 0.01 step.
        auto bar = [this] (juce::Rectangle<int> b, double min, double max, double value)
        {
            auto& s = add<juce::Slider> (b);
            s.setSliderStyle (juce::Slider::LinearBar);
            s.setRange (min, max, 0.01);
            s.setValue (value, juce::dontSendNotification);
            s.setTextBoxStyle (juce::Slider::TextBoxBelow, true, b.getWidth(), b.getHeight());
        };
        bar ({ 420, 40, 100, 14 }, 0, 1, 0.3);
        bar ({ 420, 58, 100, 14 }, 0, 1, 0.8);
        bar ({ 420, 76, 100, 14 }, -1, 1, -0.5);
        bar ({ 420, 94, 100, 14 }, -1, 1, 0.5);

        auto& h = add<juce::Slider> (juce::Rectangle<int> (530, 40, 110, 16));
        h.setSliderStyle (juce::Slider::LinearHorizontal);
        h.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        h.setRange (-1, 1, 0);
        h.setValue (0.4, juce::dontSendNotification);

        auto& two = add<juce::Slider> (juce::Rectangle<int> (530, 60, 110, 20));
        two.setSliderStyle (juce::Slider::TwoValueHorizontal);
        two.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        two.setMinAndMaxValues (2, 7, juce::dontSendNotification);

        auto& three = add<juce::Slider> (juce::Rectangle<int> (530, 84, 110, 20));
        three.setSliderStyle (juce::Slider::ThreeValueHorizontal);
        three.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        three.setMinAndMaxValues (2, 8, juce::dontSendNotification);
        three.setValue (5, juce::dontSendNotification);

        auto& inc = add<juce::Slider> (juce::Rectangle<int> (530, 108, 110, 18));
        inc.setSliderStyle (juce::Slider::IncDecButtons);
        inc.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 50, 18);
        inc.setRange (0, 10, 1);
        inc.setValue (3);
    }

    void buildTextControls()
    {
        auto& combo = add<juce::ComboBox> (juce::Rectangle<int> (6, 140, 80, 14));
        // Item ids start at 1, so id 1 selects the first entry.
        combo.addItemList ({ "10 voices", "8 voices" }, 1);
        combo.setSelectedId (1, juce::dontSendNotification);

        auto& label = add<juce::Label> (juce::Rectangle<int> (92, 140, 80, 14), juce::String(), "a label");
        label.setFont (juce::Font (laf.embeddedTypeface).withHeight (12.0f));
        label.setJustificationType (juce::Justification::centred);

        auto& editor = add<juce::TextEditor> (juce::Rectangle<int> (178, 140, 100, 16));
        editor.setText ("preset name");

        // true makes the bar vertical; showing 20..30 of 0..100 gives a thumb a tenth of the track
        // long.
        auto& scroll = add<juce::ScrollBar> (juce::Rectangle<int> (284, 136, 8, 60), true);
        scroll.setRangeLimits (0, 100);
        scroll.setCurrentRange (20, 30);

        // The panel takes ownership of the property components made with new; they edit nameValue
        // and typeValue, which are declared before owned and so outlive the panel.
        auto& panel = add<juce::PropertyPanel> (juce::Rectangle<int> (300, 136, 200, 60));
        juce::Array<juce::PropertyComponent*> props;
        props.add (new juce::TextPropertyComponent (nameValue, "Name", 40, false));
        props.add (new juce::ChoicePropertyComponent (typeValue, "Type", { "choir", "lead" }, { 0, 1 }));
        panel.addSection ("preset", props);
    }

    void buildDrawers()
    {
        // Drawers with no ready-made component are painted through Sketch, calling laf's drawing
        // methods directly.
        add<Sketch> (juce::Rectangle<int> (6, 200, 150, 112), [this] (juce::Component& c, juce::Graphics& g)
        {
            g.fillAll (laf.findColour (juce::PopupMenu::backgroundColourId));
            const int w = c.getWidth();
            // Six rows at y 0, 18, 36, 54, 72 and 80: plain, highlighted, ticked with a shortcut,
            // inactive, an 8-unit separator and a 28-unit row with a sub-menu, using 108 of the
            // 112 units.
            laf.drawPopupMenuItem (g, { 0, 0, w, 18 }, false, true, false, false, false, "Learn MIDI CC", "", nullptr, nullptr);
            laf.drawPopupMenuItem (g, { 0, 18, w, 18 }, false, true, true, false, false, "highlighted", "", nullptr, nullptr);
            laf.drawPopupMenuItem (g, { 0, 36, w, 18 }, false, true, false, true, false, "ticked", "Ctrl+T", nullptr, nullptr);
            laf.drawPopupMenuItem (g, { 0, 54, w, 18 }, false, false, false, false, false, "inactive", "", nullptr, nullptr);
            laf.drawPopupMenuItem (g, { 0, 72, w, 8 }, true, true, false, false, false, "", "", nullptr, nullptr);
            laf.drawPopupMenuItem (g, { 0, 80, w, 28 }, false, true, false, false, true, "28 px, sub-menu", "", nullptr, nullptr);
        });

        add<Sketch> (juce::Rectangle<int> (162, 200, 140, 60), [this] (juce::Component& c, juce::Graphics& g)
        {
            // The tooltip fills the whole 140 x 60 area.
            laf.drawTooltip (g, "The help text of a tooltip wraps in lines of balanced length.", c.getWidth(), c.getHeight());
        });

        // Sized around 90 x 30 content and pointed at a small area near (360, 196); it becomes a
        // child of this page, then moves to y 200 to line up with the other drawers.
        calloutContent.setSize (90, 30);
        callout = std::make_unique<juce::CallOutBox> (calloutContent, juce::Rectangle<int> (360, 196, 10, 4), this);
        callout->setBounds (callout->getBounds().withY (200));

        add<Sketch> (juce::Rectangle<int> (434, 200, 100, 16), [this] (juce::Component& c, juce::Graphics& g)
        {
            laf.drawLevelMeter (g, c.getWidth(), c.getHeight(), 0.6f);
        });

        add<Sketch> (juce::Rectangle<int> (434, 220, 100, 14), [this] (juce::Component& c, juce::Graphics& g)
        {
            // The temporary menu bar only supplies the component argument these methods need; item
            // 0 is drawn 50 wide, under the mouse, with its menu closed.
            juce::MenuBarComponent bar;
            bar.setSize (c.getWidth(), c.getHeight());
            laf.drawMenuBarBackground (g, c.getWidth(), c.getHeight(), false, bar);
            laf.drawMenuBarItem (g, 50, c.getHeight(), 0, "File", true, false, true, bar);
        });

        add<Sketch> (juce::Rectangle<int> (540, 140, 100, 130), [this] (juce::Component& c, juce::Graphics& g)
        {
            // A real AlertWindow is built on each paint only to pass it to drawAlertBox; its
            // look-and-feel is set to laf and cleared again before it goes out of scope.
            juce::AlertWindow alert ("Saving Settings", "Failed!", juce::MessageBoxIconType::WarningIcon);
            alert.setLookAndFeel (&laf);
            alert.setSize (c.getWidth(), c.getHeight());
            juce::AttributedString text;
            text.append ("Failed!", laf.getAlertWindowMessageFont(), laf.findColour (juce::AlertWindow::textColourId));
            juce::TextLayout layout;
            // The message is laid out 60 wide and drawn in the 80 x 40 area at (10, 30).
            layout.createLayout (text, 60.0f);
            laf.drawAlertBox (g, alert, { 10, 30, 80, 40 }, layout);
            alert.setLookAndFeel (nullptr);
        });
    }

    PellicorLookAndFeel_V2& laf;
    LookAndFeel_SimplyCenteredTextButtons& centred;
    bool dark;
    juce::Value nameValue { juce::var ("chorused ah vibrato") }, typeValue { juce::var (0) };
    std::vector<std::unique_ptr<juce::Component>> owned;
    juce::Component calloutContent;
    std::unique_ptr<juce::CallOutBox> callout;
};

// The scheme goes onto both look-and-feels before the page is built, so every control takes its
// colours; the snapshot is scaled, so scale 2 gives a 1296 x 668 image.
juce::Image renderPage (PellicorLookAndFeel_V2& laf, LookAndFeel_SimplyCenteredTextButtons& centred,
                        bool dark, float scale)
{
    const auto& scheme = dark ? quillmoor::darkColourScheme : quillmoor::lightColourScheme;
    laf.installColourScheme (scheme);
    centred.installColourScheme (scheme);

    Page page (laf, centred, dark);
    // Refreshes every child's colours before the snapshot.
    page.sendLookAndFeelChange();
    return page.createComponentSnapshot (page.getLocalBounds(), true, scale);
}
} // namespace

// A standalone application: JUCE then tolerates the X errors that a top-level window
// (the alert window) raises on a display without a window manager.
class GalleryApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "brenvale-gallery"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        const auto args = getCommandLineParameterArray();

        if (args.isEmpty())
        {
            std::cerr << "usage: brenvale-gallery out.png [scale [x y w h]]\n";
            setApplicationReturnValue (2);
        }
        else
        {
            const float scale = args.size() > 1 ? (float) args[1].getDoubleValue() : 1.0f;
            juce::Rectangle<int> crop;

            // A crop needs all four numbers; it is given in design units and scaled to pixels, so
            // at scale 2, 10 20 100 50 becomes 20 40 200 100. With fewer than six arguments it
            // stays empty.
            if (args.size() > 5)
                crop = juce::Rectangle<int> (args[2].getIntValue(), args[3].getIntValue(),
                                             args[4].getIntValue(), args[5].getIntValue()) * scale;

            // Relative paths are resolved against the working directory.
            setApplicationReturnValue (writeSheet (juce::File::getCurrentWorkingDirectory().getChildFile (args[0]),
                                                   scale, crop));
        }

        // Quits in both cases, so the app exits after one render with the return value set above
        // (2 for no arguments).
        quit();
    }

    void shutdown() override {}

private:
    static int writeSheet (const juce::File& out, float scale, juce::Rectangle<int> crop)
    {
        // The inner block resets the default look-and-feel to null before both look-and-feels are
        // destroyed, after both pages and their controls are already gone.
        juce::Image sheet;
        {
            auto laf = std::make_unique<PellicorLookAndFeel_V2>();
            auto centred = std::make_unique<LookAndFeel_SimplyCenteredTextButtons>();
            // Controls with no look-and-feel of their own draw through laf.
            juce::LookAndFeel::setDefaultLookAndFeel (laf.get());

            // Both pages share the same look-and-feel objects, so each renderPage call reinstalls
            // its scheme first.
            const auto darkPage = renderPage (*laf, *centred, true, scale);
            const auto lightPage = renderPage (*laf, *centred, false, scale);

            // The sheet is as wide as the dark page and twice as high, cleared to transparent,
            // with the light page below; at scale 1 that is 648 x 668.
            sheet = juce::Image (juce::Image::ARGB, darkPage.getWidth(), darkPage.getHeight() * 2, true);
            juce::Graphics g (sheet);
            g.drawImageAt (darkPage, 0, 0);
            g.drawImageAt (lightPage, 0, darkPage.getHeight());

            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        }

        // Intersecting first trims a crop that reaches past the sheet's edges; a crop wholly
        // outside gives an empty image.
        if (! crop.isEmpty())
            sheet = sheet.getClippedImage (crop.getIntersection (sheet.getBounds()));

        // Deleted first because FileOutputStream appends to a file that already exists.
        out.deleteFile();
        juce::FileOutputStream stream (out);

        // Returns 1 if the file does not open or the PNG does not encode; otherwise prints the
        // full path and returns 0.
        if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (sheet, stream))
        {
            std::cerr << "cannot write " << out.getFullPathName() << "\n";
            return 1;
        }

        std::cout << out.getFullPathName() << "\n";
        return 0;
    }
};

START_JUCE_APPLICATION (GalleryApplication)
