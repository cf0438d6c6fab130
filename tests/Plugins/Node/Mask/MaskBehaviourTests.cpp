// The mask registry and what the masks do as elements: the classes and their
// order, the checks of the geometry and of validity with their messages, the
// helpers they hand on, the reference's target and private copy, the group
// selector's range and editability, and the upgrades of older documents.

#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Node/Mask/NodeMaskTestSupport.h"
#include "Plugins/Node/NodePluginTestSupport.h"
#include "qix/DeclarationTestSupport.h"
#include "support/GlslangValidation.h"

#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Graphics/Geometry/Geometry.h>
#include <KavelSDK/Graphics/Renderer/GraphicsRendererGlobals.h>
#include <KavelSDK/Graphics/Renderer/RendererVertexShaders.h>

#include <Plugins/Layer/Mask/ColorSelectors.h>

#include <graphics/KglslShader.h>

#include <kglsl/ProgramSignature.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/VariableDependencies.h>

#include <set>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using nodemasktest::AnsweringTestVertexMask;

// Writes down the helpers it is handed, by label.
class HelperLabelsTestRenderer : public kavel::DummyGraphicsRenderer
{
public:
    void addHelper(kavel::Element& element) override { labels.add(element.label.getValue()); }

    juce::StringArray labels;
};

// Notes the members a declaration depends on.
class DependencyTestDeclarator : public qix::VariableDependenciesDeclarator
{
public:
    void declare(qix::Object* object) override { declared.insert(object); }

    std::set<qix::Object*> declared;
};

class MaskBehaviour : public nodemasktest::NodeMaskTest
{
protected:
    AnsweringTestVertexMask* answering(const char* label, bool accepts = true)
    {
        auto* mask = make<AnsweringTestVertexMask>("AnsweringTestVertexMask");
        mask->label.setValue(label, false);
        mask->accepts = accepts;
        return mask;
    }

    static kavel::DummyGeometry& geometryWith(kavel::DummyGeometry& geometry, std::initializer_list<int32_t> properties)
    {
        for (int32_t p : properties)
            geometry.addProperty(p);
        return geometry;
    }
};

