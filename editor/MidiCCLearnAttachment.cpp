#include "editor/MidiCCLearnAttachment.h"

namespace quillmoor
{

namespace
{
    struct ManualField
    {
        const char* name;
        const char* allowed;
        int maximumLength;
        const char* shownWhenEmpty;
    };

    // At most three digits: anything longer is out of range anyway and must never wrap around.
    constexpr ManualField manualFields[] {
        { "CC", "0123456789", 3, "None" },
        { "Min", "0123456789.", 0, "0.0" },
        { "Max", "0123456789.", 0, "1.0" },
    };

    const juce::Colour emptyFieldTextColour { 0x99808080 };

    // Leading digits; empty gives 0; -1 for a negative or over-long number.
    int parseController (const juce::String& text)
    {
        const auto trimmed = text.trimStart();
        if (trimmed.startsWithChar ('-'))
            return -1;

        const auto digits = trimmed.initialSectionContainingOnly ("0123456789");
        return digits.length() > 3 ? -1 : digits.getIntValue();
    }

    // Unreadable text counts as 0.
    float parseUnit (const juce::String& text)
    {
        auto p = text.getCharPointer();
        return juce::jlimit (0.0f, 1.0f, (float) juce::CharacterFunctions::readDoubleValue (p));
    }

    struct Mapping
    {
        int controller = -1;
        float min = 0.0f, max = 1.0f;
    };

    // The first slot, in controller-then-slot order, that holds p.
    Mapping findMapping (const MidiCCLearnManager& map, const juce::RangedAudioParameter* p)
    {
        for (int c = 0; c < MidiCCLearnManager::numControllers; ++c)
            for (auto& slot : map.bindings[(size_t) c])
                if (slot.parameter.load() == p)
                    return { c, slot.min.load (std::memory_order_relaxed), slot.max.load (std::memory_order_relaxed) };

        return {};
    }

    // The map refuses without touching the parameter's binding, so say what is left.
    juce::String fullControllerMessage (const MidiCCLearnManager& map, const juce::RangedAudioParameter* p, int controller)
    {
        const int kept = map.findController (p);

        juce::String message;
        message << "CC " << controller << " already has " << MidiCCLearnManager::slotsPerController
                << " parameters assigned to it. Forget one of them first.";

        if (kept >= 0)
            message << " The existing mapping on CC " << kept << " is kept.";
        else
            message << " This control stays unmapped.";
        return message;
    }
}

MidiCCLearnAttachment::MidiCCLearnAttachment (MidiCCLearnManager& m, juce::AudioProcessorValueTreeState& state,
                                              juce::Slider& k, juce::Component& w)
    : manager (&m),
      knob (&k),
      window (&w),
      parameter (state.getParameter (k.getComponentID()))
{
    k.addMouseListener (this, true);
}

MidiCCLearnAttachment::~MidiCCLearnAttachment()
{
    // A pending learn target stays set: a controller moved later still binds, editor or not.
    stopTimer();

    if (auto* k = knob.get())
        k->removeMouseListener (this);

    for (auto* box : { manualBox.get(), messageBox.get() })
        if (box != nullptr)
            box->onResult = nullptr;

    messageBox.reset();
    manualBox.reset();
}

bool MidiCCLearnAttachment::isPopupClick (const juce::ModifierKeys& mods) noexcept
{
    return mods.isPopupMenu() || mods.isCtrlDown();
}

void MidiCCLearnAttachment::mouseDown (const juce::MouseEvent& e)
{
    if (isPopupClick (e.mods))
        showMenu();
}

juce::PopupMenu MidiCCLearnAttachment::createMenu() const
{
    const bool learning = parameter != nullptr && manager->learnTarget.load() == parameter;
    const int controller = manager->findController (parameter);

    juce::PopupMenu menu;
    menu.addItem (learnItem, learning ? "Learning... (move a controller)" : "Learn CC", ! learning);
    menu.addItem (editItem, controller < 0 ? juce::String ("Edit mapping...")
                                           : "Edit mapping (CC " + juce::String (controller) + ")...");
    menu.addSeparator();
    menu.addItem (forgetItem, "Forget this", controller >= 0);
    menu.addItem (forgetAllItem, "Forget all");
    return menu;
}

void MidiCCLearnAttachment::showMenu()
{
    auto* k = knob.get();
    if (parameter == nullptr || k == nullptr)
        return;

    // The menu is a window of its own: it takes the editor window's look, which the editor
    // sets on its window only (a knob may draw with a look of its own, like the plain bars).
    // It may outlive this attachment (the editor closing while it is open).
    auto menu = createMenu();
    auto* w = window.get();
    menu.setLookAndFeel (&(w != nullptr ? *w : *k).getLookAndFeel());
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (k),
                        [self = juce::WeakReference<MidiCCLearnAttachment> (this)] (int itemId)
                        {
                            if (auto* a = self.get())
                                a->handleMenuResult (itemId);
                        });
}

void MidiCCLearnAttachment::handleMenuResult (int itemId)
{
    if (parameter == nullptr)
        return;

    switch (itemId)
    {
        case learnItem:
        {
            // An old refusal for this parameter must not be taken for the outcome of this learn.
            auto* refused = parameter;
            manager->refusedLearnTarget.compare_exchange_strong (refused, nullptr);
            manager->learnTarget.store (parameter);
            elapsedMs = 0;
            startTimer (tickMs);
            break;
        }
        case editItem:      promptForManualCC(); break;
        case forgetItem:    manager->forgetParameter (parameter); reportUnsavedMappings(); break;
        case forgetAllItem: confirmForgetAll(); break;
        default:            break;
    }
}

