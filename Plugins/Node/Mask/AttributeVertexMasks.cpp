#include <Plugins/Node/Mask/AttributeVertexMasks.h>

#include <qix/core/ObjectImporter.h>
#include <qix/core/VariableDependencies.h>
#include <qix/state/TransactionBuilder.h>

#include <algorithm>

namespace kavel
{
namespace
{
// Marks the object as being assigned while the handler writes, so that its
// own writes do not bring it back; clears the mark only when it set it.
class AssigningGuard
{
public:
    explicit AssigningGuard(qix::Object& o) : object(o), wasSet(o.hasFlag(qix::Object::BeingAssigned))
    {
        object.setFlag(qix::Object::BeingAssigned);
    }
    ~AssigningGuard()
    {
        if (!wasSet)
            object.setFlag(qix::Object::BeingAssigned, false);
    }
    AssigningGuard(const AssigningGuard&) = delete;
    AssigningGuard& operator=(const AssigningGuard&) = delete;

private:
    qix::Object& object;
    const bool wasSet;
};
} // namespace

GroupSelectorVertexMask::GroupSelectorVertexMask()
{
    group.setValue(1, false);
    rangeMinimum.setValue(1, false);
    rangeMaximum.setValue(1, false);
}

bool GroupSelectorVertexMask::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "id")
    {
        singleSelection.setValue(true, true);
        return importer.importVariable(name, group);
    }
    return VertexMask::loadVariable(importer, name);
}

void GroupSelectorVertexMask::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (!hasFlag(BeingAssigned) && (variable == &rangeMaximum || variable == &rangeMinimum))
    {
        const AssigningGuard guard(*this);
        const qix::ScopedVolatileTransaction volatileEdit(this);
        const int64_t minimum = rangeMinimum.getValue();
        const int64_t maximum = rangeMaximum.getValue();
        if (variable == &rangeMaximum && maximum < minimum)
            rangeMaximum.setValue(minimum, true);
        else if (variable == &rangeMinimum && minimum > maximum)
            rangeMinimum.setValue(maximum, true);
    }
    VertexMask::variableChanged(variable, origin);
}

bool GroupSelectorVertexMask::declareVariableDependencies(const qix::Object* variable,
                                                          qix::VariableDependenciesDeclarator& declarator) const
{
    const bool editable = VertexMask::declareVariableDependencies(variable, declarator);
    if (variable == &group)
    {
        declarator.declare(const_cast<qix::Boolean*>(&singleSelection));
        return editable && singleSelection.getValue();
    }
    if (variable == &rangeMinimum || variable == &rangeMaximum)
    {
        declarator.declare(const_cast<qix::Boolean*>(&singleSelection));
        return editable && !singleSelection.getValue();
    }
    return editable;
}
} // namespace kavel
