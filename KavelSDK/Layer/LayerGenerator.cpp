#include <KavelSDK/Layer/LayerGenerator.h>

#include <KavelSDK/Type/VectorMath.h>
#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Layer/DeclaredDefault.h>
#include <KavelSDK/Layer/EnclosingObject.h>
#include <KavelSDK/Layer/ResolutionSource.h>

#include <graphics/PixelFormat.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/ObjectImporter.h>
#include <qix/core/ScopedAssignment.h>
#include <qix/state/TransactionBuilder.h>

#include <algorithm>
#include <cmath>

namespace kavel
{
namespace
{
// A side of an inherited resolution, rounded half up and held in range: an
// extractor can send the size past any int, or make it NaN.
int inheritedSide(float size)
{
    return std::clamp(truncatedPixels(size + 0.5f), 0, largestResolutionSide);
}

// Whether the object is a prototype of a class object's: a class object is
// its owner or one of the next owners above.
bool isHeldByClass(const qix::Object& object)
{
    const qix::Object* o = object.getOwner();
    for (int level = 0; level < 6 && o != nullptr; ++level, o = o->getOwner())
        if (dynamic_cast<const qix::Class*>(o) != nullptr)
            return true;
    return false;
}
} // namespace

// --- LayerGenerator ---------------------------------------------------------------

Texture* LayerGenerator::updateTexture()
{
    const ScopedElementTiming timing(*this);
    if (!isLoaded())
        preload(getEngine());
    // Outside a rendering context (a test pattern of an output) there is no
    // frame to update for.
    if (getLastUpdatedFrame() < 0)
        if (const FrameInformation* frame = getFrameInformation())
            update(*frame);

    Texture* texture = getTexture();
    if (texture == nullptr)
        return nullptr;
    DepthMap* depthMap = hasDepthMap() ? getDepthMap() : nullptr;
    Texture* modified = modifyTexture(modifiers, *this, texture, depthMap);
    // A failing modifier leaves the generator's own picture for this frame.
    outputTexture.setDecoratedTexture(modified != nullptr ? modified : texture, false);
    outputTexture.addHelpersFrom(texture);
    acceptModifierMaskVisitors(modifiers, outputTexture);
    return &outputTexture;
}

void LayerGenerator::accept(ElementVisitor& visitor)
{
    visitor.visitLayerGenerator(*this);
}

bool LayerGenerator::onPreload()
{
    // Not evaluated here: the life cycle preloads right before the first
    // update, and a picture taken now would be one taken before it (and a
    // first frame evaluated twice). The first updateTexture preloads and
    // updates what the life cycle has not.
    return true;
}

bool LayerGenerator::canConvertFrom(const qix::Object& source) const
{
    return castTo<LayerGenerator>(&source) != nullptr;
}

void LayerGenerator::convertFrom(const qix::Object& source)
{
    if (const auto* generator = castTo<LayerGenerator>(&source))
        modifiers.setElements(generator->modifiers, true);
}

RenderingQuality* LayerGenerator::getRenderingQuality() const
{
    Compo* compo = findEnclosing<Compo>(this);
    return compo != nullptr ? &compo->processor.quality : nullptr;
}

LayerGenerator* findLayerGenerator(Element* element)
{
    if (element == nullptr)
        return nullptr;
    if (auto* generator = qix::Object::castTo<LayerGenerator>(element))
        return generator;
    const qix::Class* generatorClass = LayerGenerator::getStaticClass();
    for (int i = Element::numElementVariables; i < element->getNumVariables(); ++i)
        if (const auto* pointer = dynamic_cast<const qix::ObjectOwnedPointer*>(element->getVariable(i)))
            if (pointer->getTargetClass() == generatorClass)
                return qix::Object::castTo<LayerGenerator>(pointer->get());
    return nullptr;
}

// --- ExternalResolutionLayerGenerator -----------------------------------------------

ExternalResolutionLayerGenerator::ExternalResolutionLayerGenerator()
{
    loadDeclaredDefault(getStaticClass(), "extractor", extractor);
    loadDeclaredDefault(getStaticClass(), "resolution", resolution);
}

Texture* ExternalResolutionLayerGenerator::getTexture()
{
    Texture* source = getSourceTexture();
    Placement2d* placement = extractor.get();
    if (source == nullptr || placement == nullptr)
        return source;
    // An identity extractor costs a texture read per fragment for nothing.
    if (isIdentityMatrix(placement->getMatrix()))
        return source;
    extractedTexture.texture.set(source, true);
    extractedTexture.transform.set(placement->getTransform2d().get(), true);
    return &extractedTexture;
}

void ExternalResolutionLayerGenerator::setSourceResolution(int width, int height)
{
    const qix::ScopedVolatileTransaction transaction(this);
    sourceResolution.width.setValue(width, true);
    sourceResolution.height.setValue(height, true);
    updateInheritedResolution();
}

void ExternalResolutionLayerGenerator::setSourceResolution(const ImageResolution& size)
{
    setSourceResolution(size.width.getValue(), size.height.getValue());
}

void ExternalResolutionLayerGenerator::updateInheritedResolution()
{
    resolution.preset.setValue(ImageResolutionPreset::inheritedResolution);
    if (isHeldByClass(*this))
        return;
    const glm::vec2 extent = getExtractedExtent();
    const juce::String friendly = getClassFriendlyName();
    const juce::String name =
        extent == glm::vec2(1.0f) ? friendly + " Resolution" : "Extracted " + friendly + " Resolution";
    const Canvas* source = getSourceCanvas();
    const glm::vec2 size = source != nullptr ? extent * source->getResolution() : glm::vec2(0.0f);
    resolution.setSource(name, this, {inheritedSide(size.x), inheritedSide(size.y)});
}

void ExternalResolutionLayerGenerator::update(const FrameInformation& frame)
{
    updateInheritedResolution();
    ExtractorCanvas<LayerGenerator>::update(frame);
}

void ExternalResolutionLayerGenerator::variableChanged(qix::Object* variable, qix::Object* origin)
{
    // The rendering side follows in its per-frame update.
    if ((variable == &extractor || variable == &sourceResolution) && isDataServiceThread())
        updateInheritedResolution();
    if (variable == &resolution)
        invalidateCanvas();
    ExtractorCanvas<LayerGenerator>::variableChanged(variable, origin);
}

// --- ExternalImageLayerGenerator ------------------------------------------------------

ExternalImageLayerGenerator::ExternalImageLayerGenerator()
{
    // The option holds its value only once it has its declared class.
    if (const qix::Class* own = getStaticClass())
        if (const qix::VariableSignature* declaration = own->findVariableDeclaration("interpretAlpha");
            declaration != nullptr && declaration->declaredClass != nullptr)
            interpretAlpha.setClass(declaration->declaredClass);
    loadDeclaredDefault(getStaticClass(), "interpretAlpha", interpretAlpha);
}

AlphaInterpreter* ExternalImageLayerGenerator::getAlphaInterpreter() const
{
    const auto* pointer = dynamic_cast<const qix::ObjectOwnedPointer*>(interpretAlpha.getValue());
    return pointer != nullptr ? castTo<AlphaInterpreter>(pointer->get()) : nullptr;
}

void ExternalImageLayerGenerator::updateAlphaFromFormat(const graphics::PixelFormat& format)
{
    const bool withAlpha = format.hasAlpha();
    if (alphaLayer.getValue() != withAlpha)
    {
        const qix::ScopedVolatileTransaction transaction(this);
        alphaLayer.setValue(withAlpha, true);
    }
    if (!withAlpha || interpretAlpha.isEnabled())
        return;
    const AlphaInterpreter* held = getAlphaInterpreter();
    const bool premultiplied = format.isPremultiplied();
    const bool matches = premultiplied ? castTo<PremultipliedAlphaInterpreter>(held) != nullptr
                                       : castTo<StraightAlphaInterpreter>(held) != nullptr;
    auto* pointer = dynamic_cast<qix::ObjectOwnedPointer*>(interpretAlpha.getValue());
    if (matches || pointer == nullptr)
        return;
    const qix::ScopedVolatileTransaction transaction(this);
    if (premultiplied)
        pointer->set(new PremultipliedAlphaInterpreter(), true);
    else
        pointer->set(new StraightAlphaInterpreter(), true);
}

void ExternalImageLayerGenerator::setSourceResolutionAndFormat(const ImageResolution& size,
                                                               const graphics::PixelFormat& format)
{
    setSourceResolution(size);
    updateAlphaFromFormat(format);
}

bool ExternalImageLayerGenerator::isVariableVisible(const qix::Object* variable) const
{
    const bool visible = ExternalResolutionLayerGenerator::isVariableVisible(variable);
    return variable == &interpretAlpha ? visible && alphaLayer.getValue() : visible;
}

bool ExternalImageLayerGenerator::declareVariableDependencies(const qix::Object* variable,
                                                              qix::VariableDependenciesDeclarator& declarator) const
{
    const bool editable = ExternalResolutionLayerGenerator::declareVariableDependencies(variable, declarator);
    if (variable == &interpretAlpha)
        declarator.declare(const_cast<qix::Boolean*>(&alphaLayer));
    return editable;
}

uint64_t ExternalImageLayerGenerator::getChangeCount() const
{
    uint64_t count = ExternalResolutionLayerGenerator::getChangeCount();
    if (interpretAlpha.isEnabled())
        if (const AlphaInterpreter* interpreter = getAlphaInterpreter())
            count += interpreter->getNumChanges();
    return count;
}

void ExternalImageLayerGenerator::variableChanged(qix::Object* variable, qix::Object* origin)
{
    // Straight alpha is what an image without an interpreter shows anyway:
    // asking for alpha interpretation means premultiplied.
    if (!hasFlag(BeingAssigned) && origin == &interpretAlpha.enabled && interpretAlpha.isEnabled())
        if (castTo<StraightAlphaInterpreter>(getAlphaInterpreter()) != nullptr)
            if (auto* pointer = dynamic_cast<qix::ObjectOwnedPointer*>(interpretAlpha.getValue()))
            {
                const qix::ScopedAssignment assignment(*this);
                pointer->set(new PremultipliedAlphaInterpreter(), true);
            }
    ExternalResolutionLayerGenerator::variableChanged(variable, origin);
}

// --- ConfigurableResolutionLayerGenerator -----------------------------------------------

void ConfigurableResolutionLayerGenerator::preUpdate(const FrameInformation& frame)
{
    juce::String name;
    const Canvas* source = findResolutionSource(this, name);
    resolution.setInheritedSource(name + " Resolution", source);
    inheritedSize = source != nullptr ? source->getSize() : glm::vec2(0.0f);
    LayerGenerator::preUpdate(frame);
}

void ConfigurableResolutionLayerGenerator::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (origin == &resolution.width || origin == &resolution.height)
        invalidateCanvas();
    LayerGenerator::variableChanged(variable, origin);
}

