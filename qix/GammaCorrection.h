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
    QIX_OBJECT(GammaCorrection)

public:
    GammaCorrection();

    PositiveReal red, green, blue;
    Boolean uniform;

    bool isTransactionUnit() const override { return true; }
    void variableChanged(Object* variable, Object* origin) override;
};
} // namespace qix
