#pragma once

#include <string>
#include <vector>

namespace quillmoor
{
// The settings file's text, changed in place: only the "Value" of the settings set here changes,
// and a setting the file lacks is added before the end of the root. Everything else (comments,
// layout, other elements and attributes, a newer version's settings) stays byte for byte:
// JUCE's reader drops comments, so a document read and written again would lose them.
class SettingsFileText
{
public:
    // `text`: UTF-8 that XmlInputGuard accepted, whose root is the settings element.
    explicit SettingsFileText (std::string text);

    // The first "Value" of every "SETTING" directly in the root whose first "ID" is `id` (as the
    // reader takes them) becomes `value`; with no such element, one is added with `label` as
    // its text, as the file's own writer writes it.
    void set (const std::string& id, const std::string& label, int value);

    const std::string& text() const noexcept { return content; }

private:
    struct Setting
    {
        std::string id;
        size_t valueStart = 0, valueEnd = 0; // the first Value's text, between its quotes
        bool hasValue = false;
        size_t tagEnd = 0;                   // where "/>" or ">" of its start tag begins
    };

    struct Outline
    {
        std::string rootTag;
        size_t rootOpenEnd = 0;   // just past the root's start tag
        size_t rootSelfClose = 0; // where "/>" of an empty root starts
        bool rootEmpty = false;
        size_t rootCloseStart = 0;
        std::vector<Setting> settings;
        std::string indent = "  ";
    };

    Outline outline() const;
    std::string lineEnd() const;

    std::string content;
};
} // namespace quillmoor
