// The graphics module's registry: its classes and sub-registries in order,
// the blending modes, what its classes make, and its teardown.

#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/SdkRootTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Graphics/PipeGraphicsOutput.h>
#include <KavelSDK/Graphics/Transform2d.h>
#include <KavelSDK/KavelSDKLibrary.h>

#include <graphics/GraphicsLibrary.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/runtime/CoreLibrary.h>
#include <qix/values/Enumeration.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// The module's rows, in registration order.
const char* const graphicsRegistryClasses[] = {"BlendingMode",
                                               "GraphicsRenderer",
                                               "DummyGraphicsRenderer",
                                               "UpdateShaderSourceCodeMessage",
                                               "CustomShaderDynamicVariableVector",
                                               "Transform2d",
                                               "Homogeneous2dTransform",
                                               "Bilerp2dTransform",
                                               "FrameWrapMode",
                                               "FrameWrapModes",
                                               "CoordinateWrapModes",
                                               "FragmentAttributes",
                                               "ColorFragmentOutputAttributes",
                                               "FragmentColorShader",
                                               "UniformFragmentColorShader",
                                               "ColorAttributesFragmentColorShader",
                                               "TextureFragmentColorShader",
                                               "PipeGraphicsOutput",
                                               "GraphicsStandardResources",
                                               "BlendingModeTechnique"};

class GraphicsRegistryTest : public sdktest::SdkRootTest
{
protected:
    static qix::Library* graphicsLibrary()
    {
        return qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDK/Graphics");
    }

    template <class T>
    static qix::Ref<T> make(const juce::String& name)
    {
        qix::Class* c = qix::findClass(name);
        return c != nullptr ? qix::Ref<T>(dynamic_cast<T*>(c->createObject())) : qix::Ref<T>();
    }
};

TEST_F(GraphicsRegistryTest, ClassesInOrderThenTheSevenSubRegistriesAfterTheTypeModule)
{
    qix::Library* root = qix::TopLevelLibrary::getInstance().findSubLibrary("KavelSDK");
    ASSERT_NE(root, nullptr);
    ASSERT_GE(root->getNumSubLibraries(), 2);
    EXPECT_EQ(root->getSubLibrary(0)->getName(), "Type");
    EXPECT_EQ(root->getSubLibrary(1)->getName(), "Graphics");

    qix::Library* library = graphicsLibrary();
    ASSERT_NE(library, nullptr);
    juce::StringArray names;
    for (const qix::Class* c : library->getClasses())
        names.add(c->getName());
    EXPECT_EQ(names, juce::StringArray(graphicsRegistryClasses, static_cast<int>(std::size(graphicsRegistryClasses))));
    for (const char* name : graphicsRegistryClasses)
        EXPECT_EQ(qix::findClass(name), library->getClasses()[static_cast<size_t>(names.indexOf(name))]) << name;

    juce::StringArray subRegistries;
    for (int i = 0; i < library->getNumSubLibraries(); ++i)
    {
        subRegistries.add(library->getSubLibrary(i)->getName());
        // The decoder, encoder, blending-mode, texture, geometry and
        // renderer registries' rows are checked with their classes.
        juce::StringArray checkedElsewhere{"PixelDecoder", "PixelEncoder", "BlendingMode",
                                           "Texture",      "Geometry",     "Renderer"};
        // So are the widget registry's (Widget/WidgetRegistryTests.cpp).
        checkedElsewhere.add("Widget");
        if (!checkedElsewhere.contains(subRegistries[i]))
        {
            EXPECT_TRUE(library->getSubLibrary(i)->getClasses().empty()) << subRegistries[i];
        }
    }
    // The geometry registry's rows, in order.
    const qix::Library* geometry = library->findSubLibrary("Geometry");
    ASSERT_NE(geometry, nullptr);
    juce::StringArray geometryNames;
    for (const qix::Class* c : geometry->getClasses())
        geometryNames.add(c->getName());
    EXPECT_EQ(geometryNames.joinIntoString(" "),
              "VertexAttributes VertexModifier HomogeneousVertexModifier Transform2dVertexModifier "
              "SphericalToCartesianVertexModifier RenderToUVVertexModifier GeometryProperty SurfaceSide Geometry "
              "DummyGeometry GroupGeometry SelectionGroupGeometry OwnedGroupGeometry GeometryPrimitive "
              "BufferArrayGeometry OwnedBufferArrayGeometry ParametricGeometry DecoratorGeometry "
              "VertexModifiedGeometry HomogeneousTransformGeometry RenderedGeometry PointsRenderedGeometry "
              "LinesRenderedGeometry Wireframe PlaneGeometry BaseSphereGeometry SphereGeometry");
    EXPECT_EQ(subRegistries.joinIntoString(" "),
              "PixelDecoder PixelEncoder BlendingMode Texture Geometry Widget Renderer");
}

