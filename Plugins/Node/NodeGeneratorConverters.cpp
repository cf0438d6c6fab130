#include <Plugins/Node/NodeGeneratorConverters.h>

#include <Plugins/Node/Generator/ReferenceNodeGenerator.h>

#include <KavelSDK/File/CompositeFile.h>
#include <KavelSDK/Graphics/Geometry/DecoratorGeometry.h>
#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Node/Camera.h>
#include <KavelSDK/Node/NodeUser.h>
#include <KavelSDK/Node/PositionOrientationSize3dPlacement.h>

#include <graphics/GraphicsEnumerations.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/core/ClassRegistry.h>

#include <set>

namespace kavel
{
namespace
{
// A new object of the class registered under the name, without owner; none
// when the class is missing or makes something else.
template <class T>
qix::Ref<T> makeNamed(const juce::String& className)
{
    qix::Class* c = qix::findClass(className);
    const qix::Ref<qix::Object> made(c != nullptr ? c->createObject() : nullptr);
    return qix::Ref<T>(qix::Object::castTo<T>(made.get()));
}

// Appends a new object of the named class to the object's owned vector of
// that name; nothing when either is missing.
void appendNamed(qix::Object& holder, const char* vectorName, const juce::String& className)
{
    auto* vector = dynamic_cast<qix::ObjectOwnedVector*>(holder.getVariableByName(vectorName));
    const qix::Ref<qix::Object> made = makeNamed<qix::Object>(className);
    if (vector != nullptr && made.get() != nullptr)
        vector->append(made.get(), true);
}

// The object of the reference, handed over uncounted: the target pointer
// that receives it takes the first count.
template <class T>
T* handOver(qix::Ref<T>& made)
{
    T* object = made.get();
    if (object == nullptr)
        return nullptr;
    object->addReference();
    made = qix::Ref<T>();
    object->release(false);
    return object;
}

int32_t readMainGeometryType(const NodeGenerator& generator)
{
    const qix::Class* c = generator.getClass();
    const juce::String text = c != nullptr ? c->getTextAttribute("mainGeometryType") : juce::String();
    if (text.isEmpty())
        return graphics::GeometryType::triangles;
    const graphics::GeometryType type;
    const qix::EnumerationClass* enumeration = type.getEnumerationClass();
    const int index = enumeration != nullptr ? enumeration->findElementIndex(text) : -1;
    return index >= 0 ? enumeration->getElementValue(index) : graphics::GeometryType::triangles;
}

// Points for a file held by a folder or document named after points or
// particles (as written, lower case), else triangles.
int32_t externalGeometryType(ReferenceNodeGenerator& reference)
{
    const File* file = reference.referencer.address.file.getTarget(true);
    const auto* holder =
        file != nullptr
            ? dynamic_cast<const CompositeFile*>(file->findParentOfClass(CompositeFile::getStaticClass(), -1))
            : nullptr;
    if (holder == nullptr)
        return graphics::GeometryType::triangles;
    const juce::String name = holder->getFriendlyName();
    return name.contains("point") || name.contains("particle") ? graphics::GeometryType::points
                                                               : graphics::GeometryType::triangles;
}
} // namespace

// --- NodeGeneratorToNode ----------------------------------------------------------------------------

Node* NodeGeneratorToNode::convertPointee(qix::ExecutionContext& /*context*/, const NodeGenerator& pointee,
                                          qix::ObjectOwnedPointer& /*targetPointer*/) const
{
    qix::Ref<Node> node = makeNamed<Node>("Node");
    if (node.get() == nullptr)
        return nullptr;
    // The generator itself moves into the node.
    auto& generator = const_cast<NodeGenerator&>(pointee);
    node->label.setValue(generator.label.getValue(), true);
    node->setGenerator(&generator);
    const bool particles = isOfClassNamed(&generator, classes.particlesGenerator);
    if (particles)
        appendNamed(generator, "modifiers", classes.pointAttributesModifier);
    if (const qix::Ref<NodeRenderer> renderer =
            createDefaultNodeRenderer(getMainGeometryType(generator), particles, classes.renderers);
        renderer.get() != nullptr)
        node->users.append(renderer.get(), true);
    if (isOfClassNamed(&generator, classes.sceneGraphGenerator))
        node->placement.set(new PositionOrientationSize3dPlacement(), true);
    return handOver(node);
}

int32_t NodeGeneratorToNode::getMainGeometryType(const NodeGenerator& generator)
{
    // The generators met on the way, so that references that lead back to
    // one of them end the walk.
    std::set<const NodeGenerator*> met;
    const NodeGenerator* current = &generator;
    while (auto* reference = castTo<ReferenceNodeGenerator>(current))
    {
        if (!met.insert(current).second)
            return graphics::GeometryType::triangles;
        auto& address = const_cast<ReferenceNodeGenerator*>(reference)->referencer.address;
        if (address.isExternal())
            return externalGeometryType(*const_cast<ReferenceNodeGenerator*>(reference));
        current = castTo<NodeGenerator>(address.getTarget());
        if (current == nullptr)
            return graphics::GeometryType::triangles;
    }
    return readMainGeometryType(*current);
}

// --- NodeGeneratorToDocument ------------------------------------------------------------------------

Document* NodeGeneratorToDocument::convertPointee(qix::ExecutionContext& /*context*/, const NodeGenerator& pointee,
                                                  qix::ObjectOwnedPointer& /*targetPointer*/) const
{
    const qix::Ref<Node> node = makeNamed<Node>("Node");
    const qix::Ref<Compo> compo = makeNamed<Compo>("Compo");
    if (node.get() == nullptr || compo.get() == nullptr)
        return nullptr;
    auto& generator = const_cast<NodeGenerator&>(pointee);
    const juce::String name = generator.label.getValue();
    if (const qix::Ref<NodeRenderer> surface =
            createDefaultNodeRenderer(graphics::GeometryType::triangles, false, classes.renderers);
        surface.get() != nullptr)
    {
        appendNamed(*surface, "components", classes.diffuseComponent);
        appendNamed(*surface, "components", classes.specularComponent);
        node->users.append(surface.get(), true);
    }
    node->setGenerator(&generator);
    compo->renderables.append(node.get(), true);
    compo->cameras.append(new AffineCamera(), true);
    qix::Ref<Document> document(Document::createDocumentFor(compo.get(), name));
    return handOver(document);
}

// --- NodeGeneratorToOwnedNodeGenerator --------------------------------------------------------------

OwnedNodeGenerator* NodeGeneratorToOwnedNodeGenerator::convertPointee(qix::ExecutionContext& /*context*/,
                                                                      const NodeGenerator& pointee,
                                                                      qix::ObjectOwnedPointer& /*targetPointer*/) const
{
    qix::Ref<OwnedNodeGenerator> owned(new OwnedNodeGenerator());
    pointee.colorLabel.copyTo(owned->colorLabel);
    owned->label.setValue(pointee.label.getValue(), true);
    auto& generator = const_cast<NodeGenerator&>(pointee);
    auto* decorator = castTo<DecoratorGeometry>(generator.getGeometry());
    auto* mesh = decorator != nullptr ? castTo<BufferArrayGeometry>(decorator->geometry.get()) : nullptr;
    if (mesh != nullptr)
    {
        if (auto* parametric = castTo<ParametricGeometry>(mesh))
            parametric->ensureUpToDate();
        owned->geometry.appendGeometry(*mesh, glm::mat4(1.0f));
    }
    return handOver(owned);
}
} // namespace kavel
