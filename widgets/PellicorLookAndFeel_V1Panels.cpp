/*
 * Draws scroll bars, text editors, the file browser layout with its up button, concertina headers,
 * layout resizer bars, toolbars, property panels and a block level meter. Text editors inside an
 * AlertWindow are handled apart: fillTextEditorBackground gives them a bottom rule, and
 * drawTextEditorOutline draws nothing for them. drawPropertyComponentLabel places its text from
 * getPropertyComponentContentPosition, so changing that split also moves the label.
 */
#include "widgets/PellicorLookAndFeel_V1.h"

namespace quillmoor
{

using UIColour = juce::LookAndFeel_V4::ColourScheme::UIColour;

void PellicorLookAndFeel_V1::drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y,
                                            int width, int height, bool isScrollbarVertical,
                                            int thumbStartPosition, int thumbSize, bool isMouseOver, bool)
{
    // Thumb only, no track.
    const auto thumb = isScrollbarVertical ? juce::Rectangle<int> (x, thumbStartPosition, width, thumbSize)
                                           : juce::Rectangle<int> (thumbStartPosition, y, thumbSize, height);

    const auto c = scrollbar.findColour (juce::ScrollBar::thumbColourId);
    g.setColour (isMouseOver ? c.brighter (0.25f) : c);
    // Inset 1 pixel with radius 4; hovering brightens the thumb by 0.25, and pressing does not
    // change it.
    g.fillRoundedRectangle (thumb.reduced (1).toFloat(), 4.0f);
}

// With the 1-pixel inset, an 8-pixel bar leaves a 6-pixel thumb.
int PellicorLookAndFeel_V1::getDefaultScrollbarWidth() { return 8; }

//==============================================================================
void PellicorLookAndFeel_V1::fillTextEditorBackground (juce::Graphics& g, int width, int height,
                                                       juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));

    // Outside an AlertWindow the whole editor gets a plain fill.
    if (dynamic_cast<juce::AlertWindow*> (editor.getParentComponent()) == nullptr)
    {
        g.fillAll();
        return;
    }

    g.fillRect (0, 0, width, height);
    g.setColour (editor.findColour (juce::TextEditor::outlineColourId));
    // Inside an AlertWindow the editor gets a single rule along its bottom row instead of a frame.
    g.drawHorizontalLine (height - 1, 0.0f, (float) width);
}

void PellicorLookAndFeel_V1::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Disabled editors and those in an AlertWindow get no frame.
    if (dynamic_cast<juce::AlertWindow*> (editor.getParentComponent()) != nullptr || ! editor.isEnabled())
        return;

    // The 2-pixel focus frame appears only when the editor or a child has focus and the editor is
    // editable; a focused read-only editor gets the normal 1-pixel frame.
    if (editor.hasKeyboardFocus (true) && ! editor.isReadOnly())
    {
        g.setColour (editor.findColour (juce::TextEditor::focusedOutlineColourId));
        g.drawRect (0, 0, width, height, 2);
    }
    else
    {
        g.setColour (editor.findColour (juce::TextEditor::outlineColourId));
        g.drawRect (0, 0, width, height);
    }
}

juce::Button* PellicorLookAndFeel_V1::createFileBrowserGoUpButton()
{
    // Returned as a raw pointer from new; the caller takes ownership.
    auto* goUpButton = new juce::DrawableButton ("up", juce::DrawableButton::ImageOnButtonBackground);

    juce::Path arrowPath;
    // An arrow from (50,100) up to (50,0) in a 100-unit box, with a 40-wide line and a head 100
    // wide and 50 long; the button scales the drawable to fit.
    arrowPath.addArrow ({ 50.0f, 100.0f, 50.0f, 0.0f }, 40.0f, 100.0f, 50.0f);

    juce::DrawablePath arrowImage;
    arrowImage.setFill (goUpButton->findColour (juce::TextButton::textColourOffId));
    arrowImage.setPath (arrowPath);
    goUpButton->setImages (&arrowImage);

    return goUpButton;
}

