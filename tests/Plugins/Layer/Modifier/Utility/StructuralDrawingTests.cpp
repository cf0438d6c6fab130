// The structural modifiers on the common test bed: groups, references and
// mask modifiers against the mask-mixed texture's formula on the CPU, the
// rasterize and freeze render targets, and the composition-based modifier
// showing its input through its composition.

#include "Plugins/Layer/Modifier/ColorReference.h"
#include "Plugins/Layer/Modifier/ModifierReference.h"
#include "Plugins/Layer/Modifier/Utility/UtilityTestSupport.h"

#include <Plugins/Layer/Generator/ParentInputLayerGenerator.h>

#include <KavelSDK/File/Document.h>
#include <KavelSDK/Layer/Layer.h>

#include <graphics/FrameBufferParameters.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
namespace ref = modifierreference;
using utilitytest::callLog;
using utilitytest::CallTestModifier;
using utilitytest::UtilityDrawing;

const std::vector<glm::vec4> colours = {
    {0.0f, 0.0f, 0.0f, 1.0f}, {0.25f, 0.5f, 0.75f, 1.0f}, {0.2f, 0.3f, 0.4f, 0.5f}, {0.6f, 0.05f, 0.95f, 0.25f}};

class StructuralDrawing : public UtilityDrawing
{
protected:
    void SetUp() override
    {
        UtilityDrawing::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        input = std::make_unique<modifiertest::FloatColourTexture>(gpu(), colours);
        canvas.resolution = {static_cast<float>(colours.size()), 1.0f};
    }

    void TearDown() override
    {
        for (kavel::LayerModifier* modifier : loaded)
            modifier->onUnload();
        loaded.clear();
        held.clear();
        input.reset();
        UtilityDrawing::TearDown();
    }

    // A new modifier of the class, preloaded until the test ends.
    template <class T>
    T* make(const juce::String& className)
    {
        qix::Ref<T> made = layerplugintest::makeByName<T>(className);
        EXPECT_NE(made.get(), nullptr) << className;
        if (made.get() == nullptr)
            return nullptr;
        EXPECT_TRUE(made->onPreload());
        held.push_back(qix::Ref<qix::Object>(made.get()));
        loaded.push_back(made.get());
        return made.get();
    }
    // Preloads a modifier made another way until the test ends.
    template <class T>
    T* preloaded(T* modifier)
    {
        EXPECT_TRUE(modifier->onPreload());
        loaded.push_back(modifier);
        return modifier;
    }

    kavel::LayerTexture in() { return {&input->texture, &depth, &canvas}; }
    std::vector<glm::vec4> draw(kavel::Texture* texture)
    {
        return renderTexture(texture, static_cast<int>(colours.size()));
    }
    static std::vector<glm::vec4> each(const std::function<glm::vec4(const glm::vec4&)>& f)
    {
        std::vector<glm::vec4> out;
        for (const glm::vec4& c : colours)
            out.push_back(f(c));
        return premultiplied(out);
    }

    std::unique_ptr<modifiertest::FloatColourTexture> input;
    kavel::DepthMap depth;
    kavel::SimpleCanvas canvas;
    std::vector<qix::Ref<qix::Object>> held;
    std::vector<kavel::LayerModifier*> loaded;
};

