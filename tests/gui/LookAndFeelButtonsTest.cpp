// How the look-and-feel family draws text buttons, toggles and tick boxes.

#include "LookAndFeelTestKit.h"

using lafkit::argb;
using lafkit::render;

namespace
{
// The toggle mark's colour as an exact ARGB value. The tests compare pixels to it with equality,
// so a blended edge pixel never counts as part of the mark.
constexpr juce::uint32 orange = 0xffffa500;
// The exact fill a disabled button must show, whether it is disabled itself or through an
// ancestor. The half-alpha text test also uses it as a plain fill, so both of its renders share
// one background.
constexpr juce::uint32 disabledGrey = 0xff808080;

// Each test works through the fixture's `laf`, a PellicorLookAndFeel_V2, which makeButton installs
// on every button it builds.
struct Buttons : public lafkit::DefaultLookAndFeelFixture<quillmoor::PellicorLookAndFeel_V2>
{
    // A button on this look-and-feel with a fill that no scheme colour matches.
    std::unique_ptr<juce::TextButton> makeButton (int w, int h, const juce::String& text = {})
    {
        // The caller owns the button through the unique_ptr; tests that outlive a local
        // look-and-feel clear it before the button goes.
        auto b = std::make_unique<juce::TextButton> (text);
        b->setLookAndFeel (&laf);
        b->setSize (w, h);
        // Both fill ids get the same green, so the toggle state alone never changes the fill
        // sampled at the centre; 0xff20c040 is the enabled value the first test expects.
        b->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff20c040));
        b->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff20c040));
        b->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        b->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        // The outline colour is read from the ComboBox id even on a text button; black keeps the
        // outline dark against the white background of the corner test.
        b->setColour (juce::ComboBox::outlineColourId, juce::Colours::black);
        return b;
    }
};
} // namespace

TEST_F (Buttons, DisabledFillIsGreyWhateverTheBackground)
{
    auto b = makeButton (60, 24);
    // (30, 12) is the centre of the 60 x 24 button, away from the outline and any corner mark, so
    // it shows the set fill unchanged.
    EXPECT_EQ (argb (render (*b), 30, 12), 0xff20c040u);

    b->setEnabled (false);
    // Disabling replaces the green entirely rather than dimming it, so the pixel equals the fixed
    // grey.
    EXPECT_EQ (argb (render (*b), 30, 12), disabledGrey);

    // Disabled through an ancestor counts as well.
    juce::Component parent;
    // Re-enabling the child after adding it leaves the disabled parent as the only reason the
    // button draws disabled.
    parent.addAndMakeVisible (*b);
    b->setEnabled (true);
    parent.setEnabled (false);
    EXPECT_EQ (argb (render (*b), 30, 12), disabledGrey);
    // Detaches the button so the parent holds no pointer to it once the test ends.
    parent.removeChildComponent (b.get());
}

TEST_F (Buttons, DisabledTextIsDrawnAtHalfAlpha)
{
    // Same grey fill both times, so only the text's alpha differs.
    auto b = makeButton (80, 24, "HHHH");
    // The enabled fill is set to the disabled grey, so ink measured against that grey compares
    // only the text in both renders.
    b->setColour (juce::TextButton::buttonColourId, juce::Colour (disabledGrey));
    const auto grey = juce::Colour (disabledGrey);
    // A 60 x 16 box inside the 80 x 24 button that covers the four letters but stays clear of the
    // outline.
    const juce::Rectangle<int> textArea (10, 4, 60, 16);

    const double enabledInk = lafkit::ink (render (*b), textArea, grey);
    b->setEnabled (false);
    const double disabledInk = lafkit::ink (render (*b), textArea, grey);

    // Sets a floor on the enabled ink so the ratio below is not taken from a near-empty render.
    ASSERT_GT (enabledInk, 2000.0);
    // Half alpha halves each text pixel's distance from the background, so the summed ink ratio
    // should be 0.5, within 0.04 for antialiasing.
    EXPECT_NEAR (disabledInk / enabledInk, 0.5, 0.04);
}

