// The editor's small displays at their sizes in a 1296-wide editor (the 648-wide design
// drawn at scale 2) with the software renderer: the paint a repaint costs, and the work
// a parameter change or a timer tick starts. The "realtime" counter is the ratio of the
// display's update interval to its cost (38 ms scope ticks, 50 ms chaos ticks; a knob
// dragged at 60 changes a second for the parameter-driven curves). Needs a display:
// run under xvfb-run.

#include "bench/BenchDesktop.h"
#include "bench/BenchProcessor.h"
#include "widgets/CEnvDisplay_ADSR_loop.h"
#include "widgets/CFilters_Ctrls.h"
#include "widgets/CLFODisplay.h"
#include "widgets/Oscilloscope.h"
#include "widgets/WaveView_Brenvale.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace
{
    constexpr float editorScale = 2.0f;
    constexpr double scopeTick = 0.038, chaosTick = 0.050, knobChange = 1.0 / 60.0;

    using benchdesktop::Showing;

    // Paints the display as the scaled editor does, once per iteration, after `work`.
    void paintLoop (benchmark::State& state, juce::Component& display, double interval,
                    const std::function<void (int)>& work = {})
    {
        if (! display.isShowing())
        {
            state.SkipWithError ("no display to show the component on (run under xvfb-run)");
            return;
        }

        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) display.getWidth() * editorScale),
                           juce::roundToInt ((float) display.getHeight() * editorScale), true, juce::SoftwareImageType());
        int n = 0;
        for (auto _ : state)
        {
            if (work)
                work (n++);
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (editorScale));
            display.paintEntireComponent (g, true);
        }
        state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * interval, benchmark::Counter::kIsRate);
    }

    // Arg 0: a repaint with nothing changed; 1: a "Tight" change first (a new burst).
    void waveView (benchmark::State& state)
    {
        quillmoor::WaveView_Brenvale view;
        view.setBlend (0.5f);
        Showing showing (view, 192, 36);
        paintLoop (state, view, knobChange, [&view, change = state.range (0) != 0] (int n)
        {
            if (change)
                view.setTightness ((n & 1) != 0 ? 0.4f : 0.6f);
        });
    }

    // Arg 0: a repaint of the last copy; 1: a timer tick (copy under the lock, trigger search) first.
    void oscilloscope (benchmark::State& state)
    {
        auto processor = benchprocessor::make ({});
        processor->prepareToPlay (48000.0, 512);
        {
            auto& buffer = processor->scopeBuffer;
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (0, i, 0.7f * (float) std::sin (0.0575 * i) + 0.2f * (float) std::sin (0.23 * i));
        }
        quillmoor::Oscilloscope scope;
        scope.setProcessor (processor.get());
        Showing showing (scope, 192, 36);
        scope.pollScope();
        paintLoop (state, scope, scopeTick, [&scope, tick = state.range (0) != 0] (int)
        {
            if (tick)
                scope.pollScope();
        });
    }

    // Arg 0: a repaint; 1: an attack change first (the curve recomputed). Arg 1: the
    // amplitude curve (168 x 24) or the looping Aux curve (48 x 27).
    void envelope (benchmark::State& state)
    {
        const bool aux = state.range (1) != 0;
        quillmoor::CEnvDisplay_ADSR_loop display;
        auto processor = benchprocessor::make ({ { { "loop2", aux ? 1.0f : 0.0f } } });
        if (aux)
            display.attachToParameters (processor->parameterState, ParamRow::attack2, ParamRow::decay2,
                                        ParamRow::sustain2, ParamRow::release2, ParamRow::loop2);
        else
            display.attachToParameters (processor->parameterState, ParamRow::attack1, ParamRow::decay1,
                                        ParamRow::sustain1, ParamRow::release1, -1);
        Showing showing (display, aux ? 48 : 168, aux ? 27 : 24);
        paintLoop (state, display, knobChange, [&display, change = state.range (0) != 0] (int n)
        {
            if (change)
                display.setAttack ((n & 1) != 0 ? 0.5f : 1.5f);
        });
    }

    // Arg 0: a repaint; 1: a timer tick that finds "Mu" moved (a new example) first.
    void chaosCurve (benchmark::State& state)
    {
        auto processor = benchprocessor::make ({});
        quillmoor::CLFODisplay display;
        display.setParameterState (&processor->parameterState);
        Showing showing (display, 60, 24);
        auto* mu = processor->parameterState.getParameter ("chaosmu");
        paintLoop (state, display, chaosTick, [&display, mu, change = state.range (0) != 0] (int n)
        {
            if (change)
            {
                mu->setValueNotifyingHost ((n & 1) != 0 ? 0.3f : 0.6f);
                display.pollParameters();
            }
        });
    }

    // Arg 0: a repaint; 1: a "dB" change first (100 response points).
    void midEqCurve (benchmark::State& state)
    {
        quillmoor::CFilters_Ctrls display;
        display.setFrequency (2900.0f);
        display.setQ (0.7f);
        display.setGainDb (9.0f);
        Showing showing (display, 54, 24);
        paintLoop (state, display, knobChange, [&display, change = state.range (0) != 0] (int n)
        {
            if (change)
                display.setGainDb ((n & 1) != 0 ? -6.0f : 9.0f);
        });
    }
}

BENCHMARK (waveView)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (oscilloscope)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (envelope)->Args ({ 0, 0 })->Args ({ 1, 0 })->Args ({ 0, 1 })->Args ({ 1, 1 })->Unit (benchmark::kMicrosecond);
BENCHMARK (chaosCurve)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (midEqCurve)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