TEST_F(MaskBehaviour, TheRegistryDeclaresItsMasksInOrderOnTheirBases)
{
    qix::Library* masks = nodeplugintest::nodeModule("Mask");
    ASSERT_NE(masks, nullptr);
    EXPECT_EQ(masks->getName(), "Mask");
    const sdktest::CatalogueRow rows[] = {
        {"ReferenceVertexMask", "VertexMask"},
        {"GroupVertexMask", "VertexMask"},
        {"RandomVertexMask", "VertexMask"},
        {"GroupSelectorVertexMask", "VertexMask"},
        {"AgeVertexMask", "VertexMask"},
        {"VelocityVertexMask", "VertexMask"},
        {"NoiseVertexMask", "VertexMask"},
        {"LinearVertexMask", "VertexMask"},
        {"SphereVertexMask", "VertexMask"},
        {"CylinderVertexMask", "VertexMask"},
        {"BoxVertexMask", "VertexMask"},
        {"DepthVertexMask", "VertexMask"},
        {"NormalVertexMaskMode", "Enumeration"},
        {"NormalVertexMask", "VertexMask"},
        {"FresnelVertexMask", "VertexMask"},
        {"TextureCoordinateChoice", "Enumeration"},
        {"TextureCoordinateVertexMask", "VertexMask"},
        {"ColorVertexMask", "VertexMask"},
        {"FunctionVertexMask", "VertexMask"},
        {"LayerVertexMask", "VertexMask"},
    };
    sdktest::expectCatalogueRows(*masks, rows);
    // Masks that own elements are never equal to another mask: an element
    // is equal to itself only. The reference's variables follow its target.
    declarationtest::expectEveryClassMatchesItsDeclaration(*masks,
                                                           {"ColorVertexMask", "FunctionVertexMask", "NoiseVertexMask",
                                                            "LayerVertexMask", "CylinderVertexMask", "BoxVertexMask",
                                                            "DepthVertexMask"},
                                                           {}, {"ReferenceVertexMask"});

    for (qix::Class* c : masks->getClasses())
    {
        if (c->getName() == "TextureCoordinateChoice" || c->getName() == "NormalVertexMaskMode")
            continue;
        SCOPED_TRACE(c->getName().toStdString());
        EXPECT_TRUE(c->getAttributes().getState("shaderSourceCode") != nullptr);
        EXPECT_EQ(c->getTextAttribute("shaderSourceCodeOrigin", {}), "Plugins/Node/Mask/" + c->getName() + ".kglsl");
    }
    const qix::Class* reference = qix::findClass("ReferenceVertexMask");
    EXPECT_EQ(reference->getTextAttribute("extension", {}), "3dmk");
    EXPECT_FALSE(reference->getBooleanAttribute("creatableInteractively", true));
    EXPECT_TRUE(reference->getBooleanAttribute("canShareReferences", false));
    EXPECT_FALSE(qix::findClass("GroupVertexMask")->getBooleanAttribute("creatableInteractively", true));

    kavel::TextureCoordinateChoice choice;
    const char* names[] = {"horizontal", "vertical", "angle", "radius"};
    for (int64_t v = 0; v < 4; ++v)
    {
        choice.setValue(v);
        EXPECT_EQ(choice.toString(), names[v]);
    }
    kavel::NormalVertexMaskMode mode;
    mode.setValue(kavel::NormalVertexMaskMode::perpendicular);
    EXPECT_EQ(mode.toString(), "perpendicular");
    EXPECT_EQ(kavel::NormalVertexMaskMode::parallel, 0);
    mode.setValue(0);
    EXPECT_EQ(mode.toString(), "parallel");
}

TEST_F(MaskBehaviour, EveryMaskPresetMakesItsOwnClass)
{
    const qix::StatePtr presets = qix::findClass("VertexMask")->getAttribute("presets");
    ASSERT_NE(presets, nullptr);
    int made = 0;
    for (int i = 0; i < presets->getNumVariables(); ++i)
    {
        const auto& entry = presets->getVariableEntry(i);
        if (entry.state == nullptr || entry.state->getClassExpression() == nullptr)
            continue;
        SCOPED_TRACE(entry.name.toStdString());
        const juce::String className = entry.state->getClassExpression()->getName();
        qix::OwnedPointer<kavel::VertexMask> holder;
        ASSERT_TRUE(plugintest::loadText(holder, "=> " + entry.state->toText()));
        ASSERT_NE(holder.get(), nullptr);
        EXPECT_EQ(holder->getClassName(), className);
        EXPECT_NE(holder->getClass(), nullptr);
        holder.set(nullptr, false);
        ++made;
    }
    EXPECT_EQ(made, 20);
}

