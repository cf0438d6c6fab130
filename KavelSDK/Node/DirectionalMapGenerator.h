#pragma once

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/Graphics/ShaderHost.h>
#include <KavelSDK/Graphics/Texture/TextureMaps.h>
#include <KavelSDK/Node/NodeClassGenerator.h>
#include <KavelSDK/Type/EulerAngles.h>

namespace kavel
{
// Gives a directional map: a colour for every direction around a point,
// turned by the generator's orientation.
class DirectionalMapGenerator : public AnnotatedElement
{
public:
    EulerAngles orientation;

    // The map for this frame, none when there is none.
    virtual DirectionalMap* getDirectionalMap() = 0;

    void accept(ElementVisitor& visitor) override { visitor.visitDirectionalMapGenerator(*this); }

    QIX_CLASS(DirectionalMapGenerator, AnnotatedElement, .abstract = true, .members = {{QIX_MEMBER(orientation)}})
};

class ShaderDirectionalMapGeneratorClassGenerator;

// A generator whose map is a shader object; "ShaderDirectionalMapGenerator(X)"
// is the generator whose map is of class X, made at the first request and
// kept with the generator.
class ShaderDirectionalMapGenerator : public ShaderHost<DirectionalMapGenerator, DirectionalMap>
{
public:
    DirectionalMap* getDirectionalMap() override { return getShader(); }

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