void PellicorLookAndFeel_V1::layoutFileBrowserComponent (juce::FileBrowserComponent& browser,
                                                         juce::DirectoryContentsDisplayComponent* fileList,
                                                         juce::FilePreviewComponent* preview,
                                                         juce::ComboBox* currentPathBox,
                                                         juce::TextEditor* filenameBox, juce::Button* goUpButton)
{
    constexpr int sectionHeight = 22;
    constexpr int buttonWidth = 50;

    // Margins are 20 on the left and right and 5 on the top and bottom. A 22-pixel strip at the
    // top holds the path box and up button, and another at the bottom holds the filename box.
    auto b = browser.getLocalBounds().reduced (20, 5);
    auto top = b.removeFromTop (sectionHeight);
    auto bottom = b.removeFromBottom (sectionHeight);

    // The path box takes all but 50 pixels of the top strip; a 6-pixel gap then leaves 44 for the
    // up button.
    currentPathBox->setBounds (top.removeFromLeft (top.getWidth() - buttonWidth));
    top.removeFromLeft (6);
    goUpButton->setBounds (top);

    // The filename box is indented a further 20 pixels.
    bottom.removeFromLeft (20);
    filenameBox->setBounds (bottom);

    // A preview, when present, takes the right third of the remaining area.
    if (preview != nullptr)
        preview->setBounds (b.removeFromRight (b.getWidth() / 3));

    // The list gets the rest, less 10 pixels at the top and bottom; the cast yields null, and the
    // step is skipped, when fileList is null or not a Component.
    if (auto* listComponent = dynamic_cast<juce::Component*> (fileList))
        listComponent->setBounds (b.reduced (0, 10));
}

//==============================================================================
void PellicorLookAndFeel_V1::drawConcertinaPanelHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                        bool isMouseOver, bool, juce::ConcertinaPanel& concertina,
                                                        juce::Component& panel)
{
    const auto bounds = area.toFloat().reduced (0.5f);
    // Only the first panel's header gets rounded top corners, so the stack is rounded only at its
    // top.
    const bool first = concertina.getPanel (0) == &panel;

    juce::Path p;
    p.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), 4.0f, 4.0f,
                           first, first, false, false);

    // Translucent white fading to translucent grey; hovering raises the top alpha from 0x33 to
    // 0x66.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (isMouseOver ? 0x66ffffffu : 0x33ffffffu),
                                                       (float) area.getY(),
                                                       juce::Colour (0x1a555555), (float) area.getBottom()));
    g.fillPath (p);
}

void PellicorLookAndFeel_V1::drawStretchableLayoutResizerBar (juce::Graphics& g, int, int, bool,
                                                              bool isMouseOver, bool isMouseDragging)
{
    // Invisible until hovered or dragged, then half-transparent defaultFill from
    // currentColourScheme.
    if (isMouseOver || isMouseDragging)
        g.fillAll (currentColourScheme.getUIColour (UIColour::defaultFill).withAlpha ((juce::uint8) 0x80));
}

void PellicorLookAndFeel_V1::paintToolbarBackground (juce::Graphics& g, int w, int h, juce::Toolbar& toolbar)
{
    const auto background = toolbar.findColour (juce::Toolbar::backgroundColourId);

    // The gradient runs across the bar's thickness: left to right for vertical toolbars, top to
    // bottom for horizontal ones, darkening by 0.2.
    g.setGradientFill ({ background, 0.0f, 0.0f, background.darker (0.2f),
                         toolbar.isVertical() ? (float) w - 1.0f : 0.0f,
                         toolbar.isVertical() ? 0.0f : (float) h - 1.0f, false });
    g.fillAll();
}

void PellicorLookAndFeel_V1::paintToolbarButtonLabel (juce::Graphics& g, int x, int y, int width, int height,
                                                      const juce::String& text, juce::ToolbarItemComponent& component)
{
    // Inside a PopupMenu custom component the label uses the menu's text colour; otherwise it uses
    // the toolbar's label colour.
    const auto base = component.findParentComponentOfClass<juce::PopupMenu::CustomComponent>() != nullptr
                          ? component.findColour (juce::PopupMenu::textColourId)
                          : component.findColour (juce::Toolbar::labelTextColourId);

    g.setColour (base.withAlpha (component.isEnabled() ? 1.0f : 0.25f));

    const float fontHeight = juce::jmin (14.0f, (float) height * 0.85f);
    g.setFont (fontHeight);
    // As many lines as whole font heights fit, at least one: height 30 gives font 14 and 2 lines.
    g.drawFittedText (text, x, y, width, height, juce::Justification::centred,
                      juce::jmax (1, height / juce::jmax (1, (int) fontHeight)));
}

