// Loads arbitrary state text into the module's two concrete 2D transforms and
// its two wrap-mode classes, as documents carry them, then uses what was
// loaded: forward and inverse mapping, the cached inverse and shader
// transform, the unit-square extent and the integer vectors the shaders
// receive. Degenerate, huge and
// NaN corners or matrices must give answers (possibly NaN), never a crash.
//
//   cp -r fuzz/corpus/KavelSDK_Transform2dStateFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_KavelSDK_Transform2dStateFuzzer -max_len=4096 /some/work/corpus
#include "FuzzState.h"

#include <KavelSDK/Graphics/Transform2d.h>
#include <KavelSDK/Graphics/WrapModes.h>
#include <KavelSDK/KavelSDKLibrary.h>

#include <graphics/GraphicsLibrary.h>
#include <graphics/Vector.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/State.h>
#include <qix/runtime/CoreLibrary.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
struct Transform2dFuzzSetup
{
    Transform2dFuzzSetup()
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(graphics::createGraphicsLibrary());
        qix::TopLevelLibrary::getInstance().addSubLibrary(kavel::createKavelSDKLibrary());
        for (const char* name :
             {"Homogeneous2dTransform", "Bilerp2dTransform", "FrameWrapModes", "CoordinateWrapModes"})
        {
            qix::Class* c = qix::findClass(name);
            if (c == nullptr)
                std::abort();
            classes.push_back(c);
        }
    }
    std::vector<qix::Class*> classes;
};

void exerciseTransform(kavel::Transform2d& transform)
{
    const glm::vec2 probes[] = {{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}, {-2.0f, 3.0f}, {1e30f, -1e30f}};
    for (const glm::vec2& p : probes)
    {
        glm::vec2 q(0.0f);
        transform.transformPosition(p, q);
        transform.inverseTransformPosition(p, q);
        transform.getTransformedPosition(p);
    }
    const qix::Ref<kavel::Transform2d> inverse = transform.getInverse();
    if (!inverse)
        std::abort();
    glm::vec2 q(0.0f);
    inverse->transformPosition({0.25f, 0.75f}, q);
    transform.getUnitSquareExtent();
    transform.getHomogeneousMatrix();
    // Asked again, the inverse is the same object.
    if (transform.getInverse().get() != inverse.get())
        std::abort();
    // So is the shader transform, kept apart from the inverse.
    const qix::Ref<kavel::Transform2d> shading = transform.getShaderTransform();
    if (!shading || shading.get() == inverse.get() || transform.getShaderTransform().get() != shading.get())
        std::abort();
    shading->transformPosition({0.25f, 0.75f}, q);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Transform2dFuzzSetup setup;
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    const qix::StatePtr state = fuzzsupport::parseFuzzState(context, data, size);
    if (state == nullptr)
        return 0;
    for (qix::Class* c : setup.classes)
    {
        const qix::Ref<qix::Object> loaded(c->createObject());
        if (!loaded)
            std::abort();
        loaded->loadFromState(context, *state);
        loaded->toString();
        if (auto* transform = dynamic_cast<kavel::Transform2d*>(loaded.get()))
            exerciseTransform(*transform);
        if (auto* bilerp = dynamic_cast<kavel::Bilerp2dTransform*>(loaded.get()))
        {
            // An edit after the first inverse: the approximation is rebuilt.
            bilerp->c.x.setValue(bilerp->c.x.getValue() + 1.0);
            exerciseTransform(*bilerp);
        }
        graphics::IVector4d four;
        graphics::IVector2d two;
        if (loaded->canAssignTo(four))
            loaded->assignTo(four);
        if (loaded->canAssignTo(two))
            loaded->assignTo(two);
        if (auto* frame = dynamic_cast<kavel::FrameWrapModes*>(loaded.get()))
        {
            frame->isDefault();
            frame->left.setValue(frame->top.getValue() == 3 ? 5 : 3);
        }
        if (auto* coordinate = dynamic_cast<kavel::CoordinateWrapModes*>(loaded.get()))
            coordinate->negative.setValue(coordinate->positive.getValue() == 3 ? 5 : 3);
    }
    return 0;
}
