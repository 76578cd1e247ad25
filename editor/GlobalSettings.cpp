#include "editor/GlobalSettings.h"
#include "guard/FileReplacer.h"
#include "guard/RegularFile.h"
#include "guard/XmlInputGuard.h"

#include <sys/stat.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <limits>

namespace
{
struct SettingField
{
    const char* id;
    const char* text;
    int32_t GlobalSettings::*field;
    int32_t defaultValue;
};

const std::array<SettingField, 4> settingFields { {
    { "glb_stt", "Show Tool Tips", &GlobalSettings::showToolTips, 1 },
    { "glb_wsz", "Window Width", &GlobalSettings::windowWidth, GlobalSettings::defaultWidth },
    { "glb_ogl", "Use OpenGL", &GlobalSettings::useOpenGL, 0 },
    { "glb_col", "Set Colours", &GlobalSettings::setColours, 1 },
} };
}

std::function<void()> GlobalSettings::reportSaveFailure = []
{
    juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon,
                                                 "Saving Settings", "Failed!", nullptr, nullptr);
};

int32_t GlobalSettings::acceptedWidth (int32_t width) noexcept
{
    return (width >= minimumWidth && width <= maximumWidth) ? width : defaultWidth;
}

juce::File GlobalSettings::getFile() const
{
    return juce::File (folder + "Settings.xml");
}

std::unique_ptr<juce::XmlElement> GlobalSettings::readXml (const juce::File& file)
{
    return quillmoor::XmlInputGuard::parse (file, quillmoor::XmlInputGuard::settingsLimit);
}

int32_t GlobalSettings::parseLeadingInt (const juce::String& text) noexcept
{
    auto p = text.getCharPointer();

    while (! p.isEmpty() && p.isWhitespace())
        ++p;

    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');

    constexpr int64_t limit = (int64_t) std::numeric_limits<int32_t>::max() + 1;
    int64_t value = 0;

    while (p.isDigit())
    {
        value = juce::jmin (limit, value * 10 + (p.getAndAdvance() - '0'));
    }

    if (negative)
        value = -value;

    return (int32_t) juce::jlimit ((int64_t) std::numeric_limits<int32_t>::min(),
                                   (int64_t) std::numeric_limits<int32_t>::max(), value);
}

void GlobalSettings::load()
{
    if (folder.isEmpty())
        return;

    for (const auto& f : settingFields)
        this->*f.field = f.defaultValue;

    const auto file = getFile();
    const auto root = file.existsAsFile() ? readXml (file) : nullptr;

    if (root != nullptr && root->getTagName().equalsIgnoreCase ("ALLSETTINGS"))
    {
        for (auto* child : root->getChildIterator())
        {
            if (! child->getTagName().equalsIgnoreCase ("SETTING"))
                continue;

            const auto id = child->getStringAttribute ("ID");

            for (const auto& f : settingFields)
                if (id == f.id)
                    this->*f.field = parseLeadingInt (child->getStringAttribute ("Value"));
        }
    }

    loadedValues.emplace();
    for (size_t i = 0; i < settingFields.size(); ++i)
        (*loadedValues)[i] = this->*settingFields[i].field;
}

bool GlobalSettings::save() const
{
    const bool written = folder.isNotEmpty() && writeFile();

    if (! written && reportSaveFailure)
        reportSaveFailure();

    return written;
}

bool GlobalSettings::writeFile() const
{
    const auto file = getFile();
    const auto path = file.getFullPathName().toStdString();
    struct stat entry {};
    const bool exists = ::lstat (path.c_str(), &entry) == 0;

    std::unique_ptr<juce::XmlElement> root;
    if (exists)
    {
        // A link that leads nowhere is not followed to make a file somewhere else.
        if (! file.exists() || ! quillmoor::RegularFile::isRegular (file))
            return false;

        // A file the reader refuses (another program's, a damaged one) stays as it is.
        if (file.getSize() > 0)
        {
            root = readXml (file);
            if (root == nullptr || ! root->getTagName().equalsIgnoreCase ("ALLSETTINGS"))
                return false;
        }
    }

    const bool merge = root != nullptr && loadedValues.has_value();
    if (root == nullptr)
        root = std::make_unique<juce::XmlElement> ("ALLSETTINGS");

    for (size_t i = 0; i < settingFields.size(); ++i)
    {
        const auto& f = settingFields[i];
        juce::XmlElement* e = nullptr;
        for (auto* child : root->getChildIterator())
            if (child->getTagName().equalsIgnoreCase ("SETTING") && child->getStringAttribute ("ID") == f.id)
                e = child;

        if (e != nullptr && merge && this->*f.field == (*loadedValues)[i])
            continue; // unchanged here: whatever the file holds now stays

        if (e == nullptr)
        {
            e = root->createNewChildElement ("SETTING");
            e->setAttribute ("ID", f.id);
            e->addTextElement (f.text);
        }
        e->setAttribute ("Value", (int) (this->*f.field));
    }

    const auto text = root->toString().toStdString();
    if (exists) // through a link to where it leads, keeping its permissions; not a read-only file
        return quillmoor::FileReplacer::replace (file, text).ok();

    // A new file only in the settings folder, never through a link.
    return file.getParentDirectory().createDirectory().wasOk() && quillmoor::FileReplacer::create (file, text).ok();
}
