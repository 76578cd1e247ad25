// A song restored by a host keeps its values whenever the host builds the editor: before the
// restore (Carla builds and releases a view while it loads a plug-in, off the plug-in's message
// thread) or after it. An editor changes and announces only a pitch value that lies off its
// semitone grid, and the host hears that as an edit.
#include "tests/embedding/EmbeddingKit.h"
#include "tests/support/DirectHostKit.h"
#include "tests/support/OddValues.h"
#include "tests/support/StateBlock.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace embedding;
using namespace Steinberg;

namespace
{
// The song: every parameter at a value of its own; "ps1" may be set off its grid.
std::map<int, double> songValues (std::optional<double> ps1 = std::nullopt)
{
    std::map<int, double> values;
    for (int row = 0; row < numParams; ++row)
        values[row] = oddvalues::plain (row);
    if (ps1.has_value())
        values[ParamRow::ps1] = *ps1;
    return values;
}

// The plug-in's state block holding these values, as a host hands a saved one back.
std::vector<char> stateOf (const std::map<int, double>& values)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Brenvale>";
    for (const auto& [row, value] : values)
    {
        char number[40];
        std::snprintf (number, sizeof (number), "%.17g", value);
        xml += std::string ("<PARAM id=\"") + paramDefinitions[(size_t) row].id + "\" value=\"" + number + "\"/>";
    }
    xml += "</Brenvale>";
    const auto block = stateBlockAround (xml);
    const auto* bytes = static_cast<const char*> (block.getData());
    return { bytes, bytes + block.getSize() };
}

double normalised (int row, double plain)
{
    const auto& d = paramDefinitions[(size_t) row];
    return std::pow ((plain - d.minimum) / (d.maximum - d.minimum), paramSkew (row));
}

// Our row of a parameter id the host sees, or -1 (the wrapper's bypass and MIDI proxies).
int rowOf (DirectVst3Host& plugin, Vst::ParamID id)
{
    for (int row = 0; row < numParams; ++row)
        if (plugin.findParameter (paramDefinitions[(size_t) row].id) == id)
            return row;
    return -1;
}

// What the component handler heard: b(eginEdit), p(erformEdit) or e(ndEdit) of one of our rows.
struct Edit
{
    char kind;
    int row;
    double value;
};

class EditLog
{
public:
    // Before load(): the handler's hooks are read unguarded.
    void listenTo (DirectVst3Host& p)
    {
        plugin = &p;
        auto& handler = p.componentHandler();
        handler.onBeginEdit = [this] (Vst::ParamID id) { add ({ 'b', rowOf (*plugin, id), 0.0 }); };
        handler.onPerformEdit = [this] (Vst::ParamID id, Vst::ParamValue v) { add ({ 'p', rowOf (*plugin, id), v }); };
        handler.onEndEdit = [this] (Vst::ParamID id) { add ({ 'e', rowOf (*plugin, id), 0.0 }); };
    }

    std::vector<Edit> take()
    {
        const std::lock_guard<std::mutex> hold (lock);
        return std::exchange (edits, {});
    }

private:
    void add (Edit e)
    {
        const std::lock_guard<std::mutex> hold (lock);
        edits.push_back (e);
    }

    DirectVst3Host* plugin = nullptr;
    std::mutex lock;
    std::vector<Edit> edits;
};

std::string describe (const std::vector<Edit>& edits)
{
    std::string text;
    for (const auto& e : edits)
        text += std::string (1, e.kind) + " " + (e.row >= 0 ? paramDefinitions[(size_t) e.row].id : "(other)")
                + (e.kind == 'p' ? " " + std::to_string (e.value) : std::string()) + "; ";
    return text;
}

void startProcessing (DirectVst3Host& plugin)
{
    ASSERT_EQ (plugin.setupProcessing (48000.0, 512), kResultOk);
    ASSERT_EQ (plugin.setActive (true), kResultOk);
    ASSERT_EQ (plugin.setProcessing (true), kResultOk);
}

void restore (DirectVst3Host& plugin, const std::vector<char>& state)
{
    // As a host restores: the component, then the controller.
    ASSERT_EQ (plugin.setState (state), kResultOk);
    plugin.setControllerState (state);
}

// The last point of each parameter in these changes.
std::vector<std::pair<Vst::ParamID, double>> lastPoints (Vst3ParameterChanges& changes)
{
    std::vector<std::pair<Vst::ParamID, double>> points;
    for (int32 i = 0; i < changes.getParameterCount(); ++i)
    {
        auto* queue = changes.getParameterData (i);
        int32 offset = 0;
        Vst::ParamValue value = 0;
        if (queue != nullptr && queue->getPointCount() > 0 && queue->getPoint (queue->getPointCount() - 1, offset, value) == kResultOk)
            points.emplace_back (queue->getParameterId(), value);
    }
    return points;
}