TEST_F(StructuralDrawing, AGroupRunsItsActiveMembersInOrderOnItsOwnDepthMapAndMixesTheResultBack)
{
    const auto same = [](const glm::vec4& c) { return c; };
    struct Case
    {
        const char* what;
        // Member labels; "-" marks an inactive member, "0" one answering
        // none, "d" one that answers a depth map of its own, "i" the invert.
        std::vector<const char*> members;
        double intensity;
        bool answersNone;
        std::function<glm::vec4(const glm::vec4&)> expected;
        juce::StringArray calls;
    };
    const Case cases[] = {{"empty", {}, 1.0, false, same, {}},
                          {"every member inactive", {"-a", "-b"}, 1.0, false, same, {}},
                          {"a member answering none", {"a", "0b", "c"}, 1.0, true, {}, {"a modify", "0b modify"}},
                          {"a member changing the depth map", {"da", "b"}, 1.0, false, same, {"da modify", "b modify"}},
                          {"an inverting member at half intensity",
                           {"i"},
                           0.5,
                           false,
                           [](const glm::vec4& c) { return ref::maskMixed(c, colorreference::invert(c), 0.5f, 0.0f); },
                           {}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        callLog().clear();
        auto* group = make<kavel::GroupLayerModifier>("GroupLayerModifier");
        ASSERT_NE(group, nullptr);
        group->intensity.setValue(c.intensity, false);
        std::vector<CallTestModifier*> members;
        for (const char* name : c.members)
        {
            if (name[0] == 'i')
            {
                preloaded(append(group->modifiers, "InvertLayerModifier"));
                continue;
            }
            CallTestModifier* member = appendCall(group->modifiers, name);
            preloaded(member);
            member->activation.setValue(name[0] == '-' ? qix::ActivationState::inactive : qix::ActivationState::active);
            member->answer = name[0] == '0' ? CallTestModifier::answerNone : CallTestModifier::passInput;
            member->changesDepth = name[0] == 'd';
            members.push_back(member);
        }
        callLog().clear();
        kavel::Texture* result = kavel::LayerModifier::callModify(*group, in());
        EXPECT_EQ(callLog().joinIntoString(", "), c.calls.joinIntoString(", "));
        for (CallTestModifier* member : members)
            if (member->seenTexture != nullptr)
                EXPECT_EQ(member->seenDepth, &depth) << member->label.getValue();
        if (c.answersNone)
        {
            EXPECT_EQ(result, nullptr);
            continue;
        }
        ASSERT_EQ(result, &group->mixedTexture);
        EXPECT_EQ(group->mixedTexture.inputTexture1.get(), &input->texture);
        EXPECT_TRUE(within(draw(result), each(c.expected)));
    }
}

// Off the services' threads an address does not follow its pointer: it
// reads it once, here.
void pointAt(kavel::ElementReferencer& referencer, qix::ObjectOwnedPointer& holder)
{
    referencer.address.setInternalElement(&holder);
    referencer.address.refresh();
}

TEST_F(StructuralDrawing, AReferenceWithoutTargetHandsOnTheVeryInputWhateverItsIntensityAndMasks)
{
    auto* reference = make<kavel::ReferenceLayerModifier>("ReferenceLayerModifier");
    ASSERT_NE(reference, nullptr);
    auto* mask = new layertest::PipelineMask();
    mask->setLevel(0.5);
    mask->activation.setValue(qix::ActivationState::active);
    for (const auto& [intensity, masked] : {std::pair{1.0, false}, std::pair{0.0, false}, std::pair{0.5, true}})
    {
        SCOPED_TRACE(testing::Message() << "intensity " << intensity << (masked ? " with a mask" : ""));
        reference->intensity.setValue(intensity, false);
        if (masked)
            reference->masks.append(mask, false);
        EXPECT_EQ(kavel::LayerModifier::callModify(*reference, in()), &input->texture);
    }
    qix::SuccessStatus status;
    EXPECT_FALSE(reference->checkValidity(status));
    EXPECT_EQ(status.getMessage(), "Unspecified reference");
}

TEST_F(StructuralDrawing, AReferenceRunsItsPrivateCopyOfTheTargetAndMixesItByItsOwnIntensity)
{
    qix::OwnedPointer<kavel::LayerModifier> holder;
    holder.set(layerplugintest::makeByName<kavel::LayerModifier>("InvertLayerModifier").get(), false);
    ASSERT_NE(holder.get(), nullptr);
    qix::Ref<kavel::ReferenceLayerModifier> reference(
        layerplugintest::makeByName<kavel::ReferenceLayerModifier>("ReferenceLayerModifier"));
    ASSERT_NE(reference.get(), nullptr);
    pointAt(reference->referencer, holder);
    EXPECT_FALSE(reference->referencer.shared.getValue());
    preloaded(reference.get());
    kavel::Element* copy = reference->referencer.getCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, holder.get());
    reference->intensity.setValue(0.5, false);
    kavel::Texture* result = kavel::LayerModifier::callModify(*reference, in());
    ASSERT_EQ(result, &reference->mixedTexture);
    EXPECT_EQ(qix::Object::castTo<kavel::LayerModifier>(copy)->lastInput.get(), &input->texture);
    EXPECT_TRUE(within(draw(result), each([](const glm::vec4& c) {
                           return ref::maskMixed(c, colorreference::invert(c), 0.5f, 0.0f);
                       })));
    EXPECT_FALSE(reference->referencer.isTargetLocked());
    reference->onUnload();
    loaded.pop_back();
    holder.set(nullptr, false);
}

