// Vertex masks, node modifiers, fields and directional map generators as
// elements: effective masks, the modifiers' rewiring, their refusals and
// helpers, the fields a particle system gathers and the hosted maps.

#include "KavelSDK/Element/ElementTestSupport.h"
#include "KavelSDK/Node/NodeGeneratorTestSupport.h"

#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Node/DirectionalMapGenerator.h>
#include <KavelSDK/Node/Field.h>
#include <KavelSDK/Node/NodeModifier.h>
#include <KavelSDK/Node/VertexMask.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/containers/ObjectSelection.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Color.h>

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::GeometryProperty;

// A geometry with the properties a test gives it and nothing to draw.
class PropertyGeometry : public kavel::Geometry
{
public:
    explicit PropertyGeometry(std::set<int32_t> given = {}) : properties(std::move(given)) {}

    bool hasProperty(int32_t property) override { return properties.count(property) != 0; }
    bool render(kavel::GraphicsRenderer&, int32_t, int) override { return true; }
    uint64_t getNumPoints() override { return 0; }
    uint64_t getNumLines() override { return 0; }
    uint64_t getNumTriangles() override { return 0; }

    std::set<int32_t> properties;
};

// A mask of no requirement, and two that need particle information.
class PlainTestMask : public kavel::VertexMask
{
    QIX_CLASS(PlainTestMask, VertexMask)
};

class AgeingTestMask : public kavel::VertexMask
{
    QIX_CLASS(AgeingTestMask, VertexMask, .attributes = {{"geometryRequirement", "\"ages\""}})
};

class MovingTestMask : public kavel::VertexMask
{
    QIX_CLASS(MovingTestMask, VertexMask, .attributes = {{"geometryRequirement", "{\"ages\", \"velocities\"}"}})
};

// The vertex modifier the test node modifiers answer.
class NudgeTestModifier : public kavel::VertexModifier
{
    QIX_CLASS(NudgeTestModifier, VertexModifier)
};

class NudgeTestNodeModifier : public kavel::VertexNodeModifier
{
public:
    kavel::VertexModifier* getVertexModifier(kavel::Geometry&) override { return answer; }

    kavel::VertexModifier* answer = nullptr;

    QIX_CLASS(NudgeTestNodeModifier, VertexNodeModifier)
};

// A shader node modifier with mask pointers of several kinds: only the
// owned pointers to exactly VertexMask are its mask members.
class PointerTestNodeModifier : public kavel::ShaderVertexNodeModifier
{
public:
    qix::OwnedPointer<kavel::VertexMask> first;
    qix::OwnedPointer<kavel::FullVertexMask> full;
    qix::WeakPointer<kavel::VertexMask> watched;
    qix::OwnedPointer<kavel::VertexMask> second;

    class PointerTestNodeModifierClass;
    static qix::Class* createPointerTestNodeModifierClass();

    QIX_CLASS(PointerTestNodeModifier, ShaderVertexNodeModifier,
              .members = {{QIX_MEMBER(first)}, {QIX_MEMBER(full)}, {QIX_MEMBER(watched)}, {QIX_MEMBER(second)}})
};

class PointerTestNodeModifier::PointerTestNodeModifierClass : public qix::DeclaredClass<PointerTestNodeModifier>
{
public:
    qix::Class* getBaseClass() override
    {
        return resolveClassExpression("ShaderVertexNodeModifier(NudgeTestModifier)");
    }
};

qix::Class* PointerTestNodeModifier::createPointerTestNodeModifierClass()
{
    return new PointerTestNodeModifierClass();
}

// The texture-based modifier the layer-driven test modifiers host.
class ReadTestModifier : public kavel::TextureBasedVertexModifier
{
    QIX_CLASS(ReadTestModifier, TextureBasedVertexModifier)
};

class PlainTestTexture : public kavel::Texture
{
    QIX_CLASS(PlainTestTexture, Texture)
};

