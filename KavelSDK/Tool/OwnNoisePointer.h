#pragma once

#include <KavelSDK/Tool/NoiseFunction.h>

#include <qix/containers/ObjectWeakPointer.h>

namespace kavel
{
// A pointer that keeps the target its owner gives it: copying, assigning or
// loading another pointer into it leaves it as it is. A shading object that
// embeds its noise points at it through one, since the shader machinery binds
// the shading objects that members point at.
class OwnNoisePointer : public qix::WeakPointer<NoiseFunction>
{
public:
    OwnNoisePointer() = default;
    OwnNoisePointer(const OwnNoisePointer&) = delete;
    OwnNoisePointer& operator=(const OwnNoisePointer&) = delete;
    ~OwnNoisePointer() override { stopObserving(); }

    void copyTo(qix::Object& /*destination*/) const override {}
    bool load(qix::ObjectImporter& /*importer*/) override { return true; }
};
} // namespace kavel
