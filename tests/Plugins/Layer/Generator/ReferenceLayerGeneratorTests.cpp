// The reference generator over generators of the same tree: its source
// resolution follows the target's canvas at each frame and whenever its
// address changes; it shows the target itself when shared and its private
// copy otherwise, nothing for an inactive target, an empty address or a
// cycle of references.

#include "Plugins/Layer/LayerPluginTestSupport.h"

#include <Plugins/Layer/Generator/ReferenceLayerGenerator.h>
#include <Plugins/Layer/Generator/UniformLayerGenerator.h>

#include <KavelSDK/Engine/FrameInformation.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/values/SuccessStatus.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// Private copies are duplicates, which draw their uid key from the service
// running on the thread.
class ReferenceGenerator : public layerplugintest::LayerPluginTest
{
protected:
    void SetUp() override
    {
        LayerPluginTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        startServices();
    }

    // A uniform generator of that resolution, held by a pointer of its own.
    static kavel::UniformLayerGenerator* holdUniform(qix::OwnedPointer<kavel::LayerGenerator>& holder, int width,
                                                     int height)
    {
        const auto made = layerplugintest::makeByName<kavel::UniformLayerGenerator>("UniformLayerGenerator");
        if (made.get() == nullptr)
            return nullptr;
        made->resolution.setResolution(width, height);
        holder.set(made.get(), false);
        return made.get();
    }

    static kavel::ReferenceLayerGenerator* holdReference(qix::OwnedPointer<kavel::LayerGenerator>& holder, bool shared)
    {
        const auto made = layerplugintest::makeByName<kavel::ReferenceLayerGenerator>("ReferenceLayerGenerator");
        if (made.get() == nullptr)
            return nullptr;
        made->referencer.shared.setValue(shared, false);
        holder.set(made.get(), false);
        return made.get();
    }

    // Off the services' threads an address does not follow its pointer: it
    // reads it once, here.
    static void pointAt(kavel::ReferenceLayerGenerator& reference, qix::ObjectOwnedPointer& holder)
    {
        reference.referencer.address.setInternalElement(&holder);
        reference.referencer.address.refresh();
    }

    static glm::ivec2 sourceOf(const kavel::ReferenceLayerGenerator& reference)
    {
        return {reference.sourceResolution.width.getValue(), reference.sourceResolution.height.getValue()};
    }

    static bool checks(kavel::ReferenceLayerGenerator& reference, juce::String& message)
    {
        qix::SuccessStatus status;
        const bool valid = reference.checkValidity(status);
        message = status.getMessage();
        return valid;
    }

    kavel::FrameInformation frame;
};

TEST_F(ReferenceGenerator, ASharedReferenceTakesItsTargetsResolutionAtTheNextFrameAndWhenItsAddressChanges)
{
    qix::OwnedPointer<kavel::LayerGenerator> first, second, holder;
    kavel::UniformLayerGenerator* target = holdUniform(first, 640, 360);
    kavel::UniformLayerGenerator* other = holdUniform(second, 800, 600);
    kavel::ReferenceLayerGenerator* reference = holdReference(holder, true);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(sourceOf(*reference), glm::ivec2(0, 0));

    pointAt(*reference, first);
    EXPECT_EQ(sourceOf(*reference), glm::ivec2(640, 360)) << "at once, with the address";
    target->resolution.setResolution(1280, 720);
    EXPECT_EQ(sourceOf(*reference), glm::ivec2(640, 360));
    reference->update(frame);
    EXPECT_EQ(sourceOf(*reference), glm::ivec2(1280, 720)) << "at the next frame";
    EXPECT_EQ(reference->getResolution(), glm::vec2(1280.0f, 720.0f));

    pointAt(*reference, second);
    EXPECT_EQ(sourceOf(*reference), glm::ivec2(800, 600));
    pointAt(*reference, first);
    EXPECT_EQ(sourceOf(*reference), glm::ivec2(1280, 720)) << "again when the address changes";

    // Active, it shows the target's own picture.
    EXPECT_TRUE(reference->activate());
    EXPECT_TRUE(target->isActivationOn());
    kavel::Texture* shown = reference->getTexture();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown, target->getOutputTexture());
    EXPECT_FALSE(reference->referencer.isTargetLocked());
    juce::String message;
    EXPECT_TRUE(checks(*reference, message)) << message;
    reference->deactivateAndUnload();
}

