#include <KavelSDK/Tool/SharedElement.h>

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Element/ElementReferencer.h>
#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Project/Project.h>
#include <KavelSDK/Renderable/Renderable.h>
#include <KavelSDK/Renderable/Scene.h>
#include <KavelSDK/Type/ImageResolution.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/VariableDependencies.h>

namespace kavel
{
juce::String SharedElement::getDefaultFriendlyName() const
{
    if (const qix::Object* held = content.get())
        return held->getFriendlyName();
    if (const qix::Class* c = getClass())
        if (const qix::Class* contentClass = c->getClassAttribute("content"))
            return contentClass->getFriendlyName();
    return ExposableTool::getDefaultFriendlyName();
}

void SharedElement::declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const
{
    declarator.declare(const_cast<qix::ObjectOwnedPointer*>(&content));
    if (const auto* held = castTo<Element>(content.get()))
        held->declareFriendlyNameDependencies(declarator);
    ExposableTool::declareFriendlyNameDependencies(declarator);
}

qix::Percentage* SharedElement::getIntensityVariable() const
{
    const auto* held = castTo<Element>(content.get());
    return held != nullptr ? held->getIntensityVariable() : nullptr;
}

Element* SharedElement::getContentElement() const
{
    const auto* held = castTo<Element>(content.get());
    return held != nullptr ? held->getContentElement() : nullptr;
}

void SharedElement::accept(ElementVisitor& visitor)
{
    visitor.visitSharedElement(*this);
}

qix::ClassGenerator* SharedElement::createGenerator()
{
    return new SharedElementClassGenerator();
}

// --- the generated classes ------------------------------------------------------------------

qix::Class* SharedElementClassGenerator::SharedElementClass::getBaseClass()
{
    return resolveClassExpression("SharedElement");
}

qix::Object* SharedElementClassGenerator::SharedElementClass::createInstance() const
{
    return new SharedElement();
}

void SharedElementClassGenerator::SharedElementClass::declareClassAttributes(qix::ExecutionContext& context)
{
    setAttribute(context, "mainValue", new qix::State(juce::String("content")));
    TemplateGeneratedClass::declareClassAttributes(context);
}

void SharedElementClassGenerator::SharedElementClass::declareVariables(qix::ExecutionContext& context)
{
    declareVariable(context, "OwnedPointer(content)", "content", false);
}

qix::Object* SharedElementClassGenerator::SharedElementClass::getVariable(qix::Object* instance, int index) const
{
    const int contentIndex = getNumVariables() - 1;
    if (index < contentIndex)
        return Class::getVariable(instance, index);
    if (index > contentIndex)
        return instance;
    auto* shared = castTo<SharedElement>(instance);
    return shared != nullptr ? &shared->content : nullptr;
}

qix::Class* SharedElementClassGenerator::generateClass(const qix::StatePtr& parameters, juce::String& errorText)
{
    if (parameters != nullptr && parameters->getKind() == qix::State::Kind::Variables)
    {
        if (parameters->getNumVariables() != 1 || parameters->getVariableEntry(0).name != "content")
        {
            errorText = "Cannot generate class SharedElement: its one parameter is content";
            return nullptr;
        }
        return TemplateClassGenerator::generateClass(parameters->getVariableEntry(0).state, errorText);
    }
    return TemplateClassGenerator::generateClass(parameters, errorText);
}

void SharedElementClassGenerator::declareParameters(qix::ExecutionContext& /*context*/)
{
    declareParameter("content", "Object");
}

// --- converters -----------------------------------------------------------------------------

namespace
{
// The object's nearest owner of class T, its direct owner first; none when
// there is none.
template <class T>
T* findOwnerOfClass(const qix::Object& from)
{
    int depth = 0;
    for (qix::Object* o = from.getOwner(); o != nullptr && depth < maxOwnerDepth; o = o->getOwner(), ++depth)
        if (T* found = qix::Object::castTo<T>(o))
            return found;
    return nullptr;
}

// A generator that will lie in a generator of another canvas size keeps its
// own size there by naming it through its preset.
void keepOwnResolution(ConfigurableResolutionLayerGenerator& generator, const qix::ObjectOwnedPointer& targetPointer)
{
    const LayerGenerator* holder = findOwnerOfClass<LayerGenerator>(targetPointer);
    if (holder == nullptr)
        return;
    const glm::ivec2 own = generator.resolution.getResolution();
    const glm::vec2 canvas = holder->getResolution();
    if (static_cast<float>(own.x) == canvas.x && static_cast<float>(own.y) == canvas.y)
        return;
    generator.resolution.preset.setValue(ImageResolution::findPreset(own.x, own.y));
    // A preset of another size, or custom, must not move the size itself.
    if (generator.resolution.getResolution() != own)
        generator.resolution.setSize(own, true);
}
} // namespace

bool ElementToSharedElement::canConvertTyped(const qix::ObjectOwnedPointer& /*source*/) const
{
    return true;
}

qix::Class* ElementToSharedElement::findCategory(const qix::Class* elementClass)
{
    const qix::Class* stops[] = {AnnotatedElement::getStaticClass(), Element::getStaticClass(),
                                 qix::Object::getStaticClass()};
    auto* c = const_cast<qix::Class*>(elementClass);
    int depth = 0;
    while (c != nullptr && depth++ < maxOwnerDepth)
    {
        qix::Class* base = c->getBaseClass();
        if (base == nullptr || base == stops[0] || base == stops[1] || base == stops[2])
            return c;
        c = base;
    }
    return c;
}

SharedElement* ElementToSharedElement::convertPointee(qix::ExecutionContext& /*context*/, const Element& pointee,
                                                      qix::ObjectOwnedPointer& targetPointer) const
{
    // The content of a shared element moves: no shared element inside another.
    auto* element = const_cast<Element*>(&pointee);
    if (const auto* alreadyShared = castTo<SharedElement>(element))
        element = castTo<Element>(alreadyShared->content.get());
    if (element == nullptr)
        return nullptr;
    if (auto* generator = castTo<ConfigurableResolutionLayerGenerator>(element))
        keepOwnResolution(*generator, targetPointer);

    // Named as documents name it, so that a saved and loaded shared element
    // has the same class object as the one made here.
    const qix::Class* category = findCategory(element->getClass());
    qix::Class* sharedClass =
        category != nullptr ? qix::findClass("SharedElement({content=" + category->getName() + "})") : nullptr;
    auto* shared = sharedClass != nullptr ? castTo<SharedElement>(sharedClass->createObject()) : nullptr;
    if (shared == nullptr)
        return nullptr;
    shared->content.set(element, true);
    shared->label.setValue(element->label.getValue(), true);
    if (&shared->colorLabel != &element->colorLabel)
        element->colorLabel.copyTo(shared->colorLabel);
    return shared;
}

const qix::Class* DocumentToReferenceElement::getTargetClass(const qix::Class* sourceClass) const
{
    qix::Class* content = sourceClass != nullptr ? sourceClass->getClassAttribute("fileContent") : nullptr;
    return content != nullptr ? qix::getOwnedPointerClass(content) : nullptr;
}

bool DocumentToReferenceElement::isSecret(const qix::Object& source) const
{
    return castTo<SceneDocument>(&source) != nullptr;
}

bool DocumentToReferenceElement::canConvertTyped(const Document& source) const
{
    qix::Class* content = source.getContentClass();
    return content != nullptr && findReferenceClass(content) != nullptr;
}

bool DocumentToReferenceElement::convertTyped(qix::ExecutionContext& /*context*/, const Document& source,
                                              qix::OwnedPointer<Element>& target) const
{
    qix::Class* content = source.getContentClass();
    qix::Class* referenceClass = content != nullptr ? findReferenceClass(content) : nullptr;
    if (referenceClass == nullptr)
        return false;

    // Only inside its project's own scene may a reference share its target.
    bool shared = false;
    if (content->inheritsFrom(Renderable::getStaticClass()) || content->inheritsFrom(LayerGenerator::getStaticClass()))
    {
        const Project* project = findOwnerOfClass<Project>(target);
        const Scene* scene = findOwnerOfClass<Scene>(target);
        if (project != nullptr && scene != nullptr && scene == &project->masterScene)
            shared = referenceClass->getBooleanAttribute("canShareReferences", false);
    }

    qix::Object* made = referenceClass->createObject(&target);
    auto* referencer =
        made != nullptr ? dynamic_cast<ElementReferencer*>(made->getVariableByName("referencer")) : nullptr;
    auto* element = castTo<Element>(made);
    if (referencer == nullptr || element == nullptr)
    {
        if (made != nullptr)
            made->destroy();
        return false;
    }
    referencer->shared.setValue(shared, true);
    referencer->address.setExternalFile(const_cast<Document*>(&source));
    target.set(element, true);
    return true;
}
} // namespace kavel