// A block, with the changes the last block reported given back as the host's own, as a host
// that follows what the plug-in reports does (Carla sets its parameter and sends it back).
// Returns what this block reported for our rows.
std::map<int, double> blockFollowingReports (DirectVst3Host& plugin)
{
    Vst3ParameterChanges echoed;
    for (const auto& [id, value] : lastPoints (plugin.outputChanges()))
        echoed.add (id, value);

    EXPECT_EQ (plugin.process (512, &echoed), kResultOk);

    std::map<int, double> ours;
    for (const auto& [id, value] : lastPoints (plugin.outputChanges()))
        if (const int row = rowOf (plugin, id); row >= 0)
            ours[row] = value;
    return ours;
}

// Every parameter as `values` has it, in the state the plug-in saves now.
void expectSavedAs (DirectVst3Host& plugin, const std::map<int, double>& values, const char* when)
{
    const auto state = plugin.getState();
    for (const auto& [row, value] : values)
    {
        const auto saved = direct::savedValue (state, paramDefinitions[(size_t) row].id);
        ASSERT_TRUE (saved.has_value()) << paramDefinitions[(size_t) row].id;
        EXPECT_NEAR (*saved, value, oddvalues::tolerance (row)) << paramDefinitions[(size_t) row].id << " " << when;
    }
}

constexpr double semitone = 1.0 / 72.0;
} // namespace

