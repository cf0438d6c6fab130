#include <KavelSDK/Graphics/GraphicsStandardResources.h>

#include <KavelSDK/Type/VectorMath.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/File/File.h>
#include <KavelSDK/File/Scene3dGraph.h>
#include <KavelSDK/Graphics/Transform2d.h>
#include <KavelSDK/Node/NodeGenerator.h>

#include <qix/containers/ObjectConverter.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/Class.h>
#include <qix/core/ClassRegistry.h>
#include <qix/runtime/Service.h>

#include <glm/mat4x4.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kavel
{
namespace
{
// Indexed by BlendingMode value: the mode's name with a capital initial and
// "BlendingModeTechnique"; passThrough draws with no technique.
const char* const techniqueClassNames[GraphicsStandardResources::numBlendingModes] = {
    nullptr,
    "ReplaceBlendingModeTechnique",
    "NormalBlendingModeTechnique",
    "DissolveBlendingModeTechnique",
    "DarkenBlendingModeTechnique",
    "MultiplyBlendingModeTechnique",
    "ColorBurnBlendingModeTechnique",
    "LinearBurnBlendingModeTechnique",
    "DarkerColorBlendingModeTechnique",
    "LightenBlendingModeTechnique",
    "ScreenBlendingModeTechnique",
    "ColorDodgeBlendingModeTechnique",
    "LinearDodgeBlendingModeTechnique",
    "LighterColorBlendingModeTechnique",
    "OverlayBlendingModeTechnique",
    "SoftLightBlendingModeTechnique",
    "HardLightBlendingModeTechnique",
    "VividLightBlendingModeTechnique",
    "LinearLightBlendingModeTechnique",
    "PinLightBlendingModeTechnique",
    "HardMixBlendingModeTechnique",
    "DifferenceBlendingModeTechnique",
    "ExclusionBlendingModeTechnique",
    "SubtractBlendingModeTechnique",
    "DivideBlendingModeTechnique",
    "HueBlendingModeTechnique",
    "SaturationBlendingModeTechnique",
    "ColorBlendingModeTechnique",
    "LuminosityBlendingModeTechnique",
    "AlphaBlendingModeTechnique",
};

constexpr glm::vec3 zero3(0.0f);
constexpr glm::vec2 zero2(0.0f);
constexpr glm::vec3 facing(0.0f, 0.0f, 1.0f);

// The unit square cut into n x n cells: "Grid" as one triangle strip per
// row of cells, "Wireframe" as the n + 1 row lines then the n + 1 column lines.
void buildGrid(OwnedBufferArrayGeometry& geometry, uint32_t n)
{
    const uint32_t side = n + 1;
    const float cells = static_cast<float>(n);
    geometry.reserveVertices(static_cast<uint64_t>(side) * side, true, true, true);
    for (uint32_t r = 0; r <= n; ++r)
        for (uint32_t c = 0; c <= n; ++c)
        {
            const glm::vec2 at(static_cast<float>(c) / cells, static_cast<float>(r) / cells);
            geometry.addVertex(glm::vec3(at, 0.0f), facing, at);
        }

    geometry.addPrimitive("Grid", graphics::PrimitiveType::triangleStrip, 2ull * n * side);
    for (uint32_t r = 0; r <= n; ++r)
    {
        geometry.restartPrimitive();
        if (r < n)
            for (uint32_t v = r * side; v < (r + 1) * side; ++v)
            {
                geometry.addIndex(v);
                geometry.addIndex(v + side);
            }
    }

    geometry.addPrimitive("Wireframe", graphics::PrimitiveType::lineStrip, static_cast<uint64_t>(side) * side);
    for (uint32_t r = 0; r <= n; ++r)
    {
        geometry.restartPrimitive();
        for (uint32_t c = 0; c <= n; ++c)
            geometry.addIndex(side * r + c);
    }
    for (uint32_t c = 0; c <= n; ++c)
    {
        geometry.restartPrimitive();
        for (uint32_t r = 0; r <= n; ++r)
            geometry.addIndex(side * r + c);
    }
}

void buildPoint(OwnedBufferArrayGeometry& geometry)
{
    geometry.reserveVertices(1, true, true, true);
    geometry.addVertex(zero3, zero3, zero2);
}

void buildLine(OwnedBufferArrayGeometry& geometry)
{
    geometry.reserveVertices(2, true, true, true);
    geometry.addVertex(zero3, zero3, zero2);
    geometry.addVertex(glm::vec3(1.0f, 0.0f, 0.0f), zero3, zero2);
}

// x runs over the turn, y is the radius: drawn under the spherical-to-
// Cartesian modifier.
void buildArc(OwnedBufferArrayGeometry& geometry)
{
    constexpr uint32_t count = 360;
    geometry.reserveVertices(count, true, true, true);
    for (uint32_t i = 0; i < count; ++i)
        geometry.addVertex(glm::vec3(static_cast<float>(i) / static_cast<float>(count - 1), 1.0f, 0.0f), zero3, zero2);
}

void buildTriangle(OwnedBufferArrayGeometry& geometry)
{
    geometry.reserveVertices(3, true, true, true);
    geometry.addPrimitive("Triangle", graphics::PrimitiveType::triangles, 3);
    geometry.addVertexAndIndex(glm::vec3(0.0f, 1.0f, 0.0f), facing, glm::vec2(0.0f, 1.0f));
    geometry.addVertexAndIndex(glm::vec3(1.0f, 0.0f, 0.0f), facing, glm::vec2(1.0f, 0.0f));
    geometry.addVertexAndIndex(zero3, facing, zero2);
}

// Unit circles in the XY, XZ and YZ planes, interleaved vertex by vertex.
void buildAxisCircles(OwnedBufferArrayGeometry& geometry)
{
    constexpr uint32_t count = 100;
    geometry.reserveVertices(3 * count, true, true, true);
    for (uint32_t i = 0; i < count; ++i)
    {
        const double angle = 2.0 * std::numbers::pi * i / count;
        const auto c = static_cast<float>(std::cos(angle));
        const auto s = static_cast<float>(std::sin(angle));
        const glm::vec2 texCoord(c, s);
        geometry.addVertex(glm::vec3(c, s, 0.0f), facing, texCoord);
        geometry.addVertex(glm::vec3(c, 0.0f, s), glm::vec3(0.0f, 1.0f, 0.0f), texCoord);
        geometry.addVertex(glm::vec3(0.0f, c, s), glm::vec3(1.0f, 0.0f, 0.0f), texCoord);
    }
    const char* const names[] = {"x", "y", "z"};
    for (uint32_t axis = 0; axis < 3; ++axis)
    {
        geometry.beginLineStrip(names[axis], count);
        for (uint32_t i = 0; i < count; ++i)
            geometry.addIndex(3 * i + axis);
        if (axis == 0)
            geometry.endPrimitive();
        else
            geometry.endClosedLineStrip();
    }
}

// A fan around the centre over 31 rim segments; the last rim vertex lies on
// the first.
void buildDisc(OwnedBufferArrayGeometry& geometry)
{
    constexpr uint32_t segments = 31;
    geometry.reserveVertices(segments + 2, true, true, true);
    geometry.addVertex(zero3, facing, glm::vec2(0.5f, 0.5f));
    for (uint32_t i = 0; i <= segments; ++i)
    {
        const double angle = 2.0 * std::numbers::pi * i / segments;
        const auto c = static_cast<float>(std::cos(angle));
        const auto s = static_cast<float>(std::sin(angle));
        geometry.addVertex(glm::vec3(c, s, 0.0f), facing, glm::vec2(c, s));
    }
    geometry.addPrimitive("Plain Circle", graphics::PrimitiveType::triangleFan, segments + 2);
    for (uint32_t i = 0; i < segments + 2; ++i)
        geometry.addIndex(i);
    geometry.endPrimitive();
}

} // namespace

GraphicsStandardResources::GraphicsStandardResources()
{
    textureShader.opacity.setValue(1.0, false);
    fullMaskTexture.opacity.setValue(1.0, false);

    buildPoint(pointGeometry);
    buildLine(lineGeometry);
    buildGrid(grid1Geometry, 1);
    buildGrid(grid4Geometry, 4);
    buildGrid(grid20Geometry, 20);
    buildGrid(grid32Geometry, 32);
    buildGrid(grid100Geometry, 100);
    buildGrid(grid250Geometry, 250);
    buildArc(arcGeometry);
    buildTriangle(triangleGeometry);
    buildAxisCircles(axisCirclesGeometry);
    buildDisc(discGeometry);

    transparentTexture.color.setValue(0.0, 0.0, 0.0, 0.0);
    blackTexture.color.setValue(0.0, 0.0, 0.0, 1.0);
    whiteTexture.color.setValue(1.0, 1.0, 1.0, 1.0);

    qix::Object* const owned[] = {
        &transform2dVertexModifier, &uniformColorShader, &textureShader, &sphericalToCartesianVertexModifier,
        &transparentTexture,        &whiteTexture,       &blackTexture,  &fullMaskTexture,
        &modifyPositionTexture,     &textureWithOpacity, &emptyDepthMap, &fullVertexMask};
    for (qix::Object* member : owned)
        member->setOwner(this);
}

namespace
{
void dropHelperGenerator(OwnedNodeGenerator* generator)
{
    generator->deactivateAndUnload();
    generator->detach();
    delete generator;
}
} // namespace

GraphicsStandardResources::~GraphicsStandardResources()
{
    blendingModeTechniques.clear();
    for (auto& [classObject, generator] : helperGeometries)
        dropHelperGenerator(generator);
    helperGeometries.clear();
}

bool GraphicsStandardResources::storeHelperGeometry(const qix::Class* classObject, OwnedNodeGenerator* generator)
{
    if (classObject == nullptr || generator == nullptr)
        return false;
    OwnedNodeGenerator*& stored = helperGeometries[classObject];
    if (stored == generator)
        return true;
    if (stored != nullptr)
        dropHelperGenerator(stored);
    generator->setOwner(this);
    stored = generator;
    return true;
}

GraphicsStandardResources* GraphicsStandardResources::getInstance()
{
    qix::Service* service = qix::getCurrentService();
    if (service == nullptr)
        return nullptr;
    auto* pointer = dynamic_cast<qix::ObjectOwnedPointer*>(service->getVariableByName("standardResources"));
    if (pointer == nullptr)
        return nullptr;
    return dynamic_cast<GraphicsStandardResources*>(pointer->get());
}

const char* GraphicsStandardResources::getTechniqueClassName(int mode)
{
    return mode >= 0 && mode < numBlendingModes ? techniqueClassNames[mode] : nullptr;
}

BlendingModeTechnique* GraphicsStandardResources::getBlendingModeTechnique(int mode)
{
    // Negative values name no mode, and no entry is made for them.
    if (mode < 0)
        return nullptr;
    const auto index = static_cast<size_t>(mode);
    if (blendingModeTechniques.size() <= index)
        blendingModeTechniques.resize(index + 1);
    if (blendingModeTechniques[index])
        return blendingModeTechniques[index].get();

    const char* name = getTechniqueClassName(mode);
    if (name == nullptr)
        return nullptr;
    qix::Class* classObject = qix::findClass(name);
    if (classObject == nullptr)
        return nullptr;
    qix::Object* made = classObject->createObject();
    auto* technique = dynamic_cast<BlendingModeTechnique*>(made);
    if (technique == nullptr)
    {
        // A class of that name that is no technique: nothing is kept.
        qix::Ref<qix::Object> discard(made);
        return nullptr;
    }
    technique->setOwner(this);
    blendingModeTechniques[index].reset(technique);
    return technique;
}

Geometry* GraphicsStandardResources::getHelperGeometry(const qix::Class* classObject)
{
    if (classObject == nullptr)
        return nullptr;
    OwnedNodeGenerator* generator = nullptr;
    if (const auto stored = helperGeometries.find(classObject); stored != helperGeometries.end())
        generator = stored->second;
    else
    {
        generator = readHelperModel(classObject);
        if (generator == nullptr)
            return nullptr;
    }
    if (Geometry* geometry = generator->getGeometry())
        return geometry;
    if (const FrameInformation* frame = generator->getFrameInformation())
        generator->callUpdate(*frame);
    return generator->getGeometry();
}

OwnedNodeGenerator* GraphicsStandardResources::readHelperModel(const qix::Class* classObject)
{
    auto* root = dynamic_cast<DataRootDirectory*>(findDataRootDirectory(this));
    if (root == nullptr)
        return nullptr;
    File* model = nullptr;
    for (const qix::Class* c = classObject; c != nullptr && model == nullptr;
         c = const_cast<qix::Class*>(c)->getBaseClass())
        model = root->findFile("Velmora/Helper/" + c->getName() + ".fbx", this);
    // Reading a model takes the 3D file support; without it nothing is kept,
    // so that a later call looks again.
    if (model == nullptr || qix::findClass(sceneFileGeneratorClass) == nullptr)
        return nullptr;

    qix::OwnedPointer<Scene3dGraph> graph;
    if (!qix::ObjectConverters::getInstance().convert(*model, graph) || graph.get() == nullptr)
        return nullptr;
    auto* generator = new OwnedNodeGenerator();
    generator->setOwner(this);
    juce::String message;
    bool extracted = graph->load(message, nullptr);
    if (extracted)
    {
        message.clear();
        GeometryExtractorScene3dGraphVisitor extractor(&generator->geometry);
        extracted = extractor.visit(*graph.get(), message);
        graph->unload();
    }
    graph.set(nullptr, false);
    if (!extracted)
    {
        qix::getCurrentExecutionContext().error(message);
        generator->setOwner(nullptr);
        delete generator;
        return nullptr;
    }
    generator->preloadAndActivate(findEngine(this), false);
    storeHelperGeometry(classObject, generator);
    return generator;
}

TextureFragmentColorShader* GraphicsStandardResources::getTextureShader(Texture* texture, float opacity)
{
    textureShader.texture.set(texture, true);
    textureShader.opacity.setValue(opacity < 0.0f ? 0.0 : static_cast<double>(opacity), true);
    return &textureShader;
}

UniformFragmentColorShader* GraphicsStandardResources::getUniformColorShader(const glm::vec4& color)
{
    uniformColorShader.color.setValue(color.r, color.g, color.b, std::clamp(static_cast<double>(color.a), 0.0, 1.0));
    return &uniformColorShader;
}

Texture* GraphicsStandardResources::getTransformedTexture(Texture* texture, Transform2d* transform,
                                                          const FrameWrapModes& wrapModes, double opacity)
{
    Texture* decorated = texture;
    if (transform != nullptr && !isIdentityMatrix(transform->getHomogeneousMatrix()))
    {
        modifyPositionTexture.transform.set(transform->getInverse().get(), true);
        if (&wrapModes != &modifyPositionTexture.wrapModes)
            wrapModes.copyTo(modifyPositionTexture.wrapModes);
        modifyPositionTexture.inputTexture.set(texture, true);
        modifyPositionTexture.maskTexture.set(&whiteTexture, true);
        modifyPositionTexture.clearHelpers();
        if (texture != nullptr)
            modifyPositionTexture.addHelpersFrom(texture);
        decorated = &modifyPositionTexture;
    }
    textureWithOpacity.setDecoratedTextureWithOpacity(decorated, opacity, true);
    return &textureWithOpacity;
}

void GraphicsStandardResources::releaseTechniques(graphics::GraphicsContext& context)
{
    for (const std::unique_ptr<BlendingModeTechnique>& technique : blendingModeTechniques)
        if (technique)
            technique->release(context);
}
} // namespace kavel
