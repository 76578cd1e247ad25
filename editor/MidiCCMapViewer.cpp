/*
 * Builds and paints the read-only list of controller bindings shown in a call-out box. launch
 * gathers rows from the controller map with collectRows, hands them to a new viewer through
 * setRows, which sizes it, and wraps the viewer in a viewport that scrolls vertically inside the
 * box. paint draws a hint line, a bold header, then one row per binding, with vertical rules
 * between the four columns. Names come from the viewer's parameterName function when one is set,
 * otherwise the raw id is shown.
 */
#include "editor/MidiCCMapViewer.h"
#include "engine/ParamDefinition.h"

#include <algorithm>

namespace quillmoor
{

namespace
{
    // x and width of the columns: controller, parameter, minimum, maximum.
    constexpr float ccX = 6.0f, ccW = 28.0f;
    constexpr float nameX = 46.0f, nameW = 138.0f;
    constexpr float minX = 196.0f, maxX = 256.0f, valueW = 48.0f;
    // Vertical rules sit in the gaps between columns: the controller column ends at 34 and the
    // name starts at 46, the name ends at 184 and the minimum starts at 196, the minimum ends at
    // 244 and the maximum starts at 256.
    constexpr float columnLinesX[] { 40.0f, 190.0f, 250.0f };

    // A double-headed arrow from x 245 to 255, across the rule between the minimum and maximum
    // columns, at y + 8, which is mid-height of a 16-pixel row.
    void drawReversedArrow (juce::Graphics& g, float y)
    {
        const float mid = y + 8.0f;
        juce::Path arrow;
        arrow.startNewSubPath (245.0f, mid);
        arrow.lineTo (255.0f, mid);
        // Each pair is a tip and the x its barbs reach back to: barbs from 245 go right to 248,
        // barbs from 255 go left to 252, each 3 pixels above and below the shaft.
        for (auto [tip, back] : { std::pair { 245.0f, 248.0f }, { 255.0f, 252.0f } })
        {
            arrow.startNewSubPath (tip, mid);
            arrow.lineTo (back, mid - 3.0f);
            arrow.startNewSubPath (tip, mid);
            arrow.lineTo (back, mid + 3.0f);
        }

        // A fixed colour, independent of the look-and-feel.
        g.setColour (juce::Colour (0xffffa500));
        g.strokePath (arrow, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

std::vector<MidiCCMapRow> MidiCCMapViewer::collectRows (const MidiCCLearnManager& map)
{
    std::vector<MidiCCMapRow> result;

    // The outer loop already visits controllers in ascending order, so the sort below only
    // reorders slots within one controller. Free slots, whose parameter is null, are skipped.
    for (int c = 0; c < MidiCCLearnManager::numControllers; ++c)
    {
        for (auto& slot : map.bindings[(size_t) c])
        {
            // The audio thread may bind meanwhile: the parameter is read once, then its range.
            if (auto* p = slot.parameter.load())
                result.push_back ({ c, p->paramID, slot.min.load (std::memory_order_relaxed),
                                    slot.max.load (std::memory_order_relaxed) });
        }
    }

    // Stable, so two slots of one controller bound to the same parameter keep their slot order.
    std::stable_sort (result.begin(), result.end(), [] (const MidiCCMapRow& a, const MidiCCMapRow& b)
    {
        if (a.controller != b.controller)
            return a.controller < b.controller;

        return a.parameterId.compare (b.parameterId) < 0;
    });

    return result;
}

juce::String MidiCCMapViewer::parameterTableName (const juce::String& id)
{
    // findParamRow gives a negative row for an id that is not in the table, and the id is then
    // shown as it is.
    const int row = findParamRow (id.toRawUTF8());
    return row < 0 ? id : juce::String (paramDefinitions[(size_t) row].name);
}

void MidiCCMapViewer::setRows (std::vector<MidiCCMapRow> newRows)
{
    rows = std::move (newRows);
    // An empty list still gets one row's height, so the "no mappings" line has room: 1 * 16 + 56 =
    // 72 pixels, while three rows give 3 * 16 + 56 = 104.
    setSize (listWidth, juce::jmax (1, (int) rows.size()) * rowHeight + extraHeight);
}

void MidiCCMapViewer::paint (juce::Graphics& g)
{
    auto& lf = getLookAndFeel();
    const auto text = lf.findColour (juce::PopupMenu::textColourId);
    // Rules use the text colour at a quarter alpha, so they follow the popup-menu colours of the
    // look-and-feel.
    const auto rule = text.withAlpha ((juce::uint8) 0x40);
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto horizontalRule = [&] (float y)
    {
        g.setColour (rule);
        g.drawLine (0.0f, y, w, y, 1.0f);
    };

    g.fillAll (lf.findColour (juce::PopupMenu::backgroundColourId));

    g.setColour (text);
    g.setFont (juce::Font (10.0f));
    // The hint may wrap onto two lines within the top 24 pixels, above the first rule.
    g.drawFittedText ("Right-click a knob or slider to add, edit, or remove its CC mapping.",
                      juce::Rectangle<float> (4.0f, 0.0f, w, 24.0f).toNearestInt(), juce::Justification::left, 2, 1.0f);
    horizontalRule (24.0f);

    g.setColour (text);
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.drawText ("CC", juce::Rectangle<float> (ccX, 24.0f, ccW, 18.0f), juce::Justification::centred, false);
    g.drawText ("Parameter", juce::Rectangle<float> (nameX, 24.0f, nameW, 18.0f), juce::Justification::centredLeft, false);
    g.drawText ("Min", juce::Rectangle<float> (minX, 24.0f, valueW, 18.0f), juce::Justification::centred, false);
    g.drawText ("Max", juce::Rectangle<float> (maxX, 24.0f, valueW, 18.0f), juce::Justification::centred, false);
    horizontalRule ((float) headerHeight);

    g.setFont (juce::Font (12.0f));

    if (rows.empty())
    {
        g.setColour (text.withAlpha ((juce::uint8) 0x99));
        // The message is centred in whatever height lies below the header. jmax keeps that height
        // from going negative.
        g.drawText ("No MIDI CC mappings yet.", juce::Rectangle<float> (0.0f, (float) headerHeight, w, juce::jmax (0.0f, h - (float) headerHeight)),
                    juce::Justification::centred, false);
        return;
    }

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        // Row i starts at 42 + 16 * i; for example, the third row (i = 2) starts at 74.
        const auto y = (float) headerHeight + (float) (rowHeight * (int) i);
        const auto cell = [y] (float x, float width) { return juce::Rectangle<float> (x, y, width, (float) rowHeight); };

        g.setColour (text.withAlpha ((juce::uint8) 0x80));

        // Rows of one controller show its number once.
        if (i == 0 || rows[i - 1].controller != row.controller)
            g.drawText (juce::String (row.controller), cell (ccX, ccW), juce::Justification::centred, false);

        // The last argument lets a long name end in an ellipsis instead of running into the
        // minimum column.
        g.drawText (parameterName ? parameterName (row.parameterId) : row.parameterId, cell (nameX, nameW),
                    juce::Justification::centredLeft, true);
        // Range ends are normalised values shown with two decimals.
        g.drawText (juce::String (row.min, 2), cell (minX, valueW), juce::Justification::centred, false);
        g.drawText (juce::String (row.max, 2), cell (maxX, valueW), juce::Justification::centred, false);

        // A minimum above the maximum means the controller sweeps the parameter downwards, and the
        // arrow marks that row.
        if (row.min > row.max)
            drawReversedArrow (g, y);

        horizontalRule (y + (float) rowHeight);
    }

    g.setColour (rule);
    // Column rules start below the hint, at 24, and run to the bottom, crossing the header and
    // every row.
    for (auto x : columnLinesX)
        g.drawLine (x, (float) 24, x, h, 1.0f);
}

juce::CallOutBox& MidiCCMapViewer::launch (const MidiCCLearnManager& map, juce::Component& button, juce::Component& window,
                                           std::function<juce::String (const juce::String&)> nameOf)
{
    auto viewer = std::make_unique<MidiCCMapViewer>();
    viewer->parameterName = std::move (nameOf);
    viewer->setRows (collectRows (map));
    // The list's natural height is taken before the viewer moves into the viewport.
    const int listHeight = viewer->getHeight();

    auto viewport = std::make_unique<juce::Viewport>();
    viewport->setScrollBarsShown (true, false);
    // The viewport takes ownership of the viewer (second argument true).
    viewport->setViewedComponent (viewer.release(), true);
    viewport->setSize (listWidth, listHeight);
    auto* view = viewport.get();

    // The button's bounds are in its parent's coordinates. They are converted into the window's,
    // so the box points at the button.
    const auto target = window.getLocalArea (button.getParentComponent(), button.getBounds());
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (viewport), target, &window);

    // The box adds its border on every side; a longer list scrolls within what is left, with
    // room for the scroll bar beside the columns. The box follows its content's new size.
    const int fittingHeight = window.getHeight() - 2 * box.getBorderSize();

    // For example, if the window is 400 high and the border is 20, then 360 is left. Forty rows
    // need 40 * 16 + 56 = 696, so the viewport becomes 360 high (never below 16 + 56 = 72) and is
    // widened by the scroll bar.
    if (listHeight > fittingHeight)
        view->setSize (listWidth + view->getScrollBarThickness(), juce::jmax (rowHeight + extraHeight, fittingHeight));

    return box;
}

} // namespace quillmoor
