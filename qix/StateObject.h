#pragma once

#include <qix/Class.h>
#include <qix/Object.h>
#include <qix/State.h>

namespace qix
{
// An object whose value is a whole State, shared rather than copied, so that
// a State can sit wherever an object is expected.
class StateObject : public Object
{
public:
    StateObject() = default;
    explicit StateObject(StatePtr initialState) : state(std::move(initialState)) {}

    const StatePtr& getState() const noexcept { return state; }
    void setState(StatePtr newState, bool notify);

    void copyTo(Object& target) const override;
    bool equals(const Object& other) const override;
    juce::String toString() const override;
    void save(ObjectExporter& exporter) const override;
    bool load(ObjectImporter& importer) override;

private:
    StatePtr state;

    QIX_CLASS(StateObject, Object, .name = "State")
};
} // namespace qix