TEST_F(MaskBehaviour, EachSourceCompilesInTheVertexStage)
{
    kavel::GraphicsRendererGlobals globals;
    kavel::GraphicsRendererWithoutGSVertexShader vertex;
    vertexprobetest::ProbeTripleTestModifier triple;
    vertex.vertexModifiers.add(&triple, false, false);
    auto* group = make<kavel::GroupVertexMask>("GroupVertexMask");
    group->masks.append(make<kavel::RandomVertexMask>("RandomVertexMask"), false);
    auto* reference = make<kavel::ReferenceVertexMask>("ReferenceVertexMask");
    reference->targetMask.set(make<kavel::AgeVertexMask>("AgeVertexMask"), false);
    auto* layer = make<kavel::LayerVertexMask>("LayerVertexMask");
    kavel::DummyGeometry withCoordinates;
    withCoordinates.addProperty(kavel::GeometryProperty::texCoords);
    ASSERT_TRUE(layer->checkGeometry(withCoordinates));
    kavel::VertexMask* masks[] = {
        reference,
        group,
        make<kavel::GroupSelectorVertexMask>("GroupSelectorVertexMask"),
        make<kavel::VelocityVertexMask>("VelocityVertexMask"),
        make<kavel::NoiseVertexMask>("NoiseVertexMask"),
        make<kavel::TextureCoordinateVertexMask>("TextureCoordinateVertexMask"),
        make<kavel::ColorVertexMask>("ColorVertexMask"),
        make<kavel::FunctionVertexMask>("FunctionVertexMask"),
        layer,
        make<kavel::LinearVertexMask>("LinearVertexMask"),
        make<kavel::SphereVertexMask>("SphereVertexMask"),
        make<kavel::CylinderVertexMask>("CylinderVertexMask"),
        make<kavel::BoxVertexMask>("BoxVertexMask"),
        make<kavel::DepthVertexMask>("DepthVertexMask"),
        make<kavel::NormalVertexMask>("NormalVertexMask"),
        make<kavel::FresnelVertexMask>("FresnelVertexMask"),
    };
    for (kavel::VertexMask* mask : masks)
    {
        SCOPED_TRACE(mask->getClassName().toStdString());
        triple.mask.set(mask, false);
        const auto signature = gpu().createProgramSignature(&vertex, kglsl::VertexStage, false, &globals);
        ASSERT_NE(signature, nullptr);
        graphics::KglslShader shader(kglsl::VertexStage);
        ASSERT_TRUE(shader.generate(*gpu().getShaderLibrary(), *signature));
        const auto validation = glslangtest::validateGlsl({{shader.getSource().toStdString(), "vert"}});
        EXPECT_TRUE(validation.passed) << validation.output;
    }
    triple.mask.set(nullptr, false);
}

