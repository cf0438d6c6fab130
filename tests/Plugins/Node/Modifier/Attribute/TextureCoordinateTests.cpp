// The texture-coordinate modifiers on Mesa: coordinates projected by a
// mapping of the modifier's own, by a camera's or a stage element's mapping
// from where the node is, and reframed by a 2D placement, read back through
// the vertex probe and compared with the same projections on the CPU; the
// node matrix found among the owners, the former camera name, what each
// does without its mapping, camera or frame, and the helpers.

#include "KavelSDK/Type/RecordingRenderer.h"
#include "Plugins/Node/Modifier/Attribute/AttributeTestSupport.h"

#include <Plugins/Node/Modifier/Attribute/TextureCoordinateModifiers.h>

#include <KavelSDK/Graphics/Geometry/Geometry.h>
#include <KavelSDK/Node/Camera.h>
#include <KavelSDK/Node/Frustum.h>
#include <KavelSDK/Node/Node.h>
#include <KavelSDK/Node/NodeGenerator.h>
#include <KavelSDK/Node/NodeUser.h>
#include <KavelSDK/Node/PositionOrientation3dPlacement.h>
#include <KavelSDK/Stage/StageElement.h>
#include <KavelSDK/Type/VectorMath.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>
#include <qix/values/SuccessStatus.h>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <string>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using attributetest::AttributeVertex;

// A renderer of its own placement and modifier, for the node matrix.
class PlacedTestNodeRenderer : public kavel::NodeRenderer
{
public:
    qix::OwnedPointer<kavel::Placement3d> placement;
    qix::OwnedPointer<kavel::NodeModifier> modifier;

    glm::vec2 getSize() const override { return {0.0f, 0.0f}; }
    glm::vec2 getResolution() const override { return {1.0f, 1.0f}; }
    qix::Object* getObject() const override { return const_cast<PlacedTestNodeRenderer*>(this); }
    bool drawGeometry(kavel::GraphicsRenderer&, kavel::LayerInterpreter&, kavel::Geometry&,
                      kavel::FragmentColorShader&) override
    {
        return false;
    }
    kavel::FragmentColorShader* prepareShader(kavel::GraphicsRenderer&, kavel::Geometry&, double) override
    {
        return nullptr;
    }

    QIX_CLASS(PlacedTestNodeRenderer, NodeRenderer, .members = {{QIX_MEMBER(placement)}, {QIX_MEMBER(modifier)}})
};

// A stage element holding a modifier.
class ModifierHoldingTestStageElement : public kavel::StageElement
{
public:
    qix::OwnedPointer<kavel::NodeModifier> modifier;

    QIX_CLASS(ModifierHoldingTestStageElement, StageElement, .members = {{QIX_MEMBER(modifier)}})
};

class TextureCoordinateTestClasses : public qix::Library
{
public:
    TextureCoordinateTestClasses()
    {
        declare<PlacedTestNodeRenderer>();
        declare<ModifierHoldingTestStageElement>();
    }
    ~TextureCoordinateTestClasses() override { removeEverything(); }
    juce::String getName() const override { return "NodeModifierTextureCoordinateTest"; }
};

// The recording renderer with a real model-matrix stack, noting the model
// matrix under which each line is drawn.
class StackTestRenderer : public typetest::RecordingRenderer
{
public:
    void pushModelMatrix(const glm::mat4& m) override
    {
        RecordingRenderer::pushModelMatrix(m);
        stack.push_back(getModelMatrix() * m);
    }
    void popModelMatrix() override
    {
        RecordingRenderer::popModelMatrix();
        if (!stack.empty())
            stack.pop_back();
    }
    glm::mat4 getModelMatrix() const override { return stack.empty() ? base : stack.back(); }
    void drawLine(const glm::vec3& from, const glm::vec3& to) override
    {
        RecordingRenderer::drawLine(from, to);
        lineMatrices.push_back(getModelMatrix());
    }

    glm::mat4 base{1.0f};
    std::vector<glm::mat4> stack;
    std::vector<glm::mat4> lineMatrices;
};

