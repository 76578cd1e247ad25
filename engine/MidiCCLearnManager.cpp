#include "engine/MidiCCLearnManager.h"
#include "guard/DecimalNumber.h"
#include "guard/RegularFile.h"
#include "guard/XmlInputGuard.h"

#include <cmath>
#include <utility>

namespace quillmoor
{

namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;

    // Clamps to 0…1; NaN (a hand-edited file) becomes 0 so it can never reach a parameter.
    float clampToUnit (float v) noexcept
    {
        return v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f;
    }

    // A range end read from the file: "nan" or "inf" counts as missing; the rest is narrowed
    // before it becomes a float (1e308 has no float value), then clamped as usual.
    float finiteOr (double v, float fallback) noexcept
    {
        return std::isfinite (v) ? (float) juce::jlimit (-1.0, 2.0, v) : fallback;
    }

    // A range end as any build wrote it: one under a decimal-comma locale wrote "0,25"
    // (which JUCE reads as 0); the rest as JUCE reads a number.
    double rangeEnd (const juce::XmlElement& binding, const char* name, double fallback)
    {
        if (! binding.hasAttribute (name))
            return fallback;

        const auto text = binding.getStringAttribute (name);
        return DecimalNumber::read (text.toStdString()).value_or (text.getDoubleValue());
    }
}

MidiCCLearnManager::~MidiCCLearnManager()
{
    stopTimer();

    // Only unsaved changes: an idle instance must not undo what another instance saved since.
    if (mapFile != juce::File() && bindingsChanged.exchange (false))
        saveToFile();
}

void MidiCCLearnManager::attach (const juce::File& file, juce::AudioProcessorValueTreeState& state)
{
    mapFile = file;
    parameterState = &state;
    startTimer (saveIntervalMs);
}

void MidiCCLearnManager::processMidiBuffer (const juce::MidiBuffer& midi) noexcept
{
    for (const auto event : midi)
    {
        if (event.numBytes < 3 || (event.data[0] & 0xf0) != 0xb0)
            continue;

        const int controller = event.data[1];
        if (controller >= numControllers)
            continue;

        if (auto* target = learnTarget.load())
        {
            // The learning message only binds. A refusal is published before the target is
            // cleared, so a front end that sees the target gone also sees why.
            if (bindParameter (target, controller) < 0)
            {
                refusedLearnController.store (controller, relaxed);
                refusedLearnTarget.store (target);
            }

            // A target the editor replaced meanwhile stays set.
            learnTarget.compare_exchange_strong (target, nullptr);
            continue;
        }

        const float v = (float) juce::jmin ((int) event.data[2], 127) / 127.0f;

        for (auto& slot : bindings[(size_t) controller])
        {
            if (auto* p = slot.parameter.load())
            {
                const float lo = slot.min.load (relaxed);
                const float hi = slot.max.load (relaxed);
                p->setValueNotifyingHost (lo + (hi - lo) * v);
            }
        }
    }
}

int MidiCCLearnManager::bindParameter (juce::RangedAudioParameter* p, int controller) noexcept
{
    if (p == nullptr || controller < 0 || controller >= numControllers)
        return -1;

    auto& slots = bindings[(size_t) controller];

    // Re-binding to the same controller keeps the range; a new controller starts from 0…1.
    float lo = 0.0f, hi = 1.0f;
    for (auto& slot : slots)
    {
        if (slot.parameter.load() == p)
        {
            lo = slot.min.load (relaxed);
            hi = slot.max.load (relaxed);
            break;
        }
    }

    // The first slot that is free or already holds p. Nothing is freed before a slot is secured,
    // so a full controller leaves the old binding working.
    int claimed = -1;
    for (int s = 0; s < slotsPerController && claimed < 0; ++s)
    {
        auto& slot = slots[(size_t) s];
        juce::RangedAudioParameter* expected = nullptr;

        if (slot.parameter.compare_exchange_strong (expected, p))
        {
            slot.min.store (lo, relaxed);
            slot.max.store (hi, relaxed);
            claimed = s;
        }
        else if (expected == p)
        {
            claimed = s;
        }
    }

    if (claimed < 0)
        return -1;

    // A parameter lives in one slot only: remove it from every other.
    freeSlotsHolding (p, controller, claimed);

    bindingsChanged.store (true);
    return claimed;
}