TEST_F (Buttons, OrangeMarkGrowsWithHeight)
{
    struct Case { int height; int mark; };

    // Each case pairs a button height with the farthest coordinate the orange mark reaches from
    // (1, 1). Height 27 gives a mark spanning (1, 1) to (5, 5), while height 2 gives none.
    for (const auto& c : { Case { 2, 0 }, Case { 7, 1 }, Case { 12, 2 }, Case { 27, 5 }, Case { 60, 11 } })
    {
        auto b = makeButton (60, c.height);
        b->setToggleState (true, juce::dontSendNotification);
        const auto image = render (*b);

        // Both ends of the diagonal, (1, 1) and (mark, mark), must be orange.
        if (c.mark > 0)
        {
            EXPECT_EQ (argb (image, 1, 1), orange) << c.height;
            EXPECT_EQ (argb (image, c.mark, c.mark), orange) << c.height;
        }

        // One pixel past the mark along row 1 and along column 1 must not be orange. When mark is
        // 0, both probes land on (1, 1).
        EXPECT_NE (argb (image, c.mark + 1, 1), orange) << c.height;
        EXPECT_NE (argb (image, 1, c.mark + 1), orange) << c.height;

        // At height 2 nothing is drawn at all, so even the corner pixel stays free of orange.
        if (c.mark == 0)
        {
            EXPECT_NE (argb (image, 1, 1), orange) << c.height;
        }
    }
}

TEST_F (Buttons, NoOrangeMarkWhenOffOrConnected)
{
    // on is the toggle state, edges the connected-edge flags, and mark whether pixel (3, 3) is
    // expected to be orange.
    struct Case { bool on; int edges; bool mark; };

    // The mark appears only on an on button. A connection on the bottom, left or right removes it,
    // while a top connection keeps it, as does no connection.
    for (const auto& c : { Case { false, 0, false }, Case { true, 0, true },
                           Case { true, juce::Button::ConnectedOnBottom, false },
                           Case { true, juce::Button::ConnectedOnLeft, false },
                           Case { true, juce::Button::ConnectedOnRight, false },
                           Case { true, juce::Button::ConnectedOnTop, true } })
    {
        // At height 27 the mark reaches (5, 5), as the previous test shows, so (3, 3) lies inside
        // it whenever it is drawn.
        auto b = makeButton (60, 27);
        b->setToggleState (c.on, juce::dontSendNotification);
        b->setConnectedEdges (c.edges);
        EXPECT_EQ (argb (render (*b), 3, 3) == orange, c.mark) << c.on << " edges " << c.edges;
    }
}

TEST_F (Buttons, ConnectedEdgesHaveSquareCorners)
{
    // The outline's square corner reaches into the corner pixel; a rounded one does not.
    const auto white = juce::Colours::white;

    // A 40 x 20 button rendered over white, so any outline pixel is darker than the background.
    auto leftJoined = makeButton (40, 20);
    leftJoined->setConnectedEdges (juce::Button::ConnectedOnLeft);
    const auto a = render (*leftJoined, white);
    // Joined on the left, the top-left corner is square and darkens its corner pixel, while the
    // top-right corner stays rounded and nearly white.
    EXPECT_LT (a.getPixelAt (0, 0).getBrightness(), 0.85f);
    EXPECT_GT (a.getPixelAt (39, 0).getBrightness(), 0.95f);

    auto rightJoined = makeButton (40, 20);
    rightJoined->setConnectedEdges (juce::Button::ConnectedOnRight);
    const auto b = render (*rightJoined, white);
    // The mirror case checks the bottom corners: the left one stays rounded and light, the right
    // one is square and dark.
    EXPECT_GT (b.getPixelAt (0, 19).getBrightness(), 0.95f);
    EXPECT_LT (b.getPixelAt (39, 19).getBrightness(), 0.85f);
}

