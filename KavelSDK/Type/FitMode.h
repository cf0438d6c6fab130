#pragma once

#include <qix/Enumeration.h>

namespace kavel
{
// How an image is fitted into an output (see computeFitMatrix).
class FitMode : public qix::Enumeration
{
public:
    enum : int32_t
    {
        fitInside = 0,
        fitOutside = 1,
        pixelPerfect = 2,
        stretch = 3
    };

    QIX_ENUMERATION(FitMode, .elements = {{"fitInside", fitInside},
                                          {"fitOutside", fitOutside},
                                          {"pixelPerfect", pixelPerfect},
                                          {"stretch", stretch}})
};
} // namespace kavel
