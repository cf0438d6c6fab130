#include <qix/containers/RelativeObjectPath.h>

#include <qix/core/Class.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>

#include <algorithm>

namespace qix
{
namespace
{
// Dynamic-variable vectors name their elements by friendly name.
bool isDynamicVariableVector(const Object* object)
{
    const Class* dynamicVectors = findClass("DynamicVariableVector");
    const Class* c = object->getClass();
    return dynamicVectors != nullptr && c != nullptr && c->inheritsFrom(dynamicVectors);
}
} // namespace

bool RelativeObjectPath::appendStep(const Object* object, const Object* owner)
{
    if (object == nullptr || owner == nullptr)
        return false;
    Step step;
    step.classObject = object->getClass();
    if (Object::castTo<ObjectOwnedPointer>(owner) != nullptr)
    {
    }
    else if (const auto* vector = Object::castTo<ObjectOwnedVector>(owner))
    {
        if (isDynamicVariableVector(vector))
            step.name = object->getFriendlyName();
        else if (vector->size() != 1)
            return false;
    }
    else
    {
        const VariableSignature* declaration = object->getDeclaration();
        if (declaration == nullptr)
            return false;
        step.name = declaration->name;
    }
    steps.push_back(step);
    return true;
}

bool RelativeObjectPath::build(const Object* ancestor, const Object* object)
{
    steps.clear();
    if (object == nullptr || ancestor == nullptr)
        return false;
    if (object == ancestor)
        return appendStep(ancestor, ancestor->getOwner());
    for (const Object* current = object; current != ancestor; current = current->getOwner())
        if (current == nullptr || !appendStep(current, current->getOwner()))
            return false;
    std::reverse(steps.begin(), steps.end());
    return true;
}

Object* RelativeObjectPath::resolve(Object* root) const
{
    if (root == nullptr)
        return nullptr;
    if (steps.size() == 1 && root->getClass() == steps.front().classObject)
        return root;
    Object* current = root;
    for (const auto& step : steps)
    {
        if (current == nullptr)
            return nullptr;
        if (auto* pointer = Object::castTo<ObjectOwnedPointer>(current))
            current = pointer->get();
        else if (auto* vector = Object::castTo<ObjectOwnedVector>(current))
        {
            if (isDynamicVariableVector(vector))
            {
                const int index =
                    vector->findIf([&step](Object* e) { return e != nullptr && e->getFriendlyName() == step.name; });
                current = vector->getElement(index);
            }
            else
                current = vector->getElement(0);
        }
        else
            current = current->getVariableByName(step.name);
        if (current == nullptr || current->getClass() == nullptr
            || !current->getClass()->inheritsFrom(step.classObject))
            return nullptr;
    }
    return current;
}
} // namespace qix
