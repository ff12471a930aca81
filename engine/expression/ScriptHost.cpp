// The factory expression engines make their script hosts with.

#include "engine/expression/ScriptHost.h"

#include "engine/expression/ProgramScriptHost.h"

#include <mutex>

namespace {

// Factory() hands out a bare reference, so hold this lock around each use of it.
std::mutex g_factoryMutex;

// Being a local static, the default exists as soon as someone asks, whatever the order of static
// initialisation.
TScriptHostFactory& Factory() {
    static TScriptHostFactory factory = [](TExpressionEngine& engine) -> std::unique_ptr<IScriptHost> {
        return std::make_unique<TProgramScriptHost>(engine);
    };
    return factory;
}

}  // namespace

TScriptHostFactory SetScriptHostFactory(TScriptHostFactory factory) {
    const std::lock_guard lock(g_factoryMutex);
    TScriptHostFactory previous = std::move(Factory());
    Factory() = std::move(factory);
    return previous;
}

TScriptHostFactory ScriptHostFactory() {
    // The caller gets a copy and runs it outside the lock.
    const std::lock_guard lock(g_factoryMutex);
    return Factory();
}
