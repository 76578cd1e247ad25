/*
 * Writes preset files, and reads each file as it is on disk right before changing it. `rewrite`
 * resolves the path through links, requires a regular, writable file inside the user folder whose
 * parsed root has the expected tag, then applies the `Edit` with `apply` and replaces the whole
 * file through `FileReplacer`. `create` writes a new document only directly in the user folder's
 * real path, and takes the next free name when another writer took the wanted one. The user folder
 * is located anew on every call, and `failureOf`, `causeOf` and `describe` turn errno values and
 * outcomes into what the user is told.
 */
#include "presets/PresetFileWriter.h"
#include "guard/FileReplacer.h"
#include "guard/RegularFile.h"
#include "guard/XmlInputGuard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace quillmoor
{
namespace
{
// These tags are compared exactly, case included, so a "program" child is not found and a new
// PROGRAM is added beside it.
const juce::String paramTag ("PARAM"), programTag ("PROGRAM"), notesTag ("NOTES");

// The whole document as one string, made once and handed to `FileReplacer`.
std::string documentText (const juce::XmlElement& document)
{
    return document.toString (juce::XmlElement::TextFormat()).toStdString();
}

// Looks only at direct children and returns the first match; a second PROGRAM or NOTES is never
// touched.
juce::XmlElement* firstChild (juce::XmlElement& document, const juce::String& tag)
{
    for (auto* child : document.getChildIterator())
        if (child->getTagName() == tag)
            return child;
    return nullptr;
}
} // namespace

// Only texts that differ are set, so an unchanged text keeps whatever the file holds now. For
// example, "Pad" to "Pad 2" with the rest equal sets `name` alone.
PresetFileWriter::Edit PresetFileWriter::Edit::ofInfo (const PresetInfo& from, const PresetInfo& to)
{
    Edit edit;
    if (from.name != to.name)     edit.name = to.name;
    if (from.type != to.type)     edit.type = to.type;
    if (from.author != to.author) edit.author = to.author;
    if (from.notes != to.notes)   edit.notes = to.notes;
    return edit;
}

// `info` is taken by value, and the texts the edit does not set stay as they are.
PresetInfo PresetFileWriter::Edit::appliedTo (PresetInfo info) const
{
    if (name)   info.name = *name;
    if (type)   info.type = *type;
    if (author) info.author = *author;
    if (notes)  info.notes = *notes;
    return info;
}

PresetFileWriter::PresetFileWriter (juce::File userFolder, juce::String presetRootTag)
    : folder (std::move (userFolder)), rootTag (std::move (presetRootTag))
{
}

void PresetFileWriter::apply (juce::XmlElement& document, const Edit& edit)
{
    // PROGRAM is looked for, or made, only when one of its three texts changes.
    if (edit.name || edit.type || edit.author)
    {
        auto* program = firstChild (document, programTag);
        if (program == nullptr)
        {
            // A new PROGRAM goes first among the children, and the document owns it once inserted.
            program = new juce::XmlElement (programTag);
            document.insertChildElement (program, 0);
        }
        if (edit.name)   program->setAttribute ("NAME", *edit.name);
        if (edit.type)   program->setAttribute ("TYPE", *edit.type);
        if (edit.author) program->setAttribute ("AUTHOR", *edit.author);
    }

    if (edit.notes)
    {
        auto* notes = firstChild (document, notesTag);
        if (notes == nullptr)
            notes = document.createNewChildElement (notesTag);
        notes->setAttribute ("TEXT", *edit.notes);
    }

    // The children are scanned again for each value, so a PARAM added for an earlier value is
    // found by a later one of the same id.
    for (const auto& [id, value] : edit.values)
    {
        bool found = false;
        // A new PARAM goes after the last PARAM, or else before the first NOTES. With neither
        // present, index -1 makes JUCE append it. For example, with PROGRAM, PARAM, PARAM and
        // NOTES at 0 to 3, lastParam is 2 and the new PARAM lands at 3.
        int lastParam = -1, index = 0, firstNotes = -1;

        for (auto* child : document.getChildIterator())
        {
            if (child->getTagName() == paramTag)
            {
                lastParam = index;
                // Every PARAM of that id: a reader may take either.
                if (child->getStringAttribute ("id") == id)
                {
                    child->setAttribute ("value", value);
                    found = true;
                }
            }
            else if (child->getTagName() == notesTag && firstNotes < 0)
            {
                firstNotes = index;
            }
            ++index;
        }

        if (! found)
        {
            auto* param = new juce::XmlElement (paramTag);
            param->setAttribute ("id", id);
            param->setAttribute ("value", value);
            document.insertChildElement (param, lastParam >= 0 ? lastParam + 1 : firstNotes);
        }
    }
}

PresetFileWriter::Outcome PresetFileWriter::refusalOf (const UserPresetFolder& userFolder) noexcept
{
    // An unusable folder that still exists is one that was refused; a missing one is gone.
    return userFolder.exists() ? Outcome::folderRefused : Outcome::folderGone;
}

PresetFileWriter::Outcome PresetFileWriter::rewrite (const juce::File& file, const Edit& edit) const
{
    const auto userFolder = locateFolder();
    if (! userFolder.usable())
        return refusalOf (userFolder);

    // The path with every link resolved. It has no value when the path cannot be resolved, and
    // that counts as the file being gone.
    const auto real = UserPresetFolder::realPathOf (file.getFullPathName());
    if (! real.has_value())
        return Outcome::gone;

    const juce::File target (juce::String::fromUTF8 (real->c_str()));
    struct stat info {};
    if (::stat (real->c_str(), &info) != 0)
        return Outcome::gone;
    // A folder, pipe or device under the preset's name is left alone.
    if (! S_ISREG (info.st_mode))
        return Outcome::notOurs;
    // A link may lead anywhere; only what lies in the user folder is ours to change, and not
    // what the user made read only.
    if (! userFolder.contains (*real) || ! FileReplacer::isWritable (*real, info.st_mode))
        return Outcome::readOnly;

    // Parsing is bounded by the preset size limit. A file that fails to parse, or whose root is
    // any other tag (an older root name included), is notOurs.
    auto document = XmlInputGuard::parse (target, XmlInputGuard::presetLimit);
    if (document == nullptr || document->getTagName() != rootTag)
        return Outcome::notOurs;

    // An empty edit still passes every check above, so `written` here means the file is still ours
    // and writable.
    if (edit.isEmpty())
        return Outcome::written; // as it is already

    apply (*document, edit);
    const auto replaced = FileReplacer::replace (target, documentText (*document));
    // The errno of a failed replace maps like a failed create, so EEXIST here would also report
    // nameTaken.
    return replaced.ok() ? Outcome::written : failureOf (replaced.error);
}

PresetFileWriter::Outcome PresetFileWriter::create (const juce::File& wanted, const juce::XmlElement& document,
                                                    juce::File& written) const
{
    // Set first, so a refusal still names the file that was wanted.
    written = wanted;
    const auto userFolder = locateFolder();
    if (! userFolder.usable())
        return refusalOf (userFolder);

    // New files go directly into the user folder, wherever its own link leads, and nowhere else.
    const auto parent = UserPresetFolder::realPathOf (wanted.getParentDirectory().getFullPathName());
    // Only the folder itself counts: a wanted file in a subfolder, or one whose parent resolves
    // elsewhere, is readOnly.
    if (! parent.has_value() || *parent != userFolder.realPath)
        return Outcome::readOnly;

    const auto text = documentText (document);

    // Counting from 1, the 64th EEXIST ends the loop with nameTaken, so at most 64 names are
    // tried.
    for (int attempt = 1;; ++attempt)
    {
        const auto created = FileReplacer::create (written, text);
        if (created.ok())
            return Outcome::written;

        // Another instance took the name since it was found free: the next free one.
        if (created.error != EEXIST)
            return failureOf (created.error);
        if (attempt == maxCreateAttempts)
            return Outcome::nameTaken;
        // The next name comes from the base and extension of the one just refused; "Pad.xml" asks
        // for a free "Pad" with ".xml".
        written = userFolder.freeFile (written.getFileNameWithoutExtension(), written.getFileExtension());
    }
}

PresetFileWriter::Outcome PresetFileWriter::failureOf (int error) noexcept
{
    switch (error)
    {
        // A missing folder or path component means the user folder itself went away.
        case ENOENT: case ENOTDIR:  return Outcome::folderGone;
        case EACCES: case EPERM:    return Outcome::notWritable;
        case EROFS:                 return Outcome::readOnlyDisk;
        case ENOSPC: case EDQUOT:   return Outcome::diskFull;
        case EEXIST:                return Outcome::nameTaken;
        case ENAMETOOLONG:          return Outcome::nameTooLong;
        // Any errno not listed, EIO among them, ends here.
        default:                    return Outcome::failed;
    }
}

juce::String PresetFileWriter::causeOf (Outcome outcome)
{
    switch (outcome)
    {
        case Outcome::written:       return {};
        case Outcome::gone:          return "the preset file is no longer there";
        case Outcome::notOurs:       return "the file no longer holds this preset";
        case Outcome::readOnly:      return "this file may not be written";
        case Outcome::folderRefused: return "the preset folder leads to a folder that holds your home folder";
        case Outcome::folderGone:    return "the preset folder is no longer there";
        case Outcome::notWritable:   return "there is no permission to write in the preset folder";
        case Outcome::readOnlyDisk:  return "the disk holding the preset folder is read only";
        case Outcome::diskFull:      return "the disk is full";
        case Outcome::nameTaken:     return "every free file name was taken by other programs meanwhile";
        case Outcome::nameTooLong:   return "the file name is too long for the disk";
        // `failed` and any value outside the enum fall through to the generic text below.
        case Outcome::failed:        break;
    }
    return "the disk reported an error";
}

juce::String PresetFileWriter::describe (Outcome outcome, const juce::File& file)
{
    const auto path = file.getFullPathName();
    switch (outcome)
    {
        case Outcome::written:
            return {};
        case Outcome::gone:
            return "The preset file is no longer there, nothing was saved:\n" + path
                   + "\nUse \"save new\" to keep these settings.";
        case Outcome::notOurs:
            return "The file no longer holds this preset (another program may have replaced it), so it was left as it is:\n"
                   + path + "\nNothing was saved. Use \"save new\" to keep these settings.";
        case Outcome::readOnly:
            return "This file may not be written, nothing was saved:\n" + path;
        case Outcome::folderRefused:
            return "The preset folder leads to a folder that holds your home folder, so nothing is written there:\n"
                   + path + "\nNothing was saved.";
        // Disk errors share one message, built from `causeOf`, so each cause is worded only once.
        case Outcome::folderGone:
        case Outcome::notWritable:
        case Outcome::readOnlyDisk:
        case Outcome::diskFull:
        case Outcome::nameTaken:
        case Outcome::nameTooLong:
        case Outcome::failed:
            break;
    }
    // "The disk is full, nothing was saved"
    const auto cause = causeOf (outcome);
    return cause.substring (0, 1).toUpperCase() + cause.substring (1) + ", nothing was saved:\n" + path;
}
} // namespace quillmoor
