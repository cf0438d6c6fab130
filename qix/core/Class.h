#pragma once

#include <qix/core/Object.h>
#include <qix/core/State.h>

#include <map>
#include <type_traits>
#include <utility>
#include <vector>

namespace qix
{
class ClassExpression;
class Library;

// The declaration of one member variable. Shared between class objects when
// declarations are copied by reference.
class VariableSignature : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<VariableSignature>;

    StateMap attributes;
    Class* declaredClass = nullptr;
    juce::String name;
    bool readOnly = false;

    juce::String getFriendlyName() const;
};

// The class object of a class: its name, base class, attributes, member
// declarations, prototype and factory.
class Class : public Object
{
public:
    Class();
    ~Class() override;

    Class* computeClass() const override;
    static Class*& staticClassSlot();
    static Class* getStaticClass() { return staticClassSlot(); }

    // --- virtual operations of class objects --------------------------------
    virtual int getVersion() const { return 0; }
    virtual juce::String getOrganization() const;
    virtual juce::String getDescription(const juce::String& /*language*/) const { return {}; }
    virtual bool isAbstract() const { return false; }
    virtual Object* getVariable(Object* instance, int index) const;
    // True when the member `index` lies at the same distance from every
    // instance of this class, so that a caller who found it once in one
    // instance may find it in the others by that distance. A class object
    // that answers getVariable otherwise answers this too.
    virtual bool isVariableAtFixedPlace(int /*index*/) const { return false; }
    virtual Class* getBaseClass() { return nullptr; }
    virtual Object* createInstance() const { return nullptr; }
    virtual void declareClassAttributes(ExecutionContext& /*context*/) {}
    virtual void declareVariables(ExecutionContext& /*context*/) {}

    using Object::getVariable;

    juce::String getFriendlyName() const override;
    bool canAssignTo(const Object& /*target*/) const override { return false; }
    void assignTo(Object& target) const override;

    // --- declaring ------------------------------------------------------------
    void declareVariable(ExecutionContext& context, const juce::String& classExpressionText, const juce::String& name,
                         bool readOnly, const StateMap& attributes = {});
    void copyVariableDeclarations(const juce::String& classExpressionText, int first, int count);
    void setAttribute(ExecutionContext& context, const juce::String& name, StatePtr state);
    void setAttributeSilently(const juce::String& name, StatePtr state);
    void setVariableAttribute(const juce::String& variableName, const juce::String& attributeName, StatePtr state);

    // Parses a literal in the state text format as a class attribute or as an
    // attribute of a variable declaration, under the declaration's stream name.
    StatePtr parseDeclarationLiteral(ExecutionContext& context, const juce::String& literal,
                                     const juce::String& attributeName, const juce::String& variableName = {}) const;

    // --- attributes -------------------------------------------------------------
    const StateMap& getAttributes() const noexcept { return attributes; }
    StatePtr getAttribute(const juce::String& name) const { return attributes.get(name); }
    bool getBooleanAttribute(const juce::String& name, bool defaultValue, const StateMap* first = nullptr) const;
    int64_t getIntegerAttribute(const juce::String& name, int64_t defaultValue, const StateMap* first = nullptr) const;
    double getRealAttribute(const juce::String& name, double defaultValue, const StateMap* first = nullptr) const;
    juce::String getTextAttribute(const juce::String& name, const juce::String& defaultValue = {},
                                  const StateMap* first = nullptr) const;
    std::vector<const Class*> getClassListAttribute(const juce::String& name) const;
    Class* getClassAttribute(const juce::String& name, Class* defaultValue = nullptr) const;
    juce::StringArray listAttributesOfKind(State::Kind kind, const juce::String& prefix = {}) const;

    // --- names ------------------------------------------------------------------
    juce::String getName() const;
    juce::String getIdentifierText() const;
    const ClassExpression* getExpression() const noexcept { return expression; }
    void setExpression(const ClassExpression* e) noexcept { expression = e; }
    Library* getLibrary() const noexcept { return library; }
    void setLibrary(Library* l) noexcept { library = l; }
    static juce::String makeFriendlyName(const juce::String& identifier, bool capitalise);

