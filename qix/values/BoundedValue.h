#pragma once

#include <qix/core/Class.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/ObjectImporter.h>

#include <cstdint>

namespace qix
{
// A value that stays below a bound it carries with it (an index below a
// count, a size below a capacity). A bound of 0 allows only 0.
template <class Base, class Value>
class BoundedValue : public Base
{
public:
    uint64_t getBound() const noexcept { return bound; }

    void setValue(Value newValue, bool notify = true) override { Base::setValue(keepInBound(newValue), notify); }

    void setValueAndBound(Value newValue, uint64_t newBound)
    {
        if (newValue == this->getValue() && newBound == bound)
            return;
        bound = newBound;
        this->storeSilently(keepInBound(newValue));
        this->changed();
    }

    void setBound(uint64_t newBound)
    {
        if (newBound == bound)
            return;
        bound = newBound;
        this->storeSilently(keepInBound(this->getValue()));
        this->changed();
    }

    void setValueClamped(Value newValue) { setValue(keepInBound(newValue), true); }

    double getMaximum() const override { return bound == 0 ? 0.0 : static_cast<double>(bound - 1); }

    void copyTo(Object& target) const override
    {
        this->propagateClassTo(target);
        if (target.equals(*this))
            return;
        if (auto* other = dynamic_cast<BoundedValue*>(&target))
        {
            other->bound = bound;
            other->storeSilently(this->getValue());
            other->changed();
            return;
        }
        Base::copyTo(target);
    }

    bool equals(const Object& other) const override
    {
        const auto* b = dynamic_cast<const BoundedValue*>(&other);
        return b != nullptr && b->getValue() == this->getValue() && b->bound == bound;
    }

    void save(ObjectExporter& exporter) const override
    {
        exporter.exportIntegerVariable("value", static_cast<int64_t>(this->getValue()));
        exporter.exportIntegerVariable("bound", static_cast<int64_t>(bound));
    }

protected:
    virtual Value keepInBound(Value candidate) const = 0;

    // Reads the "value" and "bound" entries of the current State; other
    // names are warned about. False when an entry has the wrong kind.
    static bool readValueAndBound(ObjectImporter& importer, const juce::String& className, int64_t& value,
                                  int64_t& storedBound)
    {
        bool ok = true;
        const State& s = importer.getCurrentState();
        const int count = s.getKind() == State::Kind::Variables ? s.getNumVariables() : 0;
        for (int i = 0; i < count; ++i)
        {
            const juce::String name = s.getVariableEntry(i).name;
            ObjectImporter::VariableScope scope(importer, i);
            if (name == "value")
                ok = importer.readInteger(value) && ok;
            else if (name == "bound")
                ok = importer.readInteger(storedBound) && ok;
            else
                importer.sendUnknownVariableWarning(className, name);
        }
        return ok;
    }

    uint64_t bound = 0;
};
} // namespace qix
