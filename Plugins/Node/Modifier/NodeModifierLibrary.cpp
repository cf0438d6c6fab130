#include <Plugins/Node/Modifier/NodeModifierLibrary.h>

#include <Plugins/Node/Modifier/Attribute/NodeModifierAttributeLibrary.h>
#include <Plugins/Node/Modifier/Distort/NodeModifierDistortLibrary.h>
#include <Plugins/Node/Modifier/Operator/NodeModifierOperatorLibrary.h>
#include <Plugins/Node/Modifier/ReferentialModifier.h>
#include <Plugins/Node/Modifier/Utility/NodeModifierUtilityLibrary.h>

namespace kavel
{
// The referential modifiers and their class generator are declared after
// the sub-registries, whose classes they build on.
NodeModifierLibrary::NodeModifierLibrary()
{
    addSubLibrary(createNodeModifierAttributeLibrary());
    addSubLibrary(createNodeModifierDistortLibrary());
    addSubLibrary(createNodeModifierOperatorLibrary());
    addSubLibrary(createNodeModifierUtilityLibrary());
    declare<ReferentialModifier>();
    declare<ReferentialVertexModifier>();
    declare<ReferentialNodeModifier>();
}

// Last made first: the class generator, which bears its class's name and
// went in right after it, the three classes, then the sub-registries.
NodeModifierLibrary::~NodeModifierLibrary()
{
    while (!getClasses().empty())
    {
        qix::Class* last = getClasses().back();
        undeclareClassGenerator(last->getName());
        undeclareClass(last);
    }
    for (const char* name : {"Utility", "Operator", "Distort", "Attribute"})
        removeSubLibrary(juce::String(name));
    removeEverything();
}

qix::Library* createNodeModifierLibrary()
{
    return new NodeModifierLibrary();
}
} // namespace kavel