    // --- variables --------------------------------------------------------------
    int getNumVariables() const noexcept { return static_cast<int>(declarations.size()); }
    const VariableSignature* getVariableDeclaration(int index) const;
    int findVariableIndex(const juce::String& name) const;
    const VariableSignature* findVariableDeclaration(const juce::String& name) const;

    // --- instances --------------------------------------------------------------
    Object* getPrototype();
    void deletePrototype();
    Object* createObject(Object* owner = nullptr);
    Object* createObjectFromState(ExecutionContext& context, const State& state, Object* owner = nullptr);
    void initializeObject(Object* instance, Object* prototype);
    void initializePrototype(Object* instance);

    // --- class tests and lookups --------------------------------------------------
    bool inheritsFrom(const Class* other) const;
    const Class* commonBaseClass(const Class* other) const;
    Class* resolveClassExpression(const juce::String& text) const;
    Class* findCompanionClass(const juce::String& suffix);
    // The registered class that goes with this one under a role ("Helper",
    // "PointHelper"): the companion class of that suffix.
    Class* findAssociatedClass(const juce::String& role) { return findCompanionClass(role); }
    // Whether an attachable of this class may be attached to the object, by
    // the class attributes "target", "mustBeConvertibleTo",
    // "requiresAncestorOfClass", "requiresVariableOfClass" and "requiresVariables".
    bool acceptsTarget(const Object* object) const;
    Class* getBaseClassIfKnown() const noexcept { return baseClass; }

    // --- life of a class object -----------------------------------------------------
    void initialize();
    void deinitialize();
    bool isInitialized() const noexcept { return initialized; }

    // Forgets the class object's own class (at shutdown, for the class "Class").
    void forgetOwnClass() { Object::setClass(nullptr); }

protected:
    StateMap attributes;

private:
    bool initialized = false;
    Library* library = nullptr;
    const ClassExpression* expression = nullptr;
    juce::CriticalSection prototypeLock;
    Object* prototype = nullptr;
    juce::CriticalSection friendlyNameLock;
    mutable juce::String friendlyName;
    Class* baseClass = nullptr;
    std::vector<VariableSignature::Ptr> declarations;
    juce::CriticalSection companionLock;
    std::map<juce::String, Class*> companionCache;
    // The registry's declaration count the cached answers were worked out under.
    uint64_t companionCacheDeclarations = 0;

    juce::String computeFriendlyName() const;
    Object* createPrototype();
};

// A class made by a template generator: its template parameters are also its
// class attributes, so that parameter names resolve inside the class.
class TemplateGeneratedClass : public Class
{
public:
    void declareClassAttributes(ExecutionContext& context) override;
    void setTemplateParameter(const juce::String& parameterName, StatePtr state);
    const std::vector<std::pair<juce::String, StatePtr>>& getTemplateParameters() const noexcept
    {
        return templateParameters;
    }

private:
    std::vector<std::pair<juce::String, StatePtr>> templateParameters;
};

} // namespace qix

#include <qix/core/ClassDeclaration.h>

namespace qix
{
// A variable whose value is a class.
class ClassObject : public Object
{
public:
    ClassObject() = default;

    void set(Class* classObject, bool notify);
    Class* get() const noexcept { return value; }

    void copyTo(Object& target) const override;
    bool equals(const Object& other) const override;
    juce::String toString() const override;
    juce::String getFriendlyName() const override;
    bool load(ObjectImporter& importer) override;

private:
    Class* value = nullptr;

    QIX_CLASS(ClassObject, Object)
};

template <class T>
bool Object::isInstanceOf(const Object* object)
{
    if (object == nullptr)
        return false;
    const Class* target = T::getStaticClass();
    const Class* actual = object->getClass();
    return target != nullptr && actual != nullptr && actual->inheritsFrom(target);
}
} // namespace qix
