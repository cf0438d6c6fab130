// The node plug-in's converters of node generators, with stand-ins for the
// renderer, component, particle and scene classes of later modules: a node
// with the renderer that fits the generator, a document of a lit
// composition, a self-contained owned generator, and the main geometry type
// through references.

#include "Plugins/Node/NodePluginTestSupport.h"

#include <Plugins/Node/Generator/GroupNodeGenerator.h>
#include <Plugins/Node/Generator/ReferenceNodeGenerator.h>
#include <Plugins/Node/NodeGeneratorConverters.h>

#include <KavelSDK/File/CompositeFile.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/File/FileKinds.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Node/Camera.h>
#include <KavelSDK/Node/Node.h>
#include <KavelSDK/Node/PositionOrientationSize3dPlacement.h>

#include <graphics/GraphicsEnumerations.h>

#include <qix/containers/ObjectConverter.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using nodeplugintest::makeByName;

class NodeConverters : public nodeplugintest::NodePluginWithStandInsTest
{
protected:
    // Converts what the source pointer holds (it may be none) with the
    // converter of that class into the target pointer.
    static bool convertWith(const char* converterClass, qix::Object* pointee, qix::ObjectOwnedPointer& target)
    {
        qix::ObjectConverter* converter =
            qix::ObjectConverters::getInstance().findConverterOfClass(qix::findClass(converterClass));
        if (converter == nullptr)
            return false;
        // The conversions make the tests' stand-ins for the classes of later
        // modules, and the registry's converters go back to the real names.
        auto* toNode = dynamic_cast<kavel::NodeGeneratorToNode*>(converter);
        auto* toDocument = dynamic_cast<kavel::NodeGeneratorToDocument*>(converter);
        if (toNode != nullptr)
            toNode->classes = standInClasses();
        if (toDocument != nullptr)
            toDocument->classes = standInClasses();
        qix::ObjectOwnedPointer source;
        source.set(pointee, false);
        qix::ExecutionContext context;
        const bool converted = converter->convert(context, source, target);
        source.set(nullptr, false);
        if (toNode != nullptr)
            toNode->classes = {};
        if (toDocument != nullptr)
            toDocument->classes = {};
        return converted;
    }

    static kavel::NodeConversionClasses standInClasses()
    {
        kavel::NodeConversionClasses classes;
        classes.renderers.points = "SpritesStandInRenderer";
        classes.renderers.lines = "WireframeStandInRenderer";
        classes.renderers.surfaces = "SurfaceStandInRenderer";
        classes.renderers.ageSelector = "AgeStandInMask";
        classes.particlesGenerator = "ParticlesStandInGenerator";
        classes.pointAttributesModifier = "PointAttributesStandInModifier";
        classes.sceneGraphGenerator = "SceneStandInGenerator";
        classes.diffuseComponent = "DiffuseStandInComponent";
        classes.specularComponent = "SpecularStandInComponent";
        return classes;
    }

    static juce::String classNameOf(const qix::Object* object)
    {
        return object != nullptr && object->getClass() != nullptr ? object->getClass()->getName() : juce::String();
    }
};

