// The editor in hosts whose Linux run loops behave as the VST3 SDK's editorhost's does: it
// removes one registration of an event handler per unregisterEventHandler call, holds a
// reference to every handler registered (and releases what is left at exit), and takes the frame
// away before it calls removed().
#include "tests/embedding/EmbeddingKit.h"

using namespace embedding;

namespace
{
using Manners = X11EmbeddingHost::Manners;

Manners editorHostManners()
{
    Manners m;
    m.unregistersOnePerCall = true;
    m.takesFrameBeforeRemoved = true;
    return m;
}

} // namespace

// No registration is left to the host once the editor is removed, nor once the plug-in is
// unloaded, however the host unregisters and in whichever order it closes the view.
TEST (HostRunLoopManners, NoHandlerIsLeftRegisteredOnceTheEditorIsRemoved)
{
    Manners oneAtATime;
    oneAtATime.unregistersOnePerCall = true;
    Manners frameFirst;
    frameFirst.takesFrameBeforeRemoved = true;

    const struct
    {
        const char* name;
        Manners manners;
    } cases[] = {
        { "editorhost: one registration a call, the frame taken before removed()", editorHostManners() },
        { "one registration a call, removed() before the frame goes", oneAtATime },
        { "all of a handler's registrations a call, the frame taken before removed()", frameFirst },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        X11EmbeddingHost host;
        ASSERT_TRUE (host.isOpen()) << "no X display";
        host.setManners (c.manners);

        DirectVst3Host plugin;
        std::string error;
        ASSERT_TRUE (plugin.load (BRENVALE_VST3_PATH, error)) << error;
        auto view = plugin.createView();
        ASSERT_NE (view, nullptr);
        ASSERT_TRUE (host.attach (*view, error)) << error;
        // Its posted messages and its X connection at least.
        EXPECT_GE (host.eventHandlerRegistrations(), 2u);
        ASSERT_TRUE (host.pumpUntil ([&] { return host.pixelAt (helpBox.x * editorScale, helpBox.y * editorScale) != 0; }))
            << "the editor never drew";

        host.detach();
        EXPECT_EQ (host.eventHandlerRegistrations(), 0u) << "registrations left to the host once the editor was removed";
        view = nullptr;
        plugin.unload();
        // The host would release these at exit, or call them: the handler has gone with the plug-in.
        EXPECT_EQ (host.eventHandlerRegistrations(), 0u) << "registrations left referring to the unloaded plug-in";
    }
}
