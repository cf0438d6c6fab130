#include <Plugins/Tool/ToolLibrary.h>

#include <Plugins/Tool/Animation/ToolAnimationLibrary.h>
#include <Plugins/Tool/DecomposeTimeTool.h>
#include <Plugins/Tool/Function/ToolFunctionLibrary.h>
#include <Plugins/Tool/Instantiator/ToolInstantiatorLibrary.h>
#include <Plugins/Tool/Link/ToolLinkLibrary.h>
#include <Plugins/Tool/Memory/ToolMemoryLibrary.h>
#include <Plugins/Tool/Parameter/ToolParameterLibrary.h>
#include <Plugins/Tool/Script/ToolScriptLibrary.h>

namespace kavel
{
const juce::StringArray& ToolLibrary::getSubLibraryNames()
{
    static const juce::StringArray names{"Link",      "Parameter",    "Function", "Memory",
                                         "Animation", "Instantiator", "Script"};
    return names;
}

// The whole tree exists once the sub-registries are added: each makes its
// own sub-registries and declares its classes as it is made.
ToolLibrary::ToolLibrary()
{
    try
    {
        addSubLibrary(createToolLinkLibrary());
        addSubLibrary(createToolParameterLibrary());
        addSubLibrary(createToolFunctionLibrary());
        addSubLibrary(createToolMemoryLibrary());
        addSubLibrary(createToolAnimationLibrary());
        addSubLibrary(createToolInstantiatorLibrary());
        addSubLibrary(createToolScriptLibrary());
        declare<DecomposeTimeTool>();
    }
    catch (...)
    {
        tearDown();
        throw;
    }
}

ToolLibrary::~ToolLibrary()
{
    tearDown();
}

// The tool first, then the sub-registries by name, last made first.
void ToolLibrary::tearDown()
{
    if (qix::Class* decomposeTime = DecomposeTimeTool::getStaticClass())
        undeclareClass(decomposeTime);
    const juce::StringArray& names = getSubLibraryNames();
    for (int i = names.size(); --i >= 0;)
        removeSubLibrary(names[i]);
    removeEverything();
}

juce::String ToolLibrary::getLocalizedName(const juce::String& language) const
{
    return language == "us-en" ? juce::String("Tools") : juce::String();
}

PluginLibrary* createToolLibrary()
{
    return new ToolLibrary();
}
} // namespace kavel
