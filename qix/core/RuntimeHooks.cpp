#include <qix/core/RuntimeHooks.h>

#include <atomic>

namespace qix
{
namespace
{
std::atomic<const RuntimeHooks*> installedHooks{nullptr};
} // namespace

void installRuntimeHooks(const RuntimeHooks* hooks)
{
    installedHooks.store(hooks, std::memory_order_release);
}

const RuntimeHooks* getRuntimeHooks()
{
    return installedHooks.load(std::memory_order_acquire);
}

namespace runtime
{
bool hasProgram()
{
    const RuntimeHooks* hooks = getRuntimeHooks();
    return hooks != nullptr && hooks->hasProgram();
}

Service* getCurrentService()
{
    const RuntimeHooks* hooks = getRuntimeHooks();
    return hooks != nullptr ? hooks->getCurrentService() : nullptr;
}
} // namespace runtime
} // namespace qix