//==============================================================================
void PellicorLookAndFeel_V1::drawPropertyPanelSectionHeader (juce::Graphics& g, const juce::String& name,
                                                             bool isOpen, int width, int height)
{
    // The plus/minus box is 75% of the height, with equal margins on the top and left: height 20
    // gives a 15 box at 2.5, and the text then starts at x 22.
    const float buttonSize = (float) height * 0.75f;
    const float indent = ((float) height - buttonSize) * 0.5f;

    drawTreeviewPlusMinusBox (g, { indent, indent, buttonSize, buttonSize },
                              findColour (juce::ResizableWindow::backgroundColourId), isOpen, false);

    const int textX = (int) (indent * 2.0f + buttonSize + 2.0f);

    g.setColour (findColour (juce::PropertyComponent::labelTextColourId));
    // Bold font at 70% of the height.
    g.setFont ({ (float) height * 0.7f, juce::Font::bold });
    g.drawText (name, textX, 0, width - textX - 4, height, juce::Justification::centredLeft, true);
}

void PellicorLookAndFeel_V1::drawPropertyComponentBackground (juce::Graphics& g, int width, int height,
                                                              juce::PropertyComponent& component)
{
    g.setColour (component.findColour (juce::PropertyComponent::backgroundColourId));
    // One pixel short at the bottom, which leaves a gap between stacked rows.
    g.fillRect (0, 0, width, height - 1);
}

void PellicorLookAndFeel_V1::drawPropertyComponentLabel (juce::Graphics& g, int, int height,
                                                         juce::PropertyComponent& component)
{
    // Indent of 10 pixels, or a tenth of the width on components narrower than 100.
    const int indent = juce::jmin (10, component.getWidth() / 10);

    g.setColour (component.findColour (juce::PropertyComponent::labelTextColourId)
                     .withMultipliedAlpha (component.isEnabled() ? 1.0f : 0.6f));
    // Height is capped at 24 before scaling, so the font is at most 15.6.
    g.setFont ((float) juce::jmin (height, 24) * 0.65f);

    const auto content = getPropertyComponentContentPosition (component);
    // Uses the content area's vertical span and at most 2 lines.
    g.drawFittedText (component.getName(), indent, content.getY(), content.getX() - 5, content.getHeight(),
                      juce::Justification::centredLeft, 2);
}

juce::Rectangle<int> PellicorLookAndFeel_V1::getPropertyComponentContentPosition (juce::PropertyComponent& component)
{
    // The label column is half the width, at most 200: width 300 puts the content at x 150, 150
    // wide; width 600 puts it at x 200, 400 wide. The height is one short, matching the background
    // gap.
    const int textWidth = juce::jmin (200, component.getWidth() / 2);
    return { textWidth, 0, component.getWidth() - textWidth, component.getHeight() - 1 };
}

void PellicorLookAndFeel_V1::drawLevelMeter (juce::Graphics& g, int width, int height, float level)
{
    constexpr float border = 2.0f;
    constexpr int totalBlocks = 7;
    constexpr float spacingFraction = 0.03f;

    g.setColour (findColour (juce::ResizableWindow::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 3.0f);

    // A level from 0 to 1 maps to 0 to 7 lit blocks, rounded: 0.6 gives 4.2, so 4 blocks. Levels
    // above 1 light all 7, and levels at or below 0 light none.
    const int litBlocks = juce::roundToInt ((float) totalBlocks * level);
    const float blockWidth = ((float) width - 2.0f * border) / (float) totalBlocks;
    const float blockHeight = (float) height - 2.0f * border;
    // Each slot is a seventh of the inner width; the block fills 94% of it, with 3% on each side:
    // width 74 gives 10-pixel slots, 9.4-wide blocks and a 0.3 offset.
    const float blockRectWidth = (1.0f - 2.0f * spacingFraction) * blockWidth;
    const float blockSpacing = spacingFraction * blockWidth;
    const auto c = findColour (juce::Slider::thumbColourId);

    for (int i = 0; i < totalBlocks; ++i)
    {
        // Unlit blocks use the thumb colour at half alpha; lit blocks use the thumb colour, except
        // the last block, which is red.
        if (i >= litBlocks)
            g.setColour (c.withAlpha (0.5f));
        else
            g.setColour (i < totalBlocks - 1 ? c : juce::Colour (0xffff0000));

        g.fillRoundedRectangle (border + (float) i * blockWidth + blockSpacing, border, blockRectWidth, blockHeight,
                                0.1f * blockWidth);
    }
}

} // namespace quillmoor
