// The bundle's editor through the VST3 interface, in real windows, as a DAW shows it:
// size policy, the settings file across openings, repeated opening with audio running,
// two instances at once, and closing while a posted rule is pending.
#include "tools/HostedEditor.h"
#include "tools/PluginHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

namespace
{
juce::File bundle() { return juce::File (BRENVALE_VST3_PATH); }

juce::File settingsFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Quillmoor Data").getChildFile ("BrenvaleSettings.xml");
}

int storedSetting (const char* id)
{
    if (auto xml = juce::XmlDocument::parse (settingsFile()))
        for (auto* e : xml->getChildWithTagNameIterator ("SETTING"))
            if (e->getStringAttribute ("ID") == id)
                return e->getIntAttribute ("Value");
    return -1;
}

void storeWidth (const juce::String& width)
{
    settingsFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (settingsFile().replaceWithText ("<ALLSETTINGS><SETTING ID=\"glb_wsz\" Value=\"" + width + "\"/></ALLSETTINGS>"));
}

int heightFor (int width) { return (int) ((float) width * 0.51666665f); }

bool near (juce::Colour a, juce::Colour b, int tolerance = 6)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

const juce::Colour black { 0xff000000 };
const juce::Colour white { 0xffffffff };

// Design point (x, y) of the 648 x 334 layout in a capture of an editor `width` wide.
juce::Colour at (const juce::Image& image, int width, float x, float y)
{
    const float scale = (float) width / 648.0f;
    return image.getPixelAt ((int) (x * scale), (int) (y * scale));
}

class EditorThroughHost : public ::testing::Test
{
protected:
    PluginHost host;

    void SetUp() override
    {
        settingsFile().deleteFile();
        juce::String error;
        ASSERT_TRUE (host.load (bundle(), 48000.0, 512, error)) << error;
    }

    // The scaled design: the theme toggle (on, dark scheme: black; off: white) in the
    // top-right corner, the panel below it (the dark background, or the light scheme's
    // yellow wash), the dark frame left of the keyboard and its first key, veiled as out
    // of range. Returns what does not match; empty when all does.
    static juce::String designMismatch (const juce::Image& image, int width, bool dark = true)
    {
        if (image.getWidth() != width || image.getHeight() != heightFor (width))
            return "capture " + juce::String (image.getWidth()) + " x " + juce::String (image.getHeight());

        struct Probe { float x, y; juce::Colour colour; int tolerance; const char* what; };
        const Probe probes[] = { { 641.0f, 4.0f, dark ? black : white, 6, "theme toggle" },
                                 { 641.0f, 14.0f, juce::Colour (dark ? 0xff323232 : 0xffbfb7be), 6, "below the toggle" },
                                 { 2.5f, 320.0f, juce::Colour (dark ? 0xff1c1c1c : 0xff44435f), 6, "left of the keyboard" },
                                 { 11.0f, 328.0f, juce::Colour (0xffb0b0b0), 20, "first key" } };
        juce::String mismatch;
        for (const auto& p : probes)
            if (const auto c = at (image, width, p.x, p.y); ! near (c, p.colour, p.tolerance))
                mismatch << p.what << " is " << c.toString() << "; ";
        return mismatch;
    }

    // Waits until the window shows the design at this width (the plug-in draws asynchronously).
    static void expectDesign (HostedEditor& editor, int width, bool dark = true)
    {
        juce::String mismatch;
        HostedEditor::settleUntil ([&] { mismatch = designMismatch (editor.capture(), width, dark); return mismatch.isEmpty(); });
        EXPECT_TRUE (mismatch.isEmpty()) << mismatch;
    }

    // A left click at a point of the 648 x 334 design, through the X server, then the
    // pointer leaves the window so that nothing stays hovered.
    static void clickDesign (HostedEditor& editor, juce::Point<float> p)
    {
        const auto width = editor.window().getWidth();
        editor.click ((p * ((float) width / 648.0f)).roundToInt());
        editor.movePointer ({ width + 40, heightFor (width) + 40 });
    }