// The point through the matrix, then the projection, divided through.
glm::vec2 projectOnCpu(const glm::mat4& projection, const glm::mat4& toMapping, const glm::vec3& p)
{
    const glm::vec4 q = projection * toMapping * glm::vec4(p, 1.0f);
    return glm::vec2(q) / q.w;
}

void expectVec2(const glm::vec2& actual, const glm::vec2& expected, const std::string& what, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

class TextureCoordinates : public attributetest::AttributeOnMesa
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        AttributeOnMesa::addLibraries(top);
        top.addSubLibrary(new TextureCoordinateTestClasses());
    }

    // Vertices at those positions, each with old coordinates of its own.
    static std::vector<AttributeVertex> verticesAt(const std::vector<glm::vec3>& positions)
    {
        std::vector<AttributeVertex> vertices;
        for (size_t i = 0; i < positions.size(); ++i)
        {
            AttributeVertex v;
            v.position = positions[i];
            v.texCoord = {0.1f * static_cast<float>(i), 0.9f - 0.2f * static_cast<float>(i)};
            vertices.push_back(v);
        }
        return vertices;
    }

    // The frustum's projection as a frame's update leaves it.
    static glm::mat4 projectionOf(kavel::Mapping3d* mapping)
    {
        auto* frustum = dynamic_cast<kavel::Frustum*>(mapping);
        EXPECT_NE(frustum, nullptr);
        if (frustum == nullptr)
            return glm::mat4(1.0f);
        frustum->updateProjectionMatrix();
        return frustum->projectionMatrix.getMatrix();
    }

    // Each probed vertex's coordinates against the projection mixed by w.
    void expectProjected(kavel::VertexNodeModifier& modifier, const std::vector<AttributeVertex>& vertices,
                         const glm::mat4& projection, const glm::mat4& toMapping, float w, const std::string& what)
    {
        const std::vector<AttributeVertex> got = probe(modifier, vertices);
        ASSERT_EQ(got.size(), vertices.size()) << what;
        for (size_t i = 0; i < got.size(); ++i)
            expectVec2(got[i].texCoord,
                       glm::mix(vertices[i].texCoord, projectOnCpu(projection, toMapping, vertices[i].position), w),
                       what + ", vertex " + std::to_string(i));
    }

    // Four points of a plane in front of the default frustum, its centre and
    // a point outside it.
    const std::vector<glm::vec3> inFront = {{-1.0f, -1.0f, -3.0f}, {1.0f, -1.0f, -3.0f}, {1.0f, 1.0f, -3.0f},
                                            {-1.0f, 1.0f, -3.0f},  {0.0f, 0.0f, -3.0f},  {6.0f, 0.5f, -3.0f}};
};

TEST_F(TextureCoordinates, AUVMappingProjectsThroughItsFrustumFromItsPlacementByTheWeight)
{
    auto* modifier = makeModifier<kavel::UVMappingNodeModifier>("UVMappingNodeModifier");
    ASSERT_NE(modifier, nullptr);
    ASSERT_NE(dynamic_cast<kavel::FieldOfViewPerspectiveFrustum*>(modifier->mapping.get()), nullptr);
    ASSERT_NE(dynamic_cast<kavel::PositionOrientation3dPlacement*>(modifier->placement.get()), nullptr);
    const glm::mat4 projection = projectionOf(modifier->mapping.get());
    const std::vector<AttributeVertex> vertices = verticesAt(inFront);
    expectProjected(*modifier, vertices, projection, glm::inverse(modifier->placement.get()->getMatrix()), 1.0f,
                    "the default placement");
    const std::vector<AttributeVertex> got = probe(*modifier, vertices);
    ASSERT_EQ(got.size(), vertices.size());
    expectVec2(got[4].texCoord, glm::vec2(0.5f), "the centre in the middle");
    EXPECT_GT(got[5].texCoord.x, 1.0f) << "outside the frustum, not clamped";

    // Moved and turned, by 0 and one half, then in the node's own space.
    auto* placement = dynamic_cast<kavel::PositionOrientation3dPlacement*>(modifier->placement.get());
    placement->position.setVector({0.5f, -0.25f, 1.0f}, true);
    placement->orientation.setAngles({0.1f, -0.2f, 0.3f});
    const glm::mat4 inverse = glm::inverse(placement->getMatrix());
    for (float w : {1.0f, 0.5f, 0.0f})
    {
        modifier->intensity.setValue(w, false);
        expectProjected(*modifier, vertices, projection, inverse, w, "moved and turned at w " + std::to_string(w));
    }
    modifier->intensity.setValue(1.0, false);
    modifier->placement.set(nullptr, true);
    expectProjected(*modifier, vertices, projection, glm::mat4(1.0f), 1.0f, "without a placement");
    EXPECT_TRUE(modifier->getEmbeddedModifier().inverseMatrix.isIdentity()) << "rewritten at each use";
}

