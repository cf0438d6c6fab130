#pragma once

#include <qix/ClassRegistry.h>
#include <qix/Library.h>

#include <vector>

namespace graphics
{
// A module registry of the graphics library: it remembers the order of its
// declarations, classes and class generators alike, and undoes them in
// exactly the reverse order.
class GraphicsModuleLibrary : public qix::Library
{
protected:
    void declare(const juce::String& name, qix::Class* classObject)
    {
        declareClass(name, classObject);
        declarations.push_back({classObject, {}});
    }

    void declareGenerator(const juce::String& name, qix::ClassGenerator* generator)
    {
        declareClassGenerator(name, generator);
        declarations.push_back({nullptr, name});
    }

    // Called by the destructors of derived registries while their class
    // objects are still theirs.
    void undoDeclarations()
    {
        while (!declarations.empty())
        {
            const Declaration last = declarations.back();
            declarations.pop_back();
            if (last.classObject != nullptr)
                undeclareClass(last.classObject);
            else
                undeclareClassGenerator(last.generatorName);
        }
    }

private:
    struct Declaration
    {
        qix::Class* classObject;
        juce::String generatorName;
    };
    std::vector<Declaration> declarations;
};
} // namespace graphics