TEST_F(NodeConverters, ANodeTakesTheGeneratorItselfWithTheRendererThatFitsItsGeometryType)
{
    struct Case
    {
        const char* generatorClass;
        const char* renderer;
        bool depthTest;
        const char* selector;
        const char* addedModifier;
        const char* placement;
    };
    const Case cases[] = {
        {"PointsTestGenerator", "SpritesStandInRenderer", false, "", "", "PositionOrientation3dPlacement"},
        {"LinesTestGenerator", "WireframeStandInRenderer", true, "", "", "PositionOrientation3dPlacement"},
        {"TypedTestGenerator", "SurfaceStandInRenderer", true, "", "", "PositionOrientation3dPlacement"},
        {"FountainTestGenerator", "SpritesStandInRenderer", false, "AgeStandInMask", "PointAttributesStandInModifier",
         "PositionOrientation3dPlacement"},
        {"SceneStandInGenerator", "SurfaceStandInRenderer", true, "", "", "PositionOrientationSize3dPlacement"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.generatorClass);
        const qix::Ref<kavel::NodeGenerator> generator = makeByName<kavel::NodeGenerator>(c.generatorClass);
        ASSERT_NE(generator.get(), nullptr);
        generator->label.setValue("my generator", false);
        qix::OwnedPointer<kavel::Node> target;
        ASSERT_TRUE(convertWith("NodeGeneratorToNode", generator.get(), target));
        kavel::Node* node = target.get();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->label.getValue(), "my generator");
        EXPECT_EQ(node->generator.get(), generator.get()) << "the generator itself, not a copy";
        EXPECT_EQ(generator->getOwner(), &node->generator);
        ASSERT_EQ(node->users.size(), 1);
        const auto* renderer = qix::Object::castTo<kavel::NodeRenderer>(node->users.getElement(0));
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(classNameOf(renderer), c.renderer);
        EXPECT_EQ(renderer->depthBuffer.test.getValue(), c.depthTest);
        if (const auto* sprites = qix::Object::castTo<nodeplugintest::SpritesStandInRenderer>(renderer))
            EXPECT_EQ(classNameOf(sprites->sprites.selector.get()), c.selector);
        EXPECT_EQ(generator->modifiers.size(), juce::String(c.addedModifier).isEmpty() ? 0 : 1);
        if (generator->modifiers.size() == 1)
            EXPECT_EQ(classNameOf(generator->modifiers.getElement(0)), c.addedModifier);
        EXPECT_EQ(classNameOf(node->placement.get()), c.placement);
        if (auto* sized = qix::Object::castTo<kavel::PositionOrientationSize3dPlacement>(node->placement.get()))
        {
            EXPECT_EQ(sized->size.getValues(), glm::dvec3(1.0));
        }
    }
}

TEST_F(NodeConverters, AnEmptySourceGivesAnEmptyTargetAndSucceeds)
{
    for (const char* converter :
         {"NodeGeneratorToNode", "NodeGeneratorToDocument", "NodeGeneratorToOwnedNodeGenerator"})
    {
        qix::ObjectOwnedPointer target;
        target.set(new kavel::GroupNodeGenerator(), false);
        EXPECT_TRUE(convertWith(converter, nullptr, target)) << converter;
        EXPECT_EQ(target.get(), nullptr) << converter;
    }
}

TEST_F(NodeConverters, ADocumentHoldsALitCompositionOfTheNodeAndOneCameraNamedAfterTheLabel)
{
    const qix::Ref<kavel::NodeGenerator> generator = makeByName<kavel::NodeGenerator>("PointsTestGenerator");
    generator->label.setValue("Galaxy", false);
    qix::ObjectOwnedPointer target;
    ASSERT_TRUE(convertWith("NodeGeneratorToDocument", generator.get(), target));
    auto* document = qix::Object::castTo<kavel::Document>(target.get());
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->name.getValue(), "Galaxy");
    EXPECT_EQ(document->getClass(), kavel::getDocumentClassFor(kavel::Compo::getStaticClass()));
    auto* compo = qix::Object::castTo<kavel::Compo>(document->getContent());
    ASSERT_NE(compo, nullptr);
    ASSERT_EQ(compo->renderables.size(), 1);
    auto* node = qix::Object::castTo<kavel::Node>(compo->renderables.getElement(0));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->label.getValue(), "");
    EXPECT_EQ(node->generator.get(), generator.get());
    ASSERT_EQ(compo->cameras.size(), 1);
    EXPECT_NE(qix::Object::castTo<kavel::AffineCamera>(compo->cameras.getElement(0)), nullptr);
    ASSERT_EQ(node->users.size(), 1);
    auto* surface = qix::Object::castTo<nodeplugintest::SurfaceStandInRenderer>(node->users.getElement(0));
    ASSERT_NE(surface, nullptr) << "a surface whatever the generator's type";
    ASSERT_EQ(surface->components.size(), 2);
    EXPECT_EQ(classNameOf(surface->components.getElement(0)), "DiffuseStandInComponent");
    EXPECT_EQ(classNameOf(surface->components.getElement(1)), "SpecularStandInComponent");
}

