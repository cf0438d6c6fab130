#include <Plugins/Tool/Link/Modifier/ToolLinkModifierLibrary.h>

#include <Plugins/Tool/Link/Modifier/ConvertingLinkModifiers.h>
#include <Plugins/Tool/Link/Modifier/FunctionLinkModifier.h>
#include <Plugins/Tool/Link/Modifier/LinkConditions.h>
#include <Plugins/Tool/Link/Modifier/NumberBasedLinkModifiers.h>
#include <Plugins/Tool/Link/Modifier/StatefulLinkModifiers.h>
#include <Plugins/Tool/Link/Modifier/SwitchingLinkModifiers.h>

namespace kavel
{
ToolLinkModifierLibrary::ToolLinkModifierLibrary()
{
    declare<FunctionLinkModifier>();
    declare<NumberBasedLinkModifier>();

    declare<TrigLinkModifier>();
    declare<ToggleLinkModifier>();
    declare<EnableLinkModifier>();
    declare<DisableLinkModifier>();
    declare<ToStringLinkModifier>();
    declare<SetConstantLinkModifier>();
    declare<ToPercentageLinkModifier>();
    declare<ToRealLinkModifier>();

    declare<OffsetLinkModifier>();
    declare<MultiplyLinkModifier>();
    declare<DivideLinkModifier>();
    declare<ModuloLinkModifier>();
    declare<InvertLinkModifier>();
    declare<FloorLinkModifier>();
    declare<PowerLinkModifier>();
    declare<AbsoluteLinkModifier>();
    declare<MinimumLinkModifier>();
    declare<MaximumLinkModifier>();
    declare<ClampLinkModifier>();
    declare<RemapLinkModifier>();

    declare<LinkCondition>();
    declare<IfEqualLinkCondition>();
    declare<IfNotEqualLinkCondition>();
    declare<IfLessThanLinkCondition>();
    declare<IfLessThanOrEqualLinkCondition>();
    declare<IfGreaterThanLinkCondition>();
    declare<IfGreaterThanOrEqualLinkCondition>();
    declare<EdgeDirection>();
    declare<IfCrossedThresholdLinkCondition>();

    declare<DynamicLinkModifier>();
    declare<DerivativeLinkModifier>();
    declare<SmoothLinkModifier>();
    declare<BounceLinkModifier>();
    declare<InertiaLinkModifier>();
    declare<ExtrapolateLinkModifier>();
    declare<InterpretSpeedLinkModifier>();
}

ToolLinkModifierLibrary::~ToolLinkModifierLibrary()
{
    // Last declared, first undeclared; each class's kept handle is cleared
    // as its class object goes.
    removeEverything();
}

qix::Library* createToolLinkModifierLibrary()
{
    return new ToolLinkModifierLibrary();
}
} // namespace kavel
