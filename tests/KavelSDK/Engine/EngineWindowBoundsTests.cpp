// A window's bounds beside the engine's general configuration: the graphics
// library finds that class by name, and a window whose owners hold one of it
// (or of a class derived from it) as "general" follows its automatic
// placement.

#include "KavelSDK/SdkTestSupport.h"
#include "graphics/WindowEditabilityTestSupport.h"

#include <KavelSDK/Engine/EngineConfiguration.h>

#include <graphics/GraphicsConfiguration.h>

#include <qix/core/Library.h>
#include <qix/values/Number.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
class WindowBoundsDerivedGeneral : public kavel::EngineGeneralConfiguration
{
public:
    QIX_CLASS(WindowBoundsDerivedGeneral, EngineGeneralConfiguration)
};

// A look-alike of another class, with the same member.
class WindowBoundsOtherGeneral : public qix::Object
{
public:
    qix::Boolean autoWindowGlobalBounds;

    QIX_CLASS(WindowBoundsOtherGeneral, Object, .members = {{QIX_MEMBER(autoWindowGlobalBounds)}})
};

WINDOW_EDITABILITY_OUTPUTS(WindowBoundsEngineOutputs, kavel::EngineGeneralConfiguration)
WINDOW_EDITABILITY_OUTPUTS(WindowBoundsDerivedOutputs, WindowBoundsDerivedGeneral)
WINDOW_EDITABILITY_OUTPUTS(WindowBoundsOtherOutputs, WindowBoundsOtherGeneral)

class WindowBoundsTestLibrary : public qix::Library
{
public:
    WindowBoundsTestLibrary()
    {
        declare<WindowBoundsDerivedGeneral>();
        declare<WindowBoundsOtherGeneral>();
        declare<WindowBoundsEngineOutputs>();
        declare<WindowBoundsDerivedOutputs>();
        declare<WindowBoundsOtherOutputs>();
    }
    juce::String getName() const override { return "WindowBoundsTest"; }
};

class EngineWindowBounds : public sdktest::SdkTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new WindowBoundsTestLibrary(); }
};

} // namespace

TEST_F(EngineWindowBounds, FollowTheEnginesAutomaticPlacement)
{
    // Automatic placement locks the bounds; without it the bounds are
    // editable whatever the owners above say; other members follow them.
    using windoweditabilitytest::EditabilityCase;
    using windoweditabilitytest::expectEditability;
    const EditabilityCase engineCases[] = {{"automatic", true, false, false, true},
                                           {"automaticLocked", true, true, false, false},
                                           {"manual", false, false, true, true},
                                           {"manualLocked", false, true, true, false}};
    for (const EditabilityCase& c : engineCases)
    {
        expectEditability<WindowBoundsEngineOutputs>(c, true);
        expectEditability<WindowBoundsDerivedOutputs>(c, true);
    }
    // A "general" of another class is not the engine's, even with the
    // engine's class registered.
    for (const EditabilityCase& c : windoweditabilitytest::otherGeneralCases)
        expectEditability<WindowBoundsOtherOutputs>(c, false);

    const graphics::GraphicsWindowConfiguration alone;
    EXPECT_TRUE(alone.bounds.isEditable());
}
} // namespace KAVEL_TEST_UNIT
} // namespace