TEST_F(NodeConverters, AnOwnedGeneratorCopiesTheCurrentMeshUnplacedWithTheLabelsAndLeavesTheSourceAsItWas)
{
    const qix::Ref<kavel::PlaneNodeGenerator> plane(new kavel::PlaneNodeGenerator());
    plane->size.linked.setValue(false, false);
    plane->size.setSize(2.0, 1.0, false);
    plane->label.setValue("floor", false);
    plane->colorLabel.setRGB(1.0, 0.5, 0.0);
    plane->modifiers.append(new nodeplugintest::PointAttributesStandInModifier(), false);
    qix::OwnedPointer<kavel::OwnedNodeGenerator> target;
    ASSERT_TRUE(convertWith("NodeGeneratorToOwnedNodeGenerator", plane.get(), target));
    kavel::OwnedNodeGenerator* owned = target.get();
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(owned->label.getValue(), "floor");
    EXPECT_TRUE(owned->colorLabel.equals(plane->colorLabel));
    EXPECT_EQ(owned->placement.get(), nullptr);
    EXPECT_EQ(owned->modifiers.size(), 0);
    // The plane's 121 grid vertices and the ends of its 22 polylines.
    ASSERT_EQ(owned->geometry.getNumVertices(), 165u);
    const graphics::Vector3Buffer* positions = owned->geometry.getPositions();
    auto* mesh = qix::Object::castTo<kavel::BufferArrayGeometry>(plane->getGeometryObject(false));
    ASSERT_NE(positions, nullptr);
    ASSERT_NE(mesh, nullptr);
    float widest = 0.0f;
    for (uint32_t i = 0; i < owned->geometry.getNumVertices(); ++i)
    {
        EXPECT_EQ((*positions)[i], (*mesh->getPositions())[i]) << i;
        if (i < 121)
            widest = std::max({widest, std::abs((*positions)[i].x), std::abs((*positions)[i].z)});
    }
    EXPECT_FLOAT_EQ(widest, 0.5f) << "the unit plane's grid, before the generator's scale";
    EXPECT_GT(owned->geometry.getNumTriangles(), 0u);

    EXPECT_EQ(plane->getOwner(), nullptr) << "the source keeps its generator";
    EXPECT_EQ(plane->modifiers.size(), 1);
    EXPECT_EQ(plane->size.getWidthValue(), 2.0);

    const qix::Ref<kavel::GroupNodeGenerator> group(new kavel::GroupNodeGenerator());
    group->label.setValue("crowd", false);
    qix::OwnedPointer<kavel::OwnedNodeGenerator> fromGroup;
    ASSERT_TRUE(convertWith("NodeGeneratorToOwnedNodeGenerator", group.get(), fromGroup));
    ASSERT_NE(fromGroup.get(), nullptr);
    EXPECT_EQ(fromGroup->label.getValue(), "crowd");
    EXPECT_EQ(fromGroup->geometry.getNumVertices(), 0u) << "a group holds no mesh of its own";
}

// Off the services' threads an address does not follow its pointer: it
// reads it once, here.
void pointAt(kavel::ReferenceNodeGenerator& reference, qix::ObjectOwnedPointer& holder)
{
    reference.referencer.address.setInternalElement(&holder);
    reference.referencer.address.refresh();
}

// Folders of a temporary tree, each holding one generator file.
class MainGeometryTypes : public NodeConverters
{
protected:
    void TearDown() override
    {
        folders.clear();
        NodeConverters::TearDown();
        tree.deleteRecursively();
    }

    // The file "shape.3dg" of a folder of that name, as the data tree holds it.
    kavel::File* fileIn(const juce::String& folderName)
    {
        const juce::File folder = tree.getChildFile(folderName);
        folder.createDirectory();
        folder.getChildFile("shape.3dg").replaceWithText("{}");
        auto* directory = new kavel::Directory(folder);
        folders.emplace_back(directory);
        qix::ExecutionContext context;
        directory->populate(context);
        return directory->getNumChildren() == 1 ? directory->getChild(0) : nullptr;
    }

    juce::File tree = juce::File::createTempFile("node-types");
    std::vector<qix::Ref<kavel::Directory>> folders;
};

