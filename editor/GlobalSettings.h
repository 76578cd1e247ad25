#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// The editor's preferences, kept in a small XML file between openings: the width
// and the colour scheme, plus two values carried along unchanged.
struct GlobalSettings
{
    int32_t showToolTips = 1;
    int32_t windowWidth = 1296;
    int32_t useOpenGL = 0;
    int32_t setColours = 1; // 1 = dark scheme, anything else = light
    juce::String folder;    // settings-file prefix; the file is folder + "Settings.xml"

    static constexpr int32_t defaultWidth = 1296;
    // Widths outside this range would make the scale transform singular or ask the
    // window system for an impossible window.
    static constexpr int32_t minimumWidth = 324;
    static constexpr int32_t maximumWidth = 4096;

    // The width to open with: windowWidth when it lies in range, else the default.
    static int32_t acceptedWidth (int32_t width) noexcept;

    juce::File getFile() const;

    // Defaults, then whatever the file holds. An empty folder leaves every field as it is.
    void load();

    // Writes the fields this instance changed since `load` (or its last save) into the file as
    // it is now, where they differ from what it holds: in place, so that comments, layout and
    // whatever else it holds (another editor's change, a newer version's settings) stay. With
    // nothing to change nothing is written at all. A missing file is made with all four fields.
    // A link stays a link and the file keeps its permissions. A file the reader refuses, one
    // made read only and a link that leads nowhere are left alone. A save that cannot be made
    // (no folder, a file left alone, a refused write) returns false and is told once, with its
    // cause: not again at later saves while the cause and the file stay the same.
    bool save();

    // Shows the failure message ("Failed!" and the cause); tests replace it.
    static std::function<void (const juce::String& message)> reportSaveFailure;

    // The file is outside input: size, encoding and nesting are checked before it is parsed.
    static std::unique_ptr<juce::XmlElement> readXml (const juce::File& file);

    // The four fields as `load` left them, or as the last save left the file; none before a load.
    std::optional<std::array<int32_t, 4>> loadedValues;

    // Leading white space, optional sign, then decimal digits up to the first other
    // character; no digits gives 0. Saturates instead of overflowing.
    static int32_t parseLeadingInt (const juce::String& text) noexcept;

private:
    // Why the file could not take the change; empty when it holds the fields now.
    juce::String writeFile();
    std::array<int32_t, 4> values() const noexcept;
};
