#include <KavelSDK/Engine/RenderingContext.h>

namespace kavel
{
Project* RenderingContext::getProject(const qix::Object* /*object*/) const
{
    return nullptr;
}

Document* RenderingContext::getDocument(const qix::Object* /*object*/) const
{
    return nullptr;
}
} // namespace kavel
