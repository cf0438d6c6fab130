#pragma once

#include <qix/Class.h>
#include <qix/Number.h>
#include <qix/Object.h>
#include <qix/Real.h>

namespace qix
{
// Per-channel gamma; while "uniform" is on, the three channels stay equal.
class GammaCorrection : public Object
{
public:
    // The same values as the declared defaults below.
    PositiveReal red{2.2}, green{2.2}, blue{2.2};
    Boolean uniform{true};

    bool isTransactionUnit() const override { return true; }
    void variableChanged(Object* variable, Object* origin) override;

    QIX_CLASS(GammaCorrection, Object,
              .members = {{QIX_MEMBER(red), .attributes = {{"default", "2.2"}}},
                          {QIX_MEMBER(green), .attributes = {{"default", "2.2"}}},
                          {QIX_MEMBER(blue), .attributes = {{"default", "2.2"}}},
                          {QIX_MEMBER(uniform), .attributes = {{"default", "True"}}}})
};
} // namespace qix
