#include "GraphicsTestSupport.h"

#include <graphics/PixelBuffer.h>
#include <graphics/Sampler.h>

#include <GL/gl.h>
#include <GL/glext.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace graphicstest;

namespace
{
// A texture that exists only in memory, in a given format.
class MemoryPixel2dBuffer : public graphics::Pixel2dBuffer
{
public:
    explicit MemoryPixel2dBuffer(int32_t flags) : Pixel2dBuffer("memory") { format.flags.setValue(flags, false); }

    const graphics::PixelFormat& getPixelFormat() const override { return format; }
    uint32_t getTextureId() const override { return 7; }
    bool hasMipMaps() const override { return false; }
    int32_t getNumMipMapLevels() const override { return 0; }
    graphics::GLPixelBuffer* getGLPixelBuffer() override { return nullptr; }
    int getWidth() const override { return 1; }
    int getHeight() const override { return 1; }
    bool downloadTo(graphics::Color2dBuffer&) override { return false; }

private:
    graphics::PixelFormat format;
};

using Samplers = GraphicsTest;
} // namespace

TEST_F(Samplers, EachKindIsMadeEmptyWithDefaultSamplingAndSavesSamplingFirst)
{
    const struct
    {
        const char* samplerClass;
        const char* textureClass;
        uint32_t target;
    } cases[] = {
        {"Sampler1d", "Pixel1dBuffer", GL_TEXTURE_1D},
        {"Sampler2d", "Pixel2dBuffer", GL_TEXTURE_2D},
        {"SamplerRectangle", "PixelRectangleBuffer", GL_TEXTURE_RECTANGLE},
        {"Sampler3d", "Pixel3dBuffer", GL_TEXTURE_3D},
        {"SamplerCube", "PixelCubeMapBuffer", GL_TEXTURE_CUBE_MAP},
        {"Sampler2dArray", "Pixel2dBufferArray", GL_TEXTURE_2D_ARRAY},
    };
    const qix::Ref<graphics::SamplingParameters> defaults = make<graphics::SamplingParameters>("SamplingParameters");
    ASSERT_NE(defaults.get(), nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.samplerClass);
        qix::Class* samplerClass = qix::findClass(c.samplerClass);
        ASSERT_NE(samplerClass, nullptr);
        EXPECT_FALSE(samplerClass->isAbstract());
        EXPECT_EQ(samplerClass->getBaseClass(), graphics::SamplerPixelBuffer::getStaticClass());

        const qix::Ref<graphics::SamplerPixelBuffer> sampler = make<graphics::SamplerPixelBuffer>(c.samplerClass);
        ASSERT_NE(sampler.get(), nullptr);
        EXPECT_EQ(sampler->getClass(), samplerClass);
        EXPECT_EQ(sampler->getPixelBuffer(), nullptr);
        EXPECT_TRUE(sampler->samplingParameters.equals(*defaults));
        EXPECT_EQ(graphics::getSamplerTextureTarget(*sampler), c.target);

        ASSERT_EQ(samplerClass->getNumVariables(), 2);
        EXPECT_EQ(samplerClass->getVariableDeclaration(0)->name, "samplingParameters");
        EXPECT_EQ(samplerClass->getVariableDeclaration(1)->name, "pixelBuffer");
        EXPECT_EQ(samplerClass->getVariableDeclaration(1)->declaredClass,
                  qix::findClass(juce::String("WeakPointer(") + c.textureClass + ")"));
        EXPECT_EQ(sampler->getVariable(0), &sampler->samplingParameters);

        const juce::String state = save(*sampler);
        const int sampling = state.indexOf("samplingParameters");
        const int texture = state.indexOf("pixelBuffer");
        EXPECT_GE(sampling, 0) << state;
        EXPECT_GT(texture, sampling) << state;
    }
    qix::Class* base = qix::findClass("SamplerPixelBuffer");
    ASSERT_NE(base, nullptr);
    EXPECT_TRUE(base->isAbstract());
    EXPECT_EQ(base->createObject(), nullptr);
    ASSERT_EQ(base->getNumVariables(), 1);
    EXPECT_EQ(base->getVariableDeclaration(0)->declaredClass, qix::findClass("SamplingParameters"));
}

