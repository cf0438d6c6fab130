#pragma once

#include <KavelSDK/Type/RealTemplateClass.h>

#include <qix/values/Number.h>
#include <qix/core/VariableHolder.h>

#include <glm/vec2.hpp>

#include <vector>

namespace kavel
{
// A width and a height of the number class `real` of the generated class
// "Size2d(X)"; when linked, a change of one side keeps the ratio.
class Size2d : public qix::Object
{
public:
    Size2d();
    // Sides of the value class, limited by it; the class becomes Size2d(valueClass).
    Size2d(qix::Class* valueClass, double widthValue, double heightValue);

    qix::Boolean linked;

    qix::Object* getWidth() const { return widthHolder.get(); }
    qix::Object* getHeight() const { return heightHolder.get(); }
    double getWidthValue() const;
    double getHeightValue() const;
    double getRatio() const noexcept { return ratio; }
    glm::vec2 getVector() const;

    void setSize(double widthValue, double heightValue, bool notify);
    // width ÷ height when both are non-zero and the quotient is finite and
    // non-zero; the ratio stays otherwise, so that a side that is not a
    // number (or an infinite one) cannot turn the ratio into one that rescales
    // every later change of a linked size into such a side.
    void updateRatio();
    void reset();
    void grow(double amount);

    void setClass(qix::Class* classObject) override;
    void copyTo(qix::Object& target) const override;
    bool canAssignTo(const qix::Object& target) const override;
    void assignTo(qix::Object& target) const override;
    bool canConvertFrom(const qix::Object& source) const override;
    void convertFrom(const qix::Object& source) override;
    int getNumNumericComponents() const override { return 2; }
    qix::Object* getNumericComponent(int index) const override;
    void save(qix::ObjectExporter& exporter) const override;
    bool load(qix::ObjectImporter& importer) override;
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    bool isTransactionUnit() const override { return true; }

    // The generated classes' members: width, height, linked.
    static std::vector<GeneratedMember> generatedMembers();
    static std::vector<GeneratedClassAttribute> generatedClassAttributes();
    qix::Object* getGeneratedVariable(int index) const;

protected:
    qix::VariableHolder widthHolder;
    qix::VariableHolder heightHolder;

private:
    double ratio = 1.0;

    QIX_CLASS(Size2d, Object, .abstract = true, .attributes = {{"friendlyName", "\"2D Size\""}},
              .templates = {{.name = "Size2d", .create = &qix::makeGenerator<RealTemplateClassGenerator<Size2d>>}})
};
} // namespace kavel
