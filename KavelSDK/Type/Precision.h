#pragma once

#include <qix/Integer.h>

namespace kavel
{
// Subdivision counts along two axes; while uniform, an edit of one count sets
// the other. An owner may bound the counts with "maximum" on its declaration.
class Precision2d : public qix::Object
{
public:
    Precision2d() : Precision2d(10) {}
    explicit Precision2d(int value);
    Precision2d(int xValue, int yValue);

    qix::StrictlyPositiveInteger x, y;
    qix::Boolean uniform{true};

    // Writes the three as they are: the reactions are skipped.
    void setPrecision(int xValue, int yValue, bool uniformValue);

    int getNumNumericComponents() const override { return 2; }
    qix::Object* getNumericComponent(int index) const override;
    bool isTransactionUnit() const override { return true; }
    bool canConvertFrom(const qix::Object& source) const override;
    void convertFrom(const qix::Object& source) override;
    bool canAssignTo(const qix::Object& target) const override;
    void assignTo(qix::Object& target) const override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    QIX_CLASS(Precision2d, Object, .attributes = {{"friendlyName", "\"2D Precision\""}},
              .members = {{QIX_MEMBER(x)}, {QIX_MEMBER(y)}, {QIX_MEMBER(uniform), .attributes = {{"default", "True"}}}})
};

// Subdivision counts along three axes, kept equal while uniform.
class Precision3d : public qix::Object
{
public:
    Precision3d();

    qix::StrictlyPositiveInteger x, y, z;
    qix::Boolean uniform{true};

    int getNumNumericComponents() const override { return 3; }
    qix::Object* getNumericComponent(int index) const override;
    bool isTransactionUnit() const override { return true; }
    bool canConvertFrom(const qix::Object& source) const override;
    void convertFrom(const qix::Object& source) override;
    bool canAssignTo(const qix::Object& target) const override;
    void assignTo(qix::Object& target) const override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    QIX_CLASS(Precision3d, Object, .attributes = {{"friendlyName", "\"3D Precision\""}},
              .members = {{QIX_MEMBER(x)}, {QIX_MEMBER(y)}, {QIX_MEMBER(z)}, {QIX_MEMBER(uniform)}})
};
} // namespace kavel