TEST_F(StructuralDrawing, ReferencesThatReachEachOtherHandOnTheirInputAndReportTheCycle)
{
    qix::OwnedPointer<kavel::LayerModifier> holderA, holderB;
    auto* a = new kavel::ReferenceLayerModifier();
    auto* b = new kavel::ReferenceLayerModifier();
    holderA.set(a, false);
    holderB.set(b, false);
    // Shared, each works on the other itself.
    a->referencer.shared.setValue(true, false);
    b->referencer.shared.setValue(true, false);
    pointAt(a->referencer, holderB);
    pointAt(b->referencer, holderA);
    preloaded(a);
    preloaded(b);
    kavel::Texture* result = kavel::LayerModifier::callModify(*a, in());
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(within(draw(result), premultiplied(colours)));
    EXPECT_TRUE(a->referencer.hasCyclicReference());
    EXPECT_FALSE(a->referencer.isTargetLocked());
    EXPECT_FALSE(b->referencer.isTargetLocked());
    qix::SuccessStatus status;
    EXPECT_FALSE(a->checkValidity(status));
    EXPECT_TRUE(status.isError());
    EXPECT_EQ(status.getMessage(), "Cyclic reference dependencies");
    for (kavel::LayerModifier* modifier : loaded)
        modifier->onUnload();
    loaded.clear();
    holderA.set(nullptr, false);
    holderB.set(nullptr, false);
}

TEST_F(StructuralDrawing, AMaskModifierMultipliesAlphaByItsMasksAsStronglyAsItsIntensity)
{
    struct Case
    {
        double intensity;
        double maskLevel;
        bool masked;
        float factor;
    };
    const Case cases[] = {{1.0, 0.0, false, 1.0f},  {0.3, 0.0, false, 1.0f}, {0.0, 0.0, false, 1.0f},
                          {1.0, 0.25, true, 0.25f}, {1.0, 0.6, true, 0.6f},  {0.0, 0.25, true, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "intensity " << c.intensity << ", mask " << c.maskLevel << " "
                                        << (c.masked ? "active" : "none"));
        auto* modifier = make<kavel::MaskLayerModifier>("MaskLayerModifier");
        ASSERT_NE(modifier, nullptr);
        modifier->intensity.setValue(c.intensity, false);
        if (c.masked)
        {
            auto* mask = new layertest::PipelineMask();
            mask->setLevel(c.maskLevel);
            mask->activation.setValue(qix::ActivationState::active);
            modifier->masks.append(mask, false);
        }
        kavel::Texture* result = kavel::LayerModifier::callModify(*modifier, in());
        ASSERT_EQ(result, &modifier->applyMaskTexture);
        EXPECT_EQ(modifier->applyMaskTexture.inputTexture.get(), &input->texture);
        EXPECT_TRUE(
            within(draw(result), each([&](const glm::vec4& x) { return glm::vec4(glm::vec3(x), x.a * c.factor); })));
    }
    // Without input it hands out its texture all the same, which draws nothing.
    auto* modifier = make<kavel::MaskLayerModifier>("MaskLayerModifier");
    ASSERT_NE(modifier, nullptr);
    EXPECT_EQ(modifier->modify({nullptr, nullptr, &canvas}), &modifier->applyMaskTexture);
    EXPECT_EQ(modifier->applyMaskTexture.inputTexture.get(), nullptr);
    draw(&modifier->applyMaskTexture);
}

const graphics::ColorRenderTargetParameters* colourTarget(const kavel::FrameBufferRenderer& renderer)
{
    if (renderer.parameters.renderTargets.size() == 0)
        return nullptr;
    return dynamic_cast<const graphics::ColorRenderTargetParameters*>(renderer.parameters.renderTargets[0]);
}

