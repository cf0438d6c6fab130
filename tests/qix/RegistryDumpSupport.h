#pragma once

// A text listing of every class a library tree declares: per module its
// classes in declaration order (name, base, abstract flag, version, friendly
// name, attributes in order as state text, members with their class, flags
// and attributes in order, enumeration elements) and then its generators.

#include <qix/Class.h>
#include <qix/Enumeration.h>
#include <qix/Library.h>
#include <qix/State.h>

namespace registrydump
{
inline void dumpAttributes(const qix::StateMap& attributes, const juce::String& indent, juce::String& out)
{
    for (int i = 0; i < attributes.size(); ++i)
    {
        const qix::StatePtr& state = attributes.getEntryState(i);
        out << indent << "attribute " << attributes.getEntryName(i) << " = "
            << (state != nullptr ? state->toText().trimEnd() : juce::String("<null>")) << "\n";
    }
}

inline void dumpClass(qix::Class& c, juce::String& out)
{
    const qix::Class* base = c.getBaseClassIfKnown();
    out << "  class " << c.getName() << " : " << (base != nullptr ? base->getName() : juce::String("-"))
        << (c.isAbstract() ? " abstract" : "") << " version " << c.getVersion() << " \"" << c.getFriendlyName()
        << "\"\n";
    dumpAttributes(c.getAttributes(), "    ", out);
    for (int i = 0; i < c.getNumVariables(); ++i)
    {
        const qix::VariableSignature* v = c.getVariableDeclaration(i);
        out << "    member " << v->name << " : "
            << (v->declaredClass != nullptr ? v->declaredClass->getName() : juce::String("<null>"))
            << (v->readOnly ? " read-only" : "") << "\n";
        dumpAttributes(v->attributes, "      ", out);
    }
    if (auto* e = dynamic_cast<qix::EnumerationClass*>(&c); e != nullptr && e->hasElementList())
        for (int i = 0; i < e->getNumElements(); ++i)
            out << "    element " << e->getElementName(i) << " = " << e->getElementValue(i) << " \""
                << e->getElementDisplayText(i) << "\"\n";
}

inline void dumpLibrary(qix::Library& library, const juce::String& path, juce::String& out)
{
    out << "library " << path << "\n";
    for (qix::Class* c : library.getClasses())
        dumpClass(*c, out);
    for (const auto& name : library.getClassGeneratorNames())
        out << "  generator " << name << "\n";
    for (int i = 0; i < library.getNumSubLibraries(); ++i)
    {
        qix::Library* sub = library.getSubLibrary(i);
        dumpLibrary(*sub, path + "/" + sub->getName(), out);
    }
}

inline juce::String dumpRegistry(qix::Library& top)
{
    juce::String out;
    for (int i = 0; i < top.getNumSubLibraries(); ++i)
        dumpLibrary(*top.getSubLibrary(i), top.getSubLibrary(i)->getName(), out);
    return out;
}
} // namespace registrydump
