#pragma once

#include <KavelSDK/Node/NodeClassGenerator.h>
#include <KavelSDK/Type/Canvas2d.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/values/Number.h>

#include <cstdint>

namespace kavel
{
// An owned vector that knows the width and height of the grid it holds,
// row by row: element (column i, row j) sits at index j · width + i. The
// width and height are not members: the placement that owns the grid keeps
// them in step with its precision. Changes of the elements reach the owner.
class ObjectGrid2dVector : public qix::ObjectOwnedVector
{
public:
    ObjectGrid2dVector();

    uint32_t getGridWidth() const noexcept { return gridWidth; }
    uint32_t getGridHeight() const noexcept { return gridHeight; }
    void setGridSize(uint32_t width, uint32_t height) noexcept
    {
        gridWidth = width;
        gridHeight = height;
    }

    // The target takes this grid's class, size and elements.
    void copyTo(qix::Object& target) const override;
    // "Point <column> - <row>", both from 1; the vector's own label while
    // the grid has no width.
    juce::String getElementLabel(int index) const override;

private:
    uint32_t gridWidth = 0;
    uint32_t gridHeight = 0;

    static qix::ClassGenerator* createGenerator();

    QIX_CLASS(ObjectGrid2dVector, ObjectOwnedVector,
              .templates = {{.name = "Grid2dVector", .create = &createGenerator}})
};

// "Grid2dVector(X)": the grid of elements of class X, given alone or as
// "Grid2dVector({target = X})".
class ObjectGrid2dVectorClassGenerator : public OneParameterClassGenerator<ObjectGrid2dVector>
{
public:
    ObjectGrid2dVectorClassGenerator() : OneParameterClassGenerator("ObjectGrid2dVector", "target") {}
};

// A grid of elements of class T, as the placements hold their control points.
template <class T>
class Grid2dVector : public ObjectGrid2dVector
{
public:
    using QixThisClass = Grid2dVector;
    static juce::String getClassExpression() { return "Grid2dVector(" + qix::detail::classExpressionOf<T>() + ")"; }

    // None when there is no element there or it is of another class.
    T* getElement(int index) const { return castTo<T>(ObjectGrid2dVector::getElement(index)); }

    juce::String getClassName() const override
    {
        const qix::Class* c = getClass();
        return c != nullptr ? c->getName() : juce::String("<InvalidClass>");
    }
    qix::Class* computeClass() const override
    {
        if (qix::Class* named = findClassFromTypeInfo(nullptr))
            return named;
        return qix::findTemplateClass("Grid2dVector", T::getStaticClass());
    }
};

// Two opposite tangent vectors leaving a control point, relative to it, in
// canvas units: along the grid's positive direction and along its negative
// one. While linked, setting one sets the other to its opposite.
class Canvas2dTangent : public qix::Object
{
public:
    Canvas2dPosition positive;
    Canvas2dPosition negative;
    qix::Boolean linked{true};

    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    // Positive x, positive y, negative x, negative y.
    int getNumNumericComponents() const override { return 4; }
    qix::Object* getNumericComponent(int index) const override;
    bool isTransactionUnit() const override { return true; }

    QIX_CLASS(Canvas2dTangent, Object,
              .members = {{QIX_MEMBER(positive)},
                          {QIX_MEMBER(negative)},
                          {QIX_MEMBER(linked), .attributes = {{"default", "True"}}}})
};

// A control point with a tangent along each axis of the grid.
class PointWithTangents2d : public Canvas2dPosition
{
public:
    Canvas2dTangent horizontal;
    Canvas2dTangent vertical;

    // x and y, then the horizontal tangent's four, then the vertical one's.
    int getNumNumericComponents() const override { return 10; }
    qix::Object* getNumericComponent(int index) const override;

    QIX_CLASS(PointWithTangents2d, Canvas2dPosition, .attributes = {{"friendlyName", "\"2D Point with tangents\""}},
              .members = {{QIX_MEMBER(horizontal)}, {QIX_MEMBER(vertical)}})
};
} // namespace kavel
