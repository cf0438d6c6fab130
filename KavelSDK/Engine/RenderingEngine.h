#pragma once

#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/EngineDevices.h>

namespace kavel
{
// The engine the rendering service runs. It presents itself to the object
// model as class "Engine" and keeps its devices in the order they were
// created, which is the order the configuration lists them in.
class RenderingEngine : public Engine
{
public:
    EngineDevices engineDevices{configuration, devices};

    void variableChanged(qix::Object* variable, qix::Object* origin) override;
};
} // namespace kavel
