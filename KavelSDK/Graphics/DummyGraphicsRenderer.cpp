#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>

#include <KavelSDK/Graphics/GraphicsStandardResources.h>

#include <mutex>

namespace kavel
{
namespace
{
// Dummies may be asked from several threads at once (node generators embed
// one), so the shared instance is made and released under a lock.
struct DummyRendererSharedResources
{
    std::mutex lock;
    GraphicsStandardResources* instance = nullptr;
};

DummyRendererSharedResources& getDummyRendererSharedResources()
{
    static DummyRendererSharedResources shared;
    return shared;
}
} // namespace

GraphicsStandardResources* DummyGraphicsRenderer::getStandardResources()
{
    auto& shared = getDummyRendererSharedResources();
    const std::lock_guard<std::mutex> hold(shared.lock);
    if (shared.instance == nullptr)
        shared.instance = new GraphicsStandardResources();
    return shared.instance;
}

void DummyGraphicsRenderer::releaseSharedStandardResources()
{
    auto& shared = getDummyRendererSharedResources();
    const std::lock_guard<std::mutex> hold(shared.lock);
    delete shared.instance;
    shared.instance = nullptr;
}

const std::vector<HelperRecord>& DummyGraphicsRenderer::getHelpers() const
{
    static const std::vector<HelperRecord> none;
    return none;
}
} // namespace kavel