TEST_F(StructuralDrawing, RasterizeDrawsItsInputIntoATargetSizedByTheCanvasAndItsQuality)
{
    auto* rasterize = make<kavel::RasterizeLayerModifier>("RasterizeLayerModifier");
    ASSERT_NE(rasterize, nullptr);
    rasterize->quality.automatic.setValue(false, false);
    rasterize->quality.pixelType.setValue(graphics::PixelType::hdr32Bits);
    rasterize->quality.samplingParameters.anisotropy.setValue(1, false);
    EXPECT_EQ(rasterize->modify({nullptr, nullptr, &canvas}), nullptr);

    // Exactly 1 without masks: the target's own texture.
    kavel::Texture* whole = kavel::LayerModifier::callModify(*rasterize, in());
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole, rasterize->getRenderedTexture());
    EXPECT_EQ(rasterize->renderer.getResolution(), glm::ivec2(4, 1));
    ASSERT_NE(colourTarget(rasterize->renderer), nullptr);
    EXPECT_EQ(colourTarget(rasterize->renderer)->components.getValue(), graphics::PixelComponents::colorWithAlpha);
    EXPECT_TRUE(within(draw(whole), premultiplied(colours)));

    // Rows keep their places.
    modifiertest::FloatColourTexture rows(gpu(), colours, 2);
    kavel::SimpleCanvas square;
    square.resolution = {2.0f, 2.0f};
    kavel::Texture* upright = kavel::LayerModifier::callModify(*rasterize, {&rows.texture, nullptr, &square});
    ASSERT_NE(upright, nullptr);
    EXPECT_TRUE(within(renderTexture(upright, 2, 2), premultiplied(colours)));

    rasterize->intensity.setValue(0.999, false);
    kavel::Texture* mixed = kavel::LayerModifier::callModify(*rasterize, in());
    EXPECT_EQ(mixed, &rasterize->mixedTexture);
    EXPECT_EQ(rasterize->mixedTexture.inputTexture2.get(), rasterize->getRenderedTexture());
    EXPECT_TRUE(within(draw(mixed), premultiplied(colours)));

    struct Case
    {
        glm::vec2 canvasResolution;
        int32_t downSampling;
        bool alpha;
        glm::ivec2 size;
        int64_t components;
    };
    const Case cases[] = {
        {{0.0f, 300.0f}, kavel::DownSamplingFactor::one, true, {1024, 1024}, graphics::PixelComponents::colorWithAlpha},
        {{1920.0f, 1080.0f},
         kavel::DownSamplingFactor::oneOverTwo,
         true,
         {960, 540},
         graphics::PixelComponents::colorWithAlpha},
        {{8.0f, 2.0f}, kavel::DownSamplingFactor::one, false, {8, 2}, graphics::PixelComponents::color}};
    rasterize->intensity.setValue(1.0, false);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.size.x << " x " << c.size.y);
        kavel::SimpleCanvas sized;
        sized.resolution = c.canvasResolution;
        rasterize->quality.downSampling.width.setValue(c.downSampling);
        rasterize->quality.downSampling.height.setValue(c.downSampling);
        rasterize->alpha.setValue(c.alpha, false);
        EXPECT_NE(kavel::LayerModifier::callModify(*rasterize, {&input->texture, nullptr, &sized}), nullptr);
        EXPECT_EQ(rasterize->renderer.getResolution(), c.size);
        ASSERT_NE(colourTarget(rasterize->renderer), nullptr);
        EXPECT_EQ(colourTarget(rasterize->renderer)->components.getValue(), c.components);
    }
}

TEST_F(StructuralDrawing, FreezeKeepsItsFirstFrameUntilItIsActivatedAgain)
{
    auto* freeze = make<kavel::FreezeLayerModifier>("FreezeLayerModifier");
    ASSERT_NE(freeze, nullptr);
    freeze->quality.automatic.setValue(false, false);
    freeze->quality.pixelType.setValue(graphics::PixelType::hdr32Bits);
    freeze->quality.samplingParameters.anisotropy.setValue(1, false);
    EXPECT_EQ(freeze->modify({nullptr, nullptr, &canvas}), nullptr) << "nothing to capture yet";

    kavel::UniformTexture changing;
    const auto frame = [&](const glm::vec4& c) {
        changing.color.setValue(c.r, c.g, c.b, c.a);
        kavel::Texture* shown = kavel::LayerModifier::callModify(*freeze, {&changing, nullptr, &canvas});
        EXPECT_NE(shown, nullptr);
        return shown != nullptr ? draw(shown) : std::vector<glm::vec4>();
    };
    const auto all = [&](const glm::vec4& c) { return premultiplied(std::vector<glm::vec4>(colours.size(), c)); };
    const glm::vec4 first(0.1f, 0.2f, 0.3f, 1.0f), second(0.9f, 0.8f, 0.7f, 1.0f), third(0.4f, 0.5f, 0.6f, 1.0f);
    EXPECT_TRUE(within(frame(first), all(first)));
    EXPECT_TRUE(within(frame(second), all(first)));
    // A shader-source reload forgets the renderers' frames, not the capture.
    kavel::FrameBufferRenderer::invalidateAll();
    EXPECT_TRUE(within(frame(third), all(first)));
    // Without an input the captured frame still shows.
    kavel::Texture* alone = freeze->modify({nullptr, nullptr, &canvas});
    EXPECT_EQ(alone, freeze->getRenderedTexture());
    freeze->intensity.setValue(0.5, false);
    EXPECT_EQ(freeze->modify({nullptr, nullptr, &canvas}), freeze->getRenderedTexture());
    freeze->intensity.setValue(1.0, false);

    freeze->onDeactivate();
    EXPECT_EQ(freeze->getRenderedTexture(), nullptr);
    EXPECT_TRUE(freeze->onActivate());
    EXPECT_TRUE(within(frame(second), all(second)));
    EXPECT_TRUE(within(frame(third), all(second)));
}

