#include "GraphicsTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <graphics/GraphicsWindow.h>
#include <graphics/Color3dBuffer.h>
#include <graphics/FrameBuffer.h>
#include <graphics/GLBufferAdapter.h>
#include <graphics/GraphicsContext.h>
#include <graphics/FrameBufferParameters.h>
#include <graphics/GraphicsCardChoice.h>
#include <graphics/GraphicsConfiguration.h>
#include <graphics/GraphicsEnumerations.h>
#include <graphics/JuceImageColor2dBuffer.h>
#include <graphics/Matrix.h>
#include <graphics/MultiSamplingQuality.h>
#include <graphics/PixelBuffer.h>
#include <graphics/PixelFormat.h>
#include <graphics/Sampler.h>
#include <graphics/SamplingParameters.h>
#include <graphics/ShaderSourceCode.h>
#include <graphics/Vector.h>
#include <graphics/VectorConverters.h>

#include <string>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace graphicstest;

namespace
{
// The declarations of the "Type" registry in their order; the generator
// "Vector3d" comes right after the class of that name.
const char* const typeRows[] = {"PixelColorSpace",
                                "PixelSubSampling",
                                "PixelCompression",
                                "PixelFormat",
                                "TextureWrapMode",
                                "SamplingParameters",
                                "CubeFace",
                                "PixelType",
                                "DepthPixelType",
                                "PixelComponents",
                                "RenderTargetType",
                                "RenderTargetParameters",
                                "ColorRenderTargetParameters",
                                "DepthRenderTargetParameters",
                                "MultiSamplingQuality",
                                "FrameBufferParameters",
                                "GraphicsDeviceParameters",
                                "VerticalSynchronizationInterval",
                                "GraphicsCardChoice",
                                "GraphicsWindowConfiguration",
                                "GraphicsContextConfiguration",
                                "BufferType",
                                "PrimitiveType",
                                "IndexBufferType",
                                "BufferUsage",
                                "GeometryType",
                                "CullingMode",
                                "WindingOrder",
                                "BlendingEquation",
                                "BlendingFactor",
                                "IVector2d",
                                "IVector3d",
                                "IVector4d",
                                "Vector2d",
                                "Vector3d",
                                "Vector4d",
                                "Matrix3d",
                                "Matrix4d",
                                "Vector2Buffer",
                                "Vector3Buffer",
                                "Vector4Buffer",
                                "PixelSizeToIVector2d",
                                "AngleToVector2d",
                                "ColorToVector3d",
                                "GammaCorrectionToVector3d"};

const char* const bufferRows[] = {
    "ColorBuffer",        "Color2dBuffer",      "OwnedColor2dBuffer", "Color3dBuffer",
    "OwnedColor3dBuffer", "PixelBuffer",        "Pixel1dBuffer",      "Pixel2dBuffer",
    "Pixel3dBuffer",      "Pixel2dBufferArray", "PixelCubeMapBuffer", "PixelRectangleBuffer",
    "SamplerPixelBuffer", "Sampler1d",          "Sampler2d",          "SamplerRectangle",
    "Sampler3d",          "SamplerCube",        "Sampler2dArray",     "FrameBuffer"};

const char* const contextRows[] = {"VertexShader", "GeometryShader", "FragmentShader", "GraphicsContext",
                                   "ShaderSourceCode"};

template <size_t N>
std::vector<std::string> expectedRows(const char* const (&rows)[N],
                                      const std::function<bool(const std::string&)>& built)
{
    std::vector<std::string> names;
    for (const char* row : rows)
        if (built(row))
            names.push_back(row);
    return names;
}

std::vector<std::string> declaredNames(const qix::Library& library)
{
    std::vector<std::string> names;
    for (const qix::Class* c : library.getClasses())
        names.push_back(c->getName().toStdString());
    return names;
}

// The static accessors of every class the two registries declare.
std::vector<qix::Class*> staticClasses()
{
    using namespace graphics;
    return {PixelColorSpace::getStaticClass(),
            PixelSubSampling::getStaticClass(),
            PixelCompression::getStaticClass(),
            PixelFormat::getStaticClass(),
            TextureWrapMode::getStaticClass(),
            SamplingParameters::getStaticClass(),
            CubeFace::getStaticClass(),
            PixelType::getStaticClass(),
            DepthPixelType::getStaticClass(),
            PixelComponents::getStaticClass(),
            RenderTargetType::getStaticClass(),
            RenderTargetParameters::getStaticClass(),
            ColorRenderTargetParameters::getStaticClass(),
            DepthRenderTargetParameters::getStaticClass(),
            MultiSamplingQuality::getStaticClass(),
            FrameBufferParameters::getStaticClass(),
            GraphicsDeviceParameters::getStaticClass(),
            VerticalSynchronizationInterval::getStaticClass(),
            GraphicsCardChoice::getStaticClass(),
            GraphicsWindowConfiguration::getStaticClass(),
            GraphicsContextConfiguration::getStaticClass(),
            BufferType::getStaticClass(),
            PrimitiveType::getStaticClass(),
            IndexBufferType::getStaticClass(),
            BufferUsage::getStaticClass(),
            GeometryType::getStaticClass(),
            CullingMode::getStaticClass(),
            WindingOrder::getStaticClass(),
            BlendingEquation::getStaticClass(),
            BlendingFactor::getStaticClass(),
            IVector2d::getStaticClass(),
            IVector3d::getStaticClass(),
            IVector4d::getStaticClass(),
            Vector2d::getStaticClass(),
            Vector3d::getStaticClass(),
            Vector4d::getStaticClass(),
            Matrix3d::getStaticClass(),
            Matrix4d::getStaticClass(),
            Vector2Buffer::getStaticClass(),
            Vector3Buffer::getStaticClass(),
            Vector4Buffer::getStaticClass(),
            PixelSizeToIVector2d::getStaticClass(),
            AngleToVector2d::getStaticClass(),
            ColorToVector3d::getStaticClass(),
            GammaCorrectionToVector3d::getStaticClass(),
            ColorBuffer::getStaticClass(),
            Color2dBuffer::getStaticClass(),
            OwnedColor2dBuffer::getStaticClass(),
            Color3dBuffer::getStaticClass(),
            OwnedColor3dBuffer::getStaticClass(),
            PixelBuffer::getStaticClass(),
            Pixel1dBuffer::getStaticClass(),
            Pixel2dBuffer::getStaticClass(),
            Pixel3dBuffer::getStaticClass(),
            Pixel2dBufferArray::getStaticClass(),
            PixelCubeMapBuffer::getStaticClass(),
            PixelRectangleBuffer::getStaticClass(),
            SamplerPixelBuffer::getStaticClass(),
            Sampler1d::getStaticClass(),
            Sampler2d::getStaticClass(),
            SamplerRectangle::getStaticClass(),
            Sampler3d::getStaticClass(),
            SamplerCube::getStaticClass(),
            Sampler2dArray::getStaticClass(),
            FrameBuffer::getStaticClass(),
            JuceImageColor2dBuffer::getStaticClass(),
            VertexShader::getStaticClass(),
            GeometryShader::getStaticClass(),
            FragmentShader::getStaticClass(),
            GraphicsContext::getStaticClass(),
            ShaderSourceCode::getStaticClass(),
            GraphicsOutputCallback::getStaticClass(),
            GraphicsOutput::getStaticClass(),
            GraphicsWindow::getStaticClass(),
            GLBufferAdapter::getStaticClass()};
}

using Registries = GraphicsTest;
} // namespace

