#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

namespace graphics
{
class GraphicsContext;
}

namespace kavel
{
class Texture;

// Anisotropic filtering changes only reads that minify: where a draw reads
// its pictures at their own scale or magnified along both axes, a sampler of
// anisotropy 1 gives the same picture on conforming hardware, and a software
// rasterizer pays several times less for it.

// Whether a read whose texel steps per output pixel, along the output's x
// and y axes, are the two vectors magnifies or keeps the scale: neither step
// longer than a texel, up to rounding.
bool readMagnifiesOrKeepsScale(const glm::vec2& texelsPerPixelX, const glm::vec2& texelsPerPixelY);

// Whether a picture of `pictureTexels` drawn over the unit square through
// `unitSquareToTarget` (a homogeneous x-y map onto the target's unit square)
// into a target of `targetPixels` is read magnified or at its scale at the
// corners and centre of the square. False where the map folds the square
// flat or behind the eye.
bool drawMagnifiesOrKeepsScale(const glm::mat4& unitSquareToTarget, const glm::vec2& targetPixels,
                               const glm::vec2& pictureTexels);

// The same for every 2D picture the texture's tree reads, when it reads each
// at the position it is looked up at (false otherwise, and for a tree that
// reads no picture of a known size).
bool textureDrawMagnifiesOrKeepsScale(const Texture& texture, const glm::mat4& unitSquareToTarget,
                                      const glm::vec2& targetPixels);

// While alive, and when asked, the samplers bound on the context for the
// calling thread's draws are given anisotropy 1 at most; the limit before
// comes back at the end.
class ScopedMagnifiedReads
{
public:
    ScopedMagnifiedReads(graphics::GraphicsContext* context, bool magnified);
    ~ScopedMagnifiedReads();
    ScopedMagnifiedReads(const ScopedMagnifiedReads&) = delete;
    ScopedMagnifiedReads& operator=(const ScopedMagnifiedReads&) = delete;

private:
    graphics::GraphicsContext* context = nullptr;
    int previous = 0;
};
} // namespace kavel
