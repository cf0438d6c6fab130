#pragma once

#include <KavelSDK/File/Document.h>
#include <KavelSDK/Node/Node.h>
#include <KavelSDK/Node/NodeGenerator.h>

#include <qix/containers/ObjectConverter.h>

namespace kavel
{
using NodeGeneratorToNodeBase = qix::OwnedPointerConverter<NodeGenerator, Node>;

// The classes of other modules that the conversions make or recognise, by
// name: a part whose class is not registered is left out.
struct NodeConversionClasses
{
    DefaultNodeRendererClasses renderers;
    juce::String particlesGenerator{"ParticlesNodeGenerator"};
    juce::String pointAttributesModifier{"PointAttributesNodeModifier"};
    juce::String sceneGraphGenerator{"ReferencedScene3dGraphNodeGenerator"};
    juce::String diffuseComponent{"DiffuseSurfaceComponent"};
    juce::String specularComponent{"SpecularSurfaceComponent"};
};
using NodeGeneratorToOwnedNodeGeneratorBase = qix::OwnedPointerConverter<NodeGenerator, OwnedNodeGenerator>;

// The converter base whose target is a document of a layer generator, the
// kind of document a composition lies in.
class NodeGeneratorToDocumentBase : public qix::OwnedPointerConverter<NodeGenerator, Document>
{
public:
    using QixThisClass = NodeGeneratorToDocumentBase;
    static juce::String getClassExpression()
    {
        return "OwnedPointerConverter({sourcePointed=NodeGenerator, targetPointed=Document(LayerGenerator)})";
    }
};

// Makes a node of a generator: the generator itself (not a copy) becomes the
// node's, and the node gets the renderer that fits the generator's main
// geometry type. The renderer, particle and scene classes are found by name:
// a part whose class is not registered is left out.
class NodeGeneratorToNode : public NodeGeneratorToNodeBase
{
public:
    Node* convertPointee(qix::ExecutionContext& context, const NodeGenerator& pointee,
                         qix::ObjectOwnedPointer& targetPointer) const override;

    // A graphics::GeometryType value: the class attribute "mainGeometryType"
    // of the generator, or of the generator that internal references lead to;
    // for an external reference, points when the folder or document holding
    // its file is named after points or particles. Triangles whenever a link
    // is missing, and for references that lead back to one met already.
    static int32_t getMainGeometryType(const NodeGenerator& generator);

    NodeConversionClasses classes;

    QIX_CLASS(NodeGeneratorToNode, NodeGeneratorToNodeBase)
};

// Makes a document of a lit composition holding a node of the generator,
// seen by one camera, the document named after the generator's label.
class NodeGeneratorToDocument : public NodeGeneratorToDocumentBase
{
public:
    Document* convertPointee(qix::ExecutionContext& context, const NodeGenerator& pointee,
                             qix::ObjectOwnedPointer& targetPointer) const override;

    NodeConversionClasses classes;

    QIX_CLASS(NodeGeneratorToDocument, NodeGeneratorToDocumentBase)
};

// Makes a self-contained generator holding a copy of the generator's current
// mesh, before placement and modifiers; the source stays as it is.
class NodeGeneratorToOwnedNodeGenerator : public NodeGeneratorToOwnedNodeGeneratorBase
{
public:
    OwnedNodeGenerator* convertPointee(qix::ExecutionContext& context, const NodeGenerator& pointee,
                                       qix::ObjectOwnedPointer& targetPointer) const override;

    QIX_CLASS(NodeGeneratorToOwnedNodeGenerator, NodeGeneratorToOwnedNodeGeneratorBase)
};
} // namespace kavel
