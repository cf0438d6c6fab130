#pragma once

#include <KavelSDK/Type/RealTemplateClass.h>

#include <qix/Number.h>
#include <qix/VariableHolder.h>

#include <glm/vec3.hpp>

#include <vector>

namespace kavel
{
// Three sides of the number class `real` of the generated class "Size3d(X)";
// when linked, a change of one side scales the others by the proportions
// stored last.
class Size3d : public qix::Object
{
public:
    Size3d();

    qix::Boolean linked;

    qix::Object* getX() const { return holders[0].get(); }
    qix::Object* getY() const { return holders[1].get(); }
    qix::Object* getZ() const { return holders[2].get(); }
    glm::dvec3 getValues() const;
    glm::vec3 getProportions() const noexcept { return proportions; }

    void setSize(double x, double y, double z);
    void setSize(const glm::vec3& size) { setSize(size.x, size.y, size.z); }
    void storeProportions();
    void reset();

    void setClass(qix::Class* classObject) override;
    void copyTo(qix::Object& target) const override;
    bool canAssignTo(const qix::Object& target) const override;
    void assignTo(qix::Object& target) const override;
    bool canConvertFrom(const qix::Object& source) const override;
    void convertFrom(const qix::Object& source) override;
    int getNumNumericComponents() const override { return 3; }
    qix::Object* getNumericComponent(int index) const override;
    bool load(qix::ObjectImporter& importer) override;
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    bool isTransactionUnit() const override { return true; }

    // The generated classes' members: x, y, z, linked.
    static std::vector<GeneratedMember> generatedMembers();
    static std::vector<GeneratedClassAttribute> generatedClassAttributes() { return {}; }
    qix::Object* getGeneratedVariable(int index) const;

private:
    qix::VariableHolder holders[3];
    glm::vec3 proportions{0.0f};

    int findSide(const qix::Object* variable) const;

    QIX_CLASS(Size3d, Object, .abstract = true, .attributes = {{"friendlyName", "\"3D Size\""}},
              .templates = {{.name = "Size3d", .create = &qix::makeGenerator<RealTemplateClassGenerator<Size3d>>}})
};
} // namespace kavel
