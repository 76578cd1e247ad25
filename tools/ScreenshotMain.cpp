// brenvale-screenshot: loads a VST3 bundle as a host does, opens its editor at a given
// width and colour scheme, optionally sets parameters, and writes a PNG of what the X
// server shows in the editor's window. Run it on a display (or under xvfb-run).
#include "tools/HostedEditor.h"
#include "tools/PluginHost.h"

#include <cstdlib>
#include <iostream>

namespace
{
// Filled by parse in main before JUCE starts, and read by shoot from inside the application's
// initialise.
struct Options
{
    juce::String pluginPath, outPath;
    // In pixels; against the 648-unit design, the default width gives a scale of 2.
    int width = 1296;
    bool dark = true;
    // Milliseconds to wait after the editor opens and after each click.
    int settleMs = 600;
    juce::StringArray sets;
    juce::Array<juce::Point<float>> clicks; // design units of the 648 x 334 layout
};

// The preset name in the toolbar, which opens the browser.
const juce::Point<float> presetNameButton { 387.0f, 266.0f };

Options options;

void usage()
{
    std::cerr << "usage: brenvale-screenshot --plugin PATH.vst3 --out FILE.png [--width W]\n"
                 "                          [--scheme dark|light] [--set id=value]... [--settle MS]\n"
                 "                          [--click X,Y]... [--browser]\n"
                 "--click presses the left button at a point of the 648 x 334 design, --browser\n"
                 "opens the preset browser from the toolbar. Runs in a scratch HOME, so no settings,\n"
                 "presets or controller map of the user are touched.\n";
}

// Returns false on an unknown flag, a scheme other than dark or light, or a --click without
// exactly two comma-separated parts. --browser only queues a click, so clicks run in the order
// given.
bool parse (int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        auto next = [&]() -> juce::String { return i + 1 < argc ? juce::String (argv[++i]) : juce::String(); };

        if (arg == "--plugin") options.pluginPath = next();
        else if (arg == "--out") options.outPath = next();
        else if (arg == "--width") options.width = next().getIntValue();
        else if (arg == "--scheme")
        {
            const auto scheme = next();
            if (scheme != "dark" && scheme != "light")
                return false;
            options.dark = scheme == "dark";
        }
        else if (arg == "--set") options.sets.add (next());
        else if (arg == "--settle") options.settleMs = next().getIntValue();
        else if (arg == "--click")
        {
            const auto xy = juce::StringArray::fromTokens (next(), ",", "");
            if (xy.size() != 2)
                return false;
            options.clicks.add ({ xy[0].getFloatValue(), xy[1].getFloatValue() });
        }
        else if (arg == "--browser") options.clicks.add (presetNameButton);
        else return false;
    }
    // A missing value parses as 0 or empty, so "--width" given last fails here.
    return options.pluginPath.isNotEmpty() && options.outPath.isNotEmpty() && options.width > 0;
}

// The editor opens at the width and scheme its settings file holds.
void writeSettings()
{
    // Goes under the application data directory, which main moved into a scratch HOME.
    const auto file = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                          .getChildFile ("Quillmoor Data").getChildFile ("BrenvaleSettings.xml");
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ALLSETTINGS>"
                          "<SETTING ID=\"glb_wsz\" Value=\"" + juce::String (options.width) + "\"/>"
                          "<SETTING ID=\"glb_col\" Value=\"" + juce::String (options.dark ? 1 : 0) + "\"/>"
                          "</ALLSETTINGS>\n");
}

int shoot()
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    PluginHost host;
    juce::String error;

    // This tool asks for no audio, so a fixed rate and block size are enough to load the plug-in.
    if (! host.load (cwd.getChildFile (options.pluginPath), 48000.0, 512, error))
    {
        std::cerr << "brenvale-screenshot: " << error << "\n";
        return 1;
    }

    // Set before the editor opens, so it shows the values from the start.
    for (const auto& s : options.sets)
    {
        const auto id = s.upToFirstOccurrenceOf ("=", false, false);
        if (! host.setParameter (id, s.fromFirstOccurrenceOf ("=", false, false).getFloatValue()))
        {
            std::cerr << "brenvale-screenshot: unknown parameter " << id << "\n";
            return 1;
        }
    }

    // Must come before HostedEditor is made, because the editor reads its width and scheme when it
    // opens.
    writeSettings();
    juce::Image image;
    {
        // The editor lives only in this block: it closes before the PNG is written and before
        // `host` goes.
        HostedEditor editor (*host.instance());
        if (! editor.isOpen())
        {
            std::cerr << "brenvale-screenshot: the plug-in opened no editor\n";
            return 1;
        }
        // The pointer rests outside the window, so nothing shows as hovered.
        const auto outside = juce::Point<int> (editor.window().getWidth() + 40, editor.window().getHeight() + 40);
        editor.movePointer (outside);
        HostedEditor::settle (options.settleMs);

        // At a width of 1296 the scale is 2, so the preset name at (387, 266) is clicked at (774,
        // 532).
        const float scale = (float) editor.window().getWidth() / 648.0f;
        for (auto p : options.clicks)
        {
            editor.click ((p * scale).roundToInt());
            // Moved away again after each click so no control shows as hovered in the capture.
            editor.movePointer (outside);
            HostedEditor::settle (options.settleMs);
        }

        image = editor.capture();
    }

    const auto out = cwd.getChildFile (options.outPath);
    // FileOutputStream writes after any existing content, so an older PNG is removed first.
    out.deleteFile();
    juce::FileOutputStream stream (out);
    // A null capture counts as a failed write.
    if (image.isNull() || ! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
    {
        std::cerr << "brenvale-screenshot: cannot write " << out.getFullPathName() << "\n";
        return 1;
    }

    std::cout << out.getFullPathName() << ": " << image.getWidth() << " x " << image.getHeight() << "\n";
    return 0;
}

// Runs shoot once from initialise, inside the JUCE application, then passes its result on as the
// process exit code and quits.
class ScreenshotApp : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "brenvale-screenshot"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    // Allows several screenshot runs at the same time.
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        setApplicationReturnValue (shoot());
        quit();
    }

    void shutdown() override {}
};
}

// Arguments are checked before JUCE starts, so bad usage exits with 2 and makes no scratch
// directory.
int main (int argc, char** argv)
{
    if (! parse (argc, argv))
    {
        usage();
        return 2;
    }

    // TemporaryFile gives a unique path, made into a directory and removed with its contents after
    // the application returns.
    juce::TemporaryFile home;
    home.getFile().createDirectory();
    // The 1 overwrites any existing HOME, so the plug-in and writeSettings see only the scratch
    // directory.
    setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);

    // The application is made by hand here, and JUCEApplicationBase::main returns the value that
    // initialise set.
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return new ScreenshotApp(); };
    const int result = juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
    home.getFile().deleteRecursively();
    return result;
}