TEST_F(Samplers, ASamplerDoesNotKeepItsTextureAlive)
{
    const qix::Ref<graphics::Sampler2d> sampler = make<graphics::Sampler2d>("Sampler2d");
    ASSERT_NE(sampler.get(), nullptr);
    {
        const qix::Ref<MemoryPixel2dBuffer> texture(new MemoryPixel2dBuffer(0));
        sampler->setPixelBuffer(texture.get());
        EXPECT_EQ(sampler->getPixelBuffer(), texture.get());
        EXPECT_EQ(texture->getReferenceCount(), 1);
    }
    EXPECT_EQ(sampler->getPixelBuffer(), nullptr);
    EXPECT_FALSE(sampler->pixelBuffer.isSet());
}

TEST_F(Samplers, AUniformsGlslTypeChoosesTheSamplerKind)
{
    const struct
    {
        const char* glslType;
        const char* samplerClass;
    } cases[] = {
        {"sampler1D", "Sampler1d"},
        {"sampler2D", "Sampler2d"},
        {"sampler2DShadow", "Sampler2d"},
        {"sampler2DRect", "SamplerRectangle"},
        {"sampler2DRectShadow", "SamplerRectangle"},
        {"sampler3D", "Sampler3d"},
        {"samplerCube", "SamplerCube"},
        {"samplerCubeShadow", "SamplerCube"},
        {"sampler2DArray", "Sampler2dArray"},
        {"sampler2DArrayShadow", "Sampler2dArray"},
        {"sampler2DMS", nullptr},
        {"isampler2D", nullptr},
        {"vec4", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(graphics::findSamplerClassForGlslType(c.glslType),
                  c.samplerClass != nullptr ? qix::findClass(c.samplerClass) : nullptr)
            << c.glslType;
}

TEST_F(Samplers, PremultipliedAndBottomToTopComeFromTheFormatFlags)
{
    const struct
    {
        int32_t flags;
        bool premultiplied;
        bool bottomToTop;
    } cases[] = {{0, false, false}, {1, true, false}, {4, false, true}, {5, true, true}, {2 | 8, false, false}};
    for (const auto& c : cases)
    {
        const qix::Ref<MemoryPixel2dBuffer> texture(new MemoryPixel2dBuffer(c.flags));
        EXPECT_EQ(texture->hasPremultipliedAlpha(), c.premultiplied) << c.flags;
        EXPECT_EQ(texture->isBottomToTop(), c.bottomToTop) << c.flags;
    }
}

TEST_F(Samplers, TheTextureKindsAreAbstractAndNamed)
{
    for (const char* name : {"PixelBuffer", "Pixel1dBuffer", "Pixel2dBuffer", "Pixel3dBuffer", "Pixel2dBufferArray",
                             "PixelCubeMapBuffer", "PixelRectangleBuffer"})
    {
        qix::Class* c = qix::findClass(name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_TRUE(c->isAbstract()) << name;
        EXPECT_EQ(c->createObject(), nullptr) << name;
        EXPECT_EQ(c->getNumVariables(), 1) << name << ": only the name";
    }
    EXPECT_EQ(qix::findClass("PixelBuffer")->getBaseClass(), qix::findClass("NameableObject"));
    EXPECT_EQ(qix::findClass("Pixel2dBuffer")->getBaseClass(), qix::findClass("PixelBuffer"));

    const qix::Ref<MemoryPixel2dBuffer> texture(new MemoryPixel2dBuffer(0));
    EXPECT_EQ(texture->toString(), "memory");
    EXPECT_EQ(texture->getClass(), qix::findClass("Pixel2dBuffer"));
}
} // namespace KAVEL_TEST_UNIT
} // namespace