// The composition-based modifier, its composition drawn at the test bed's
// size in floats.
class CompoBasedDrawing : public StructuralDrawing
{
protected:
    void SetUp() override
    {
        StructuralDrawing::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // Read texel for texel wherever the layer's quad puts its samples.
        input->texture.sampler.samplingParameters.setFilters(false, false);
    }

    kavel::CompoBasedLayerModifier* makeCompoBased()
    {
        auto* made = make<kavel::CompoBasedLayerModifier>("CompoBasedLayerModifier");
        if (made != nullptr)
            sizeCompo(*made);
        return made;
    }
    void sizeCompo(kavel::CompoBasedLayerModifier& modifier)
    {
        modifier.compo.processor.resolution.width.setValue(static_cast<int>(colours.size()));
        modifier.compo.processor.resolution.height.setValue(1);
        modifier.compo.processor.quality.automatic.setValue(false, false);
        modifier.compo.processor.quality.pixelType.setValue(graphics::PixelType::hdr32Bits);
        modifier.compo.processor.quality.samplingParameters.anisotropy.setValue(1, false);
    }
    static kavel::Layer* firstLayer(kavel::CompoBasedLayerModifier& modifier)
    {
        return modifier.compo.renderables.size() > 0 ? qix::Object::castTo<kavel::Layer>(modifier.compo.renderables[0])
                                                     : nullptr;
    }
};

TEST_F(CompoBasedDrawing, TheDefaultCompositionShowsTheInputPixelForPixel)
{
    auto* modifier = makeCompoBased();
    ASSERT_NE(modifier, nullptr);
    kavel::Texture* result = kavel::LayerModifier::callModify(*modifier, in());
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(within(draw(result), premultiplied(colours)));

    modifier->intensity.setValue(0.5, false);
    EXPECT_EQ(kavel::LayerModifier::callModify(*modifier, in()), &modifier->mixedTexture);
    EXPECT_TRUE(within(draw(&modifier->mixedTexture), premultiplied(colours)));
}

TEST_F(CompoBasedDrawing, WithoutInputItShowsNothingAndLeavesItsCompositionAlone)
{
    auto* modifier = makeCompoBased();
    ASSERT_NE(modifier, nullptr);
    kavel::Layer* layer = firstLayer(*modifier);
    ASSERT_NE(layer, nullptr);
    auto* inside = appendCall(layer->generator.get()->modifiers, "inside");
    EXPECT_EQ(modifier->modify({nullptr, nullptr, &canvas}), nullptr);
    EXPECT_TRUE(callLog().isEmpty());
    EXPECT_EQ(inside->seenTexture, nullptr);
}

TEST_F(CompoBasedDrawing, ItPublishesItsInputWhileItsCompositionRunsAndPutsBackWhatWasPublishedBefore)
{
    // Outer holds a group holding inner, in its composition's layer.
    auto* outer = makeCompoBased();
    ASSERT_NE(outer, nullptr);
    kavel::Layer* outerLayer = firstLayer(*outer);
    ASSERT_NE(outerLayer, nullptr);
    auto* group =
        preloaded(append<kavel::GroupLayerModifier>(outerLayer->generator.get()->modifiers, "GroupLayerModifier"));
    ASSERT_NE(group, nullptr);
    auto* inner = preloaded(append<kavel::CompoBasedLayerModifier>(group->modifiers, "CompoBasedLayerModifier"));
    ASSERT_NE(inner, nullptr);
    sizeCompo(*inner);
    kavel::Layer* innerLayer = firstLayer(*inner);
    ASSERT_NE(innerLayer, nullptr);
    CallTestModifier* deepest = preloaded(appendCall(innerLayer->generator.get()->modifiers, "deepest"));
    for (kavel::LayerModifier* modifier :
         {static_cast<kavel::LayerModifier*>(group), static_cast<kavel::LayerModifier*>(inner),
          static_cast<kavel::LayerModifier*>(deepest)})
        modifier->activation.setValue(qix::ActivationState::active);

    kavel::UniformTexture before;
    kavel::CurrentModifierInput published;
    published.texture = &before;
    published.frameNumber = 77;
    published.canvasResolution = {3.0f, 2.0f};
    const kavel::CurrentModifierInputScope scope(published);
    for (kavel::CompoBasedLayerModifier* modifier : {inner, outer})
    {
        SCOPED_TRACE(modifier == inner ? "alone" : "nested");
        kavel::Texture* result = modifier->modify(in());
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(kavel::CurrentModifierInput::get().texture, &before);
        EXPECT_EQ(kavel::CurrentModifierInput::get().frameNumber, 77);
        EXPECT_EQ(kavel::CurrentModifierInput::get().canvasResolution, glm::vec2(3.0f, 2.0f));
        EXPECT_TRUE(within(draw(result), premultiplied(colours)));
    }
    // The innermost stack ran on what its composition was given.
    EXPECT_TRUE(callLog().contains("deepest modify")) << callLog().joinIntoString(", ");
    EXPECT_NE(deepest->seenTexture, nullptr);
}

