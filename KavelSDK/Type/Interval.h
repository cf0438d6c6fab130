#pragma once

#include <KavelSDK/Type/RealTemplateClass.h>

#include <qix/VariableHolder.h>

#include <vector>

namespace kavel
{
// A range of the number class `real` of the generated class "Interval(X)",
// kept both as center and size and as begin and end, within the center
// value's declared minimum and maximum.
class Interval : public qix::Object
{
public:
    Interval() = default;
    // Values of the class set to the numbers, with notification.
    Interval(qix::Class* valueClass, double center, double size, double begin, double end);

    qix::Object* getCenter() const { return holders[0].get(); }
    qix::Object* getSize() const { return holders[1].get(); }
    qix::Object* getBegin() const { return holders[2].get(); }
    qix::Object* getEnd() const { return holders[3].get(); }
    double getCenterValue() const;
    double getSizeValue() const;
    double getBeginValue() const;
    double getEndValue() const;

    void setBounds(double begin, double end);
    void updateBounds();
    void updateCenterAndSize();
    void reset();

    void setClass(qix::Class* classObject) override;
    bool canAssignTo(const qix::Object& target) const override;
    void assignTo(qix::Object& target) const override;
    bool canConvertFrom(const qix::Object& source) const override;
    void convertFrom(const qix::Object& source) override;
    int getNumNumericComponents() const override { return 2; }
    qix::Object* getNumericComponent(int index) const override;
    bool load(qix::ObjectImporter& importer) override;
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    bool isTransactionUnit() const override { return true; }

    // The generated classes' members: center, size, begin, end.
    static std::vector<GeneratedMember> generatedMembers();
    static std::vector<GeneratedClassAttribute> generatedClassAttributes() { return {}; }
    qix::Object* getGeneratedVariable(int index) const;

private:
    enum Part
    {
        center,
        size,
        begin,
        end
    };
    qix::VariableHolder holders[4];

    void set(Part part, double value);

    QIX_CLASS(Interval, Object, .abstract = true,
              .templates = {{.name = "Interval", .create = &qix::makeGenerator<RealTemplateClassGenerator<Interval>>}})
};
} // namespace kavel
