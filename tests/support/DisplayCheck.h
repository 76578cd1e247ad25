#pragma once

// For test programs that show windows. Without DISPLAY JUCE would try display :0, whoever's
// it is, and crash when there is none; so they check first and say what is missing.
#include <X11/Xlib.h>

#include <cstdlib>
#include <iostream>

namespace testdisplay
{
inline bool reachable()
{
    const char* name = std::getenv ("DISPLAY");
    if (name != nullptr && *name != 0)
        if (auto* display = XOpenDisplay (name))
        {
            XCloseDisplay (display);
            return true;
        }

    std::cerr << "No X display at DISPLAY=\"" << (name != nullptr ? name : "") << "\": these tests show windows. "
                 "ctest gives each test a display of its own (tests/own-display.sh, which needs Xvfb: apt-get "
                 "install xvfb); or run them under xvfb-run.\n";
    return false;
}
}
