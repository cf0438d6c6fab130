#pragma once

#include <KavelSDK/Element/ElementAddress.h>
#include <KavelSDK/Engine/LocalElementObjectSpace.h>
#include <KavelSDK/Engine/RenderingContext.h>

#include <qix/core/VariableDependencies.h>
#include <qix/state/DynamicVariable.h>
#include <qix/values/Real.h>
#include <qix/values/SuccessStatus.h>
#include <qix/values/Trigger.h>

#include <cstdint>
#include <vector>

namespace kavel
{
class Document;
class Element;
class ElementReferencer;
class FrameInformation;

// The dynamic variables of a referencer: one for each exposed parameter of
// the element it stands for.
class ElementReferencerDynamicVariableVector : public qix::DynamicVariableVector
{
public:
    void declareVariables(qix::DynamicVariableDeclarator& declarator) override;

    QIX_CLASS(ElementReferencerDynamicVariableVector, DynamicVariableVector)
};

// Lets one element stand for another, the element at its address. Shared, it
// drives that target element itself; otherwise it drives a private copy of
// the target made in an object space of its own. It exposes the target's
// exposed parameters as its dynamic variables and notices reference cycles.
//
// The data-service thread declares the dynamic variables and watches the
// target's tools; the rendering-service thread makes the copies, counts the
// graphics users, binds the variables and updates. Other threads leave it be.
class ElementReferencer : public qix::Object, public qix::View
{
public:
    ElementReferencer();
    ~ElementReferencer() override;

    qix::Boolean shared;
    qix::Trigger reloadInstance;
    ElementReferencerDynamicVariableVector dynamicVariables;
    // Declared by the classes Referencer(T) only.
    ElementAddress address;

    // The element to work on: the address's target with `sharedTarget`, the
    // private copy otherwise, with the re-entry lock taken. None when there
    // is none, or when the lock is taken already (a cycle, recorded).
    Element* lockTarget(bool sharedTarget);
    void unlockTarget() noexcept { targetLocked = false; }

    // --- what a reference element forwards ------------------------------------------
    virtual bool activate();
    virtual void deactivate();
    virtual bool preload();
    virtual void unload();
    // The copy's measured update time (milliseconds), or 0.
    virtual double update(const FrameInformation& frame);
    virtual bool checkValidity(qix::SuccessStatus& result);
    qix::Percentage* getIntensityVariable() const;
    qix::Object* findTransport() const;
    uint64_t getChangeCount() const;

    // --- inner steps --------------------------------------------------------------------
    void instantiateCopy();
    void dropCopy();
    void mirrorVariables();
    void observeTargetTools();
    void updateDocumentGraphicsUser();
    // The object of the target that a dynamic variable of that name stands for.
    static qix::Object* findVariableSource(const qix::DynamicVariable& variable, Element& target);
    // Declares the variables of the target's exposed parameters.
    void declareTargetVariables(qix::DynamicVariableDeclarator& declarator);

    // --- state --------------------------------------------------------------------------
    // T for the referencers Referencer(T); none for the plain class.
    qix::Class* getElementClass() const;
    Element* getCopy() const;
    Document* getReferencedDocument() const { return referencedDocument.get(); }
    LocalElementObjectSpace& getLocalSpace() noexcept { return space; }
    LocalElementRenderingContext& getCopyRenderingContext() noexcept { return copyContext; }
    bool isPreloaded() const noexcept { return preloaded; }
    bool isActivated() const noexcept { return activated; }
    bool isTargetLocked() const noexcept { return targetLocked; }
    bool hasCyclicReference() const noexcept { return cyclicReference; }

    // --- object and view ----------------------------------------------------------------
    juce::String toString() const override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    void objectChanged(qix::Object* observed, qix::Object* origin) override;
    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;

    // Watches the target's tool lists: any change of them has the dynamic
    // variables declared again.
    class DynamicVariablesInvalidator : public qix::ViewVariableDependenciesDeclarator
    {
    public:
        explicit DynamicVariablesInvalidator(ElementReferencer& owner) : referencer(owner) {}
        ~DynamicVariablesInvalidator() override { unobserveAll(); }
        void objectChanged(qix::Object* observed, qix::Object* origin) override;
        // Observes exactly these lists, keeping those observed already.
        void observeOnly(const std::vector<qix::Object*>& lists);

    private:
        ElementReferencer& referencer;
        std::vector<qix::Object*> observedLists;
    };

    const DynamicVariablesInvalidator& getInvalidator() const noexcept { return invalidator; }

private:
    LocalElementObjectSpace space;
    // Not declared: the context of the copy's elements, answering the
    // document the copy came from and the frame handed to `update`.
    LocalElementRenderingContext copyContext;
    qix::WeakPointer<Document> referencedDocument;
    DynamicVariablesInvalidator invalidator;
    bool preloaded = false;
    bool activated = false;
    bool variablesPending = false;
    // A copy refused because it would have copied itself: not tried again
    // until the target, the mode or the instance changes.
    bool copyRefused = false;
    mutable bool targetLocked = false;
    mutable bool cyclicReference = false;
    // Set while the change count takes the target's.
    mutable bool countingChanges = false;

    Element* lockTargetFor(bool sharedTarget) const;
    // Whether a referencer whose local space holds this one, however far
    // up, already copies the element.
    bool isCopiedAbove(const Element* target) const;
    void redeclareVariables();

    static qix::ClassGenerator* createGenerator();

    QIX_CLASS(ElementReferencer, Object,
              .members = {{QIX_MEMBER(shared), .attributes = {{"advanced", "True"}}},
                          {QIX_MEMBER(reloadInstance), .attributes = {{"advanced", "True"}}},
                          {QIX_MEMBER(dynamicVariables)}},
              .templates = {{.name = "Referencer", .create = &createGenerator}})
};

// Holds the referencer's target lock for as long as it lives, whatever way
// the work leaves: none when there is no target or the lock is held further
// up (a cycle, which the referencer records).
class TargetLock
{
public:
    TargetLock(ElementReferencer& owner, bool sharedTarget) : referencer(owner), target(owner.lockTarget(sharedTarget))
    {
    }
    ~TargetLock()
    {
        if (target != nullptr)
            referencer.unlockTarget();
    }
    TargetLock(const TargetLock&) = delete;
    TargetLock& operator=(const TargetLock&) = delete;

    Element* get() const noexcept { return target; }

private:
    ElementReferencer& referencer;
    Element* target;
};

// Makes the classes Referencer(T), one template parameter "element" whose
// bound is "Object": based on "ElementReferencer", with the member `address`,
// an ElementAddress(T).
class ReferencerClassGenerator : public qix::TemplateClassGenerator
{
public:
    class ReferencerClass : public qix::TemplateGeneratedClass
    {
    public:
        qix::Class* getBaseClass() override;
        qix::Object* createInstance() const override;
        void declareVariables(qix::ExecutionContext& context) override;
        qix::Object* getVariable(qix::Object* instance, int index) const override;
        bool isVariableAtFixedPlace(int index) const override;
    };

    qix::TemplateGeneratedClass* createClass() override { return new ReferencerClass(); }
    void declareParameters(qix::ExecutionContext& context) override;
};

// A referencer whose target is a T; its class is Referencer(T) by declaration.
template <class T>
class Referencer : public ElementReferencer
{
};

// The reference class of an element class: the first concrete class named
// "Reference" followed by the name of the class or of one of its bases, in
// that order; none when there is none.
qix::Class* findReferenceClass(const qix::Class* elementClass);
// Whether references to elements of the class may be shared.
bool canShareReferences(const qix::Class* elementClass);
} // namespace kavel
