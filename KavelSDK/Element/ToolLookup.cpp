#include <KavelSDK/Element/ToolLookup.h>

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Tool/Bank.h>

#include <qix/state/TransactionBuilder.h>

namespace kavel
{
namespace
{
// The annotated element at or above the object.
AnnotatedElement* startElementOf(const qix::Object* object)
{
    for (const qix::Object* o = object; o != nullptr; o = o->getOwner())
        if (auto* annotated = qix::Object::castTo<AnnotatedElement>(const_cast<qix::Object*>(o)))
            return annotated;
    return nullptr;
}

// The next annotated element above one, none past the content root.
AnnotatedElement* annotatedAbove(const AnnotatedElement& element, const Element* contentRoot)
{
    if (&element == contentRoot)
        return nullptr;
    AnnotatedElement* next = startElementOf(element.getOwner());
    if (next != nullptr && contentRoot != nullptr && !next->isInside(contentRoot, false))
        return nullptr;
    return next;
}

bool qualifies(const Tool* tool, const qix::Class* toolClass, bool enabledOnly)
{
    if (tool == nullptr || tool->getClass() == nullptr || !tool->getClass()->inheritsFrom(toolClass))
        return false;
    if (!enabledOnly)
        return true;
    if (tool->editable.getValue() == qix::ActivationState::inactive)
        return false;
    const auto* bank = dynamic_cast<const Bank*>(tool);
    return bank == nullptr || bank->editionMode.getValue();
}

// Calls `found` with each qualifying tool on the walk until it answers false.
template <class Found>
void walkTools(const qix::Object* object, const qix::Class* toolClass, bool localOnly, bool enabledOnly, Found&& found)
{
    if (object == nullptr || toolClass == nullptr)
        return;
    const Element* contentRoot = localOnly ? nullptr : AnnotatedElement::findToolSearchRoot(object);
    for (AnnotatedElement* q = startElementOf(object); q != nullptr; q = annotatedAbove(*q, contentRoot))
    {
        for (int i = 0; i < q->tools.size(); ++i)
            if (Tool* tool = q->tools[i]; qualifies(tool, toolClass, enabledOnly) && !found(tool))
                return;
        if (localOnly)
            return;
    }
}

bool isPlaceOfNewTools(const AnnotatedElement& element, const Element* contentRoot)
{
    for (const char* kind : {"Compo", "GroupRenderable", "Group3d", "Scene"})
        if (isOfClassNamed(&element, kind))
            return true;
    return isDocumentContent(&element) || &element == contentRoot;
}
} // namespace

Tool* findTool(const qix::Object* object, const qix::Class* toolClass, bool localOnly, bool enabledOnly)
{
    Tool* first = nullptr;
    walkTools(object, toolClass, localOnly, enabledOnly, [&first](Tool* tool) {
        first = tool;
        return false;
    });
    return first;
}

std::vector<Tool*> collectTools(const qix::Object* object, const qix::Class* toolClass, bool localOnly,
                                bool enabledOnly)
{
    std::vector<Tool*> all;
    walkTools(object, toolClass, localOnly, enabledOnly, [&all](Tool* tool) {
        all.push_back(tool);
        return true;
    });
    return all;
}

qix::OwnedVector<Tool>* findToolsVector(const qix::Object* object, bool localOnly, bool atContentRoot)
{
    AnnotatedElement* q = startElementOf(object);
    if (q != nullptr && !localOnly)
    {
        Element* contentRoot = AnnotatedElement::findToolSearchRoot(object);
        if (atContentRoot)
            q = qix::Object::castTo<AnnotatedElement>(contentRoot);
        else
        {
            while (q != nullptr && !isPlaceOfNewTools(*q, contentRoot))
                q = annotatedAbove(*q, contentRoot);
        }
    }
    if (q == nullptr)
        return nullptr;
    if (auto* content = qix::Object::castTo<AnnotatedElement>(q->getContentElement()))
        return &content->tools;
    return &q->tools;
}

Tool* createTool(const qix::Object* object, qix::Class* toolClass, bool localOnly)
{
    if (object == nullptr || toolClass == nullptr)
        return nullptr;
    qix::Ref<qix::Object> made(toolClass->createObject());
    auto* tool = qix::Object::castTo<Tool>(made.get());
    if (tool == nullptr)
        return nullptr;
    qix::OwnedVector<Tool>* tools = findToolsVector(object, localOnly, tool->isCreatedAtContentRoot());
    if (tools == nullptr)
        return nullptr;
    qix::ScopedTransaction transaction("Create " + toolClass->getFriendlyName(), tools);
    tools->append(tool, true);
    return tool;
}

Tool* findOrCreateTool(const qix::Object* object, qix::Class* toolClass, bool localOnly, bool enabledOnly)
{
    if (Tool* found = findTool(object, toolClass, localOnly, enabledOnly))
        return found;
    return createTool(object, toolClass, localOnly);
}
} // namespace kavel