TEST_F(CompoBasedDrawing, AsTheContentOfItsOwnDocumentItRunsThePrePassOverItselfAndInsideALayerItDoesNot)
{
    const auto withCamera = [](kavel::CompoBasedLayerModifier& modifier) {
        auto* camera = new utilitytest::PrePassTestCamera();
        modifier.compo.cameras.append(camera, false);
        return camera;
    };
    qix::Ref<kavel::Document> document(new kavel::Document());
    auto* own = new kavel::CompoBasedLayerModifier();
    document->content.set(own, false);
    utilitytest::PrePassTestCamera* ownCamera = withCamera(*own);
    own->update(task->context.frameInformation);
    own->update(task->context.frameInformation);
    EXPECT_EQ(ownCamera->prePasses, 2);

    auto* placed = append<kavel::CompoBasedLayerModifier>(generator->modifiers, "CompoBasedLayerModifier");
    ASSERT_NE(placed, nullptr);
    utilitytest::PrePassTestCamera* placedCamera = withCamera(*placed);
    placed->update(task->context.frameInformation);
    EXPECT_EQ(placedCamera->prePasses, 0);
    document->content.set(nullptr, false);
}

TEST_F(StructuralDrawing, AReferenceForwardsItsLifeCycleToItsReferencerAndFailsItsPreloadWithIt)
{
    qix::OwnedPointer<kavel::LayerModifier> holder;
    auto* target = new CallTestModifier();
    target->label.setValue("target", false);
    holder.set(target, false);
    auto reference =
        layerplugintest::makeByName<utilitytest::JournalReferenceTestModifier>("JournalReferenceTestModifier");
    ASSERT_NE(reference.get(), nullptr);
    pointAt(reference->referencer, holder);

    reference->referencer.failPreload = true;
    EXPECT_FALSE(reference->onPreload());
    EXPECT_EQ(reference->maskCompositor.frameBuffer.context, nullptr) << "the modifier's own preload did not run";
    reference->referencer.failPreload = false;
    EXPECT_TRUE(reference->onPreload());
    EXPECT_NE(reference->maskCompositor.frameBuffer.context, nullptr);
    EXPECT_TRUE(reference->onActivate());
    reference->update(task->context.frameInformation);
    qix::SuccessStatus status;
    EXPECT_TRUE(reference->checkValidity(status)) << status.getMessage();
    reference->onDeactivate();
    reference->onUnload();
    juce::StringArray forwarded;
    for (const juce::String& call : callLog())
        if (call.startsWith("referencer"))
            forwarded.add(call);
    EXPECT_EQ(forwarded.joinIntoString(", "),
              juce::StringArray({"referencer preload", "referencer preload", "referencer activate", "referencer update",
                                 // the update's own check, then the check
                                 "referencer check", "referencer check", "referencer deactivate", "referencer unload"})
                  .joinIntoString(", "));
    // The private copy lived its life in the referencer's space.
    EXPECT_TRUE(callLog().contains("target preload")) << callLog().joinIntoString(", ");

    EXPECT_EQ(reference->getChangeCount(),
              reference->referencer.getChangeCount() + reference->LayerModifier::getChangeCount());
    EXPECT_EQ(reference->getDefaultFriendlyName(), reference->referencer.toString());
    EXPECT_EQ(reference->getIntensityVariable(), &reference->intensity);
    holder.set(nullptr, false);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
