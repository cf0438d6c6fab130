#pragma once

#include <KavelSDK/Tool/Function/Function.h>

#include <qix/containers/ObjectSelection.h>

namespace kavel
{
// An ordered selection of functions.
class FunctionSelection : public qix::Selection<Function>
{
public:
    QIX_CLASS(FunctionSelection, Selection<Function>)
};

class FunctionSelectionClass : public qix::DeclaredClass<FunctionSelection>
{
};
} // namespace kavel
