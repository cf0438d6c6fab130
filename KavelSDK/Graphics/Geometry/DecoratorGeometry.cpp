#include <KavelSDK/Graphics/Geometry/DecoratorGeometry.h>

namespace kavel
{
DecoratorGeometry::DecoratorGeometry(Geometry* decorated) : geometry(decorated)
{
}

VertexModifiedGeometry::VertexModifiedGeometry(Geometry* decorated, VertexModifier* vertexModifier)
    : DecoratorGeometry(decorated), modifier(vertexModifier)
{
}

void SelectionGroupGeometry::setGeometries(const std::vector<Geometry*>& list)
{
    geometries.setElements(std::vector<qix::Object*>(list.begin(), list.end()), true);
}

// Entries whose target is gone are dropped first.
int SelectionGroupGeometry::getNumGeometries()
{
    geometries.update();
    return geometries.size();
}

Geometry* SelectionGroupGeometry::getGeometry(int index)
{
    geometries.update();
    return index >= 0 && index < geometries.size() ? geometries.getElement(index) : nullptr;
}

void OwnedGroupGeometry::setGeometries(const std::vector<Geometry*>& list)
{
    parts.setElements(std::vector<qix::Object*>(list.begin(), list.end()), true);
}

int OwnedGroupGeometry::getNumGeometries()
{
    return parts.size();
}

Geometry* OwnedGroupGeometry::getGeometry(int index)
{
    return index >= 0 && index < parts.size() ? dynamic_cast<Geometry*>(parts.getElement(index)) : nullptr;
}
} // namespace kavel
