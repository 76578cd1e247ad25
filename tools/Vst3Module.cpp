/*
 * Opens a VST3 bundle's shared library at most once per bundle path. It keeps a process-wide map
 * of weak pointers, so every caller shares one Vst3Module while any holder lives. Each failing
 * step returns null with a message, and the partly built module's destructor undoes only the steps
 * that succeeded.
 */
#include "tools/Vst3Module.h"

#include <dlfcn.h>

#include <filesystem>
#include <map>
#include <mutex>

std::shared_ptr<Vst3Module> Vst3Module::open (const std::string& bundlePath, std::string& error)
{
    // Keyed by the normalised absolute path, so "./A.vst3" and "/cwd/A.vst3" share one entry. Once
    // the last holder drops its module the weak pointer expires, and the next open loads the
    // library again.
    static std::mutex lock;
    static std::map<std::string, std::weak_ptr<Vst3Module>> opened;

    const std::lock_guard<std::mutex> guard (lock);
    const auto bundle = std::filesystem::absolute (bundlePath).lexically_normal();

    if (auto existing = opened[bundle.string()].lock())
        return existing;

    // For example, /x/Foo.vst3 gives /x/Foo.vst3/Contents/x86_64-linux/Foo.so.
    const auto library = bundle / "Contents" / "x86_64-linux" / (bundle.stem().string() + ".so");
    std::shared_ptr<Vst3Module> module (new Vst3Module());
    // RTLD_NOW resolves every symbol here, so an unresolved one fails the open instead of failing
    // a later call. RTLD_LOCAL keeps the library's symbols out of the lookups of other libraries.
    module->handle = dlopen (library.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (module->handle == nullptr)
    {
        const char* reason = dlerror();
        error = "cannot open " + library.string() + ": " + (reason != nullptr ? reason : "unknown error");
        // Returning the empty pointer destroys the module. handle was stored first, so the
        // destructor still closes it.
        return {};
    }

    using EntryFunction = bool (*) (void*);
    using FactoryFunction = Steinberg::IPluginFactory* (*)();
    const auto moduleEntry = reinterpret_cast<EntryFunction> (dlsym (module->handle, "ModuleEntry"));
    const auto getFactory = reinterpret_cast<FactoryFunction> (dlsym (module->handle, "GetPluginFactory"));

    if (moduleEntry == nullptr || getFactory == nullptr)
    {
        error = library.string() + " has no ModuleEntry or GetPluginFactory";
        return {};
    }

    // Recorded so the destructor calls ModuleExit only after a successful ModuleEntry.
    module->entered = moduleEntry (module->handle);

    if (! module->entered)
    {
        error = "ModuleEntry of " + library.string() + " failed";
        return {};
    }

    module->getFactory = getFactory;
    module->pluginFactory = getFactory();

    if (module->pluginFactory == nullptr)
    {
        error = "GetPluginFactory of " + library.string() + " gave no factory";
        return {};
    }

    // Registered only after every step succeeded, so a failed open leaves the slot expired and the
    // next attempt starts over.
    opened[bundle.string()] = module;
    return module;
}

// The factory is released first and ModuleExit runs before dlclose, because both live in the
// library's code.
Vst3Module::~Vst3Module()
{
    if (pluginFactory != nullptr)
        pluginFactory->release();

    if (entered)
        if (const auto moduleExit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit")))
            moduleExit();

    if (handle != nullptr)
        dlclose (handle);
}
