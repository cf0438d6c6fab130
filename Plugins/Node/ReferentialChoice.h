#pragma once

#include <qix/values/Enumeration.h>

namespace kavel
{
// The space a vertex-level effect works in: the vertex's own frame, the
// world, the camera or the spherical camera. Each user gives the values their
// meaning in its own shader.
class ReferentialChoice : public qix::Enumeration
{
public:
    enum : int32_t
    {
        vertex = 0,
        world = 1,
        camera = 2,
        sphericalCamera = 3
    };

    QIX_ENUMERATION(ReferentialChoice,
                    .elements = {
                        {"vertex", vertex}, {"world", world}, {"camera", camera}, {"sphericalCamera", sphericalCamera}})
};
} // namespace kavel
