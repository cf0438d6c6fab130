#include "Plugins/Tool/ToolPluginTestSupport.h"

#include <Plugins/Tool/Function/ComponentFunctions.h>

#include <KavelSDK/Animation/ParameterTrack.h>
#include <KavelSDK/Animation/TimelineCue.h>
#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Tool/Function/Keyframe.h>
#include <KavelSDK/Tool/Function/KeyframeFunction.h>

#include <graphics/Vector.h>

#include <qix/containers/ObjectSelection.h>
#include <qix/values/Real.h>

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using toolplugintest::makeByName;

// An element with a position its timeline animates.
class SeparateKeysTestSpot : public kavel::Element
{
public:
    graphics::Vector3d spot{qix::Real::getStaticClass(), 0.0, 0.0, 0.0};
    kavel::TimelineCue timeline;

    QIX_CLASS(SeparateKeysTestSpot, Element,
              .members = {{QIX_MEMBER(spot), .type = "Vector3d(Real)"}, {QIX_MEMBER(timeline)}})
};

class SeparateKeysTestClasses : public qix::Library
{
public:
    SeparateKeysTestClasses() { declare<SeparateKeysTestSpot>(); }
    juce::String getName() const override { return "TimelineSeparateKeysTest"; }
};

class TimelineSeparateKeys : public toolplugintest::ToolPluginTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new SeparateKeysTestClasses(); }

    void TearDown() override
    {
        spot = {};
        ToolPluginTest::TearDown();
    }

    // A keyframe function of reals with a key at each position.
    static qix::Ref<kavel::KeyframeFunction> keysAt(const std::vector<double>& positions)
    {
        auto made = makeByName<kavel::KeyframeFunction>("KeyframeFunction({input=Seconds,output=Real})");
        EXPECT_NE(made.get(), nullptr);
        if (made.get() != nullptr)
            for (const double x : positions)
                made->addKeyframe(x, qix::Real(x), false, false);
        return made;
    }

    qix::Ref<SeparateKeysTestSpot> spot;
};

// The keys of a separate function are those of its keyframe components: a
// component that is no keyframe function, or none at all, adds nothing.
TEST_F(TimelineSeparateKeys, TheKeysInRangeOfASeparateFunctionAreThoseOfItsKeyframeComponents)
{
    spot = new SeparateKeysTestSpot();
    auto separate = makeByName<kavel::SeparateFunction>("SeparateFunction({input=Seconds,output=Vector3d(Real)})");
    ASSERT_NE(separate.get(), nullptr);
    ASSERT_EQ(separate->getNumComponents(), 3);
    const auto x = keysAt({1.0, 4.0, 9.0});
    const auto z = keysAt({4.0, 6.0});
    separate->getComponentPointer(0)->set(x.get(), false);
    separate->getComponentPointer(2)->set(z.get(), false);
    kavel::ParameterTrack* track = spot->timeline.getOrCreateParameterTrack(&spot->spot, separate.get());
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->function.get(), separate.get());

    const struct
    {
        double from, to;
        std::vector<kavel::Keyframe*> keys;
    } rows[] = {
        {0.0, 10.0, {x->getKeyframe(0), x->getKeyframe(1), x->getKeyframe(2), z->getKeyframe(0), z->getKeyframe(1)}},
        {4.0, 6.0, {x->getKeyframe(1), z->getKeyframe(0), z->getKeyframe(1)}},
        {4.5, 5.5, {}},
        {9.0, 9.0, {x->getKeyframe(2)}},
        {10.0, 20.0, {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(juce::String(row.from) + " to " + juce::String(row.to));
        qix::ObjectSelection keys;
        spot->timeline.collectKeysInRange(spot.get(), row.from, row.to, keys);
        std::set<qix::Object*> found;
        for (int i = 0; i < keys.size(); ++i)
            found.insert(keys.getElement(i));
        EXPECT_EQ(found, std::set<qix::Object*>(row.keys.begin(), row.keys.end()));
    }

    // A component that is no keyframe function has no keys.
    auto constant = makeByName<kavel::Function>("ConstantFunction({input=Seconds,output=Real})");
    ASSERT_NE(constant.get(), nullptr);
    separate->getComponentPointer(2)->set(constant.get(), false);
    qix::ObjectSelection keys;
    spot->timeline.collectKeysInRange(spot.get(), 0.0, 10.0, keys);
    EXPECT_EQ(keys.size(), 3);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