    // Pixels of an area (the whole capture if none) that differ by more than a shade of
    // antialiasing.
    static int changedPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area = {})
    {
        if (area.isEmpty())
        {
            if (a.getBounds() != b.getBounds())
                return a.getWidth() * a.getHeight();
            area = a.getBounds();
        }
        int changed = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                changed += near (a.getPixelAt (x, y), b.getPixelAt (x, y), 24) ? 0 : 1;
        return changed;
    }

    // Share of the pixels of a design area that differ between two captures.
    static double changedShare (const juce::Image& a, const juce::Image& b, juce::Rectangle<float> designArea)
    {
        const float scale = (float) a.getWidth() / 648.0f;
        const auto area = (designArea * scale).toNearestInt();
        return (double) changedPixels (a, b, area) / (double) (area.getWidth() * area.getHeight());
    }

    // A capture that no longer changes: the plug-in has drawn all it had to draw.
    static juce::Image stableCapture (HostedEditor& editor)
    {
        auto last = editor.capture();
        HostedEditor::settleUntil ([&]
        {
            HostedEditor::settle (100);
            auto next = editor.capture();
            const bool same = sameImage (next, last);
            last = next;
            return same;
        });
        return last;
    }

    // A capture of the editor once it has settled: still, and with no more than a few pixels
    // changing for a second after. The editor's timers fill in part of what it shows (the
    // learn state, lamps, the pad's thumb); on a loaded machine their first ticks can come
    // half a second after the window has looked still.
    static juce::Image settledCapture (HostedEditor& editor)
    {
        auto settled = stableCapture (editor);
        auto since = juce::Time::getMillisecondCounter();
        HostedEditor::settleUntil ([&]
        {
            HostedEditor::settle (50);
            if (changedPixels (editor.capture(), settled) > settled.getWidth() * settled.getHeight() / 1000)
            {
                settled = stableCapture (editor);
                since = juce::Time::getMillisecondCounter();
            }
            return juce::Time::getMillisecondCounter() - since >= 1000;
        }, 10000);
        return settled;
    }

    static bool sameImage (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
            return false;
        const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
        const auto rowBytes = (size_t) (pa.pixelStride * a.getWidth());
        for (int y = 0; y < a.getHeight(); ++y)
            if (std::memcmp (pa.getLinePointer (y), pb.getLinePointer (y), rowBytes) != 0)
                return false;
        return true;
    }

    static void expectSize (HostedEditor& editor, int width, int height)
    {
        HostedEditor::settleUntil ([&] { return editor.window().getWidth() == width && editor.window().getHeight() == height; });
        EXPECT_EQ (editor.window().getWidth(), width);
        EXPECT_EQ (editor.window().getHeight(), height);
    }
};
}

TEST_F (EditorThroughHost, SizePolicyAndSettingsAcrossOpenings)
{
    {
        HostedEditor editor (*host.instance());
        ASSERT_TRUE (editor.isOpen());
        expectSize (editor, 1296, 669);
        expectDesign (editor, 1296);

        // The user drags the host's window: the height follows the width.
        editor.resize (1000, 700);
        expectSize (editor, 1000, 516);
        expectDesign (editor, 1000);
    }

    // Closing writes the width and the scheme flag as it stands.
    EXPECT_EQ (storedSetting ("glb_wsz"), 1000);
    EXPECT_EQ (storedSetting ("glb_col"), 1);
    EXPECT_EQ (storedSetting ("glb_stt"), 1);
    EXPECT_EQ (storedSetting ("glb_ogl"), 0);

    HostedEditor reopened (*host.instance());
    expectSize (reopened, 1000, 516);
    expectDesign (reopened, 1000);
}

TEST_F (EditorThroughHost, StoredWidthsOutOfRangeOpenAtTheDefault)
{
    for (const char* width : { "0", "-1", "x", "99999" })
    {
        storeWidth (width);
        SCOPED_TRACE (width);
        HostedEditor editor (*host.instance());
        expectSize (editor, 1296, 669);
    }
}

namespace
{
// Blocks of a few notes through the instance on a thread of their own, as a DAW's
// audio thread keeps running while the user opens and closes the editor.
class AudioThread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& p) : plugin (p), thread ([this] { run(); }) {}
    ~AudioThread() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> finite { true };
    std::atomic<float> peak { 0.0f };

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (juce::jmax (2, plugin.getTotalNumOutputChannels()), 512);
        juce::MidiBuffer midi;

        for (int n = 0; running.load(); ++n)
        {
            buffer.clear();
            midi.clear();
            if (n % 200 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 57 + (n / 200) % 12, 0.8f), 0);
            if (n % 200 == 150)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);

            plugin.processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                {
                    const float s = buffer.getSample (ch, i);
                    if (! std::isfinite (s))
                        finite = false;
                    else if (std::abs (s) > peak.load())
                        peak = std::abs (s);
                }

            blocks = n + 1;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }

    juce::AudioPluginInstance& plugin;
    std::thread thread;
};
}

