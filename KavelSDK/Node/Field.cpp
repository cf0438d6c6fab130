#include <KavelSDK/Node/Field.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>

#include <qix/containers/ObjectSelection.h>

namespace kavel
{
void Field::addHelpers(GraphicsRenderer& renderer)
{
    renderer.addHelper(*this);
}

void collectFields(Element& element, qix::ObjectSelection& selection)
{
    for (Element* e = &element; e != nullptr; e = e->getParentElement())
    {
        const auto* fields = dynamic_cast<const qix::ObjectOwnedVector*>(e->getVariableByName("fields"));
        if (fields == nullptr)
            continue;
        for (int i = 0; i < fields->size(); ++i)
            if (auto* field = qix::Object::castTo<Field>(fields->getElement(i));
                field != nullptr && field->isActivationOn() && !selection.contains(field))
            {
                field->prepareSimulation();
                selection.add(field, true, true);
            }
    }
}
} // namespace kavel
