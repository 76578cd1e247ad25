/*
 * Loads and saves the editor's four integer preferences in an XML settings file, driven by the
 * settingFields table, which ties each XML ID and label to a GlobalSettings member and its
 * default. load resets the fields to their defaults, takes what an ALLSETTINGS document holds and
 * records the result in loadedValues. save compares the fields with that record, and writeFile
 * either creates a whole document or edits only the changed SETTING values in place, checking that
 * the edited text reads back as intended. Failures are reported once per path, cause and file
 * identity.
 */
#include "editor/GlobalSettings.h"
#include "editor/SettingsFileText.h"
#include "guard/FileReplacer.h"
#include "guard/RegularFile.h"
#include "guard/XmlInputGuard.h"

#include <sys/stat.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
// One row per stored setting; a row's index is also that setting's index in every
// std::array<int32_t, 4> here (values, loadedValues, valuesIn's result), so the rows must keep
// that order.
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

// The four fields as the reader takes them from a settings document.
std::array<int32_t, 4> valuesIn (const juce::XmlElement& root)
{
    std::array<int32_t, 4> values {};
    for (size_t i = 0; i < settingFields.size(); ++i)
        values[i] = settingFields[i].defaultValue;

    // Each SETTING child whose ID matches a row overwrites that row, so with duplicate IDs the
    // last one in the document wins; a missing Value attribute reads as an empty string and so as
    // 0.
    for (auto* child : root.getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase ("SETTING"))
            continue;

        const auto id = child->getStringAttribute ("ID");
        for (size_t i = 0; i < settingFields.size(); ++i)
            if (id == settingFields[i].id)
                values[i] = GlobalSettings::parseLeadingInt (child->getStringAttribute ("Value"));
    }
    return values;
}

std::string wholeDocument (const std::array<int32_t, 4>& values)
{
    juce::XmlElement root ("ALLSETTINGS");
    for (size_t i = 0; i < settingFields.size(); ++i)
    {
        auto* e = root.createNewChildElement ("SETTING");
        e->setAttribute ("ID", settingFields[i].id);
        e->setAttribute ("Value", (int) values[i]);
        e->addTextElement (settingFields[i].text);
    }
    return root.toString().toStdString();
}

bool isSettings (const juce::XmlElement* root)
{
    return root != nullptr && root->getTagName().equalsIgnoreCase ("ALLSETTINGS");
}

juce::String causeOf (int error)
{
    return juce::String (std::strerror (error));
}

// A failure is told once: again only when its cause or the file changed (another inode, another
// change time), or after the file was written.
juce::StringArray failuresTold;

// Identifies a failure by path, cause and the device, inode and change time of the path itself;
// when lstat fails these are all zeros, so a missing file keeps one key.
juce::String failureKey (const juce::String& path, const juce::String& cause)
{
    struct stat entry {};
    if (::lstat (path.toRawUTF8(), &entry) != 0)
        entry = {};
    return path + "\n" + cause + "\n" + juce::String ((juce::int64) entry.st_dev) + ":" + juce::String ((juce::int64) entry.st_ino)
           + ":" + juce::String ((juce::int64) entry.st_ctim.tv_sec) + "." + juce::String ((juce::int64) entry.st_ctim.tv_nsec);
}
}

// The default reporter opens an asynchronous native message box, so save does not wait on the
// user.
std::function<void (const juce::String&)> GlobalSettings::reportSaveFailure = [] (const juce::String& message)
{
    juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon,
                                                 "Saving Settings", message, nullptr, nullptr);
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

    // Digits accumulate in 64 bits and stop growing at 2^31, which keeps value * 10 + 9 far inside
    // int64. Example: "-99999999999" stops at 2147483648, is negated and clamps to -2147483648;
    // "99999999999" clamps to 2147483647.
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

std::array<int32_t, 4> GlobalSettings::values() const noexcept
{
    std::array<int32_t, 4> result {};
    for (size_t i = 0; i < settingFields.size(); ++i)
        result[i] = this->*settingFields[i].field;
    return result;
}

void GlobalSettings::load()
{
    // Without a folder there is no file: the fields and loadedValues stay exactly as they were.
    if (folder.isEmpty())
        return;

    // Reset first, so that a missing file, one the guard refuses, or one whose root is not
    // ALLSETTINGS all leave the defaults.
    for (const auto& f : settingFields)
        this->*f.field = f.defaultValue;

    const auto file = getFile();
    const auto root = file.existsAsFile() ? readXml (file) : nullptr;

    if (isSettings (root.get()))
    {
        const auto read = valuesIn (*root);
        for (size_t i = 0; i < settingFields.size(); ++i)
            this->*settingFields[i].field = read[i];
    }

    // Recorded even when no file supplied the values, so that later saves to an existing file
    // write only what the editor changed afterwards.
    loadedValues = values();
}

