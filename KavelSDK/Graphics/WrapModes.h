#pragma once

#include <qix/values/EnumerationTypes.h>
#include <qix/values/Number.h>

#include <graphics/Vector.h>

namespace kavel
{
// What a texture shows outside its unit square on one side; the values are
// the codes the shaders receive.
class FrameWrapMode : public qix::Enumeration
{
public:
    enum : int32_t
    {
        transparent = 0,
        black = 1,
        white = 2,
        repeat = 3,
        mirroredRepeat = 4,
        edge = 5,
        blurredEdge = 6
    };

    QIX_ENUMERATION(FrameWrapMode, .elements = {{"transparent", transparent},
                                                {"black", black},
                                                {"white", white},
                                                {"repeat", repeat},
                                                {"mirroredRepeat", mirroredRepeat},
                                                {"edge", edge},
                                                {"blurredEdge", blurredEdge}})
};

// One wrap mode per side of a frame, and which sides follow each other as
// they are edited.
class FrameWrapModes : public qix::Object
{
public:
    FrameWrapModes() { link.setValue(qix::FrameSidesLink::all); }

    qix::FrameSidesLink link;
    FrameWrapMode top;
    FrameWrapMode bottom;
    FrameWrapMode left;
    FrameWrapMode right;

    // The four sides at once, without link propagation.
    void setAll(int64_t mode);
    // True while all four sides are transparent, whatever the link.
    bool isDefault() const;

    bool isTransactionUnit() const override { return true; }
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    bool canAssignTo(const qix::Object& target) const override;
    void assignTo(qix::Object& target) const override;

    QIX_CLASS(FrameWrapModes, Object,
              .members = {{QIX_MEMBER(link), .attributes = {{"default", "\"all\""}}},
                          {QIX_MEMBER(top)},
                          {QIX_MEMBER(bottom)},
                          {QIX_MEMBER(left)},
                          {QIX_MEMBER(right)}})
};

// One wrap mode for each end of a single coordinate.
class CoordinateWrapModes : public qix::Object
{
public:
    CoordinateWrapModes()
    {
        negative.setValue(FrameWrapMode::repeat);
        positive.setValue(FrameWrapMode::repeat);
    }

    qix::Boolean linked{true};
    FrameWrapMode negative;
    FrameWrapMode positive;

    // Both ends at once, without link propagation.
    void setBoth(int64_t mode);

    bool isTransactionUnit() const override { return true; }
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    bool canAssignTo(const qix::Object& target) const override;
    void assignTo(qix::Object& target) const override;

    QIX_CLASS(CoordinateWrapModes, Object,
              .members = {{QIX_MEMBER(linked), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(negative), .attributes = {{"default", "\"repeat\""}}},
                          {QIX_MEMBER(positive), .attributes = {{"default", "\"repeat\""}}}})
};
} // namespace kavel