TEST_F (Buttons, PressedStateShowsCornerMarks)
{
    // At 4x, the middle of the bottom-left triangle's slanted side lies well inside the box:
    // plain fill when up, the marks' colour when pressed.
    auto b = makeButton (60, 24);
    const auto fill = juce::Colour (0xff20c040);
    // At scale 4, (8, 88) is logical (2, 22), just inside the bottom-left corner. Unpressed, it
    // shows the plain fill exactly.
    EXPECT_EQ (argb (render (*b, juce::Colours::white, 4), 8, 88), fill.getARGB());

    b->setState (juce::Button::buttonDown);
    const auto down = render (*b, juce::Colours::white, 4);
    // When pressed, the body is the fill contrasted by 0.2, and the corner marks are that colour
    // contrasted by a further 0.5.
    const auto pressedFill = fill.contrasting (0.2f);
    EXPECT_EQ (argb (down, 8, 88), pressedFill.contrasting (0.5f).getARGB());
    // (232, 8) is logical (58, 2), inside the top-right corner.
    EXPECT_EQ (argb (down, 232, 8), pressedFill.contrasting (0.5f).getARGB()) << "top-right mark";
    // (120, 48) is logical (30, 12), the centre, which shows the pressed fill with no mark.
    EXPECT_EQ (argb (down, 120, 48), pressedFill.getARGB());
}

TEST_F (Buttons, NarrowButtonsShowOnlyTheirBox)
{
    // Below 3 pixels (default style) or 5 (centred style) the text is left out.
    quillmoor::LookAndFeel_SimplyCenteredTextButtons centred;

    // Each tuple holds a look-and-feel, the widest width at which it leaves the text out, and the
    // narrowest width at which it draws it.
    for (const auto& [lookAndFeel, narrow, wide] : { std::tuple<juce::LookAndFeel*, int, int> { &laf, 2, 3 },
                                                     std::tuple<juce::LookAndFeel*, int, int> { &centred, 4, 5 } })
    {
        juce::TextButton b ("W");
        b.setLookAndFeel (lookAndFeel);
        // Magenta text on a black image, so any glyph pixel counts as ink.
        b.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffff00ff));

        // Calls only drawButtonText, with no background, into a fresh black w x 30 image, so the
        // returned ink is text alone.
        auto textPixels = [&] (int w)
        {
            b.setSize (w, 30);
            juce::Image image = lafkit::blankImage (w, 30, juce::Colours::black);
            juce::Graphics g (image);
            lookAndFeel->drawButtonText (g, b, false, false);
            return lafkit::ink (image, image.getBounds(), juce::Colours::black);
        };

        EXPECT_EQ (textPixels (narrow), 0.0);
        EXPECT_GT (textPixels (wide), 0.0);
        // Clears the look-and-feel before the button is destroyed at the end of the iteration.
        b.setLookAndFeel (nullptr);
    }
}

TEST_F (Buttons, CentredStyleFillFollowsTheOnTextColour)
{
    quillmoor::LookAndFeel_SimplyCenteredTextButtons centred;
    juce::TextButton b;
    b.setLookAndFeel (&centred);
    b.setSize (60, 20);
    // Only the on-text colour is set; the test expects the box colour to be derived from it.
    b.setColour (juce::TextButton::textColourOnId, juce::Colours::white);

    // White text gives a dark box at alpha 0xe6; disabled, two thirds of its channels.
    const auto box = juce::Colours::white.contrasting (0.86f).withAlpha ((juce::uint8) 0xe6);
    // Composites a colour over black, as the render does, so its result can be compared with a
    // rendered pixel.
    const auto onBlack = [] (juce::Colour c) { return juce::Colours::black.overlaidWith (c).getARGB(); };

    // Compares only the lowest byte (blue) at (3, 10), within 1 to allow for rounding when
    // compositing.
    EXPECT_NEAR ((int) (argb (render (b, juce::Colours::black), 3, 10) & 0xff), (int) (onBlack (box) & 0xff), 1);

    b.setEnabled (false);
    // The disabled colour keeps alpha 0xe6 and truncates each channel to two thirds; for example,
    // 0x30 becomes 0x20.
    const auto dim = juce::Colour ((juce::uint8) (box.getRed() * 2 / 3), (juce::uint8) (box.getGreen() * 2 / 3),
                                   (juce::uint8) (box.getBlue() * 2 / 3), (juce::uint8) 0xe6);
    EXPECT_NEAR ((int) (argb (render (b, juce::Colours::black), 3, 10) & 0xff), (int) (onBlack (dim) & 0xff), 1);
    b.setLookAndFeel (nullptr);
}