// As Carla loads a song: the plug-in is loaded, a view is made and released (JUCE's hosting in
// Carla 2.5.9 asks hasEditor that way; Carla main builds one itself), then the saved state is
// restored and the song plays. The first blocks report no value from before the restore, and
// every value stays as saved. Before the view the instance had its start-up values, or a pitch
// off its grid.
TEST (RestoreAfterAView, TheRestoredValuesHoldThroughTheFirstBlocks)
{
    const auto song = songValues (0.13);
    ASSERT_GT (std::abs (song.at (ParamRow::ps1) * 72.0 - std::round (song.at (ParamRow::ps1) * 72.0)), 0.1);
    ASSERT_LT (std::abs (song.at (ParamRow::pe1) * 72.0 - std::round (song.at (ParamRow::pe1) * 72.0)), 1e-9);

    struct Case { const char* name; std::optional<std::map<int, double>> before; };
    const Case cases[] = {
        { "start-up values", std::nullopt },
        { "an off-grid pitch", std::map<int, double> { { ParamRow::ps1, 0.3 }, { ParamRow::pe1, 0.77 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DirectVst3Host plugin;
        std::string error;
        ASSERT_TRUE (plugin.load (BRENVALE_VST3_PATH, error)) << error;
        ASSERT_NO_FATAL_FAILURE (startProcessing (plugin));
        if (c.before.has_value())
        {
            ASSERT_NO_FATAL_FAILURE (restore (plugin, stateOf (*c.before)));
            blockFollowingReports (plugin);
        }

        {
            auto view = plugin.createView();
            ASSERT_NE (view, nullptr);
        }

        ASSERT_NO_FATAL_FAILURE (restore (plugin, stateOf (song)));
        for (int block = 0; block < 3; ++block)
            for (const auto& [row, value] : blockFollowingReports (plugin))
                EXPECT_NEAR (value, normalised (row, song.at (row)), 1e-6)
                    << "block " << block << " reported " << paramDefinitions[(size_t) row].id << " from before the restore";

        expectSavedAs (plugin, song, "after the first blocks");
        for (int row : { ParamRow::ps1, ParamRow::pe1 })
            EXPECT_NEAR (plugin.getParamNormalized (*plugin.findParameter (paramDefinitions[(size_t) row].id)),
                         song.at (row), 1e-6) << paramDefinitions[(size_t) row].id << " as the controller shows it";

        // A view made now and released unshown leaves even the off-grid pitch alone: only an
        // editor on screen moves it (EditorOnRestoredValues), as an edit the host hears at once.
        {
            auto view = plugin.createView();
            ASSERT_NE (view, nullptr);
        }
        for (const auto& [row, value] : blockFollowingReports (plugin))
            ADD_FAILURE() << "an unshown view made the block report " << paramDefinitions[(size_t) row].id << " = " << value;
        expectSavedAs (plugin, song, "after a second unshown view");
        plugin.unload();
    }
}

namespace
{
// A second instance's editor opened after its song was restored, as in a host whose run loop
// the first editor attached: the plug-in's messages then run on the host's thread, and what the
// editor changes reaches the component handler directly.
class EditorOnRestoredValues : public EmbeddingTest
{
protected:
    EditLog log;

    void SetUp() override { ASSERT_NO_FATAL_FAILURE (open (1)); }

    // Restores `song` into a new instance, opens its editor, plays a block, closes it, plays
    // again; what the handler heard and what the blocks reported for our rows.
    void openOnRestored (const std::map<int, double>& song, std::vector<Edit>& heard, std::map<int, double>& reported)
    {
        instances.push_back (std::make_unique<Instance>());
        auto& synth = *instances.back();
        log.listenTo (synth.plugin);
        std::string error;
        ASSERT_TRUE (synth.plugin.load (BRENVALE_VST3_PATH, error)) << error;
        ASSERT_NO_FATAL_FAILURE (startProcessing (synth.plugin));
        ASSERT_NO_FATAL_FAILURE (restore (synth.plugin, stateOf (song)));
        blockFollowingReports (synth.plugin);
        log.take();

        ASSERT_NO_FATAL_FAILURE (openEditor (synth));
        for (const auto& r : blockFollowingReports (synth.plugin))
            reported.insert (r);
        closeEditor (synth);
        for (const auto& r : blockFollowingReports (synth.plugin))
            reported.insert (r);
        heard = log.take();
    }
};
} // namespace

TEST_F (EditorOnRestoredValues, OnGridValuesAreNeitherChangedNorAnnounced)
{
    const auto song = songValues();
    std::vector<Edit> heard;
    std::map<int, double> reported;
    ASSERT_NO_FATAL_FAILURE (openOnRestored (song, heard, reported));

    EXPECT_TRUE (heard.empty()) << "the host heard: " << describe (heard);
    for (const auto& [row, value] : reported)
        ADD_FAILURE() << "a block reported " << paramDefinitions[(size_t) row].id << " = " << value;
    expectSavedAs (instances.back()->plugin, song, "after the editor opened and closed");
}

TEST_F (EditorOnRestoredValues, AnOffGridPitchMovesOntoItsSemitoneAsAnEdit)
{
    auto song = songValues (0.13);
    std::vector<Edit> heard;
    std::map<int, double> reported;
    ASSERT_NO_FATAL_FAILURE (openOnRestored (song, heard, reported));

    // One gesture around the one value: the host's own display follows it.
    ASSERT_EQ (heard.size(), 3u) << "the host heard: " << describe (heard);
    EXPECT_EQ (heard[0].kind, 'b');
    EXPECT_EQ (heard[1].kind, 'p');
    EXPECT_EQ (heard[2].kind, 'e');
    for (const auto& e : heard)
        EXPECT_EQ (e.row, (int) ParamRow::ps1) << describe (heard);
    EXPECT_NEAR (heard[1].value, 9.0 * semitone, 1e-6);

    for (const auto& [row, value] : reported)
        EXPECT_NEAR (value, row == ParamRow::ps1 ? 9.0 * semitone : normalised (row, song.at (row)), 1e-6)
            << "a block reported " << paramDefinitions[(size_t) row].id;

    song[ParamRow::ps1] = 9.0 * semitone;
    expectSavedAs (instances.back()->plugin, song, "after the editor snapped the pitch");
}

// A host that restores only the component (Carla main calls the controller's setState, never
// its setComponentState) reads every restored value back from the controller, and is told to.
TEST (RestoreWithoutTheController, TheControllerShowsEveryRestoredValue)
{
    const auto song = songValues (0.13);
    DirectVst3Host plugin;
    std::mutex lock;
    std::condition_variable told;
    int valuesChanged = 0;
    plugin.componentHandler().onRestartComponent = [&] (int32 flags)
    {
        if ((flags & Vst::kParamValuesChanged) == 0)
            return;
        {
            const std::lock_guard<std::mutex> hold (lock);
            ++valuesChanged;
        }
        told.notify_all();
    };
    std::string error;
    ASSERT_TRUE (plugin.load (BRENVALE_VST3_PATH, error)) << error;
    ASSERT_NO_FATAL_FAILURE (startProcessing (plugin));
    blockFollowingReports (plugin);
    {
        // The restart of load()'s own setComponentState is through.
        std::unique_lock<std::mutex> hold (lock);
        ASSERT_TRUE (told.wait_for (hold, std::chrono::seconds (30), [&] { return valuesChanged > 0; }));
        valuesChanged = 0;
    }

    ASSERT_EQ (plugin.setState (stateOf (song)), kResultOk);
    for (int row = 0; row < numParams; ++row)
        EXPECT_NEAR (plugin.getParamNormalized (*plugin.findParameter (paramDefinitions[(size_t) row].id)),
                     normalised (row, song.at (row)), 1e-6) << paramDefinitions[(size_t) row].id << " as the controller shows it";
    {
        std::unique_lock<std::mutex> hold (lock);
        EXPECT_TRUE (told.wait_for (hold, std::chrono::seconds (30), [&] { return valuesChanged > 0; }))
            << "the host was never told to read the values again";
    }

    for (int block = 0; block < 3; ++block)
        for (const auto& [row, value] : blockFollowingReports (plugin))
            EXPECT_NEAR (value, normalised (row, song.at (row)), 1e-6) << "block " << block << " reported " << paramDefinitions[(size_t) row].id;
    expectSavedAs (plugin, song, "after the first blocks");
    plugin.unload();
}
