#include <graphics/Sampler.h>

#include <GL/gl.h>
#include <GL/glext.h>

namespace graphics
{
qix::Class* findSamplerClassForGlslType(const juce::String& glslType)
{
    struct Row
    {
        const char* glslType;
        qix::Class* (*samplerClass)();
    };
    static const Row rows[] = {
        {"sampler1D", &Sampler1d::getStaticClass},
        {"sampler2D", &Sampler2d::getStaticClass},
        {"sampler2DShadow", &Sampler2d::getStaticClass},
        {"sampler2DRect", &SamplerRectangle::getStaticClass},
        {"sampler2DRectShadow", &SamplerRectangle::getStaticClass},
        {"sampler3D", &Sampler3d::getStaticClass},
        {"samplerCube", &SamplerCube::getStaticClass},
        {"samplerCubeShadow", &SamplerCube::getStaticClass},
        {"sampler2DArray", &Sampler2dArray::getStaticClass},
        {"sampler2DArrayShadow", &Sampler2dArray::getStaticClass},
    };
    for (const Row& row : rows)
        if (glslType == row.glslType)
            return row.samplerClass();
    return nullptr;
}

uint32_t getSamplerTextureTarget(const SamplerPixelBuffer& sampler)
{
    if (dynamic_cast<const Sampler1d*>(&sampler) != nullptr)
        return GL_TEXTURE_1D;
    if (dynamic_cast<const SamplerRectangle*>(&sampler) != nullptr)
        return GL_TEXTURE_RECTANGLE;
    if (dynamic_cast<const Sampler3d*>(&sampler) != nullptr)
        return GL_TEXTURE_3D;
    if (dynamic_cast<const SamplerCube*>(&sampler) != nullptr)
        return GL_TEXTURE_CUBE_MAP;
    if (dynamic_cast<const Sampler2dArray*>(&sampler) != nullptr)
        return GL_TEXTURE_2D_ARRAY;
    return GL_TEXTURE_2D;
}
} // namespace graphics
