#pragma once

#include <KavelSDK/KavelSDKLibrary.h>

#include <graphics/GraphicsLibrary.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/State.h>
#include <qix/core/StateTextParser.h>
#include <qix/runtime/CoreLibrary.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzzsupport
{
// The fuzzer's bytes read as state text the way a stored file is: decoded to
// UTF-8 first (bytes that are not UTF-8 read as Windows-1252), then parsed;
// none when they do not parse.
inline qix::StatePtr parseFuzzState(qix::ExecutionContext& context, const uint8_t* data, size_t size)
{
    const std::string text = qix::decodeStateText(data, size);
    return qix::State::parse(context, juce::String::fromUTF8(text.data(), static_cast<int>(text.size())), "fuzz");
}

// The SDK's registries, made once for the process, and the concrete classes
// and template families of one module of it (its library path, such as
// "KavelSDK/Node"). The registry is walked, so that classes and families the
// module gains join the run; a module too small to choose from aborts.
struct ModuleClasses
{
    explicit ModuleClasses(const char* modulePath)
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(graphics::createGraphicsLibrary());
        qix::TopLevelLibrary::getInstance().addSubLibrary(kavel::createKavelSDKLibrary());
        const qix::Library* module = qix::TopLevelLibrary::getInstance().findLibraryByPath(modulePath);
        if (module == nullptr)
            std::abort();
        for (qix::Class* c : module->getClasses())
            if (!c->isAbstract())
                classes.push_back(c);
        families = module->getClassGeneratorNames();
        if (classes.size() < 2 || families.isEmpty())
            std::abort();
    }
    std::vector<qix::Class*> classes;
    juce::StringArray families;
};

// The class a module's harness loads: the first byte chooses one of the
// module's concrete classes or one of its template families; for a family,
// the text up to the first line break is the argument class
// ("Family(argument)"), as documents name such classes. Moves data and size
// past what it read; none when the input is empty or the family refuses the
// argument.
inline qix::Class* chooseModuleClass(const std::vector<qix::Class*>& classes, const juce::StringArray& families,
                                     const uint8_t*& data, size_t& size)
{
    if (size == 0)
        return nullptr;
    const size_t choices = classes.size() + static_cast<size_t>(families.size());
    const size_t choice = data[0] % choices;
    ++data;
    --size;
    if (choice < classes.size())
        return classes[choice];
    const uint8_t* end = std::find(data, data + size, static_cast<uint8_t>('\n'));
    // Read as the state text is: UTF-8, else Windows-1252.
    const std::string decoded = qix::decodeStateText(data, static_cast<size_t>(end - data));
    const juce::String argument = juce::String::fromUTF8(decoded.data(), static_cast<int>(decoded.size()));
    const size_t used = static_cast<size_t>(end - data) + (end < data + size ? 1 : 0);
    data += used;
    size -= used;
    return qix::findClass(families[static_cast<int>(choice - classes.size())] + "(" + argument + ")");
}
} // namespace fuzzsupport
