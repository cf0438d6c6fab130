#include <Plugins/Layer/Generator/MultiPointGradient.h>

#include <KavelSDK/Layer/HostedShaderMembersClass.h>

#include <qix/core/VariableDependencies.h>
#include <qix/values/SuccessStatus.h>

namespace kavel
{
// --- MultiPointGradientPoint -----------------------------------------------------------------------

int MultiPointGradientPoint::getNumNumericComponents() const
{
    return position.getNumNumericComponents() + color.getNumNumericComponents();
}

qix::Object* MultiPointGradientPoint::getNumericComponent(int index) const
{
    const int first = position.getNumNumericComponents();
    if (index < 0 || index >= getNumNumericComponents())
        return nullptr;
    return index < first ? position.getNumericComponent(index) : color.getNumericComponent(index - first);
}

// --- MultiPointGradientLayerGenerator --------------------------------------------------------------

namespace
{
// The generator's class object: its declared members without a field of
// their own (`sharpness`, `interpolator`) are the texture's members of the
// same name, owned by the generator, so that the generator's defaults,
// edits and saved state are the texture's uniforms.
class MultiPointGradientLayerGeneratorClass : public qix::BaseExpressionClass<MultiPointGradientLayerGenerator>,
                                              public HostedShaderMembers
{
public:
    using T = MultiPointGradientLayerGenerator;

    explicit MultiPointGradientLayerGeneratorClass(juce::String baseExpression)
        : BaseExpressionClass(std::move(baseExpression))
    {
    }

    void declareVariables(qix::ExecutionContext& context) override
    {
        BaseExpressionClass::declareVariables(context);
        ownEnd = getNumVariables();
        // The texture class may be declared after this one in its module.
        if (qix::Class* shader = resolveClassExpression("shader"))
            shader->initialize();
    }

    qix::Object* getVariable(qix::Object* instance, int index) const override
    {
        const auto& own = T::getClassDeclaration().members;
        const int ownStart = ownEnd - static_cast<int>(own.size());
        if (index < ownStart)
            return qix::Class::getVariable(instance, index);
        if (instance == nullptr || index >= ownEnd)
            return nullptr;
        const auto& declared = own[static_cast<size_t>(index - ownStart)];
        auto* host = static_cast<T*>(instance);
        if (declared.member.isSet())
            return declared.member.get(*host);
        // An object being destroyed makes no texture any more.
        Texture* texture = instance->hasFlag(qix::Object::Destroying) ? host->getShaderIfMade() : host->getShader();
        return texture != nullptr ? texture->getVariableByName(declared.name) : nullptr;
    }

    bool isVariableAtFixedPlace(int index) const override
    {
        const auto& own = T::getClassDeclaration().members;
        const int ownStart = ownEnd - static_cast<int>(own.size());
        if (index < ownStart)
        {
            const qix::Class* base = getBaseClassIfKnown();
            return index >= 0 && base != nullptr && base->isVariableAtFixedPlace(index);
        }
        return index < ownEnd && own[static_cast<size_t>(index - ownStart)].member.isSet();
    }

    void adoptHostedMembers(qix::Object& host, qix::Object& shader) const override
    {
        for (const auto& declared : T::getClassDeclaration().members)
            if (!declared.member.isSet())
                if (qix::Object* member = shader.getVariableByName(declared.name))
                    member->setOwner(&host);
    }

private:
    int ownEnd = 0;
};
} // namespace

qix::Class*
MultiPointGradientLayerGenerator::createMultiPointGradientLayerGeneratorClass(const juce::String& baseExpression)
{
    return new MultiPointGradientLayerGeneratorClass(baseExpression);
}

MultiPointGradientTexture* MultiPointGradientLayerGenerator::getGradientTexture()
{
    return castTo<MultiPointGradientTexture>(getShader());
}

void MultiPointGradientLayerGenerator::updatePointBuffers()
{
    MultiPointGradientTexture* texture = getGradientTexture();
    if (texture == nullptr)
        return;
    const int n = points.size();
    texture->positions.resize(static_cast<uint64_t>(n), false);
    texture->colors.resize(static_cast<uint64_t>(n), false);
    for (int i = 0; i < n; ++i)
    {
        const MultiPointGradientPoint* point = points[i];
        const auto k = static_cast<size_t>(i);
        if (point == nullptr)
        {
            texture->positions[k] = glm::vec2(0.0f);
            texture->colors[k] = glm::vec4(0.0f);
            continue;
        }
        texture->positions[k] = point->position.getPoint();
        const qix::ColorWithAlpha& c = point->color;
        texture->colors[k] = glm::vec4(static_cast<float>(c.red.getValue()), static_cast<float>(c.green.getValue()),
                                       static_cast<float>(c.blue.getValue()), static_cast<float>(c.alpha.getValue()));
    }
    texture->positions.changed();
    texture->colors.changed();
    ++bufferChangeCount;
}

void MultiPointGradientLayerGenerator::updateBorderParameters()
{
    MultiPointGradientTexture* texture = getGradientTexture();
    if (texture == nullptr)
        return;
    if (texture->enableBorderColor.getValue() != border.isEnabled())
        texture->enableBorderColor.setValue(border.isEnabled(), true);
    if (const MultiPointGradientBorder* held = border.getValue())
    {
        held->color.copyTo(texture->borderColor);
        texture->borderStrength.setValue(held->strength.getValue(), true);
    }
}

void MultiPointGradientLayerGenerator::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (isLoaded())
    {
        if (variable == &points)
            updatePointBuffers();
        else if (variable == &border)
            updateBorderParameters();
    }
    ShaderBasedLayerGenerator::variableChanged(variable, origin);
}

bool MultiPointGradientLayerGenerator::onPreload()
{
    updatePointBuffers();
    updateBorderParameters();
    return ShaderBasedLayerGenerator::onPreload();
}

uint64_t MultiPointGradientLayerGenerator::getChangeCount() const
{
    return ShaderBasedLayerGenerator::getChangeCount() + bufferChangeCount;
}

bool MultiPointGradientLayerGenerator::checkValidity(qix::SuccessStatus& result)
{
    const int n = points.size();
    if (n == 0)
    {
        result.setWarning("No points: select \"edit on\" and create with ctrl+click");
        return false;
    }
    if (n + (border.isEnabled() ? 1 : 0) < 2)
    {
        result.setWarning("Not enought points: select \"edit on\" and create with ctrl+click");
        return false;
    }
    return ShaderBasedLayerGenerator::checkValidity(result);
}

juce::String MultiPointGradientLayerGenerator::getDefaultFriendlyName() const
{
    const int n = points.size();
    if (n < 1)
        return ShaderBasedLayerGenerator::getDefaultFriendlyName();
    return juce::String(n) + "-Point" + (n > 1 ? "s" : "") + " Gradient";
}

void MultiPointGradientLayerGenerator::declareFriendlyNameDependencies(
    qix::VariableDependenciesDeclarator& declarator) const
{
    ShaderBasedLayerGenerator::declareFriendlyNameDependencies(declarator);
    declarator.declare(const_cast<qix::OwnedVector<MultiPointGradientPoint>*>(&points));
}
} // namespace kavel
