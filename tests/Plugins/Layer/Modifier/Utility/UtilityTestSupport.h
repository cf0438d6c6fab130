#pragma once

// The utility family's drawing suites: the modifier test bed with test
// modifiers that write down what they are asked, a referencer that does the
// same and whose preload can fail, and a camera that counts the pre-passes
// reaching it.

#include "Plugins/Layer/Modifier/ModifierTestSupport.h"

#include <Plugins/Layer/Modifier/Utility/StructuralLayerModifiers.h>

#include <KavelSDK/Element/ElementReferencer.h>
#include <KavelSDK/Node/Camera.h>
#include <KavelSDK/Renderable/RenderablePrePassElementVisitor.h>

#include <qix/values/SuccessStatus.h>

namespace utilitytest
{
// What the test modifiers and the test referencer were asked, in order, as
// "label call": kept by label, so that private copies write here too.
inline juce::StringArray& callLog()
{
    static juce::StringArray calls;
    return calls;
}

// A modifier that writes its calls down and hands on its input, none or a
// picture of its own, with its own depth map when told to.
class CallTestModifier : public kavel::LayerModifier
{
public:
    enum Answer
    {
        passInput,
        answerNone,
        answerOwn
    };

    int answer = passInput;
    bool changesDepth = false;
    kavel::UniformTexture own;
    kavel::DepthMap ownDepth;
    // What the last modify saw: its input and the published current input.
    kavel::Texture* seenTexture = nullptr;
    kavel::DepthMap* seenDepth = nullptr;
    kavel::Texture* publishedTexture = nullptr;

    kavel::Texture* modify(const kavel::LayerTexture& input) override
    {
        record("modify");
        seenTexture = input.texture;
        seenDepth = input.depthMap;
        publishedTexture = kavel::CurrentModifierInput::get().texture;
        if (answer == answerNone)
            return nullptr;
        return answer == answerOwn ? &own : input.texture;
    }
    kavel::DepthMap* getOutputDepthMap(const kavel::LayerTexture& input) override
    {
        return changesDepth ? &ownDepth : input.depthMap;
    }
    bool onPreload() override
    {
        record("preload");
        return LayerModifier::onPreload();
    }
    void onUnload() override
    {
        record("unload");
        LayerModifier::onUnload();
    }
    bool onActivate() override
    {
        record("activate");
        return LayerModifier::onActivate();
    }
    void onDeactivate() override
    {
        record("deactivate");
        LayerModifier::onDeactivate();
    }
    void update(const kavel::FrameInformation& frame) override
    {
        record("update");
        LayerModifier::update(frame);
    }
    bool checkValidity(qix::SuccessStatus& result) override
    {
        record("check");
        return LayerModifier::checkValidity(result);
    }

    QIX_CLASS(CallTestModifier, LayerModifier)

private:
    void record(const char* call) { callLog().add(label.getValue() + " " + call); }
};

// A referencer of layer modifiers that writes down what its reference
// forwards to it, and whose preload can be made to fail.
class JournalTestReferencer : public kavel::Referencer<kavel::LayerModifier>
{
public:
    bool failPreload = false;

    bool preload() override
    {
        callLog().add("referencer preload");
        return !failPreload && ElementReferencer::preload();
    }
    void unload() override
    {
        callLog().add("referencer unload");
        ElementReferencer::unload();
    }
    bool activate() override
    {
        callLog().add("referencer activate");
        return ElementReferencer::activate();
    }
    void deactivate() override
    {
        callLog().add("referencer deactivate");
        ElementReferencer::deactivate();
    }
    double update(const kavel::FrameInformation& frame) override
    {
        callLog().add("referencer update");
        return ElementReferencer::update(frame);
    }
    bool checkValidity(qix::SuccessStatus& result) override
    {
        callLog().add("referencer check");
        return ElementReferencer::checkValidity(result);
    }
};

// The reference modifier's behaviour on the journaling referencer.
class JournalReferenceTestModifier : public kavel::ReferenceLayerModifierOn<JournalTestReferencer>
{
public:
    QIX_CLASS(JournalReferenceTestModifier, LayerModifier,
              .members = {{.name = "referencer",
                           .member = static_cast<JournalTestReferencer JournalReferenceTestModifier::*>(
                               &JournalReferenceTestModifier::referencer),
                           .type = "Referencer(LayerModifier)"}})
};

// A camera that counts the pre-passes that reach it.
class PrePassTestCamera : public kavel::AffineCamera
{
public:
    int prePasses = 0;

    void accept(kavel::ElementVisitor& visitor) override
    {
        if (dynamic_cast<kavel::RenderablePrePassElementVisitor*>(&visitor) != nullptr)
            ++prePasses;
        AffineCamera::accept(visitor);
    }

    QIX_CLASS(PrePassTestCamera, AffineCamera)
};

class UtilityTestClasses : public qix::Library
{
public:
    UtilityTestClasses()
    {
        declare<CallTestModifier>();
        declare<JournalReferenceTestModifier>();
        declare<PrePassTestCamera>();
    }
    juce::String getName() const override { return "UtilityTest"; }
};

// The modifier test bed with the utility tests' classes.
class UtilityDrawing : public modifiertest::ModifierDrawing
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        ModifierDrawing::addLibraries(top);
        top.addSubLibrary(new UtilityTestClasses());
    }

    void SetUp() override
    {
        ModifierDrawing::SetUp();
        callLog().clear();
    }

    // A new test modifier with that label at the end of the vector.
    static CallTestModifier* appendCall(qix::OwnedVector<kavel::LayerModifier>& modifiers, const char* name)
    {
        auto* made = new CallTestModifier();
        made->label.setValue(name, false);
        modifiers.append(made, false);
        return made;
    }

    // Whether each texel lies within 1e-5 of its reference, and none is NaN.
    static ::testing::AssertionResult within(const std::vector<glm::vec4>& actual,
                                             const std::vector<glm::vec4>& expected)
    {
        if (actual.size() != expected.size())
            return ::testing::AssertionFailure() << actual.size() << " texels instead of " << expected.size();
        for (size_t i = 0; i < actual.size(); ++i)
            for (int k = 0; k < 4; ++k)
                if (std::isnan(actual[i][k]) || !(std::abs(actual[i][k] - expected[i][k]) <= 1e-5f))
                    return ::testing::AssertionFailure() << "texel " << i << " channel " << k << " is " << actual[i][k]
                                                         << " instead of " << expected[i][k];
        return ::testing::AssertionSuccess();
    }
};
} // namespace utilitytest