// Stands for the plug-in generator the layer-driven modifier's default
// names (this program has no plug-ins): its texture is the one the test
// gives, none until then.
class NodeTestLayerGenerator : public kavel::LayerGenerator
{
public:
    kavel::Texture* getTexture() override { return given; }
    glm::vec2 getResolution() const override { return {16.0f, 16.0f}; }
    glm::vec2 getSize() const override { return {1.0f, 1.0f}; }

    kavel::Texture* given = nullptr;

    QIX_CLASS(NodeTestLayerGenerator, LayerGenerator)
};

// Fields of a test kind that count their preparations.
class CountingTestField : public kavel::Field
{
public:
    void prepareSimulation() override { ++prepared; }

    int prepared = 0;

    QIX_CLASS(CountingTestField, Field)
};

class FieldsTestOwner : public kavel::Element
{
public:
    qix::OwnedVector<kavel::Field> fields;
    qix::OwnedVector<kavel::Element> children;

    QIX_CLASS(FieldsTestOwner, Element, .members = {{QIX_MEMBER(fields)}, {QIX_MEMBER(children)}})
};

class PlainTestMap : public kavel::DirectionalMap
{
    QIX_CLASS(PlainTestMap, DirectionalMap)
};

class NodeModifierTestLibrary : public qix::Library
{
public:
    NodeModifierTestLibrary()
    {
        declare<PlainTestMask>();
        declare<AgeingTestMask>();
        declare<MovingTestMask>();
        declare<NudgeTestModifier>();
        declare<NudgeTestNodeModifier>();
        declareClass("PointerTestNodeModifier", PointerTestNodeModifier::createPointerTestNodeModifierClass());
        declare<ReadTestModifier>();
        declare<PlainTestTexture>();
        declare<NodeTestLayerGenerator>();
        declare<CountingTestField>();
        declare<FieldsTestOwner>();
        declare<PlainTestMap>();
    }
    juce::String getName() const override { return "NodeModifierTest"; }
};

using HelperNamesRenderer = generatortest::HelperLabelsRenderer;

template <class T>
qix::Ref<T> makeByClass(const juce::String& name)
{
    qix::Class* c = qix::findClass(name);
    EXPECT_NE(c, nullptr) << name;
    return qix::Ref<T>(c != nullptr ? qix::Object::castTo<T>(c->createObject()) : nullptr);
}

template <class T>
T* addMask(qix::OwnedVector<kavel::VertexMask>& masks, const char* label,
           int64_t activation = qix::ActivationState::active)
{
    auto* mask = new T();
    mask->label.setValue(label, false);
    mask->activation.setValue(activation);
    masks.append(mask, false);
    return mask;
}

std::vector<qix::Object*> selected(const qix::ObjectSelection& selection)
{
    return selection.getTargets();
}

class VertexMaskElements : public elementtest::ElementTest
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override { top.addSubLibrary(new NodeModifierTestLibrary()); }
};