void MidiCCLearnAttachment::timerCallback()
{
    elapsedMs += getTimerInterval();

    if (manager->learnTarget.load() != parameter)
    {
        // Bound by the audio thread, refused, or taken over by another knob's learn.
        stopTimer();

        auto* refused = parameter;
        if (manager->refusedLearnTarget.compare_exchange_strong (refused, nullptr))
            reportFullController (manager->refusedLearnController.load());
        else if (manager->findController (parameter) >= 0)
            reportUnsavedMappings();

        return;
    }

    if (elapsedMs > giveUpMs)
    {
        auto* expected = parameter;
        manager->learnTarget.compare_exchange_strong (expected, nullptr);
        stopTimer();
    }
}

void MidiCCLearnAttachment::promptForManualCC()
{
    if (window == nullptr || parameter == nullptr)
        return;

    const auto mapping = findMapping (*manager, parameter);

    if (manualBox == nullptr)
    {
        manualBox = std::make_unique<MsgBoxChildComponent> ("Manual CC edit", juce::String());

        for (auto& f : manualFields)
        {
            manualBox->addTextField (f.name, {}, f.allowed, f.maximumLength);
            manualBox->getTextField (f.name)->setTextToShowWhenEmpty (f.shownWhenEmpty, emptyFieldTextColour);
        }

        manualBox->backgroundColour = boxColour;
        manualBox->textColour = boxTextColour;
    }

    auto& box = *manualBox;
    box.setTexts ("Manual CC edit",
                  "Enter a MIDI CC number (0-127) and the normalized min/max range it should map to. "
                  "A reversed range (min > max) sweeps the control backward.",
                  true);

    box.getTextField ("CC")->setText (mapping.controller < 0 ? juce::String() : juce::String (mapping.controller), false);
    box.getTextField ("Min")->setText (juce::String (mapping.min, 3), false);
    box.getTextField ("Max")->setText (juce::String (mapping.max, 3), false);

    box.onResult = [this] (int result) { applyManualCC (result); };
    showBox (box);
}

void MidiCCLearnAttachment::applyManualCC (int result)
{
    if (result != 1 || manualBox == nullptr || parameter == nullptr)
        return;

    const auto fieldText = [this] (const char* name)
    {
        auto* field = manualBox->getTextField (name);
        return field != nullptr ? field->getText() : juce::String();
    };

    const int controller = parseController (fieldText ("CC"));

    if (controller < 0 || controller >= MidiCCLearnManager::numControllers)
    {
        showMessage ("Invalid CC number", "Please enter a value between 0 and 127.");
        return;
    }

    const float lo = parseUnit (fieldText ("Min"));
    const float hi = parseUnit (fieldText ("Max"));

    if (manager->bindParameter (parameter, controller) < 0)
    {
        reportFullController (controller);
        return;
    }

    // A reversed range is stored as it is: it sweeps the control backward.
    manager->setBindingRange (parameter, lo, hi);
    reportUnsavedMappings();
}

void MidiCCLearnAttachment::reportFullController (int controller)
{
    showMessage ("CC already full", fullControllerMessage (*manager, parameter, controller));
}

void MidiCCLearnAttachment::confirmForgetAll()
{
    if (window == nullptr)
        return;

    auto& box = getMessageBox();
    box.setTexts ("Forget all MIDI CC mappings?",
                  "This removes every learned MIDI CC mapping in this plugin instance, not just this control.", true);

    box.onResult = [this] (int result) { forgetAllMappings (result); };
    showBox (box);
}

void MidiCCLearnAttachment::forgetAllMappings (int result)
{
    if (result == 1)
    {
        manager->forgetAll();
        reportUnsavedMappings();
    }
}

void MidiCCLearnAttachment::reportUnsavedMappings()
{
    if (window == nullptr)
        return;

    // A learn or an edit the map file had no room for (another instance filled the controller
    // first): told as a full controller is told here. Several at once share the box.
    juce::StringArray refusals;
    for (const auto& refused : manager->takeRefusedBindings())
        refusals.add (fullControllerMessage (*manager, refused.parameter, refused.controller));
    const auto notice = manager->takeUnsavedMappingsNotice();

    if (! refusals.isEmpty())
        showMessage ("CC already full", refusals.joinIntoString ("\n") + (notice.isEmpty() ? juce::String() : "\n" + notice));
    else if (notice.isNotEmpty())
        showMessage ("Mappings cannot be saved", notice);
}

void MidiCCLearnAttachment::showMessage (const juce::String& title, const juce::String& message)
{
    if (window == nullptr)
        return;

    auto& box = getMessageBox();
    box.setTexts (title, message, false);

    box.onResult = nullptr;
    showBox (box);
}

MsgBoxChildComponent& MidiCCLearnAttachment::getMessageBox()
{
    if (messageBox == nullptr)
    {
        messageBox = std::make_unique<MsgBoxChildComponent> (juce::String(), juce::String());
        messageBox->backgroundColour = boxColour;
        messageBox->textColour = boxTextColour;
    }

    return *messageBox;
}

void MidiCCLearnAttachment::showBox (MsgBoxChildComponent& box)
{
    // In front of the preset browser too, which stays on top of the window while it is open
    // and leaves the mid-EQ knobs below it reachable.
    if (auto* w = window.get())
        box.showCentredIn (*w, boxWidth, boxHeight);
}

} // namespace quillmoor
