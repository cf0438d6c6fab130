#pragma once

#include <KavelSDK/File/FileReference.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/View.h>
#include <qix/values/Enumeration.h>

namespace kavel
{
// Where an addressed element lies: held by an owned pointer of the same
// document, or as the content of another document.
class ElementReferenceLocation : public qix::Enumeration
{
public:
    enum : int32_t
    {
        internal = 0,
        external = 1
    };

    QIX_ENUMERATION(ElementReferenceLocation, .elements = {{"internal", internal}, {"external", external}})
};

// Where an element is to be found: the element held by an owned pointer of
// the same document ("internal"), or the content element of the document a
// file reference names ("external"). The address observes the owned pointer
// it designates and keeps `target` up to date with what that pointer holds.
//
// Every address carries all four variables. The plain class declares the
// first two; the classes ElementAddress(T) also declare `file`, a
// FileReference(T), and `target`, a read-only WeakPointer(T), and carry T as
// their class attribute "element".
//
// An address lives in one object space and runs on that space's service
// thread: it registers as a user of its file on the data service's thread only,
// and follows its owned pointer on the data and rendering services' threads.
class ElementAddress : public qix::Object, public qix::View
{
public:
    ElementAddress();
    ~ElementAddress() override;

    ElementReferenceLocation location;
    qix::WeakPointer<qix::ObjectOwnedPointer> elementPointer;
    // Declared by the classes ElementAddress(T) only.
    FileReference file;
    qix::ObjectWeakPointer target;

    bool isExternal() const noexcept { return location.getValue() == ElementReferenceLocation::external; }

    // Points the file reference at the file and makes the address external.
    void setExternalFile(File* externalFile);
    // Empties the file reference, designates the owned pointer (or none) and
    // makes the address internal.
    void setInternalElement(qix::ObjectOwnedPointer* pointer);
    // Brings `elementPointer` (external addresses) and `target` up to date.
    void refresh();
    // T for the addresses ElementAddress(T); none for the plain class.
    qix::Class* getElementClass() const;
    // The owned pointer the address observes now.
    qix::ObjectOwnedPointer* getWatchedPointer() const { return watchedPointer.get(); }
    qix::Object* getTarget() const { return target.get(); }

    juce::String toString() const override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    void attachVariables() override;
    void saveVariable(qix::ObjectExporter& exporter, int index) const override;
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;
    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;

    // View: the observed owned pointer changed.
    void objectChanged(qix::Object* observed, qix::Object* origin) override;

    static constexpr int fileVariableIndex = 2;
    static constexpr int targetVariableIndex = 3;

private:
    // Not declared: the owned pointer observed now, the one `elementPointer`
    // designated when it last changed.
    qix::WeakPointer<qix::ObjectOwnedPointer> watchedPointer;

    bool isGuarded() const noexcept { return hasFlag(BeingAssigned); }
    // Observes the owned pointer, when it is not observed already.
    void watch(qix::ObjectOwnedPointer* pointer);
    void updateTarget();

    static qix::ClassGenerator* createGenerator();

    QIX_CLASS(ElementAddress, Object, .attributes = {{"animatable", "False"}},
              .members = {{QIX_MEMBER(location)}, {QIX_MEMBER(elementPointer)}},
              .templates = {{.name = "ElementAddress", .create = &createGenerator}})
};

// Marks an object as being named on this thread for as long as the mark
// lives, unless it is being named already: then the naming has come back to
// it (elements named after addresses that lead round to them) and
// `isReentered` says so. Each thread keeps its own marks, so that two threads
// naming the same elements at once do not see each other's.
class NamingMark
{
public:
    explicit NamingMark(const qix::Object& named);
    ~NamingMark();
    NamingMark(const NamingMark&) = delete;
    NamingMark& operator=(const NamingMark&) = delete;

    bool isReentered() const noexcept { return reentered; }

private:
    const bool reentered;
};

// Makes the classes ElementAddress(T), one template parameter "element" whose
// bound is "Object": based on "ElementAddress", with the members `file` and
// `target` typed by T.
class ElementAddressClassGenerator : public qix::TemplateClassGenerator
{
public:
    class ElementAddressClass : public qix::TemplateGeneratedClass
    {
    public:
        qix::Class* getBaseClass() override;
        qix::Object* createInstance() const override;
        void declareVariables(qix::ExecutionContext& context) override;
        qix::Object* getVariable(qix::Object* instance, int index) const override;
        bool isVariableAtFixedPlace(int index) const override;
    };

    qix::TemplateGeneratedClass* createClass() override { return new ElementAddressClass(); }
    void declareParameters(qix::ExecutionContext& context) override;
};

// Rewrites, in place, a path of the built-in content that older documents
// wrote for a renderer into the path the renderer lies at now.
void remapLegacyRendererPath(juce::String& path);
} // namespace kavel