TEST_F(VertexMaskElements, TheEffectiveMaskIsTheCompositeOfTheAcceptedActiveMasksAtTheIntensity)
{
    enum class Masks
    {
        none,
        disabled,
        requested,
        rejected,
        mixed
    };
    struct Case
    {
        const char* name;
        Masks masks;
        double intensity;
        bool withInput;
        std::vector<const char*> composite; // labels, "full" for the full mask
        double compositeOpacity;
    };
    const Case cases[] = {
        {"no mask: the full mask at the intensity", Masks::none, 0.4, false, {"full"}, 0.4},
        {"only a disabled mask", Masks::disabled, 0.4, false, {"full"}, 0.4},
        {"only a mask whose activation is requested", Masks::requested, 0.4, false, {"full"}, 0.4},
        {"a mask rejecting the geometry is left out", Masks::rejected, 0.4, false, {"full"}, 0.4},
        {"active accepting masks in order", Masks::mixed, 0.7, false, {"a", "c"}, 0.7},
        {"an intensity above 1 gives opacity 1", Masks::mixed, 1.5, false, {"a", "c"}, 1.0},
        {"an input mask makes the multiply mask the answer", Masks::mixed, 0.7, true, {"a", "c"}, 0.7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NudgeTestNodeModifier modifier;
        modifier.intensity.setValue(c.intensity, false);
        switch (c.masks)
        {
            case Masks::none: break;
            case Masks::disabled: addMask<PlainTestMask>(modifier.masks, "off", qix::ActivationState::inactive); break;
            case Masks::requested:
                addMask<PlainTestMask>(modifier.masks, "asked", qix::ActivationState::activationRequested);
                break;
            case Masks::rejected: addMask<MovingTestMask>(modifier.masks, "moving"); break;
            case Masks::mixed:
                addMask<PlainTestMask>(modifier.masks, "a");
                addMask<MovingTestMask>(modifier.masks, "b");
                addMask<PlainTestMask>(modifier.masks, "c");
                addMask<PlainTestMask>(modifier.masks, "d", qix::ActivationState::inactive);
                break;
        }
        PropertyGeometry geometry({GeometryProperty::triangles, GeometryProperty::ages});
        PlainTestMask input;
        kavel::VertexMask* answer = modifier.computeMask(geometry, c.withInput ? &input : nullptr);
        const kavel::CompositeVertexMask& composite = modifier.getCompositeMask();
        if (c.withInput)
        {
            EXPECT_EQ(answer, &modifier.getMultiplyMask());
            EXPECT_EQ(modifier.getMultiplyMask().first.get(), &composite);
            EXPECT_EQ(modifier.getMultiplyMask().second.get(), &input);
        }
        else
            EXPECT_EQ(answer, &composite);
        juce::StringArray labels;
        for (qix::Object* o : selected(composite.masks))
            labels.add(o == &modifier.getFullMask() ? juce::String("full")
                                                    : qix::Object::castTo<kavel::Element>(o)->label.getValue());
        juce::StringArray expected;
        for (const char* label : c.composite)
            expected.add(label);
        EXPECT_EQ(labels.joinIntoString(" "), expected.joinIntoString(" "));
        EXPECT_DOUBLE_EQ(composite.opacity.getValue(), c.compositeOpacity);
        EXPECT_EQ(composite.blendingMode.getValue(), kavel::MaskBlendingMode::add);
        EXPECT_FALSE(composite.inverse.getValue());
        EXPECT_DOUBLE_EQ(modifier.getFullMask().opacity.getValue(), 1.0);
    }
}

TEST_F(VertexMaskElements, AMaskRejectingTheGeometryNamesTheMissingPropertiesInItsStatusAndValidity)
{
    struct Case
    {
        const char* name;
        std::set<int32_t> properties;
        const char* message; // none: accepted
    };
    const Case cases[] = {
        {"both missing", {GeometryProperty::triangles}, "No ages nor velocities information in geometry"},
        {"one missing", {GeometryProperty::ages}, "No velocities information in geometry"},
        {"none missing", {GeometryProperty::ages, GeometryProperty::velocities}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NudgeTestNodeModifier modifier;
        auto* mask = addMask<MovingTestMask>(modifier.masks, "moving");
        PropertyGeometry geometry(c.properties);
        modifier.computeMask(geometry, nullptr);
        const bool inComposite = modifier.getCompositeMask().masks.contains(mask);
        qix::SuccessStatus validity;
        const bool valid = mask->checkValidity(validity);
        if (c.message == nullptr)
        {
            EXPECT_TRUE(inComposite);
            EXPECT_TRUE(valid);
            continue;
        }
        EXPECT_FALSE(inComposite);
        EXPECT_EQ(mask->status.message.getValue(), c.message);
        EXPECT_FALSE(valid);
        EXPECT_EQ(validity.message.getValue(), c.message);
    }
}

TEST_F(VertexMaskElements, RewiringTheSameMasksAgainChangesNothing)
{
    NudgeTestNodeModifier modifier;
    addMask<PlainTestMask>(modifier.masks, "a");
    addMask<PlainTestMask>(modifier.masks, "b");
    PropertyGeometry geometry;
    PlainTestMask input;
    modifier.computeMask(geometry, &input);
    const auto& composite = modifier.getCompositeMask();
    const uint64_t selectionChanges = composite.masks.getNumChanges();
    const uint64_t opacityChanges = composite.opacity.getNumChanges();
    const uint64_t firstChanges = modifier.getMultiplyMask().first.getNumChanges();
    for (int frame = 0; frame < 3; ++frame)
        modifier.computeMask(geometry, &input);
    EXPECT_EQ(composite.masks.getNumChanges(), selectionChanges);
    EXPECT_EQ(composite.opacity.getNumChanges(), opacityChanges);
    EXPECT_EQ(modifier.getMultiplyMask().first.getNumChanges(), firstChanges);
}

TEST_F(VertexMaskElements, AVertexNodeModifierAnswersItsOwnModifiedGeometryOverTheInput)
{
    NudgeTestNodeModifier modifier;
    NudgeTestModifier nudge;
    HelperNamesRenderer renderer;
    PropertyGeometry first;
    PropertyGeometry second;
    EXPECT_EQ(modifier.applyToGeometry(renderer, first, nullptr), nullptr) << "no vertex modifier";
    modifier.answer = &nudge;
    kavel::Geometry* answered = modifier.applyToGeometry(renderer, first, nullptr);
    const kavel::VertexModifiedGeometry& modified = modifier.getModifiedGeometry();
    const kavel::ApplyMaskVertexModifier& apply = modifier.getApplyMaskModifier();
    EXPECT_EQ(answered, &modified);
    EXPECT_EQ(modified.geometry.get(), &first);
    EXPECT_EQ(modified.modifier.get(), &apply);
    EXPECT_EQ(apply.modifier.get(), &nudge);
    EXPECT_EQ(apply.mask.get(), &modifier.getCompositeMask());
    EXPECT_DOUBLE_EQ(apply.normalsSmoothing.getValue(), 0.5);
    PlainTestMask input;
    EXPECT_EQ(modifier.applyToGeometry(renderer, second, &input), &modified) << "the same objects every call";
    EXPECT_EQ(modified.geometry.get(), &second);
    EXPECT_EQ(apply.mask.get(), &modifier.getMultiplyMask());
}

TEST_F(VertexMaskElements, AShaderModifierListsItsOwnMaskPointersAndAnswersItsShaderWhateverTheyAnswer)
{
    const auto modifier = makeByClass<PointerTestNodeModifier>("PointerTestNodeModifier");
    ASSERT_NE(modifier.get(), nullptr);
    EXPECT_TRUE(modifier->onPreload());
    ASSERT_EQ(modifier->getMaskMembers().size(), 2u);
    EXPECT_EQ(modifier->getMaskMembers()[0], &modifier->first);
    EXPECT_EQ(modifier->getMaskMembers()[1], &modifier->second);
    auto* rejecting = new AgeingTestMask();
    modifier->first.set(rejecting, false);
    auto* inactive = new AgeingTestMask();
    inactive->activation.setValue(qix::ActivationState::inactive);
    modifier->second.set(inactive, false);
    PropertyGeometry geometry;
    EXPECT_EQ(modifier->getShaderIfMade(), nullptr);
    kavel::VertexModifier* answered = modifier->getVertexModifier(geometry);
    ASSERT_NE(answered, nullptr);
    EXPECT_EQ(answered->getClass(), qix::findClass("NudgeTestModifier"));
    EXPECT_EQ(answered, modifier->getShaderIfMade());
    EXPECT_EQ(answered->getOwner(), modifier.get());
    EXPECT_EQ(rejecting->status.message.getValue(), "No ages information in geometry") << "the active mask is checked";
    EXPECT_TRUE(inactive->status.message.getValue().isEmpty()) << "the inactive one is not";
    EXPECT_EQ(modifier->getVertexModifier(geometry), answered);
}

TEST_F(VertexMaskElements, ALayerDrivenModifierNeedsItsThreeMembersAcceptingMasksAndATexture)
{
    enum class Change
    {
        nothing,
        noMap,
        noVertical,
        noHorizontal,
        rejectingMask,
        noTexture
    };
    struct Case
    {
        const char* name;
        Change change;
        const char* validity; // none: valid
        bool answers;
    };
    const Case cases[] = {
        {"all three", Change::nothing, nullptr, true},
        {"without map", Change::noMap, "Missing layer generator", false},
        {"without vertical", Change::noVertical, "Missing horizontal or vertical mask", false},
        {"without horizontal", Change::noHorizontal, "Missing horizontal or vertical mask", false},
        {"a mask rejecting the geometry", Change::rejectingMask, nullptr, false},
        {"no texture from the generator", Change::noTexture, nullptr, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto modifier =
            makeByClass<kavel::LayerBasedVertexNodeModifier>("LayerBasedVertexNodeModifier(ReadTestModifier)");
        ASSERT_NE(modifier.get(), nullptr);
        // The default names the plug-ins' uniform generator; a test one
        // stands in for it.
        auto* generator = new NodeTestLayerGenerator();
        modifier->map.set(generator, false);
        PlainTestTexture texture;
        generator->given = c.change == Change::noTexture ? nullptr : &texture;
        auto* horizontal = new PlainTestMask();
        auto* vertical = c.change == Change::rejectingMask ? static_cast<kavel::VertexMask*>(new AgeingTestMask())
                                                           : new PlainTestMask();
        modifier->horizontal.set(horizontal, false);
        modifier->vertical.set(vertical, false);
        if (c.change == Change::noMap)
            modifier->map.set(nullptr, false);
        if (c.change == Change::noVertical)
            modifier->vertical.set(nullptr, false);
        if (c.change == Change::noHorizontal)
            modifier->horizontal.set(nullptr, false);
        PropertyGeometry geometry;
        kavel::VertexModifier* answered = modifier->getVertexModifier(geometry);
        qix::SuccessStatus validity;
        const bool valid = modifier->checkValidity(validity);
        EXPECT_EQ(valid, c.validity == nullptr);
        if (c.validity != nullptr)
            EXPECT_EQ(validity.message.getValue(), c.validity);
        HelperNamesRenderer renderer;
        EXPECT_EQ(modifier->applyToGeometry(renderer, geometry, nullptr) != nullptr, c.answers);
        if (!c.answers)
        {
            EXPECT_EQ(answered, nullptr);
            continue;
        }
        auto* hosted = qix::Object::castTo<ReadTestModifier>(answered);
        ASSERT_NE(hosted, nullptr);
        EXPECT_EQ(hosted->horizontal.get(), horizontal);
        EXPECT_EQ(hosted->vertical.get(), vertical);
        EXPECT_EQ(hosted->texture.get(), generator->getOutputTexture()) << "the generator's picture of the frame";
    }
}

TEST_F(VertexMaskElements, HelpersComeFromTheActiveMasksThenTheModifierAndTheCompositeAddsItselfFirst)
{
    NudgeTestNodeModifier modifier;
    modifier.label.setValue("modifier", false);
    addMask<PlainTestMask>(modifier.masks, "a");
    addMask<PlainTestMask>(modifier.masks, "off", qix::ActivationState::inactive);
    addMask<PlainTestMask>(modifier.masks, "b");
    HelperNamesRenderer modifierHelpers;
    modifier.addHelpers(modifierHelpers);
    EXPECT_EQ(modifierHelpers.labels.joinIntoString(" "), "a b modifier");

    kavel::CompositeVertexMask composite;
    composite.label.setValue("composite", false);
    PlainTestMask a;
    a.label.setValue("a", false);
    PlainTestMask off;
    off.label.setValue("off", false);
    off.activation.setValue(qix::ActivationState::inactive);
    AgeingTestMask old;
    old.label.setValue("old", false);
    PropertyGeometry geometry;
    EXPECT_TRUE(composite.checkGeometry(geometry)) << "an empty selection accepts any geometry";
    composite.masks.setElements({&a, &off, &old}, false);
    HelperNamesRenderer compositeHelpers;
    composite.addHelpers(compositeHelpers);
    EXPECT_EQ(compositeHelpers.labels.joinIntoString(" "), "composite a old");
    EXPECT_FALSE(composite.checkGeometry(geometry));
    old.activation.setValue(qix::ActivationState::inactive);
    EXPECT_TRUE(composite.checkGeometry(geometry)) << "inactive masks are not asked";
}

TEST_F(VertexMaskElements, MasksAndModifiersShareTheirTypeColourAndOnlyModifiersAreProfiled)
{
    PlainTestMask mask;
    kavel::CompositeVertexMask composite;
    NudgeTestNodeModifier modifier;
    const auto layerModifier =
        makeByClass<kavel::LayerBasedVertexNodeModifier>("LayerBasedVertexNodeModifier(ReadTestModifier)");
    ASSERT_NE(layerModifier.get(), nullptr);
    struct Case
    {
        const char* name;
        const kavel::Element& element;
        bool profiled;
    };
    const Case cases[] = {
        {"a mask", mask, false},
        {"the composite mask", composite, false},
        {"a vertex node modifier", modifier, true},
        {"a layer-driven modifier", *layerModifier, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.element.getTypeColour(), juce::Colour(241, 195, 85).getARGB());
        EXPECT_EQ(c.element.isProfiled(), c.profiled);
    }
}

TEST_F(VertexMaskElements, FieldsAreCollectedOnceEachInWalkOrderFromTheElementUp)
{
    auto* root = new FieldsTestOwner();
    auto* middle = new FieldsTestOwner();
    auto* leaf = new FieldsTestOwner();
    root->children.append(middle, false);
    middle->children.append(leaf, false);
    const auto addField = [](FieldsTestOwner& owner, const char* label, bool active) {
        auto* field = new CountingTestField();
        field->label.setValue(label, false);
        field->activation.setValue(active ? qix::ActivationState::active : qix::ActivationState::inactive);
        owner.fields.append(field, false);
        return field;
    };
    CountingTestField* m1 = addField(*middle, "m1", true);
    addField(*middle, "m2", false);
    CountingTestField* r1 = addField(*root, "r1", true);
    CountingTestField* r2 = addField(*root, "r2", true);
    qix::ObjectSelection selection;
    selection.add(r2, false, true);
    kavel::collectFields(*leaf, selection);
    juce::StringArray labels;
    for (qix::Object* o : selection.getTargets())
        labels.add(qix::Object::castTo<kavel::Element>(o)->label.getValue());
    EXPECT_EQ(labels.joinIntoString(" "), "r2 m1 r1");
    EXPECT_EQ(m1->prepared, 1);
    EXPECT_EQ(r1->prepared, 1);
    EXPECT_EQ(r2->prepared, 0) << "already there: neither prepared nor added again";
    qix::Ref<FieldsTestOwner> owner(root);
}

TEST_F(VertexMaskElements, AShaderDirectionalMapGeneratorMakesItsMapAtTheFirstRequestAndKeepsIt)
{
    auto generator = makeByClass<kavel::ShaderDirectionalMapGenerator>("ShaderDirectionalMapGenerator(PlainTestMap)");
    ASSERT_NE(generator.get(), nullptr);
    EXPECT_EQ(generator->orientation.x.getValue(), 0.0);
    EXPECT_EQ(generator->orientation.y.getValue(), 0.0);
    EXPECT_EQ(generator->orientation.z.getValue(), 0.0);
    EXPECT_EQ(generator->orientation.order.getValue(), 0);
    EXPECT_EQ(generator->getShaderIfMade(), nullptr);
    // The generator's turn stays its own: the map's rotation is not written.
    generator->orientation.y.setValue(0.7);
    kavel::DirectionalMap* map = generator->getDirectionalMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->rotationMatrix.getMatrix(), glm::mat3(1.0f));
    EXPECT_EQ(map->getClass(), qix::findClass("PlainTestMap"));
    EXPECT_EQ(map->getOwner(), generator.get());
    EXPECT_EQ(generator->getDirectionalMap(), map);
    EXPECT_EQ(map->rotationMatrix.getMatrix(), glm::mat3(1.0f));
    generator = nullptr; // the map goes with it, which LeakSanitizer watches
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
