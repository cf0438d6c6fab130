#pragma once

#include <qix/core/ClassDeclaration.h>
#include <qix/values/Number.h>
#include <qix/values/Enumeration.h>

namespace kavel
{
// Which faces of a box are drawn as wireframe lines: all of them, or only
// the two facing one axis pair.
class AxisWireframe : public qix::Enumeration
{
public:
    enum : int32_t
    {
        completeAxis = 0,
        xYAxisWireframe = 1,
        yZAxisWireframe = 2,
        xZAxisWireframe = 3
    };

    QIX_ENUMERATION(AxisWireframe, .elements = {{"completeAxis", completeAxis, "Complete Wireframe"},
                                                {"xYAxisWireframe", xYAxisWireframe, "XY Axis Wireframe"},
                                                {"yZAxisWireframe", yZAxisWireframe, "YZ Axis Wireframe"},
                                                {"xZAxisWireframe", xZAxisWireframe, "XZ Axis Wireframe"}})
};

// How the six faces of a box share one texture.
class BoxUVMode : public qix::Enumeration
{
public:
    enum : int32_t
    {
        repeatOnEachFace = 0,
        horizontalSplit = 1,
        verticalSplit = 2,
        crossHorizontal = 3
    };

    QIX_ENUMERATION(BoxUVMode, .elements = {{"repeatOnEachFace", repeatOnEachFace, "Repeat on each face (1:1)"},
                                            {"horizontalSplit", horizontalSplit, "Horizontal split (6:1)"},
                                            {"verticalSplit", verticalSplit, "Vertical split (1:6)"},
                                            {"crossHorizontal", crossHorizontal, "Cross Horizontal (4:3)"}})
};

// Which of the six faces of a box exist, numbered +X, -X, +Y, -Y, +Z, -Z as
// the box's texture layouts and its shader-side sampling number them.
class CubeFacesActivation : public qix::Object
{
public:
    qix::Boolean positiveX{true};
    qix::Boolean negativeX{true};
    qix::Boolean positiveY{true};
    qix::Boolean negativeY{true};
    qix::Boolean positiveZ{true};
    qix::Boolean negativeZ{true};

    QIX_CLASS(CubeFacesActivation, Object,
              .members = {{QIX_MEMBER(positiveX), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(negativeX), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(positiveY), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(negativeY), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(positiveZ), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(negativeZ), .attributes = {{"default", "True"}}}})
};
} // namespace kavel
