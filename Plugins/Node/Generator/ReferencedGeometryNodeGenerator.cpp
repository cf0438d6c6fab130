#include <Plugins/Node/Generator/ReferencedGeometryNodeGenerator.h>

#include <qix/core/ClassRegistry.h>

namespace kavel
{
ReferencedGeometryNodeGenerator::~ReferencedGeometryNodeGenerator()
{
    // The transform may point at the file's geometry, which is not ours.
    getPlacementTransform().geometry.set(nullptr, false);
}

Geometry* ReferencedGeometryNodeGenerator::createGeometry(GraphicsRenderer& /*renderer*/)
{
    return loadedContent.get();
}

void ReferencedGeometryNodeGenerator::onContentChanged()
{
    Geometry* geometry = loadedContent.get();
    if (geometry == nullptr || !isLoaded())
        return;
    if (graphics::GraphicsContext* context = getGraphicsContext())
        geometry->isValid(*context);
}

bool FileToReferencedGeometryNodeGenerator::canConvertTyped(const File& source) const
{
    if (ownedGeometryClass == nullptr)
        ownedGeometryClass = qix::getOwnedPointerClass(Geometry::getStaticClass());
    return source.canAssignToClass(ownedGeometryClass);
}

bool FileToReferencedGeometryNodeGenerator::convertTyped(
    qix::ExecutionContext& /*context*/, const File& source,
    qix::OwnedPointer<ReferencedGeometryNodeGenerator>& target) const
{
    auto* generator = new ReferencedGeometryNodeGenerator();
    target.set(generator, true);
    generator->file.setFile(const_cast<File*>(&source));
    return true;
}
} // namespace kavel