TEST_F(ReferenceGenerator, APrivateReferenceShowsItsCopyAndUnloadingReleasesIt)
{
    qix::OwnedPointer<kavel::LayerGenerator> first, holder;
    kavel::UniformLayerGenerator* target = holdUniform(first, 1280, 720);
    kavel::ReferenceLayerGenerator* reference = holdReference(holder, false);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(reference, nullptr);
    pointAt(*reference, first);
    // Its life cycle: preloaded (the copy made), then active.
    ASSERT_TRUE(reference->activate());
    auto* copy = qix::Object::castTo<kavel::LayerGenerator>(reference->referencer.getCopy());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, target);
    reference->update(frame);
    EXPECT_EQ(sourceOf(*reference), glm::ivec2(1280, 720)) << "the copy's canvas";
    EXPECT_TRUE(copy->isActivationOn());
    kavel::Texture* shown = reference->getSourceTexture();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown, copy->getOutputTexture());
    EXPECT_NE(shown, target->getOutputTexture());
    reference->deactivateAndUnload();
    EXPECT_EQ(reference->referencer.getCopy(), nullptr);
}

TEST_F(ReferenceGenerator, AnInactiveTargetShowsNothingAndStaysValid)
{
    qix::OwnedPointer<kavel::LayerGenerator> first, holder;
    kavel::UniformLayerGenerator* target = holdUniform(first, 320, 240);
    kavel::ReferenceLayerGenerator* reference = holdReference(holder, true);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(reference, nullptr);
    pointAt(*reference, first);
    target->setActivation(qix::ActivationState::inactive);
    EXPECT_EQ(reference->getSourceTexture(), nullptr);
    EXPECT_EQ(reference->getTexture(), nullptr);
    EXPECT_FALSE(reference->referencer.isTargetLocked());
    juce::String message;
    EXPECT_TRUE(checks(*reference, message)) << message;
    EXPECT_EQ(sourceOf(*reference), glm::ivec2(320, 240)) << "its size all the same";
}

TEST_F(ReferenceGenerator, ReferencesToEachOtherShowNothingAndReportTheCycle)
{
    qix::OwnedPointer<kavel::LayerGenerator> holderA, holderB;
    kavel::ReferenceLayerGenerator* a = holdReference(holderA, true);
    kavel::ReferenceLayerGenerator* b = holdReference(holderB, true);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    pointAt(*a, holderB);
    pointAt(*b, holderA);
    EXPECT_TRUE(a->activate());
    EXPECT_TRUE(b->activate());
    a->update(frame);
    EXPECT_EQ(a->getSourceTexture(), nullptr);
    EXPECT_EQ(a->getTexture(), nullptr);
    EXPECT_TRUE(a->referencer.hasCyclicReference());
    EXPECT_FALSE(a->referencer.isTargetLocked());
    EXPECT_FALSE(b->referencer.isTargetLocked());
    juce::String message;
    EXPECT_FALSE(checks(*a, message));
    EXPECT_EQ(message, "Cyclic reference dependencies");
    for (kavel::ReferenceLayerGenerator* reference : {a, b})
        reference->deactivateAndUnload();
}

TEST_F(ReferenceGenerator, AnEmptyAddressShowsNothingAndSaysSo)
{
    qix::OwnedPointer<kavel::LayerGenerator> holder;
    kavel::ReferenceLayerGenerator* reference = holdReference(holder, true);
    ASSERT_NE(reference, nullptr);
    reference->update(frame);
    EXPECT_EQ(reference->getSourceTexture(), nullptr);
    EXPECT_EQ(sourceOf(*reference), glm::ivec2(0, 0));
    juce::String message;
    EXPECT_FALSE(checks(*reference, message));
    EXPECT_EQ(message, "Unspecified reference");
}

TEST_F(ReferenceGenerator, ItsClassDeclaresItsReferencerOnTheExternalResolutionBase)
{
    qix::Class* c = kavel::ReferenceLayerGenerator::getStaticClass();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c, qix::findClass("ReferenceLayerGenerator"));
    EXPECT_EQ(c->getBaseClass(), qix::findClass("ExternalResolutionLayerGenerator"));
    const qix::VariableSignature* declaration = c->findVariableDeclaration("referencer");
    ASSERT_NE(declaration, nullptr);
    ASSERT_NE(declaration->declaredClass, nullptr);
    EXPECT_EQ(declaration->declaredClass->getName(), "Referencer(LayerGenerator)");
    EXPECT_FALSE(c->getBooleanAttribute("creatableInteractively", true));
    EXPECT_TRUE(c->getBooleanAttribute("canShareReferences", false));
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
