#pragma once

#include <qix/state/ObjectSpace.h>

namespace kavel
{
// A space "engine" in which devices are only represented, never run.
class ProxyEngineObjectSpace : public qix::ObjectSpace
{
public:
    ProxyEngineObjectSpace() : qix::ObjectSpace("engine") {}
    ~ProxyEngineObjectSpace() override { clearRoot(); }

    QIX_CLASS(ProxyEngineObjectSpace, ObjectSpace, .abstract = false)
};
} // namespace kavel
