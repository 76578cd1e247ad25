// The main window's own work in a 1296-wide editor (the 648-wide design drawn at scale 2)
// with the software renderer: one 40 ms tick (help box, lamps, labels) and the repaint
// it causes, a repaint of the whole window, and each display's repaint where it stands
// in the window (its parents and the siblings it overlaps painted too). The "realtime"
// counter is the interval at which the work comes round over its cost: 40 ms ticks, 38 ms
// scope ticks, 50 ms chaos ticks, 60 knob changes or full repaints a second. Needs a
// display: run under xvfb-run.

#include "bench/BenchDesktop.h"
#include "bench/BenchProcessor.h"
#include "editor/MainWindow.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>

namespace
{
    constexpr float editorScale = 2.0f;
    constexpr double windowTick = 0.040, scopeTick = 0.038, chaosTick = 0.050, sixtyASecond = 1.0 / 60.0;

    // A main window on the desktop with a sounding scope buffer, its first fade applied.
    struct Editor
    {
        std::unique_ptr<PlainSynthAudioProcessor> processor = benchprocessor::make ({});
        std::unique_ptr<MainWindow> window;
        std::unique_ptr<benchdesktop::Showing> showing;

        Editor()
        {
            processor->prepareToPlay (48000.0, 512);
            auto& buffer = processor->scopeBuffer;
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (0, i, 0.7f * (float) std::sin (0.0575 * i) + 0.2f * (float) std::sin (0.23 * i));

            window = std::make_unique<MainWindow> (*processor);
            showing = std::make_unique<benchdesktop::Showing> (*window, MainWindow::designWidth, MainWindow::designHeight);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (60);
        }

        ~Editor()
        {
            showing.reset();
            window.reset();
        }

        bool ready (benchmark::State& state) const
        {
            if (window->isShowing())
                return true;
            state.SkipWithError ("no display to show the window on (run under xvfb-run)");
            return false;
        }

        // The pointer resting over a control, as the window system reports it.
        void hover (juce::Component& c)
        {
            const auto centre = window->getLocalPoint (&c, c.getLocalBounds().getCentre().toFloat());
            juce::Desktop::setMousePosition (window->localPointToGlobal (centre).roundToInt());
            if (auto* peer = window->getPeer())
                peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peer->getComponent().getLocalPoint (window.get(), centre),
                                        {}, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                        juce::Time::currentTimeMillis());
        }

        // The window painted into an editor-sized image, only inside `area` (design units).
        void paint (juce::Image& image, const juce::RectangleList<int>& area) const
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (editorScale));
            g.reduceClipRegion (area);
            window->paintEntireComponent (g, true);
        }

        juce::Image editorImage() const
        {
            return { juce::Image::RGB, juce::roundToInt (MainWindow::designWidth * editorScale),
                     juce::roundToInt (MainWindow::designHeight * editorScale), true, juce::SoftwareImageType() };
        }
    };

    void setReportedRealtime (benchmark::State& state, double interval)
    {
        state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * interval, benchmark::Counter::kIsRate);
    }

    // Collects the areas the window and its children ask to have repainted (and keeps
    // them from the screen, which this benchmark paints itself).
    struct DirtyAreas : juce::CachedComponentImage
    {
        juce::RectangleList<int>& areas;
        explicit DirtyAreas (juce::RectangleList<int>& a) : areas (a) {}
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { return false; }
        bool invalidate (const juce::Rectangle<int>& area) override { areas.add (area); return false; }
        void releaseResources() override {}
    };

    // Arg 0: an idle tick (silence, no control under the mouse): nothing to repaint.
    // Arg 1: a busy tick: the LFO, the output and the rate move, the mouse rests on a knob
    //        with a help entry; then what the tick asked to repaint is painted.
    void windowTimerTick (benchmark::State& state)
    {
        Editor editor;
        if (! editor.ready (state))
            return;

        auto& w = *editor.window;
        auto& p = *editor.processor;
        const bool busy = state.range (0) != 0;
        if (busy)
        {
            for (const char* amount : { "lfoend", "lfoquantize", "lfovolume" })
                setPlainParameter (p, amount, 0.5f);
            editor.hover (*w.knobs[ParamRow::a4tune]);
        }

        juce::RectangleList<int> dirty;
        w.setCachedComponentImage (new DirtyAreas (dirty));
        auto image = editor.editorImage();
        double areaPerTick = 0.0;

        int n = 0;
        for (auto _ : state)
        {
            if (busy)
            {
                const float phase = (float) (n++ % 50) / 50.0f;
                p.lfoDisplayValue = std::sin (6.2831853f * phase);
                p.outputPeakLevel = 0.5f + 0.4f * phase;
                p.modRateDisplayValue = 5.0f + phase;
            }
            dirty.clear();
            w.timerCallback();
            if (! dirty.isEmpty())
                editor.paint (image, dirty);

            for (auto r : dirty)
                areaPerTick += (double) (r.getWidth() * r.getHeight());
        }
        w.setCachedComponentImage (nullptr);

        setReportedRealtime (state, windowTick);
        // Share of the window a tick repaints.
        state.counters["repainted"] = areaPerTick / ((double) state.iterations() * MainWindow::designWidth * MainWindow::designHeight);
    }

    void windowFullRepaint (benchmark::State& state)
    {
        Editor editor;
        if (! editor.ready (state))
            return;

        auto image = editor.editorImage();
        const juce::RectangleList<int> everything (editor.window->getLocalBounds());
        for (auto _ : state)
            editor.paint (image, everything);
        setReportedRealtime (state, sixtyASecond);
    }

    // Arg: 0 waveView, 1 oscilloscope (with its tick), 2 amplitude envelope, 3 Aux
    // envelope, 4 chaos curve, 5 mid-EQ curve.
    void displayInWindow (benchmark::State& state)
    {
        Editor editor;
        if (! editor.ready (state))
            return;

        auto& w = *editor.window;
        const std::pair<juce::Component*, double> displays[] {
            { &w.waveView, sixtyASecond }, { &w.oscilloscope, scopeTick }, { &w.envelopeDisplay, sixtyASecond },
            { &w.auxEnvelopeDisplay, sixtyASecond }, { &w.chaosDisplay, chaosTick }, { &w.midEqDisplay, sixtyASecond },
        };
        const auto [display, interval] = displays[state.range (0)];
        const bool scope = display == &w.oscilloscope;

        auto image = editor.editorImage();
        const juce::RectangleList<int> area (display->getBounds());
        for (auto _ : state)
        {
            if (scope)
                w.oscilloscope.pollScope();
            editor.paint (image, area);
        }
        setReportedRealtime (state, interval);
    }
}

BENCHMARK (windowTimerTick)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (windowFullRepaint)->Unit (benchmark::kMicrosecond);
BENCHMARK (displayInWindow)->DenseRange (0, 5)->Unit (benchmark::kMicrosecond);
