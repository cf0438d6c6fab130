#pragma once

#include <qix/core/View.h>

namespace kavel
{
class CanvasProvider;

// Invalidates one provider's canvas whenever an object it observes changes,
// unless that provider is invalidating already: providers that follow each
// other around a loop then run one round and stop.
class CanvasProviderInvalidator : public qix::View
{
public:
    explicit CanvasProviderInvalidator(CanvasProvider& invalidated) : provider(invalidated) {}
    ~CanvasProviderInvalidator() override { unobserveAll(); }

    void objectChanged(qix::Object* observed, qix::Object* origin) override;

private:
    CanvasProvider& provider;
};
} // namespace kavel
