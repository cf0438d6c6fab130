#pragma once

// Stand-ins for the parameter tools and the parameter bank that the tool
// plug-ins declare, under the names the grouping of old tool lists looks for.

#include <KavelSDK/Tool/Bank.h>

#include <qix/containers/ObjectOwnedVector.h>

namespace sdktest
{
class ParameterTool : public kavel::Tool
{
public:
    QIX_CLASS(ParameterTool, Tool)
};

class ParameterBank : public kavel::Bank
{
public:
    qix::OwnedVector<kavel::Tool> parameters;

    qix::ObjectOwnedVector& getBankElements() override { return parameters; }

    QIX_CLASS(ParameterBank, Bank, .members = {{QIX_MEMBER(parameters)}})
};
} // namespace sdktest