TEST_F(MaskBehaviour, AttributeMasksNeedTheAttributesTheyRead)
{
    struct Case
    {
        const char* className;
        int32_t property;
        const char* message;
    };
    const Case cases[] = {
        {"AgeVertexMask", kavel::GeometryProperty::ages, "No ages information in geometry"},
        {"VelocityVertexMask", kavel::GeometryProperty::velocities, "No velocities information in geometry"},
        {"TextureCoordinateVertexMask", kavel::GeometryProperty::texCoords, "No texCoords information in geometry"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        auto* mask = make<kavel::VertexMask>(c.className);
        kavel::DummyGeometry without;
        EXPECT_FALSE(mask->checkGeometry(without));
        qix::SuccessStatus status;
        EXPECT_FALSE(mask->checkValidity(status));
        EXPECT_EQ(status.getMessage(), c.message);
        kavel::DummyGeometry with;
        with.addProperty(c.property);
        EXPECT_TRUE(mask->checkGeometry(with));
    }
    kavel::DummyGeometry none;
    for (const char* plain : {"RandomVertexMask", "GroupSelectorVertexMask", "NoiseVertexMask", "ColorVertexMask"})
        EXPECT_TRUE(make<kavel::VertexMask>(plain)->checkGeometry(none)) << plain;
}

TEST_F(MaskBehaviour, AGroupAsksEveryActiveEntryAndAnswersTheirAnd)
{
    auto* group = make<kavel::GroupVertexMask>("GroupVertexMask");
    group->label.setValue("group", false);
    kavel::DummyGeometry geometry;
    EXPECT_TRUE(group->checkGeometry(geometry)) << "an empty group";
    AnsweringTestVertexMask* refusing = answering("refusing", false);
    AnsweringTestVertexMask* accepting = answering("accepting");
    AnsweringTestVertexMask* off = answering("off", false);
    off->activation.setValue(qix::ActivationState::inactive);
    group->masks.append(refusing, false);
    group->masks.append(accepting, false);
    group->masks.append(off, false);
    EXPECT_FALSE(group->checkGeometry(geometry));
    EXPECT_EQ(refusing->checks, 1);
    EXPECT_EQ(accepting->checks, 1) << "asked after a refusal";
    EXPECT_EQ(off->checks, 0) << "inactive entries are skipped";
    refusing->activation.setValue(qix::ActivationState::inactive);
    EXPECT_TRUE(group->checkGeometry(geometry));

    HelperLabelsTestRenderer helpers;
    group->addHelpers(helpers);
    EXPECT_EQ(helpers.labels, juce::StringArray({"group", "accepting"}));
}

TEST_F(MaskBehaviour, AReferenceResolvesItsTargetAndSetsOnlyAPrivateCopy)
{
    qix::OwnedPointer<kavel::VertexMask> holder;
    AnsweringTestVertexMask* target = answering("target");
    target->opacity.setValue(0.3, false);
    target->setAnswer({1.5f, 0.0f, 0.0f});
    holder.set(target, false);
    target->enableReferenceCounting();
    const auto pointAt = [&holder](kavel::ReferenceVertexMask& reference) {
        reference.referencer.address.setInternalElement(&holder);
        reference.referencer.address.refresh();
    };
    kavel::DummyGeometry geometry;

    // Shared: the target itself, its own settings kept.
    auto* shared = make<kavel::ReferenceVertexMask>("ReferenceVertexMask");
    shared->referencer.shared.setValue(true, false);
    shared->opacity.setValue(0.5, false);
    shared->inverse.setValue(true, false);
    pointAt(*shared);
    EXPECT_TRUE(shared->checkGeometry(geometry));
    EXPECT_EQ(shared->targetMask.get(), target);
    EXPECT_DOUBLE_EQ(target->opacity.getValue(), 0.3) << "another document's mask keeps its own";
    EXPECT_FALSE(target->inverse.getValue());
    EXPECT_FALSE(shared->referencer.isTargetLocked());
    HelperLabelsTestRenderer helpers;
    shared->addHelpers(helpers);
    EXPECT_EQ(helpers.labels, juce::StringArray({"target"})) << "the target's, not the reference";

    // Not shared: the private copy takes the reference's settings.
    auto* own = make<kavel::ReferenceVertexMask>("ReferenceVertexMask");
    own->opacity.setValue(0.5, false);
    own->blendingMode.setValue(kavel::MaskBlendingMode::multiply);
    pointAt(*own);
    EXPECT_FALSE(own->checkGeometry(geometry)) << "no copy yet";
    own->referencer.instantiateCopy();
    auto* copy = dynamic_cast<kavel::VertexMask*>(own->referencer.getCopy());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, target);
    EXPECT_TRUE(own->checkGeometry(geometry));
    EXPECT_EQ(own->targetMask.get(), copy);
    EXPECT_DOUBLE_EQ(copy->opacity.getValue(), 0.5);
    EXPECT_EQ(copy->blendingMode.getValue(), kavel::MaskBlendingMode::multiply);
    EXPECT_DOUBLE_EQ(target->opacity.getValue(), 0.3);

    // Either way the reference composites the target's raw value with its
    // own settings: the same output.
    own->blendingMode.setValue(kavel::MaskBlendingMode::add);
    shared->inverse.setValue(false, false);
    ASSERT_TRUE(own->checkGeometry(geometry));
    ASSERT_TRUE(shared->checkGeometry(geometry));
    const std::vector<vertexprobetest::ProbeVertex> one(1);
    const std::vector<glm::vec3> fromShared = probe(*shared, one);
    const std::vector<glm::vec3> fromCopy = probe(*own, one);
    ASSERT_EQ(fromShared.size(), 1u);
    ASSERT_EQ(fromCopy.size(), 1u);
    EXPECT_NEAR(fromShared[0].x, 0.5f, 1e-5f) << "1.5 clamped to 1, at the reference's opacity 0.5";
    EXPECT_NEAR(fromCopy[0].x, 0.5f, 1e-5f);
    EXPECT_DOUBLE_EQ(target->opacity.getValue(), 0.3);

    // A target that refuses the geometry makes the reference refuse it.
    target->accepts = false;
    EXPECT_FALSE(shared->checkGeometry(geometry));

    // Unresolved, and through a cycle: false, with the referencer's message.
    auto* unset = make<kavel::ReferenceVertexMask>("ReferenceVertexMask");
    EXPECT_FALSE(unset->checkGeometry(geometry));
    EXPECT_EQ(unset->targetMask.get(), nullptr);
    qix::SuccessStatus status;
    EXPECT_FALSE(unset->checkValidity(status));
    EXPECT_EQ(status.getMessage(), "Unspecified reference");

    auto* group = new kavel::GroupVertexMask();
    auto* self = new kavel::ReferenceVertexMask();
    self->referencer.shared.setValue(true, false);
    group->masks.append(self, false);
    qix::OwnedPointer<kavel::VertexMask> holdsGroup;
    holdsGroup.set(group, false);
    self->referencer.address.setInternalElement(&holdsGroup);
    self->referencer.address.refresh();
    EXPECT_FALSE(self->checkGeometry(geometry)) << "a reference to the group that holds it";
    EXPECT_TRUE(self->getDefaultFriendlyName().isNotEmpty()) << "named without naming itself for ever";
    auto* itself = new kavel::ReferenceVertexMask();
    itself->referencer.shared.setValue(true, false);
    qix::OwnedPointer<kavel::VertexMask> holdsItself;
    holdsItself.set(itself, false);
    itself->referencer.address.setInternalElement(&holdsItself);
    itself->referencer.address.refresh();
    ASSERT_EQ(itself->referencer.address.getTarget(), itself);
    EXPECT_TRUE(itself->getDefaultFriendlyName().contains(itself->kavel::VertexMask::getDefaultFriendlyName()));
    EXPECT_FALSE(itself->checkGeometry(geometry));
    holdsItself.set(nullptr, false);
    EXPECT_TRUE(self->referencer.hasCyclicReference());
    EXPECT_FALSE(self->checkValidity(status));
    EXPECT_EQ(status.getMessage(), "Cyclic reference dependencies");
    holdsGroup.set(nullptr, false);
    holder.set(nullptr, false);
}