// --- ShaderBasedLayerGenerator ------------------------------------------------------------

class ShaderBasedLayerGenerator::ShaderBasedLayerGeneratorClass : public qix::DeclaredClass<ShaderBasedLayerGenerator>
{
public:
    void declareVariables(qix::ExecutionContext& context) override
    {
        DeclaredClass::declareVariables(context);
        setVariableAttribute("resolution", "advanced",
                             parseDeclarationLiteral(context, "True", "advanced", "resolution"));
    }
};

qix::Class* ShaderBasedLayerGenerator::createShaderBasedLayerGeneratorClass()
{
    return new ShaderBasedLayerGeneratorClass();
}

Texture* ShaderBasedLayerGenerator::getTexture()
{
    Texture* shader = getShader();
    if (auto* leaf = castTo<LeafTexture>(shader))
    {
        leaf->resolution.width.setValue(resolution.width.getValue(), true);
        leaf->resolution.height.setValue(resolution.height.getValue(), true);
    }
    return shader;
}

bool ShaderBasedLayerGenerator::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name != "beginColor" && name != "endColor")
        return ShaderHost::loadVariable(importer, name);
    Texture* shader = getShader();
    if (shader != nullptr && shader->getClassName() == "CheckerBoardTexture")
    {
        qix::Object* colour = shader->getVariableByName(name == "beginColor" ? "oddColor" : "evenColor");
        return colour != nullptr && importer.importVariable(name, *colour);
    }
    qix::Object* gradient = getVariableByName("gradient");
    if (auto* pointer = dynamic_cast<qix::ObjectOwnedPointer*>(gradient))
        gradient = pointer->get();
    if (gradient != nullptr)
        return gradient->loadVariable(importer, name);
    return ShaderHost::loadVariable(importer, name);
}
} // namespace kavel