TEST_F(TextureCoordinates, WithoutAMappingTheNodeDrawsNothingAndADecoratedGeometryHasCoordinates)
{
    auto* modifier = makeModifier<kavel::UVMappingNodeModifier>("UVMappingNodeModifier");
    kavel::DummyGraphicsRenderer drawless;
    kavel::DummyGeometry bare;
    bare.addProperty(kavel::GeometryProperty::triangles);
    ASSERT_FALSE(bare.hasProperty(kavel::GeometryProperty::texCoords));
    kavel::Geometry* decorated = modifier->applyToGeometry(drawless, bare, nullptr);
    ASSERT_NE(decorated, nullptr);
    EXPECT_TRUE(decorated->hasProperty(kavel::GeometryProperty::texCoords));
    const qix::StatePtr property = modifier->getEmbeddedModifier().getClass()->getAttribute("geometryProperty");
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(property->getString(), "texCoords");

    auto* plane = make<kavel::PlaneNodeGenerator>("PlaneNodeGenerator");
    plane->modifiers.append(modifier, false);
    EXPECT_NE(plane->computeGeometry(drawless), nullptr);
    modifier->mapping.set(nullptr, true);
    EXPECT_EQ(modifier->getVertexModifier(bare), nullptr);
    EXPECT_EQ(modifier->applyToGeometry(drawless, bare, nullptr), nullptr);
    EXPECT_EQ(plane->computeGeometry(drawless), nullptr);
    qix::SuccessStatus status;
    EXPECT_TRUE(modifier->checkValidity(status)) << "no message of its own";
}

TEST_F(TextureCoordinates, AUVMappingsHelpersAreItsMasksItselfAndItsMappingUnderItsPlacement)
{
    auto* modifier = makeModifier<kavel::UVMappingNodeModifier>("UVMappingNodeModifier");
    modifier->masks.append(make<kavel::VertexMask>("HorizontalTestVertexMask"), false);
    auto* placement = dynamic_cast<kavel::PositionOrientation3dPlacement*>(modifier->placement.get());
    placement->position.setVector({1.0f, 2.0f, 3.0f}, true);
    typetest::RecordingRenderer recording;
    modifier->addHelpers(recording);
    EXPECT_EQ(recording.helpers.joinIntoString("; "),
              "HorizontalTestVertexMask at (0,0,0); UVMappingNodeModifier at (0,0,0); FieldOfViewPerspectiveFrustum "
              "at (1,2,3)");
    EXPECT_EQ(recording.passCalls.joinIntoString("; "), "pushModel (1,2,3); popModel");

    StackTestRenderer drawn;
    modifier->renderBuiltinHelpers(drawn, false);
    EXPECT_TRUE(drawn.calls.isEmpty()) << "nothing unless selected";
    EXPECT_TRUE(drawn.passCalls.isEmpty());
    modifier->renderBuiltinHelpers(drawn, true);
    ASSERT_FALSE(drawn.lineMatrices.empty()) << "the frustum's outline";
    for (const glm::mat4& m : drawn.lineMatrices)
        EXPECT_EQ(m, placement->getMatrix());
    EXPECT_TRUE(drawn.stack.empty()) << "popped";

    // Without a placement the mapping is added where the node is.
    modifier->placement.set(nullptr, true);
    typetest::RecordingRenderer unplaced;
    modifier->addHelpers(unplaced);
    EXPECT_EQ(unplaced.helpers.joinIntoString("; "),
              "HorizontalTestVertexMask at (0,0,0); UVMappingNodeModifier at (0,0,0); FieldOfViewPerspectiveFrustum "
              "at (0,0,0)");
    EXPECT_TRUE(unplaced.passCalls.isEmpty());
}