TEST_F(MaskBehaviour, TheGroupSelectorKeepsItsRangeOrderedAndUpgradesTheFormerId)
{
    auto* mask = make<kavel::GroupSelectorVertexMask>("GroupSelectorVertexMask");
    EXPECT_FALSE(mask->singleSelection.getValue());
    EXPECT_EQ(mask->group.getValue(), 1);
    EXPECT_EQ(mask->rangeMinimum.getValue(), 1);
    EXPECT_EQ(mask->rangeMaximum.getValue(), 1);
    mask->rangeMaximum.setValue(5, true);
    mask->rangeMinimum.setValue(5, true);
    mask->rangeMaximum.setValue(2, true);
    EXPECT_EQ(mask->rangeMaximum.getValue(), 5) << "a maximum under the minimum";
    mask->rangeMinimum.setValue(8, true);
    EXPECT_EQ(mask->rangeMinimum.getValue(), 5) << "a minimum over the maximum";
    EXPECT_EQ(mask->rangeMaximum.getValue(), 5);

    // Only the members of the mode in use are editable.
    DependencyTestDeclarator declarator;
    const auto editable = [&](const qix::Object& member) {
        return mask->declareVariableDependencies(&member, declarator);
    };
    EXPECT_FALSE(editable(mask->group));
    EXPECT_TRUE(editable(mask->rangeMinimum));
    EXPECT_TRUE(editable(mask->rangeMaximum));
    EXPECT_TRUE(declarator.declared.count(&mask->singleSelection) == 1);
    mask->singleSelection.setValue(true, true);
    EXPECT_TRUE(editable(mask->group));
    EXPECT_FALSE(editable(mask->rangeMinimum));
    EXPECT_FALSE(editable(mask->rangeMaximum));
    EXPECT_TRUE(editable(mask->opacity));

    // A stored "id", and the former class name.
    auto* loaded = make<kavel::GroupSelectorVertexMask>("GroupSelectorVertexMask");
    ASSERT_TRUE(plugintest::loadText(*loaded, "{id = 4}"));
    EXPECT_TRUE(loaded->singleSelection.getValue());
    EXPECT_EQ(loaded->group.getValue(), 4);
    qix::OwnedPointer<kavel::VertexMask> holder;
    ASSERT_TRUE(plugintest::loadText(holder, "=> 'GenerationVertexMask {opacity = 0.5}"));
    auto* renamed = dynamic_cast<kavel::GroupSelectorVertexMask*>(holder.get());
    ASSERT_NE(renamed, nullptr);
    EXPECT_DOUBLE_EQ(renamed->opacity.getValue(), 0.5);
    EXPECT_TRUE(renamed->singleSelection.getValue());
    EXPECT_EQ(renamed->group.getValue(), 1) << "the former class's single group";
    holder.set(nullptr, false);
}

