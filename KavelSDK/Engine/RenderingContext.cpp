#include <KavelSDK/Engine/RenderingContext.h>

namespace kavel
{
RenderingContext::RenderingContext()
{
    frameInformation.setOwner(this);
}

Project* RenderingContext::getProject(const qix::Object* /*object*/) const
{
    return nullptr;
}

Document* RenderingContext::getDocument(const qix::Object* /*object*/) const
{
    return nullptr;
}
} // namespace kavel
