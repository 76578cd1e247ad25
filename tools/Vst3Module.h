#pragma once

#include "tools/Vst3Interfaces.h"

#include <memory>
#include <string>

// A VST3 bundle's shared library, opened as a Linux host opens it: dlopen, ModuleEntry with the
// library's handle, GetPluginFactory; the factory released, ModuleExit and dlclose when the last
// holder lets go. Hosts in one process share one module per bundle.
class Vst3Module
{
public:
    // The module of `bundlePath` (".../Name.vst3"); null with a message in `error` on failure.
    static std::shared_ptr<Vst3Module> open (const std::string& bundlePath, std::string& error);

    ~Vst3Module();

    Steinberg::IPluginFactory* factory() const noexcept { return pluginFactory; }
    // GetPluginFactory once more, as a host that asks for the factory for each plug-in it loads
    // (Carla main); the caller owns the reference (null if the module gave none).
    Steinberg::IPluginFactory* newFactoryReference() const { return getFactory != nullptr ? getFactory() : nullptr; }

    Vst3Module (const Vst3Module&) = delete;
    Vst3Module& operator= (const Vst3Module&) = delete;

private:
    Vst3Module() = default;

    void* handle = nullptr;
    bool entered = false;
    Steinberg::IPluginFactory* pluginFactory = nullptr;
    Steinberg::IPluginFactory* (*getFactory)() = nullptr;
};