TEST_F(MaskBehaviour, TheFunctionMaskNeedsItsFunctionAndItsMask)
{
    auto* mask = make<kavel::FunctionVertexMask>("FunctionVertexMask");
    mask->label.setValue("function", false);
    ASSERT_NE(mask->mask.get(), nullptr);
    EXPECT_EQ(mask->mask->getClassName(), "TextureCoordinateVertexMask");
    ASSERT_NE(mask->function.get(), nullptr);
    EXPECT_TRUE(mask->function->getClassName().startsWith("ParametricScalarFunction"));
    qix::SuccessStatus status;
    EXPECT_TRUE(mask->checkValidity(status)) << status.getMessage();

    kavel::DummyGeometry withCoordinates;
    withCoordinates.addProperty(kavel::GeometryProperty::texCoords);
    EXPECT_TRUE(mask->checkGeometry(withCoordinates));
    kavel::DummyGeometry none;
    EXPECT_FALSE(mask->checkGeometry(none)) << "the inner mask's requirement";

    AnsweringTestVertexMask* inner = answering("inner");
    mask->mask.set(inner, false);
    HelperLabelsTestRenderer helpers;
    mask->addHelpers(helpers);
    EXPECT_EQ(helpers.labels, juce::StringArray({"function", "inner"}));
    inner->accepts = false;
    EXPECT_FALSE(mask->checkGeometry(none));

    mask->function.set(nullptr, false);
    mask->mask.set(nullptr, false);
    EXPECT_FALSE(mask->checkValidity(status));
    EXPECT_EQ(status.getMessage(), "Missing function");
    mask->function.set(make<kavel::Function>("HalvingTestFunction"), false);
    EXPECT_FALSE(mask->checkValidity(status));
    EXPECT_EQ(status.getMessage(), "Missing mask");
    EXPECT_FALSE(mask->checkGeometry(none)) << "no inner mask";
}

