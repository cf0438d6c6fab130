#pragma once

#include <Plugins/Layer/Generator/DeclaredLayerGenerators.h>

#include <qix/containers/ObjectConverter.h>

namespace kavel
{
// A picture drawn by an interactive shader file.
class IsfLayerGenerator : public DeclaredConfigurableResolutionLayerGenerator
{
public:
    QIX_CLASS(IsfLayerGenerator, ConfigurableResolutionLayerGenerator,
              .attributes = {{"friendlyName", "\"ISF Generator\""}})
};

// Turns an interactive shader file into a generator showing it. Its base
// names the file class of the interactive shader files' registry: until that
// class is declared the converter has no base, is none of the process's
// converters, and converts nothing.
class FileToIsfLayerGenerator : public qix::ObjectConverter
{
public:
    bool canConvert(const qix::Object& /*source*/) const override { return false; }
    bool convert(qix::ExecutionContext& /*context*/, const qix::Object& /*source*/,
                 qix::Object& /*target*/) const override
    {
        return false;
    }

    QIX_CLASS(FileToIsfLayerGenerator, ObjectConverter)
};
} // namespace kavel
