#pragma once

// Stand-ins for the parameter and link tools that later modules declare,
// under the names the grouping of old tool lists looks for.

#include <KavelSDK/Element/Tool.h>

#include <qix/containers/ObjectOwnedVector.h>

namespace sdktest
{
class ParameterTool : public kavel::Tool
{
public:
    QIX_CLASS(ParameterTool, Tool)
};

class LinkBank : public kavel::Tool
{
public:
    QIX_CLASS(LinkBank, Tool)
};

class ParameterBank : public kavel::ExposableTool
{
public:
    qix::OwnedVector<kavel::Tool> parameters;

    qix::Object* getExposedObject() const override { return const_cast<qix::OwnedVector<kavel::Tool>*>(&parameters); }

    QIX_CLASS(ParameterBank, ExposableTool, .members = {{QIX_MEMBER(parameters)}})
};
} // namespace sdktest