TEST_F(MainGeometryTypes, TheClassAttributeTheInternalChainOrTheExternalFoldersNameTellTheType)
{
    using kavel::NodeGeneratorToNode;
    using Type = graphics::GeometryType;
    const qix::Ref<kavel::NodeGenerator> points = makeByName<kavel::NodeGenerator>("PointsTestGenerator");
    const qix::Ref<kavel::NodeGenerator> plain = makeByName<kavel::NodeGenerator>("TypedTestGenerator");
    EXPECT_EQ(NodeGeneratorToNode::getMainGeometryType(*points), Type::points);
    EXPECT_EQ(NodeGeneratorToNode::getMainGeometryType(*plain), Type::triangles);

    // A -> B -> a lines generator.
    qix::OwnedPointer<kavel::NodeGenerator> holdsLines;
    qix::OwnedPointer<kavel::NodeGenerator> holdsB;
    holdsLines.set(makeByName<kavel::NodeGenerator>("LinesTestGenerator").get(), false);
    auto* b = new kavel::ReferenceNodeGenerator();
    holdsB.set(b, false);
    pointAt(*b, holdsLines);
    const qix::Ref<kavel::ReferenceNodeGenerator> a(new kavel::ReferenceNodeGenerator());
    pointAt(*a, holdsB);
    ASSERT_EQ(a->referencer.address.getTarget(), b);
    EXPECT_EQ(NodeGeneratorToNode::getMainGeometryType(*a), Type::lines);

    const qix::Ref<kavel::ReferenceNodeGenerator> unresolved(new kavel::ReferenceNodeGenerator());
    EXPECT_EQ(NodeGeneratorToNode::getMainGeometryType(*unresolved), Type::triangles);

    struct Case
    {
        const char* folder;
        int32_t type;
    };
    const Case cases[] = {{"my points", Type::points},
                          {"particles", Type::points},
                          {"Particles", Type::triangles},
                          {"meshes", Type::triangles}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.folder);
        kavel::File* file = fileIn(c.folder);
        ASSERT_NE(file, nullptr);
        const qix::Ref<kavel::ReferenceNodeGenerator> external(new kavel::ReferenceNodeGenerator());
        external->referencer.address.setExternalFile(file);
        ASSERT_TRUE(external->referencer.address.isExternal());
        EXPECT_EQ(NodeGeneratorToNode::getMainGeometryType(*external), c.type);
    }
    const qix::Ref<kavel::ReferenceNodeGenerator> withoutFile(new kavel::ReferenceNodeGenerator());
    withoutFile->referencer.address.location.setValue(kavel::ElementReferenceLocation::external);
    EXPECT_EQ(NodeGeneratorToNode::getMainGeometryType(*withoutFile), Type::triangles);
}

// Two references to each other: the walk stops at the first one met again.
TEST_F(MainGeometryTypes, ReferencesThatLeadBackToOneMetAlreadyAnswerTrianglesWithoutHanging)
{
    qix::OwnedPointer<kavel::NodeGenerator> holdsX;
    qix::OwnedPointer<kavel::NodeGenerator> holdsY;
    auto* x = new kavel::ReferenceNodeGenerator();
    auto* y = new kavel::ReferenceNodeGenerator();
    holdsX.set(x, false);
    holdsY.set(y, false);
    pointAt(*x, holdsY);
    pointAt(*y, holdsX);
    ASSERT_EQ(x->referencer.address.getTarget(), y);
    ASSERT_EQ(y->referencer.address.getTarget(), x);
    EXPECT_EQ(kavel::NodeGeneratorToNode::getMainGeometryType(*x), graphics::GeometryType::triangles);
    auto* self = new kavel::ReferenceNodeGenerator();
    qix::OwnedPointer<kavel::NodeGenerator> holdsSelf;
    holdsSelf.set(self, false);
    pointAt(*self, holdsSelf);
    EXPECT_EQ(kavel::NodeGeneratorToNode::getMainGeometryType(*self), graphics::GeometryType::triangles);
    // Converting one of them ends too, with the surface renderer.
    qix::OwnedPointer<kavel::Node> target;
    EXPECT_TRUE(convertWith("NodeGeneratorToNode", x, target));
    ASSERT_NE(target.get(), nullptr);
    EXPECT_EQ(classNameOf(target->users.getElement(0)), "SurfaceStandInRenderer");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