TEST_F (Buttons, TickBoxFillsInTheTickColourEvenWhenDisabled)
{
    // The toggle is never given the look-and-feel; drawTickBox is called directly and reads only
    // the toggle's colour ids.
    juce::ToggleButton toggle;
    toggle.setColour (juce::ToggleButton::tickColourId, juce::Colour (0xffff00ff));
    toggle.setColour (juce::ToggleButton::tickDisabledColourId, juce::Colour (0xff00ffff));

    for (const bool enabled : { true, false })
    {
        const auto image = lafkit::draw (20, 20, juce::Colours::black, [&] (juce::Graphics& g)
        {
            // ticked is true, and the enabled flag varies with the loop.
            laf.drawTickBox (g, toggle, 0.0f, 0.0f, 20.0f, 20.0f, true, enabled, false, false);
        });

        // The centre is magenta in both states, so the tick colour, not the disabled tick colour,
        // fills the box.
        EXPECT_EQ (argb (image, 10, 10), 0xffff00ffu) << enabled;
        // Green from the cyan disabled tick colour, together with zero red, shows the outline is
        // drawn in the disabled colour even when enabled.
        EXPECT_GT (image.getPixelAt (0, 10).getGreen(), 60) << "the outline in the disabled tick colour";
        EXPECT_EQ (image.getPixelAt (0, 10).getRed(), 0);
    }

    const auto unticked = lafkit::draw (20, 20, juce::Colours::black, [&] (juce::Graphics& g)
    {
        laf.drawTickBox (g, toggle, 0.0f, 0.0f, 20.0f, 20.0f, false, true, false, false);
    });
    // Unticked, nothing is filled, so the centre keeps the black background.
    EXPECT_EQ (argb (unticked, 10, 10), 0xff000000u);
}

TEST_F (Buttons, ToggleTextStartsAfterTheTickBox)
{
    // A run of narrow letters gives enough ink to detect, with an edge that is easy to locate.
    juce::ToggleButton toggle ("IIIIIIII");
    toggle.setLookAndFeel (&laf);
    toggle.setSize (120, 20);
    toggle.setColour (juce::ToggleButton::textColourId, juce::Colours::white);
    const auto image = render (toggle, juce::Colours::black);

    // fontSize 15, tick box 16.5 wide from x = 4; the text from x = 17 + 10 = 27.
    EXPECT_EQ (lafkit::ink (image, { 21, 0, 6, 20 }, juce::Colours::black), 0.0);
    // More than 500 ink from x = 27 shows the text begins right at the computed start.
    EXPECT_GT (lafkit::ink (image, { 27, 0, 20, 20 }, juce::Colours::black), 500.0);
    // Clears the look-and-feel before the toggle goes out of scope.
    toggle.setLookAndFeel (nullptr);
}

TEST_F (Buttons, TheSmallOnTogglesSayOnNotAnEllipsis)
{
    // A 12 x 12 toggle's text squeezed into its box draws differently from "...".
    auto textImage = [this] (const juce::String& text)
    {
        // 12 x 12, the size of the small on toggles, drawn with the fixture's look-and-feel.
        auto b = makeButton (12, 12, text);
        juce::Image image = lafkit::blankImage (12, 12, juce::Colours::black);
        juce::Graphics g (image);
        // Only the text is drawn, so any difference between the two images comes from the glyphs.
        laf.drawButtonText (g, *b, false, false);
        // Clears the look-and-feel before the unique_ptr destroys the button at the end of the
        // lambda.
        b->setLookAndFeel (nullptr);
        return image;
    };

    const auto on = textImage ("ON");
    const auto dots = textImage ("...");
    // Counts the pixels that differ between the two renders across the whole 12 x 12 image.
    int differing = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            differing += on.getPixelAt (x, y) != dots.getPixelAt (x, y) ? 1 : 0;
    // More than 10 differing pixels shows "ON" was not drawn as the same ellipsis.
    EXPECT_GT (differing, 10);
}
