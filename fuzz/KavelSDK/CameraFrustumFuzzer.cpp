// Loads arbitrary state text into an affine camera, as documents carry it
// (either frustum kind, the older "near" and "far", any angle, ratio, size
// or shift), then asks it for its projections at several aspect ratios (0
// and NaN among them), its view-projection, its validity, and edits one
// linked angle. Every matrix element stays finite (a negative aspect ratio
// mirrors the image, finitely); nothing crashes, hangs or leaks.
//
//   cp -r fuzz/corpus/KavelSDK_CameraFrustumFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_KavelSDK_CameraFrustumFuzzer -max_len=2048 /some/work/corpus
#include "FuzzState.h"

#include <KavelSDK/KavelSDKLibrary.h>
#include <KavelSDK/Node/Camera.h>
#include <KavelSDK/Type/VectorMath.h>

#include <graphics/GraphicsLibrary.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/State.h>
#include <qix/runtime/CoreLibrary.h>

#include <glm/mat4x4.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace
{
struct CameraFuzzSetup
{
    CameraFuzzSetup()
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(graphics::createGraphicsLibrary());
        qix::TopLevelLibrary::getInstance().addSubLibrary(kavel::createKavelSDKLibrary());
        camera = qix::findClass("AffineCamera");
        if (camera == nullptr)
            std::abort();
    }
    qix::Class* camera = nullptr;
};

void requireFinite(const glm::mat4& m)
{
    if (!kavel::isFiniteMatrix(m))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CameraFuzzSetup setup;
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    const qix::StatePtr state = fuzzsupport::parseFuzzState(context, data, size);
    if (state == nullptr)
        return 0;
    const qix::Ref<qix::Object> loaded(setup.camera->createObject());
    auto* camera = qix::Object::castTo<kavel::AffineCamera>(loaded.get());
    if (camera == nullptr)
        std::abort();
    camera->loadFromState(context, *state);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    kavel::Frustum* frustum = camera->frustum.get();
    const float own = frustum != nullptr ? frustum->getAspectRatio() : 1.0f;
    for (const float aspect : {own, 0.0f, nan, infinity, -1.0f, 1.0f, 16.0f / 9.0f, 1e-30f, 1e30f})
    {
        requireFinite(camera->getProjectionMatrix(aspect));
        requireFinite(camera->getViewProjectionMatrix(aspect));
    }
    if (frustum == nullptr)
        return 0;
    qix::SuccessStatus status;
    frustum->checkValidity(status);
    if (auto* fieldOfView = qix::Object::castTo<kavel::FieldOfViewPerspectiveFrustum>(frustum))
    {
        // An edit, as the user makes one: the other angle or the ratio follows.
        fieldOfView->vertical.setValue(fieldOfView->vertical.getValue() * 0.5);
        fieldOfView->ratio.setValue(fieldOfView->ratio.q.getValue(), fieldOfView->ratio.p.getValue());
    }
    frustum->updateProjectionMatrix();
    requireFinite(frustum->projectionMatrix.getMatrix());
    requireFinite(camera->getProjectionMatrix(frustum->getAspectRatio()));
    return 0;
}