TEST_F(Registries, TheAggregateHoldsItsModulesInOrder)
{
    qix::Library* graphicsLibrary = qix::TopLevelLibrary::getInstance().findSubLibrary("Graphics");
    ASSERT_NE(graphicsLibrary, nullptr);
    EXPECT_EQ(graphicsLibrary->getName(), "Graphics");
    std::vector<std::string> names;
    for (int i = 0; i < graphicsLibrary->getNumSubLibraries(); ++i)
        names.push_back(graphicsLibrary->getSubLibrary(i)->getName().toStdString());
    EXPECT_EQ(names, (std::vector<std::string>{"Type", "Buffer", "Context", "Output", "OpenGL"}));
    EXPECT_TRUE(graphicsLibrary->getClasses().empty());
    EXPECT_TRUE(graphicsLibrary->isInitialized());
}

TEST_F(Registries, EveryClassMatchesItsDeclaration)
{
    const qix::Library* graphicsLibrary = qix::TopLevelLibrary::getInstance().findSubLibrary("Graphics");
    ASSERT_NE(graphicsLibrary, nullptr);
    declarationtest::expectEveryClassMatchesItsDeclaration(*graphicsLibrary);
}

TEST_F(Registries, ClassesAreDeclaredInTableOrder)
{
    const auto& top = qix::TopLevelLibrary::getInstance();
    const qix::Library* type = top.findLibraryByPath("Graphics/Type");
    const qix::Library* buffer = top.findLibraryByPath("Graphics/Buffer");
    ASSERT_NE(type, nullptr);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(declaredNames(*type), expectedRows(typeRows, [](const std::string&) { return true; }));
    EXPECT_EQ(type->getClassGeneratorNames(), juce::StringArray("Vector3d"));
    EXPECT_EQ(declaredNames(*buffer), expectedRows(bufferRows, [](const std::string&) { return true; }));

    const qix::Library* images = top.findLibraryByPath("Graphics/Buffer/Color2dBuffer");
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(declaredNames(*images), std::vector<std::string>{"JuceImageColor2dBuffer"});

    const qix::Library* context = top.findLibraryByPath("Graphics/Context");
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(declaredNames(*context), expectedRows(contextRows, [](const std::string&) { return true; }));

    const qix::Library* output = top.findLibraryByPath("Graphics/Output");
    ASSERT_NE(output, nullptr);
    const qix::Library* openGL = top.findLibraryByPath("Graphics/OpenGL");
    ASSERT_NE(openGL, nullptr);
    EXPECT_EQ(declaredNames(*openGL), std::vector<std::string>{"GLBufferAdapter"});
    EXPECT_EQ(graphics::GLBufferAdapter::getStaticClass()->getBaseClass(), qix::findClass("Buffer"));
    EXPECT_FALSE(graphics::GLBufferAdapter::getStaticClass()->isAbstract());
    EXPECT_EQ(graphics::FrameBuffer::getStaticClass()->getVariableDeclaration(1)->name, "owner");
    EXPECT_EQ(graphics::FrameBuffer::getStaticClass()->getVariableDeclaration(1)->declaredClass,
              qix::findClass("ObjectWeakPointer"));
    EXPECT_EQ(declaredNames(*output),
              (std::vector<std::string>{"GraphicsOutputCallback", "GraphicsOutput", "GraphicsWindow"}));
    EXPECT_EQ(graphics::GraphicsOutput::getStaticClass()->getBaseClass()->getName(), "Object");
    EXPECT_EQ(graphics::GraphicsWindow::getStaticClass()->getBaseClass(), graphics::GraphicsOutput::getStaticClass());
    EXPECT_TRUE(graphics::GraphicsOutput::getStaticClass()->isAbstract());
    EXPECT_TRUE(graphics::GraphicsOutputCallback::getStaticClass()->isAbstract());
    EXPECT_FALSE(graphics::GraphicsWindow::getStaticClass()->isAbstract());

    size_t declared = 0;
    for (const qix::Library* library : {type, buffer, images, context, output, openGL})
    {
        for (qix::Class* c : library->getClasses())
            EXPECT_EQ(qix::findClass(c->getName()), c) << c->getName();
        declared += library->getClasses().size();
    }
    std::vector<qix::Class*> accessors = staticClasses();
    EXPECT_EQ(accessors.size(), declared);
    for (qix::Class* c : accessors)
        EXPECT_NE(c, nullptr);
}