TEST_F(TextureCoordinates, AUVCameraMappingProjectsAsTheCameraSeesTheNode)
{
    // A camera at (0, 0, 5) looking down -z at a plane through the origin.
    auto* placement = new kavel::PositionOrientation3dPlacement();
    placement->position.setVector({0.0f, 0.0f, 5.0f}, false);
    auto* camera = make<kavel::AffineCamera>("AffineCamera");
    ASSERT_NE(camera, nullptr);
    camera->placement.set(placement, false);
    const glm::mat4 cameraMatrix = camera->getWorldMatrix();
    const glm::mat4 projection = projectionOf(camera->frustum.get());

    auto* modifier = makeModifier<kavel::UVCameraMappingNodeModifier>("UVCameraMappingNodeModifier");
    modifier->camera.set(camera, true);
    const std::vector<AttributeVertex> vertices = verticesAt(
        {{-1.0f, -1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {-1.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}});
    expectProjected(*modifier, vertices, projection, glm::inverse(cameraMatrix), 1.0f, "a plane alone");
    const std::vector<AttributeVertex> got = probe(*modifier, vertices);
    ASSERT_EQ(got.size(), vertices.size());
    expectVec2(got[4].texCoord, glm::vec2(0.5f), "the origin in the middle of the picture");

    // In a node moved away, as the camera sees the node where it is.
    auto* node = make<kavel::Node>("Node");
    auto* renderer = make<PlacedTestNodeRenderer>("PlacedTestNodeRenderer");
    node->users.append(renderer, false);
    renderer->modifier.set(modifier, false);
    const glm::mat4 world = glm::translate(glm::mat4(1.0f), {0.5f, 0.0f, -1.0f});
    node->worldMatrix.setMatrix(world);
    EXPECT_EQ(modifier->getNodeMatrix(), world);
    expectProjected(*modifier, vertices, projection, glm::inverse(cameraMatrix) * world, 1.0f, "a node moved");
    // The camera follows, frame after frame.
    placement->position.setVector({0.0f, 1.0f, 4.0f}, true);
    expectProjected(*modifier, vertices, projection, glm::inverse(camera->getWorldMatrix()) * world, 1.0f,
                    "the camera moved");
}

TEST_F(TextureCoordinates, TheNodeMatrixIsTheWorldOfTheRenderableOrStageElementTimesTheRenderersPlacement)
{
    auto* modifier = makeModifier<kavel::UVCameraMappingNodeModifier>("UVCameraMappingNodeModifier");
    EXPECT_EQ(modifier->getNodeMatrix(), glm::mat4(1.0f)) << "no owner";

    auto* renderer = make<PlacedTestNodeRenderer>("PlacedTestNodeRenderer");
    auto* placement = new kavel::PositionOrientation3dPlacement();
    placement->position.setVector({0.0f, 2.0f, 0.0f}, false);
    placement->orientation.setAngles({0.0f, 0.5f, 0.0f});
    renderer->placement.set(placement, false);
    renderer->modifier.set(modifier, false);
    const glm::mat4 placed = placement->getMatrix();
    EXPECT_EQ(modifier->getNodeMatrix(), placed) << "the renderer's placement alone";

    auto* node = make<kavel::Node>("Node");
    node->users.append(renderer, false);
    const glm::mat4 world =
        glm::translate(glm::mat4(1.0f), {3.0f, 0.0f, 0.0f}) * glm::scale(glm::mat4(1.0f), glm::vec3(2.0f));
    node->worldMatrix.setMatrix(world);
    const glm::mat4 expected = world * placed;
    const glm::mat4 got = modifier->getNodeMatrix();
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(got[c][r], expected[c][r], 1e-6f) << "world times placement, " << c << ", " << r;
    renderer->placement.set(nullptr, false);
    EXPECT_EQ(modifier->getNodeMatrix(), world) << "a renderer without placement";

    // On a stage element, its world matrix.
    renderer->modifier.take();
    auto* stageElement = make<ModifierHoldingTestStageElement>("ModifierHoldingTestStageElement");
    stageElement->modifier.set(modifier, false);
    const glm::mat4 stageWorld = glm::translate(glm::mat4(1.0f), {0.0f, -1.0f, 7.0f});
    stageElement->worldMatrix.setMatrix(stageWorld);
    EXPECT_EQ(modifier->getNodeMatrix(), stageWorld);
}

TEST_F(TextureCoordinates, AUVCameraMappingNeedsALiveCameraWithAMappingAndLoadsTheFormerName)
{
    auto* modifier = makeModifier<kavel::UVCameraMappingNodeModifier>("UVCameraMappingNodeModifier");
    qix::SuccessStatus status;
    kavel::DummyGraphicsRenderer drawless;
    kavel::Geometry& shape = probeShape();
    EXPECT_FALSE(modifier->checkValidity(status));
    EXPECT_EQ(status.getMessage(), "No selected camera");
    EXPECT_EQ(modifier->getVertexModifier(shape), nullptr);
    EXPECT_EQ(modifier->applyToGeometry(drawless, shape, nullptr), nullptr);

    // An element that projects nothing: none, and no message of its own.
    auto* node = make<kavel::Node>("Node");
    modifier->camera.set(node, true);
    qix::SuccessStatus valid;
    EXPECT_TRUE(modifier->checkValidity(valid)) << valid.getMessage();
    EXPECT_EQ(modifier->getVertexModifier(shape), nullptr);

    // Former documents named the camera "referencedCamera".
    auto* camera = make<kavel::AffineCamera>("AffineCamera");
    qix::StatePtr stored = new qix::State();
    stored->setKind(qix::State::Kind::Variables);
    qix::StatePtr pointer = new qix::State();
    pointer->setNativePointer(camera);
    stored->addVariable("referencedCamera", pointer);
    qix::ExecutionContext context;
    EXPECT_TRUE(modifier->loadFromState(context, *stored));
    EXPECT_EQ(modifier->camera.get(), camera);
    EXPECT_NE(modifier->getVertexModifier(shape), nullptr);
    EXPECT_EQ(modifier->getEmbeddedModifier().mapping.get(), camera->frustum.get());
}

TEST_F(TextureCoordinates, AUVCameraMappingsHelperIsTheCamerasMappingWhereTheCameraIs)
{
    auto* placement = new kavel::PositionOrientation3dPlacement();
    placement->position.setVector({0.0f, 0.0f, 5.0f}, false);
    placement->orientation.setAngles({0.0f, 0.3f, 0.0f});
    auto* camera = make<kavel::AffineCamera>("AffineCamera");
    camera->placement.set(placement, false);
    auto* modifier = makeModifier<kavel::UVCameraMappingNodeModifier>("UVCameraMappingNodeModifier");

    StackTestRenderer drawn;
    // Drawn under some node's matrix.
    drawn.base = glm::translate(glm::mat4(1.0f), {4.0f, -2.0f, 1.0f}) * glm::scale(glm::mat4(1.0f), glm::vec3(3.0f));
    modifier->renderBuiltinHelpers(drawn, true);
    EXPECT_TRUE(drawn.calls.isEmpty()) << "no camera, nothing";
    modifier->camera.set(camera, true);
    modifier->renderBuiltinHelpers(drawn, false);
    EXPECT_TRUE(drawn.calls.isEmpty()) << "nothing unless selected";
    modifier->renderBuiltinHelpers(drawn, true);
    ASSERT_FALSE(drawn.lineMatrices.empty());
    const glm::mat4 expected = camera->getWorldMatrix();
    for (const glm::mat4& m : drawn.lineMatrices)
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                EXPECT_NEAR(m[c][r], expected[c][r], 1e-5f) << c << ", " << r;
    EXPECT_TRUE(drawn.stack.empty()) << "both popped";
}

TEST_F(TextureCoordinates, AUVTransformReframesTheCoordinatesByTheInverseOfItsFrame)
{
    auto* modifier = makeModifier<kavel::UVTransformNodeModifier>("UVTransformNodeModifier");
    ASSERT_NE(modifier, nullptr);
    ASSERT_NE(modifier->frame.get(), nullptr);
    EXPECT_EQ(modifier->frame.get()->getClassName(), "Parametric2dPlacement");
    std::vector<AttributeVertex> vertices(5);
    const glm::vec2 at[] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.25f, 0.75f}, {1.5f, -0.5f}, {0.5f, 0.5f}};
    for (size_t i = 0; i < vertices.size(); ++i)
        vertices[i].texCoord = at[i];
    std::vector<AttributeVertex> got = probe(*modifier, vertices);
    ASSERT_EQ(got.size(), vertices.size());
    for (size_t i = 0; i < got.size(); ++i)
        expectVec2(got[i].texCoord, at[i], "the default frame, vertex " + std::to_string(i));

    ASSERT_TRUE(plugintest::loadText(*modifier, "{frame = => 'Parametric2dPlacement {position = {x=0.25, y=0.6}, "
                                                "rotation = 0.3, scale = {stretch = True, size = {width=0.5, "
                                                "height=0.25, linked=False}}}}"));
    const glm::mat3 inverse = glm::inverse(kavel::mat4ToXYHomography(modifier->frame.get()->getMatrix()));
    ASSERT_FALSE(kavel::isIdentityMatrix(modifier->frame.get()->getMatrix()));
    for (float w : {1.0f, 0.5f})
    {
        modifier->intensity.setValue(w, false);
        got = probe(*modifier, vertices);
        ASSERT_EQ(got.size(), vertices.size());
        for (size_t i = 0; i < got.size(); ++i)
        {
            const glm::vec3 q = inverse * glm::vec3(at[i], 1.0f);
            expectVec2(got[i].texCoord, glm::mix(at[i], glm::vec2(q) / q.z, w),
                       "moved and scaled at w " + std::to_string(w) + ", vertex " + std::to_string(i));
        }
    }
    auto* hosted = dynamic_cast<kavel::UVTransformVertexModifier*>(modifier->getShader());
    ASSERT_NE(hosted, nullptr);
    EXPECT_EQ(hosted->transform.get(), modifier->frame.get()->getTransform2d()->getShaderTransform().get());

    // Without a frame the node draws nothing.
    kavel::DummyGraphicsRenderer drawless;
    modifier->frame.set(nullptr, true);
    EXPECT_EQ(modifier->getVertexModifier(probeShape()), nullptr);
    EXPECT_EQ(modifier->applyToGeometry(drawless, probeShape(), nullptr), nullptr);
}

TEST_F(TextureCoordinates, AUVTransformsFrameMeasuresAgainstTheEmptyCanvas)
{
    auto* modifier = makeModifier<kavel::UVTransformNodeModifier>("UVTransformNodeModifier");
    EXPECT_EQ(modifier->getCanvas(nullptr), &kavel::EmptyCanvas::getInstance());
    EXPECT_EQ(modifier->getPlacementCanvas(nullptr), &kavel::EmptyCanvas::getInstance());
    const kavel::Canvas* placementCanvas = nullptr;
    const kavel::Canvas& canvas = kavel::CanvasProvider::findCanvas(modifier->frame.get(), &placementCanvas);
    EXPECT_EQ(&canvas, &kavel::EmptyCanvas::getInstance());
    EXPECT_EQ(placementCanvas, &kavel::EmptyCanvas::getInstance());
    EXPECT_EQ(canvas.getAspectRatio(), 1.0f);
    const uint64_t fired = modifier->canvasChanged.getCount();
    modifier->invalidateCanvas();
    EXPECT_EQ(modifier->canvasChanged.getCount(), fired + 1);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
