#pragma once

#include <graphics/GraphicsOutput.h>

#include <qix/values/Number.h>
#include <qix/values/PixelGeometry.h>

namespace kavel
{
// A graphics output that renders into memory instead of a window. The base
// never becomes created and renders nothing; its size is that of `bounds`.
class PipeGraphicsOutput : public graphics::GraphicsOutput
{
public:
    qix::PixelRectangle bounds;
    qix::Boolean visible;

    std::pair<int32_t, int32_t> getSize() const override;
    bool create(qix::ExecutionContext&) override { return false; }
    void destroy(qix::ExecutionContext&) override {}
    void renderFrame(graphics::GraphicsContext&) override {}

    QIX_CLASS(PipeGraphicsOutput, GraphicsOutput, .members = {{QIX_MEMBER(bounds)}, {QIX_MEMBER(visible)}})
};
} // namespace kavel