TEST_F (EditorThroughHost, OpenResizeCloseAHundredTimesWhileAudioRuns)
{
    AudioThread audio (*host.instance());
    int storedWidth = 1296;

    for (int i = 0; i < 100; ++i)
    {
        HostedEditor editor (*host.instance());
        ASSERT_TRUE (editor.isOpen()) << i;
        // Each opening restores the width the last closing wrote.
        ASSERT_EQ (editor.window().getWidth(), storedWidth) << i;

        // The host proposes any size; the plug-in keeps the aspect and its limits.
        editor.resize (200 + (i * 97) % 1600, 150 + (i * 61) % 900);
        auto& w = editor.window();
        HostedEditor::settleUntil ([&] { return w.getHeight() == heightFor (w.getWidth()); }, 2000);
        const int width = editor.window().getWidth();
        EXPECT_GE (width, 324) << i;
        EXPECT_LE (width, 4096) << i;
        EXPECT_EQ (editor.window().getHeight(), heightFor (width)) << i;
        storedWidth = width;
    }

    audio.stop();
    EXPECT_GT (audio.blocks.load(), 100);
    EXPECT_TRUE (audio.finite.load());
    EXPECT_GT (audio.peak.load(), 0.001f); // the notes sounded all along
}

TEST_F (EditorThroughHost, TwoInstancesOpenAndOneCloses)
{
    storeWidth ("600");
    PluginHost second;
    juce::String error;
    ASSERT_TRUE (second.load (bundle(), 48000.0, 512, error)) << error;

    auto first = std::make_unique<HostedEditor> (*host.instance(), juce::Point<int> (0, 0));
    HostedEditor other (*second.instance(), juce::Point<int> (0, 400));
    expectSize (*first, 600, 310);
    expectSize (other, 600, 310);
    expectDesign (*first, 600);
    expectDesign (other, 600);
    const auto before = settledCapture (other);

    first.reset();

    // The remaining editor keeps its look: nothing it draws has changed.
    // (A partial repaint of the scaled window may shade a few edge pixels differently; a
    // change of look would change thousands.)
    const auto after = settledCapture (other);
    ASSERT_EQ (after.getBounds(), before.getBounds());
    EXPECT_LT (changedPixels (after, before), after.getWidth() * after.getHeight() / 200);

    // It still lays out and redraws in that look.
    other.resize (700, 362);
    expectSize (other, 700, 361);
    expectDesign (other, 700);
}

TEST_F (EditorThroughHost, ClosingRightAfterAChoirChangeIsSafe)
{
    // A choir toggle posts its rule to the next message-loop turn; the editor is gone by then.
    for (int i = 0; i < 6; ++i)
    {
        auto editor = std::make_unique<HostedEditor> (*host.instance());
        expectSize (*editor, 1296, 669);
        ASSERT_TRUE (host.setParameter (i % 2 == 0 ? "choiron2" : "choiron4", (float) ((i / 2) % 2 == 0)));
        editor.reset();
        HostedEditor::settle (60);
    }

    // The instance is still whole: it opens again at once.
    HostedEditor editor (*host.instance());
    expectSize (editor, 1296, 669);
    expectDesign (editor, 1296);
}

TEST_F (EditorThroughHost, TheToggleSwitchesTheSchemeAndTheChoiceOutlivesTheEditor)
{
    {
        HostedEditor editor (*host.instance());
        expectSize (editor, 1296, 669);
        expectDesign (editor, 1296, true);

        clickDesign (editor, { 641.0f, 4.0f });
        expectDesign (editor, 1296, false);
    }
    EXPECT_EQ (storedSetting ("glb_col"), 0);

    HostedEditor reopened (*host.instance());
    expectDesign (reopened, 1296, false);
    clickDesign (reopened, { 641.0f, 4.0f });
    expectDesign (reopened, 1296, true);
}

TEST_F (EditorThroughHost, ThePresetNameOpensTheBrowserOverTheEditor)
{
    HostedEditor editor (*host.instance());
    expectSize (editor, 1296, 669);
    expectDesign (editor, 1296);
    editor.movePointer ({ 1340, 710 });
    const auto closed = stableCapture (editor);

    // The name in the preset strip: the browser covers the panel above the strip. (Much of
    // the dark browser lies close to the dark panel, so a third of the pixels is plenty.)
    const juce::Rectangle<float> above { 0.0f, 0.0f, 648.0f, 256.0f }, keyboard { 0.0f, 300.0f, 648.0f, 34.0f };
    clickDesign (editor, { 387.0f, 266.0f });
    juce::Image open;
    HostedEditor::settleUntil ([&] { open = stableCapture (editor); return changedShare (closed, open, above) > 0.25; });
    EXPECT_GT (changedShare (closed, open, above), 0.25);
    EXPECT_LT (changedShare (closed, open, keyboard), 0.01);

    // Again: it closes, and the panel is as before.
    clickDesign (editor, { 387.0f, 266.0f });
    juce::Image again;
    HostedEditor::settleUntil ([&] { again = stableCapture (editor); return changedShare (closed, again, above) < 0.01; });
    EXPECT_LT (changedShare (closed, again, above), 0.01);
}