TEST_F(MaskBehaviour, TheLayerMaskChecksItsPartsInOrderAndNamesItselfAfterItsGenerator)
{
    auto* mask = make<kavel::LayerVertexMask>("LayerVertexMask");
    mask->label.setValue("layer", false);
    ASSERT_NE(mask->generator.get(), nullptr);
    EXPECT_EQ(mask->generator->getClassName(), "UniformLayerGenerator");
    EXPECT_EQ(mask->getContentElement(), mask->generator.get());
    EXPECT_EQ(mask->getDefaultFriendlyName(),
              mask->kavel::VertexMask::getDefaultFriendlyName() + " " + mask->generator->getFriendlyName());
    kavel::DummyGeometry withCoordinates;
    withCoordinates.addProperty(kavel::GeometryProperty::texCoords);
    ASSERT_TRUE(mask->checkGeometry(withCoordinates));
    EXPECT_NE(mask->generatorTexture.get(), nullptr);
    mask->onUnload();
    EXPECT_EQ(mask->generatorTexture.get(), nullptr) << "unloading clears the picture";

    HelperLabelsTestRenderer helpers;
    mask->horizontal->label.setValue("h", false);
    mask->vertical->label.setValue("v", false);
    mask->addHelpers(helpers);
    EXPECT_EQ(helpers.labels, juce::StringArray({"layer", "h", "v"}));

    kavel::DummyGeometry none;
    EXPECT_FALSE(mask->checkGeometry(none)) << "the coordinate masks' requirement";
    EXPECT_EQ(mask->generatorTexture.get(), nullptr) << "the generator is not evaluated after a refusal";

    // The first part that fails ends the check: the vertical mask is not
    // asked after the horizontal refused.
    AnsweringTestVertexMask* refusing = answering("refusing", false);
    AnsweringTestVertexMask* second = answering("second");
    mask->horizontal.set(refusing, false);
    mask->vertical.set(second, false);
    EXPECT_FALSE(mask->checkGeometry(withCoordinates));
    EXPECT_EQ(refusing->checks, 1);
    EXPECT_EQ(second->checks, 0);
    refusing->accepts = true;
    EXPECT_TRUE(mask->checkGeometry(withCoordinates));
    EXPECT_EQ(second->checks, 1);

    struct Step
    {
        const char* removed;
        const char* message;
    };
    qix::SuccessStatus status;
    EXPECT_TRUE(mask->checkValidity(status)) << status.getMessage();
    const Step steps[] = {{"vertical", "Missing horizontal or vertical mask"},
                          {"colorSelector", "Missing color selector"},
                          {"generator", "Missing layer generator"}};
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.removed);
        auto* pointer = dynamic_cast<qix::ObjectOwnedPointer*>(mask->getVariableByName(s.removed));
        ASSERT_NE(pointer, nullptr);
        pointer->set(nullptr, false);
        EXPECT_FALSE(mask->checkValidity(status));
        EXPECT_EQ(status.getMessage(), s.message);
        EXPECT_FALSE(mask->checkGeometry(withCoordinates));
    }
    EXPECT_EQ(mask->getContentElement(), nullptr);

    // Older documents' colour masks become selectors.
    auto* channel = make<kavel::LayerVertexMask>("LayerVertexMask");
    ASSERT_TRUE(plugintest::loadText(*channel, "{mask = => 'ChannelMask {}}"));
    EXPECT_NE(dynamic_cast<kavel::ChannelColorSelector*>(channel->colorSelector.get()), nullptr);
    auto* key = make<kavel::LayerVertexMask>("LayerVertexMask");
    ASSERT_TRUE(plugintest::loadText(*key, "{mask = => 'ColorKeyMask {}}"));
    EXPECT_NE(dynamic_cast<kavel::KeyColorSelector*>(key->colorSelector.get()), nullptr);
}

TEST_F(MaskBehaviour, TheNoiseMasksTransportIsItsOwnAndLeftOutOfPresets)
{
    auto* mask = make<kavel::NoiseVertexMask>("NoiseVertexMask");
    EXPECT_EQ(mask->noiseShader.get(), &mask->noise) << "its own noise, not its prototype's";
    auto* other = make<kavel::NoiseVertexMask>("NoiseVertexMask");
    other->copyTo(*mask);
    EXPECT_EQ(mask->noiseShader.get(), &mask->noise) << "nor another mask's";
    const qix::Class* c = mask->getClass();
    const qix::VariableSignature* transport = c->findVariableDeclaration("transport");
    ASSERT_NE(transport, nullptr);
    EXPECT_TRUE(transport->attributes.getBoolean("excludeFromPresets", false));
    EXPECT_GE(mask->transport.length.getValue(), 1e300) << "of infinite length";
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
