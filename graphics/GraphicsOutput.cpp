#include <graphics/GraphicsOutput.h>

#include <graphics/GraphicsContext.h>
#include <graphics/NativeGraphicsContext.h>

#include <qix/ExecutionContext.h>
#include <qix/Service.h>

namespace graphics
{
void GraphicsOutput::ensureCreated(qix::ExecutionContext* context)
{
    if (created)
        return;
    created = create(context != nullptr ? *context : qix::getCurrentExecutionContext());
}

void GraphicsOutput::destroyIfCreated(qix::ExecutionContext* context)
{
    if (!created)
        return;
    destroy(context != nullptr ? *context : qix::getCurrentExecutionContext());
    created = false;
}

void GraphicsOutput::ensureCreatedAndRender(GraphicsContext& context)
{
    if (!created)
    {
        qix::ExecutionContext silent;
        created = create(silent);
    }
    renderFrame(context);
}

void GraphicsOutput::detachVariables()
{
    destroyIfCreated(nullptr);
    qix::Object::detachVariables();
}

GraphicsContext* getGraphicsContext()
{
    qix::Service* service = qix::getCurrentService();
    if (service == nullptr)
        return nullptr;
    auto* pointer = dynamic_cast<qix::ObjectOwnedPointer*>(service->getVariableByName("graphicsContext"));
    if (pointer == nullptr)
        return nullptr;
    return dynamic_cast<GraphicsContext*>(pointer->get());
}

GLFunctions& getCurrentGLFunctions(GraphicsContext& context)
{
    return context.getNativeContextManager()->getCurrentContext()->getGLFunctions();
}
} // namespace graphics
