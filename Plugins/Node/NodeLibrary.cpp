#include <Plugins/Node/NodeLibrary.h>

#include <Plugins/Node/Collider/NodeColliderLibrary.h>
#include <Plugins/Node/DirectionalMap/NodeDirectionalMapLibrary.h>
#include <Plugins/Node/FileFormat/NodeFileFormatLibrary.h>
#include <Plugins/Node/Generator/NodeGeneratorLibrary.h>
#include <Plugins/Node/Generator/ReferencedGeometryNodeGenerator.h>
#include <Plugins/Node/Light/NodeLightLibrary.h>
#include <Plugins/Node/Mapping/NodeMappingLibrary.h>
#include <Plugins/Node/Mask/NodeMaskLibrary.h>
#include <Plugins/Node/Modifier/NodeModifierLibrary.h>
#include <Plugins/Node/NodeGeneratorConverters.h>
#include <Plugins/Node/Particle/NodeParticleLibrary.h>
#include <Plugins/Node/Placement/NodePlacementLibrary.h>
#include <Plugins/Node/ReferentialChoice.h>
#include <Plugins/Node/Renderer/NodeRendererLibrary.h>
#include <Plugins/Node/Sampler/NodeSamplerLibrary.h>

namespace kavel
{
const juce::StringArray& NodeLibrary::getSubLibraryNames()
{
    static const juce::StringArray names{"Sampler",  "Collider",  "Particle",       "Generator",
                                         "Mask",     "Modifier",  "DirectionalMap", "Light",
                                         "Renderer", "Placement", "Mapping",        "FileFormat"};
    return names;
}

// The converters come after the sub-registries, once the classes they make
// are declared; the file converter is the third.
NodeLibrary::NodeLibrary()
{
    declare<ReferentialChoice>();
    addSubLibrary(createNodeSamplerLibrary());
    addSubLibrary(createNodeColliderLibrary());
    addSubLibrary(createNodeParticleLibrary());
    addSubLibrary(createNodeGeneratorLibrary());
    addSubLibrary(createNodeMaskLibrary());
    addSubLibrary(createNodeModifierLibrary());
    addSubLibrary(createNodeDirectionalMapLibrary());
    addSubLibrary(createNodeLightLibrary());
    addSubLibrary(createNodeRendererLibrary());
    addSubLibrary(createNodePlacementLibrary());
    addSubLibrary(createNodeMappingLibrary());
    addSubLibrary(createNodeFileFormatLibrary());
    declare<NodeGeneratorToNode>();
    declare<NodeGeneratorToDocument>();
    declare<FileToReferencedGeometryNodeGenerator>();
    declare<NodeGeneratorToOwnedNodeGenerator>();
}

NodeLibrary::~NodeLibrary()
{
    // The converters go before the sub-registries, unlike the library
    // base's own order.
    for (const char* name : {"NodeGeneratorToOwnedNodeGenerator", "FileToReferencedGeometryNodeGenerator",
                             "NodeGeneratorToDocument", "NodeGeneratorToNode"})
        for (qix::Class* classObject : getClasses())
            if (classObject->getName() == name)
            {
                undeclareClass(classObject);
                break;
            }
    const juce::StringArray& names = getSubLibraryNames();
    for (int i = names.size(); --i >= 0;)
        removeSubLibrary(names[i]);
    removeEverything();
}

juce::String NodeLibrary::getLocalizedName(const juce::String& language) const
{
    return language == "us-en" ? juce::String("Node Library") : juce::String();
}

PluginLibrary* createNodeLibrary()
{
    return new NodeLibrary();
}
} // namespace kavel
