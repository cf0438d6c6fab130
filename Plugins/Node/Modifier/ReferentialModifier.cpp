#include <Plugins/Node/Modifier/ReferentialModifier.h>

namespace kavel
{
ReferentialNodeModifier::ReferentialNodeModifier()
{
    vertexModifier.setOwner(this);
}

VertexModifier* ReferentialNodeModifier::getVertexModifier(Geometry& /*geometry*/)
{
    ReferentialModifier* block = getShader();
    if (block == nullptr)
        return nullptr;
    vertexModifier.modifier.set(block, true);
    return &vertexModifier;
}
} // namespace kavel