void MidiCCLearnManager::setBindingRange (const juce::RangedAudioParameter* p, float min, float max) noexcept
{
    for (auto& slots : bindings)
    {
        for (auto& slot : slots)
        {
            if (p != nullptr && slot.parameter.load() == p)
            {
                slot.min.store (clampToUnit (min), relaxed);
                slot.max.store (clampToUnit (max), relaxed);
                bindingsChanged.store (true);
                return;
            }
        }
    }
}

int MidiCCLearnManager::findController (const juce::RangedAudioParameter* p) const noexcept
{
    if (p == nullptr)
        return -1;

    for (int c = 0; c < numControllers; ++c)
        for (auto& slot : bindings[(size_t) c])
            if (slot.parameter.load() == p)
                return c;

    return -1;
}

void MidiCCLearnManager::forgetParameter (juce::RangedAudioParameter* p) noexcept
{
    if (p != nullptr)
        freeSlotsHolding (p, -1, -1);

    bindingsChanged.store (true);
}

void MidiCCLearnManager::freeSlotsHolding (juce::RangedAudioParameter* p, int keepController, int keepSlot) noexcept
{
    // Compare-and-swap, so a slot another thread has just given to a different parameter stays taken.
    for (int c = 0; c < numControllers; ++c)
    {
        for (int s = 0; s < slotsPerController; ++s)
        {
            if (c == keepController && s == keepSlot)
                continue;

            auto* expected = p;
            bindings[(size_t) c][(size_t) s].parameter.compare_exchange_strong (expected, nullptr);
        }
    }
}

void MidiCCLearnManager::forgetAll() noexcept
{
    for (auto& slots : bindings)
        for (auto& slot : slots)
            slot.parameter.store (nullptr);

    bindingsChanged.store (true);
}

void MidiCCLearnManager::loadFromFile()
{
    if (parameterState == nullptr || ! mapFile.exists())
        return;

    // A folder, a pipe, a device or a socket under the map's name is never opened, and never replaced.
    if (! RegularFile::isRegular (mapFile))
    {
        unreadableFileProblem = "is not a regular file";
        return;
    }

    // A zero-byte file holds nothing worth protecting; treat it as missing.
    if (mapFile.getSize() == 0)
        return;

    auto root = XmlInputGuard::parse (mapFile, XmlInputGuard::controllerMapLimit);

    // A file that is not a map of ours (a hand edit gone wrong, another program's file of that
    // name, a damaged disk) is not loaded and never written over: it stays the user's.
    if (root == nullptr || ! root->getTagName().equalsIgnoreCase ("MIDICCMap"))
    {
        unreadableFileProblem = "is not a map this plug-in can read";
        return;
    }

    forgetAll();

    for (auto* element : root->getChildIterator())
    {
        if (! element->getTagName().equalsIgnoreCase ("Binding"))
            continue;

        const int controller = element->getIntAttribute ("cc", -1);
        auto* p = parameterState->getParameter (element->getStringAttribute ("paramID"));

        if (p == nullptr || controller < 0 || controller >= numControllers)
            continue;

        if (bindParameter (p, controller) < 0)
            continue;

        setBindingRange (p, finiteOr (rangeEnd (*element, "min", 0.0), 0.0f),
                         finiteOr (rangeEnd (*element, "max", 1.0), 1.0f));
    }
}

void MidiCCLearnManager::saveToFile() const
{
    if (unreadableFileProblem.isNotEmpty() || mapFile == juce::File())
        return;

    juce::XmlElement root ("MIDICCMap");

    for (int c = 0; c < numControllers; ++c)
    {
        for (auto& slot : bindings[(size_t) c])
        {
            if (auto* p = slot.parameter.load())
            {
                auto* element = root.createNewChildElement ("Binding");
                element->setAttribute ("cc", c);
                element->setAttribute ("paramID", p->paramID);
                element->setAttribute ("min", (double) slot.min.load (relaxed));
                element->setAttribute ("max", (double) slot.max.load (relaxed));
            }
        }
    }

    // A failed write (for instance a missing folder) is not reported; the next change tries again.
    root.writeTo (mapFile);
}

void MidiCCLearnManager::leaveFileAlone (const juce::String& problem)
{
    unreadableFileProblem = problem;
}

juce::String MidiCCLearnManager::takeUnsavedMappingsNotice()
{
    if (unreadableFileProblem.isEmpty() || std::exchange (unsavedNoticeGiven, true))
        return {};

    return "The file " + mapFile.getFileName() + " " + unreadableFileProblem
         + ", so it is left alone: new mappings last only until the plug-in closes.";
}

void MidiCCLearnManager::timerCallback()
{
    if (bindingsChanged.exchange (false))
        saveToFile();
}

} // namespace quillmoor
