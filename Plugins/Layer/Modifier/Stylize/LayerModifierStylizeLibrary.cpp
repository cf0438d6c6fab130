#include <Plugins/Layer/Modifier/Stylize/LayerModifierStylizeLibrary.h>

#include <Plugins/Layer/Modifier/Stylize/AmbientOcclusion.h>
#include <Plugins/Layer/Modifier/Stylize/SparklesLayerModifier.h>
#include <Plugins/Layer/Modifier/Stylize/StylizeModifiers.h>

#include <KavelSDK/Layer/HostedShaderMembersClass.h>

#include <new>

namespace kavel
{
namespace
{
// The class object of a modified-texture modifier that offers `count` of
// its block's members from `firstCopied` on before its own members: the
// Sobel's parameters, then its blending mode.
template <class T>
class LeadingHostedShaderMembersClass : public BaseExpressionClass<T>, public HostedShaderMembers
{
public:
    LeadingHostedShaderMembersClass(juce::String baseExpressionText, int firstCopiedIndex, int copiedCount)
        : BaseExpressionClass<T>(std::move(baseExpressionText)), firstCopied(firstCopiedIndex), count(copiedCount)
    {
    }

    void declareVariables(qix::ExecutionContext& context) override
    {
        copiedStart = this->getNumVariables();
        if (qix::Class* shader = this->resolveClassExpression("shader"))
            shader->initialize();
        this->copyVariableDeclarations("shader", firstCopied, count);
        copiedEnd = this->getNumVariables();
        BaseExpressionClass<T>::declareVariables(context);
    }

    qix::Object* getVariable(qix::Object* instance, int index) const override
    {
        if (index < copiedStart)
            return qix::Class::getVariable(instance, index);
        if (instance == nullptr || index >= this->getNumVariables())
            return nullptr;
        auto* host = static_cast<T*>(instance);
        if (index >= copiedEnd)
            return T::getClassDeclaration().members[static_cast<size_t>(index - copiedEnd)].member.get(*host);
        qix::Object* shader = instance->hasFlag(qix::Object::Destroying)
                                  ? static_cast<qix::Object*>(host->getShaderIfMade())
                                  : static_cast<qix::Object*>(host->getShader());
        return shader != nullptr ? shader->getVariable(firstCopied + index - copiedStart) : nullptr;
    }

    bool isVariableAtFixedPlace(int index) const override
    {
        if (index < copiedStart)
        {
            const qix::Class* base = this->getBaseClassIfKnown();
            return index >= 0 && base != nullptr && base->isVariableAtFixedPlace(index);
        }
        const auto& own = T::getClassDeclaration().members;
        return index >= copiedEnd && index - copiedEnd < static_cast<int>(own.size())
               && own[static_cast<size_t>(index - copiedEnd)].member.isSet();
    }

    void adoptHostedMembers(qix::Object& host, qix::Object& shader) const override
    {
        for (int i = copiedStart; i < copiedEnd; ++i)
            if (qix::Object* member = shader.getVariable(firstCopied + i - copiedStart))
                member->setOwner(&host);
    }

private:
    const int firstCopied;
    const int count;
    int copiedStart = 0;
    int copiedEnd = 0;
};

// A modifier of a modified-texture block, with the block's members from
// `firstCopied` on after its own.
template <class T>
void declareBlockModifier(qix::Library& library, const juce::String& blockName, int firstCopied)
{
    declareWithHostedShaderMembers<T>(library, "ModifiedTextureLayerModifier(" + blockName + ")", firstCopied);
}
} // namespace

LayerModifierStylizeLibrary::LayerModifierStylizeLibrary()
{
    declare<AmbientOcclusionTexture>();
    declare<AmbientOcclusionBlurMergerTexture>();
    declare<AmbientOcclusionLayerModifier>(AmbientOcclusionLayerModifier::createAmbientOcclusionLayerModifierClass());
    declare<SharpenModifiedTexture>();
    declareBlockModifier<SharpenLayerModifier>(*this, "SharpenModifiedTexture", 2);
    declare<EmbossTypeList>();
    declare<EmbossModifiedTexture>();
    declareBlockModifier<EmbossLayerModifier>(*this, "EmbossModifiedTexture", 2);
    declare<SobelModifiedTexture>();
    declareClass(SobelLayerModifier::getClassExpression(),
                 new LeadingHostedShaderMembersClass<SobelLayerModifier>(
                     "ModifiedTextureLayerModifier(SobelModifiedTexture)", 3, 6));
    declare<RGBSeparateAlphaProcessing>();
    declare<RGBSeparateModifiedTexture>();
    declareBlockModifier<RGBSeparateLayerModifier>(*this, "RGBSeparateModifiedTexture", 2);
    declare<ChromaticAberrationModifiedTexture>();
    declareBlockModifier<ChromaticAberrationLayerModifier>(*this, "ChromaticAberrationModifiedTexture", 2);
    declare<TilesModifiedTexture>();
    // Its own pattern first; the block's input, mask and pattern texture
    // are the modifier's business.
    declareBlockModifier<TilesLayerModifier>(*this, "TilesModifiedTexture", 3);
    declare<SparklesGeometryShader>();
    declare<SparklesFragmentColorShader>();
    declare<SparklesFinalTexture>();
    declareClass(SparklesLayerModifier::getClassExpression(),
                 SparklesLayerModifier::createSparklesLayerModifierClass());
    declare<PixelateMode>();
    declare<PixelateModifiedTexture>();
    declareOnBase<PixelateLayerModifier>(*this, "ModifiedTextureLayerModifier(PixelateModifiedTexture)");
}

LayerModifierStylizeLibrary::~LayerModifierStylizeLibrary()
{
    // Last declared, first undeclared; each class's handle is cleared with it.
    removeEverything();
}

qix::Library* createLayerModifierStylizeLibrary()
{
    return new (std::nothrow) LayerModifierStylizeLibrary();
}
} // namespace kavel