TEST_F(Registries, TheAbstractBuffersAndTheBufferMembers)
{
    for (const char* name : {"ColorBuffer", "Color2dBuffer", "Color3dBuffer", "JuceImageColor2dBuffer"})
    {
        qix::Class* c = qix::findClass(name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_TRUE(c->isAbstract()) << name;
        EXPECT_EQ(c->createObject(), nullptr) << name;
    }
    EXPECT_EQ(qix::findClass("ColorBuffer")->getBaseClass(), qix::findClass("NameableObject"));
    EXPECT_EQ(qix::findClass("Color2dBuffer")->getIntegerAttribute("heightWhenUsedInParameterRow", 0), 180);
    EXPECT_EQ(qix::findClass("Color3dBuffer")->getIntegerAttribute("heightWhenUsedInParameterRow", 0), 180);
    EXPECT_EQ(qix::findClass("JuceImageColor2dBuffer")->getBaseClass(), qix::findClass("Color2dBuffer"));

    // Members count the base class's first: the name, then the buffer's own.
    const struct
    {
        const char* className;
        std::vector<std::pair<const char*, const char*>> members;
    } cases[] = {
        {"OwnedColor2dBuffer",
         {{"name", "String"},
          {"pixelFormat", "PixelFormat"},
          {"lineStride", "Integer"},
          {"width", "PositiveInteger"},
          {"height", "PositiveInteger"},
          {"pixelBuffer", "UInt8Buffer"}}},
        {"OwnedColor3dBuffer",
         {{"name", "String"},
          {"pixelFormat", "PixelFormat"},
          {"width", "PositiveInteger"},
          {"height", "PositiveInteger"},
          {"depth", "PositiveInteger"},
          {"pixelBuffer", "UInt8Buffer"}}},
        {"PixelFormat",
         {{"colorSpace", "PixelColorSpace"},
          {"flags", "Integer"},
          {"subSampling", "PixelSubSampling"},
          {"componentType", "BufferComponentType"},
          {"compression", "PixelCompression"}}},
    };
    for (const auto& c : cases)
    {
        qix::Class* classObject = qix::findClass(c.className);
        ASSERT_NE(classObject, nullptr) << c.className;
        ASSERT_EQ(classObject->getNumVariables(), static_cast<int>(c.members.size())) << c.className;
        for (int i = 0; i < classObject->getNumVariables(); ++i)
        {
            const qix::VariableSignature* d = classObject->getVariableDeclaration(i);
            EXPECT_EQ(d->name, c.members[static_cast<size_t>(i)].first) << c.className;
            EXPECT_EQ(d->declaredClass, qix::findClass(c.members[static_cast<size_t>(i)].second)) << d->name;
            EXPECT_FALSE(d->readOnly);
        }
        qix::Ref<qix::Object> made(classObject->createObject());
        ASSERT_NE(made.get(), nullptr);
        for (int i = 0; i < classObject->getNumVariables(); ++i)
            EXPECT_EQ(made->getVariable(i)->getOwner(), made.get()) << c.className << " " << i;
    }
}

TEST_F(Registries, NothingResolvesOnceTheAggregateIsGone)
{
    // Generated classes go with their generator.
    ASSERT_NE(qix::findClass("Vector3d(Real)"), nullptr);
    auto& top = qix::TopLevelLibrary::getInstance();
    top.releasePrototypes();
    top.removeSubLibrary("Graphics");

    for (qix::Class* c : staticClasses())
        EXPECT_EQ(c, nullptr);
    for (const char* name : typeRows)
        EXPECT_EQ(qix::findClass(name), nullptr) << name;
    for (const char* name : bufferRows)
        EXPECT_EQ(qix::findClass(name), nullptr) << name;
    for (const char* name : contextRows)
        EXPECT_EQ(qix::findClass(name), nullptr) << name;
    EXPECT_EQ(qix::findClass("JuceImageColor2dBuffer"), nullptr);
    EXPECT_EQ(qix::findClass("GLBufferAdapter"), nullptr);
    EXPECT_EQ(qix::findClass("Vector3d(Meters)"), nullptr);
    EXPECT_NE(qix::findClass("Real"), nullptr) << "the object library itself stays";

    // And the aggregate can be loaded again.
    top.addSubLibrary(graphics::createGraphicsLibrary());
    EXPECT_NE(qix::findClass("Vector3d(Real)"), nullptr);
    EXPECT_EQ(graphics::PixelFormat::getStaticClass(), qix::findClass("PixelFormat"));
}

namespace
{
// Class objects and a generator that write down when they go.
std::vector<std::string> removals;

class LoggedClass : public qix::Class
{
public:
    explicit LoggedClass(std::string n) : name(std::move(n)) {}
    ~LoggedClass() override { removals.push_back(name); }

private:
    std::string name;
};

class LoggedGenerator : public qix::ClassGenerator
{
public:
    explicit LoggedGenerator(std::string n) : label(std::move(n)) {}
    ~LoggedGenerator() override { removals.push_back(label); }
    qix::Class* generateClass(const qix::StatePtr&, juce::String&) override { return nullptr; }

private:
    std::string label;
};

class OrderedModule : public qix::Library
{
public:
    OrderedModule()
    {
        declareClass("OrderedA", new LoggedClass("class A"));
        declareClass("OrderedB", new LoggedClass("class B"));
        declareClassGenerator("OrderedB", new LoggedGenerator("generator B"));
        declareClass("OrderedC", new LoggedClass("class C"));
        declareClassGenerator("OrderedD", new LoggedGenerator("generator D"));
        declareClass("OrderedE", new LoggedClass("class E"));
    }
    juce::String getName() const override { return "Ordered"; }
};
} // namespace

TEST_F(Registries, ModulesUndoTheirDeclarationsInExactlyTheReverseOrder)
{
    removals.clear();
    auto& top = qix::TopLevelLibrary::getInstance();
    top.addSubLibrary(new OrderedModule());
    EXPECT_NE(qix::findClass("OrderedC"), nullptr);
    top.removeSubLibrary("Ordered");
    EXPECT_EQ(removals,
              (std::vector<std::string>{"class E", "generator D", "class C", "generator B", "class B", "class A"}));
    EXPECT_EQ(qix::findClass("OrderedA"), nullptr);
}

TEST(RegistryLifetime, NoGraphicsClassResolvesAfterShutdown)
{
    qix::initializeCoreLibraries();
    qix::TopLevelLibrary::getInstance().addSubLibrary(graphics::createGraphicsLibrary());
    for (qix::Class* c : staticClasses())
        EXPECT_NE(c, nullptr);
    EXPECT_NE(qix::findClass("Vector3d(Meters)"), nullptr);
    qix::TopLevelLibrary::getInstance().releasePrototypes();
    qix::shutdownCoreLibraries();

    for (qix::Class* c : staticClasses())
        EXPECT_EQ(c, nullptr);
    for (const char* name : typeRows)
        EXPECT_EQ(qix::findClass(name), nullptr) << name;
    for (const char* name : bufferRows)
        EXPECT_EQ(qix::findClass(name), nullptr) << name;
    for (const char* name : contextRows)
        EXPECT_EQ(qix::findClass(name), nullptr) << name;
    EXPECT_EQ(qix::findClass("GLBufferAdapter"), nullptr);
    qix::ClassRegistry::deleteInstance();
}
} // namespace KAVEL_TEST_UNIT
} // namespace