bool GlobalSettings::save()
{
    const auto path = folder.isEmpty() ? juce::String() : getFile().getFullPathName();
    const auto problem = folder.isEmpty() ? juce::String ("no settings folder is known") : writeFile();

    if (problem.isEmpty())
    {
        // What the file holds now is where the next change starts from.
        loadedValues = values();
        // A success forgets every failure told for this path, so the same failure happening again
        // later is reported again.
        failuresTold.strings.removeIf ([&path] (const juce::String& key) { return key.startsWith (path + "\n"); });
        return true;
    }

    // failuresTold is shared by every instance in the process, and a key holds no instance, so a
    // second instance hitting the same failure on the same unchanged file stays silent.
    const auto key = failureKey (path, problem);
    if (! failuresTold.contains (key))
    {
        failuresTold.add (key);
        if (reportSaveFailure)
            reportSaveFailure ("Failed!\nNot saved to " + (path.isEmpty() ? juce::String ("the settings file") : path) + ": " + problem);
    }
    return false;
}

juce::String GlobalSettings::writeFile()
{
    const auto file = getFile();
    const auto path = file.getFullPathName().toStdString();
    const auto now = values();

    struct stat entry {};
    // lstat looks at the path itself, so a link, even a dangling one, succeeds here and never
    // takes the creation branch; only ENOENT means nothing is at the path.
    if (::lstat (path.c_str(), &entry) != 0)
    {
        if (errno != ENOENT)
            return "it cannot be reached (" + causeOf (errno) + ")";

        // A new file, with all four fields, only in the settings folder and never through a link.
        const auto made = file.getParentDirectory().createDirectory();
        if (made.failed())
            return "its folder cannot be made (" + made.getErrorMessage() + ")";
        const auto created = quillmoor::FileReplacer::create (file, wholeDocument (now));
        if (created.error == EEXIST)
            return "another program made a file of that name meanwhile";
        return created.ok() ? juce::String() : "the write failed (" + created.describe() + ")";
    }

    // Only the fields changed here; with none, the file is not even looked at.
    std::vector<size_t> changed;
    // Without loadedValues (a save before any load) every field counts as changed. Example: loaded
    // width 1296, now 1500, the rest equal: changed holds only index 1.
    for (size_t i = 0; i < settingFields.size(); ++i)
        if (! loadedValues.has_value() || now[i] != (*loadedValues)[i])
            changed.push_back (i);
    if (changed.empty())
        return {};

    // A link that leads nowhere is not followed to make a file somewhere else.
    if (! file.exists())
        return "it is a link to a missing file";
    if (! quillmoor::RegularFile::isRegular (file))
        return "it is not a regular file";

    juce::MemoryBlock bytes;
    switch (quillmoor::RegularFile::read (file, quillmoor::XmlInputGuard::settingsLimit, bytes))
    {
        case quillmoor::RegularFile::Result::read:       break;
        case quillmoor::RegularFile::Result::unreadable: return "it cannot be read";
        case quillmoor::RegularFile::Result::tooLarge:   return "it is not a settings file this plug-in can read";
    }
    std::string before (static_cast<const char*> (bytes.getData()), bytes.getSize());

    std::string after;
    if (before.empty())
    {
        after = wholeDocument (now); // nothing to keep
    }
    else
    {
        // Edited as UTF-8 text, behind its byte-order mark; a file in another encoding is left alone.
        const std::string bom ("\xef\xbb\xbf");
        // Only a UTF-8 byte-order mark is kept and put back in front after editing; either UTF-16
        // mark makes the file refused instead of being edited as bytes.
        const auto head = before.compare (0, bom.size(), bom) == 0 ? bom : std::string();
        if (before.compare (0, 2, "\xff\xfe") == 0 || before.compare (0, 2, "\xfe\xff") == 0)
            return "it is not written in UTF-8";

        const auto body = before.substr (head.size());
        const auto root = quillmoor::XmlInputGuard::parse (body.data(), body.size(), quillmoor::XmlInputGuard::settingsLimit);
        if (! isSettings (root.get()))
            return "it is not a settings file this plug-in can read";

        // held may already include another editor's change since the load; a changed field whose
        // file value already equals the new one is not rewritten.
        const auto held = valuesIn (*root);
        quillmoor::SettingsFileText text (body);
        bool differs = false;
        for (auto i : changed)
        {
            if (held[i] == now[i])
                continue;
            text.set (settingFields[i].id, settingFields[i].text, (int) now[i]);
            differs = true;
        }
        if (! differs)
            return {}; // it holds this instance's changes already

        // What a reader takes from the edited text: the changes, and the rest as it was.
        auto expected = held;
        for (auto i : changed)
            expected[i] = now[i];
        // Example: the file holds colours 0 from another editor, and this instance changed only
        // the width, to 1500. expected keeps colours 0 with width 1500, and the edit is refused
        // unless the reparsed text gives exactly that.
        const auto edited = quillmoor::XmlInputGuard::parse (text.text().data(), text.text().size(), quillmoor::XmlInputGuard::settingsLimit);
        if (! isSettings (edited.get()) || valuesIn (*edited) != expected)
            return "it is written in a way this plug-in cannot edit";
        after = head + text.text();
    }

    // Through a link to where it leads, keeping its permissions; not a read-only file.
    const auto replaced = quillmoor::FileReplacer::replace (file, after);
    if (replaced.error == EACCES)
        return "it is read only";
    return replaced.ok() ? juce::String() : "the write failed (" + replaced.describe() + ")";
}
