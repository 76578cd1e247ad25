// Windows that go on the desktop (message boxes, popups) make X report harmless errors
// when no window manager runs, as under Xvfb. JUCE ignores them only inside a
// standalone application; these tests run from a plain main, so they install the
// same tolerant handler themselves.
#include <gtest/gtest.h>

#include <dlfcn.h>

namespace
{
using ErrorHandler = int (*) (void* display, void* event);
using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

int ignoreXError (void*, void*) { return 0; }

class XErrorTolerance : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The same library JUCE loads; its handler is process-wide.
        if (void* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL))
            if (auto set = reinterpret_cast<SetErrorHandler> (dlsym (x11, "XSetErrorHandler")))
                set (ignoreXError);
    }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment (new XErrorTolerance());
}
