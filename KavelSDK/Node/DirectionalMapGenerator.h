#pragma once

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/Graphics/ShaderHost.h>
#include <KavelSDK/Graphics/Texture/TextureMaps.h>
#include <KavelSDK/Node/NodeClassGenerator.h>

namespace kavel
{
// Gives a directional map: a colour for every direction around a point.
class DirectionalMapGenerator : public AnnotatedElement
{
public:
    void accept(ElementVisitor& visitor) override { visitor.visitDirectionalMapGenerator(*this); }

    QIX_CLASS(DirectionalMapGenerator, AnnotatedElement, .abstract = true)
};

class ShaderDirectionalMapGeneratorClassGenerator;

// A generator whose map is a shader object; "ShaderDirectionalMapGenerator(X)"
// is the generator whose map is of class X.
class ShaderDirectionalMapGenerator : public ShaderHost<DirectionalMapGenerator, DirectionalMap>
{
public:
    QIX_CLASS(ShaderDirectionalMapGenerator, DirectionalMapGenerator, .abstract = true,
              .templates = {{.name = "ShaderDirectionalMapGenerator",
                             .create = &qix::makeGenerator<ShaderDirectionalMapGeneratorClassGenerator>}})
};

class ShaderDirectionalMapGeneratorClassGenerator : public OneParameterClassGenerator<ShaderDirectionalMapGenerator>
{
public:
    using ShaderDirectionalMapGeneratorClass = GeneratedClass;
    ShaderDirectionalMapGeneratorClassGenerator()
        : OneParameterClassGenerator("ShaderDirectionalMapGenerator", "shader")
    {
    }
};
} // namespace kavel
