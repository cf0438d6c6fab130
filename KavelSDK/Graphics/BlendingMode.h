#pragma once

#include <qix/values/Enumeration.h>

namespace kavel
{
// How a draw is composited over its target. The value is also the index
// under which the standard resources keep the technique that draws the
// mode; a renderer with no mode pushed draws with replace.
class BlendingMode : public qix::Enumeration
{
public:
    enum : int32_t
    {
        passThrough = 0,
        replace = 1,
        normal = 2,
        dissolve = 3,
        darken = 4,
        multiply = 5,
        colorBurn = 6,
        linearBurn = 7,
        darkerColor = 8,
        lighten = 9,
        screen = 10,
        colorDodge = 11,
        linearDodge = 12,
        lighterColor = 13,
        overlay = 14,
        softLight = 15,
        hardLight = 16,
        vividLight = 17,
        linearLight = 18,
        pinLight = 19,
        hardMix = 20,
        difference = 21,
        exclusion = 22,
        subtract = 23,
        divide = 24,
        hue = 25,
        saturation = 26,
        color = 27,
        luminosity = 28,
        alpha = 29
    };

    QIX_ENUMERATION(BlendingMode, .elements = {{"passThrough", passThrough},
                                               {"replace", replace},
                                               {"normal", normal},
                                               {"dissolve", dissolve},
                                               {"darken", darken},
                                               {"multiply", multiply},
                                               {"colorBurn", colorBurn},
                                               {"linearBurn", linearBurn},
                                               {"darkerColor", darkerColor},
                                               {"lighten", lighten},
                                               {"screen", screen},
                                               {"colorDodge", colorDodge},
                                               {"linearDodge", linearDodge, "Linear Dodge (Add)"},
                                               {"lighterColor", lighterColor},
                                               {"overlay", overlay},
                                               {"softLight", softLight},
                                               {"hardLight", hardLight},
                                               {"vividLight", vividLight},
                                               {"linearLight", linearLight},
                                               {"pinLight", pinLight},
                                               {"hardMix", hardMix},
                                               {"difference", difference},
                                               {"exclusion", exclusion},
                                               {"subtract", subtract},
                                               {"divide", divide},
                                               {"hue", hue},
                                               {"saturation", saturation},
                                               {"color", color},
                                               {"luminosity", luminosity},
                                               {"alpha", alpha}})
};
} // namespace kavel
