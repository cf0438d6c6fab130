#include <Plugins/Layer/Modifier/Distort/LayerModifierDistortLibrary.h>

#include <Plugins/Layer/Modifier/Distort/DeclaredDistortClasses.h>
#include <Plugins/Layer/Modifier/Distort/Transform2dLayerModifier.h>

#include <KavelSDK/Layer/HostedShaderMembersClass.h>

#include <new>

namespace kavel
{
namespace
{
// The class object of a transform modifier that keeps the wrap modes it
// inherits out of sight: they keep their default and still apply.
template <class T>
class HiddenWrapModesClass : public HostedShaderMembersClass<T>
{
public:
    using HostedShaderMembersClass<T>::HostedShaderMembersClass;

    void declareVariables(qix::ExecutionContext& context) override
    {
        HostedShaderMembersClass<T>::declareVariables(context);
        this->setVariableAttribute("wrapModes", "visible",
                                   this->parseDeclarationLiteral(context, "False", "visible", "wrapModes"));
    }
};

// A modifier of a shader transform: on the transform's generated class,
// with all the transform's members as its own.
template <class T>
void declareTransformModifier(qix::Library& library, const juce::String& transformName)
{
    declareWithHostedShaderMembers<T>(library, "ShaderPositionLayerModifier(" + transformName + ")", 0);
}

template <class T>
void declareTransformModifierWithoutWrapModes(qix::Library& library, const juce::String& transformName)
{
    library.declareClass(T::getClassExpression(),
                         new HiddenWrapModesClass<T>("ShaderPositionLayerModifier(" + transformName + ")", 0));
}
} // namespace

LayerModifierDistortLibrary::LayerModifierDistortLibrary()
{
    declare<Transform2dLayerModifier>();
    declare<Flip2dTransform>();
    declareTransformModifierWithoutWrapModes<FlipLayerModifier>(*this, "Flip2dTransform");
    declare<Kaleidoscope2dTransform>();
    declareTransformModifier<KaleidoscopeLayerModifier>(*this, "Kaleidoscope2dTransform");
    declare<Scroll2dTransform>();
    declareTransformModifierWithoutWrapModes<ScrollLayerModifier>(*this, "Scroll2dTransform");
    declare<Swirl2dTransform>();
    declareTransformModifier<SwirlLayerModifier>(*this, "Swirl2dTransform");
    declare<DisplacementMapType>();
    declare<Displace2dTransform>();
    // Its own map generator comes first; the transform's map texture and
    // resolution are the modifier's business, not members.
    declareClass(DisplaceLayerModifier::getClassExpression(), new DisplaceLayerModifierClass());
    declare<PolarCoordinates2dTransform>();
    declareTransformModifier<PolarCoordinatesLayerModifier>(*this, "PolarCoordinates2dTransform");
    declare<Droste2dTransform>();
    declareTransformModifier<DrosteLayerModifier>(*this, "Droste2dTransform");
}

LayerModifierDistortLibrary::~LayerModifierDistortLibrary()
{
    // Last declared, first undeclared; each class's handle is cleared with it.
    removeEverything();
}

qix::Library* createLayerModifierDistortLibrary()
{
    return new (std::nothrow) LayerModifierDistortLibrary();
}
} // namespace kavel