TEST_F(GraphicsRegistryTest, ClassesDeclareTheirBasesAndWhichAreAbstract)
{
    struct GraphicsRegistryClassCase
    {
        const char* name;
        const char* base;
        bool abstract;
    };
    const GraphicsRegistryClassCase cases[] = {
        {"BlendingMode", "Enumeration", false},
        {"GraphicsRenderer", "Object", true},
        {"DummyGraphicsRenderer", "GraphicsRenderer", false},
        {"UpdateShaderSourceCodeMessage", "Message", false},
        {"CustomShaderDynamicVariableVector", "DynamicVariableVector", false},
        {"Transform2d", "Object", true},
        {"Homogeneous2dTransform", "Transform2d", false},
        {"Bilerp2dTransform", "Transform2d", false},
        {"FrameWrapMode", "Enumeration", false},
        {"FrameWrapModes", "Object", false},
        {"CoordinateWrapModes", "Object", false},
        {"FragmentAttributes", "Object", false},
        {"ColorFragmentOutputAttributes", "Object", false},
        {"FragmentColorShader", "Object", true},
        {"UniformFragmentColorShader", "FragmentColorShader", false},
        {"ColorAttributesFragmentColorShader", "FragmentColorShader", false},
        {"TextureFragmentColorShader", "FragmentColorShader", false},
        {"PipeGraphicsOutput", "GraphicsOutput", false},
        {"GraphicsStandardResources", "Object", true},
        {"BlendingModeTechnique", "Object", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qix::Class* classObject = qix::findClass(c.name);
        ASSERT_NE(classObject, nullptr);
        ASSERT_NE(classObject->getBaseClass(), nullptr);
        EXPECT_EQ(classObject->getBaseClass()->getName(), c.base);
        EXPECT_EQ(classObject->isAbstract(), c.abstract);
        const qix::Ref<qix::Object> made(classObject->createObject());
        EXPECT_EQ(made.get() == nullptr, c.abstract) << "abstract classes give none by name";
    }
    EXPECT_EQ(qix::findClass("Transform2d")->getTextAttribute("nameForFriendlyNames"), "2dTransform");
}

TEST_F(GraphicsRegistryTest, BlendingModesRunFromPassThroughToAlphaWithTheirDisplayTexts)
{
    auto* modes = dynamic_cast<qix::EnumerationClass*>(qix::findClass("BlendingMode"));
    ASSERT_NE(modes, nullptr);
    ASSERT_EQ(modes->getNumElements(), 30);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(modes->getElementValue(i), i);
    EXPECT_EQ(modes->getElementName(29), "alpha");
    EXPECT_EQ(modes->getElementName(0), "passThrough");

    const int linearDodge = modes->findElementIndex("linearDodge");
    ASSERT_EQ(linearDodge, 12);
    EXPECT_EQ(modes->getElementDisplayText(linearDodge), "Linear Dodge (Add)");
    for (int i = 0; i < 30; ++i)
    {
        if (i != linearDodge)
        {
            EXPECT_EQ(modes->getElementDisplayText(i), qix::Class::makeFriendlyName(modes->getElementName(i), true))
                << modes->getElementName(i);
        }
    }
    EXPECT_EQ(modes->getElementDisplayText(modes->findElementIndex("colorBurn")), "Color Burn");

    kavel::BlendingMode value;
    EXPECT_EQ(value.getValue(), kavel::BlendingMode::passThrough) << "a new value is passThrough";
}

TEST_F(GraphicsRegistryTest, NewObjectsHoldTheirStartingValues)
{
    const auto uniform = make<kavel::UniformFragmentColorShader>("UniformFragmentColorShader");
    ASSERT_NE(uniform.get(), nullptr);
    const qix::ColorWithAlpha& color = uniform->color;
    EXPECT_EQ(std::vector<double>(
                  {color.red.getValue(), color.green.getValue(), color.blue.getValue(), color.alpha.getValue()}),
              std::vector<double>({0.0, 0.0, 0.0, 1.0}))
        << "opaque black";

    const auto texture = make<kavel::TextureFragmentColorShader>("TextureFragmentColorShader");
    ASSERT_NE(texture.get(), nullptr);
    EXPECT_EQ(texture->opacity.getValue(), 1.0);
    // The member is declared with the texture base, which the declaration now resolves.
    const qix::VariableSignature* textureMember = texture->getClass()->findVariableDeclaration("texture");
    ASSERT_NE(textureMember, nullptr);
    ASSERT_NE(textureMember->declaredClass, nullptr);
    EXPECT_EQ(textureMember->declaredClass->getName(), "WeakPointer(Texture)");
    {
        // Declared again on a scratch class object, whose accessor slot goes
        // back to the registered one after: nothing is reported.
        qix::Class* const registered = kavel::TextureFragmentColorShader::staticClassSlot();
        juce::String report;
        {
            qix::DeclaredClass<kavel::TextureFragmentColorShader> scratch;
            qix::ToStringExecutionContext context(&report);
            scratch.declareVariables(context);
        }
        kavel::TextureFragmentColorShader::staticClassSlot() = registered;
        EXPECT_FALSE(report.contains("Could not parse class name")) << report;
    }

    const auto homogeneous = make<kavel::Homogeneous2dTransform>("Homogeneous2dTransform");
    ASSERT_NE(homogeneous.get(), nullptr);
    EXPECT_EQ(homogeneous->matrix.getMatrix(), glm::mat3(1.0f));

    const auto output = make<kavel::PipeGraphicsOutput>("PipeGraphicsOutput");
    ASSERT_NE(output.get(), nullptr);
    EXPECT_EQ(output->getSize(), std::make_pair(0, 0));
    output->bounds.position.x.setValue(10);
    output->bounds.size.width.setValue(640);
    output->bounds.size.height.setValue(360);
    EXPECT_EQ(output->getSize(), std::make_pair(640, 360));
    output->ensureCreated();
    EXPECT_FALSE(output->isCreated()) << "the base pipe output never becomes created";
}

TEST_F(GraphicsRegistryTest, EveryClassMatchesItsDeclaration)
{
    qix::Library* library = graphicsLibrary();
    ASSERT_NE(library, nullptr);
    declarationtest::expectEveryClassMatchesItsDeclaration(*library);
}

TEST_F(GraphicsRegistryTest, TeardownGoesInReverseAndClearsTheAccessors)
{
    {
        // The dummies' shared resources exist as the registry goes.
        kavel::DummyGraphicsRenderer dummy;
        ASSERT_NE(dummy.getStandardResources(), nullptr);
        EXPECT_EQ(dummy.getStandardResources()->getClass(), qix::findClass("GraphicsStandardResources"));
    }

    const juce::StringArray names = sdktest::recordDeinitialisation([] {
        qix::TopLevelLibrary::getInstance().releasePrototypes();
        qix::TopLevelLibrary::getInstance().removeSubLibrary("KavelSDK");
    });
    sdktest::expectDeinitialisedInReverse(names, graphicsRegistryClasses);

    EXPECT_EQ(kavel::GraphicsRenderer::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::DummyGraphicsRenderer::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::BlendingMode::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::GraphicsStandardResources::getStaticClass(), nullptr);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
