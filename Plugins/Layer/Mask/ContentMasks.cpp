#include <Plugins/Layer/Mask/ContentMasks.h>

#include <KavelSDK/Layer/Compo.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ObjectImporter.h>
#include <qix/values/SuccessStatus.h>

namespace kavel
{
namespace
{
// The rasterizer's multisampling of a composition; 1 for anything else.
int getCompoMultiSampling(LayerGenerator* generator)
{
    const auto* compo = qix::Object::castTo<Compo>(generator);
    return compo != nullptr ? static_cast<int>(compo->processor.quality.multiSampling.getValue()) : 1;
}

// Whether the generator is the mask itself or holds it.
bool isMaskOrOwner(const Mask& mask, const LayerGenerator* generator)
{
    return generator != nullptr && mask.isInside(generator, false);
}

// The frame being rendered: a mask that reads a new picture every frame
// counts as changed in each.
uint64_t getFrameChangeCount(const Element& element)
{
    return static_cast<uint64_t>(static_cast<int64_t>(element.getCurrentFrameNumber()));
}
} // namespace

// --- ColorMask -------------------------------------------------------------------------------------------

ColorMask::ColorMask()
{
    loadDeclaredDefaults(*this);
}

LayerGenerator* ColorMask::getUsableColorMap() const
{
    LayerGenerator* picked = colorMap.get();
    return picked != nullptr && !isMaskOrOwner(*this, picked) ? picked : nullptr;
}

Texture* ColorMask::getMaskTexture(const LayerTexture& input)
{
    ColorSelector* selector = colorSelector.get();
    if (selector == nullptr)
        return nullptr;
    Texture* source = input.texture;
    if (LayerGenerator* picked = getUsableColorMap())
        source = picked->updateTexture();
    if (source == nullptr)
        return nullptr;
    texture.inputTexture.set(source, true);
    texture.colorSelector.set(selector, true);
    passInverseOn(*this, texture);
    return &texture;
}

int ColorMask::getMultiSampling() const
{
    return getCompoMultiSampling(colorMap.get());
}

uint64_t ColorMask::getChangeCount() const
{
    return getFrameChangeCount(*this);
}

bool ColorMask::checkValidity(qix::SuccessStatus& result)
{
    if (isMaskOrOwner(*this, colorMap.get()))
    {
        result.setError("Cannot use parent color map");
        return false;
    }
    return Mask::checkValidity(result);
}

bool ColorMask::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "customColorMap")
        return importer.importVariable(name, colorMap);
    if (name == "useCustomColorMap")
        return true;
    return Mask::loadVariable(importer, name);
}

// --- DepthMask -------------------------------------------------------------------------------------------

DepthMaskTexture::DepthMaskTexture() : distanceInterval(qix::PositiveMeters::getStaticClass(), 5.0, 10.0, 0.0, 10.0)
{
    function.setClass(qix::findClass(functionClassExpression));
    loadDeclaredDefaults(*this);
}

DepthMask::DepthMask()
{
    adoptMembers(*this, {&texture.distanceInterval, &texture.includeBackground, &texture.function});
}

DepthMask::~DepthMask()
{
    destroying = true;
}

qix::Class* DepthMask::createDepthMaskClass()
{
    return new TextureMembersMaskClass<DepthMask>(DepthMaskTexture::getClassExpression(), 2);
}

Texture* DepthMask::getMaskTexture(const LayerTexture& input)
{
    // A picked generator's depth map is whatever it last produced: it is not
    // evaluated for this.
    LayerGenerator* picked = depthMap.get();
    DepthMap* depth = picked != nullptr ? picked->getDepthMap() : input.depthMap;
    texture.depthMap.set(depth, true);
    passInverseOn(*this, texture);
    return depth != nullptr ? &texture : nullptr;
}

int DepthMask::getMultiSampling() const
{
    return getCompoMultiSampling(depthMap.get());
}

uint64_t DepthMask::getChangeCount() const
{
    return getFrameChangeCount(*this);
}

bool DepthMask::checkValidity(qix::SuccessStatus& result)
{
    if (isMaskOrOwner(*this, depthMap.get()))
    {
        result.setWarning("Using parent depth map => one frame delay");
        return false;
    }
    if (depthMap.get() == nullptr && texture.depthMap.get() == nullptr)
    {
        result.setError("No depth information in < Current > layer, select 'Depth Map' parameter");
        return false;
    }
    return Mask::checkValidity(result);
}

bool DepthMask::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "customDepthMap")
        return importer.importVariable(name, depthMap);
    if (name == "useCustomDepthMap")
        return true;
    return Mask::loadVariable(importer, name);
}

// --- FunctionMask ----------------------------------------------------------------------------------------

FunctionMaskTexture::FunctionMaskTexture()
{
    function.setClass(qix::findClass(functionClassExpression));
    loadDeclaredDefaults(*this);
}

FunctionMask::FunctionMask()
{
    loadDeclaredDefaults(*this);
    adoptMembers(*this, {&texture.function});
}

FunctionMask::~FunctionMask()
{
    destroying = true;
}

qix::Class* FunctionMask::createFunctionMaskClass()
{
    return new TextureMembersMaskClass<FunctionMask>(FunctionMaskTexture::getClassExpression(), 2);
}

Texture* FunctionMask::getMaskTexture(const LayerTexture& input)
{
    Mask* inner = mask.get();
    if (inner == nullptr)
        return nullptr;
    // Remembered as the inner mask's output, as a draw of it would.
    Texture* innerTexture = inner->getMaskTexture(input);
    inner->lastMaskTexture.set(innerTexture, true);
    if (innerTexture == nullptr)
        return nullptr;
    texture.maskTexture.set(innerTexture, true);
    passInverseOn(*this, texture);
    return &texture;
}

void FunctionMask::acceptMaskVisitor(HelpersHost& visitor)
{
    Mask::acceptMaskVisitor(visitor);
    if (Mask* inner = mask.get())
        inner->acceptMaskVisitor(visitor);
}

// --- NoiseMask -------------------------------------------------------------------------------------------

NoiseMaskTexture::NoiseMaskTexture()
    : scale(qix::PositiveReal::getStaticClass(), 0.1, 0.1), offset(glm::vec2(0.5f, 0.5f))
{
    scale.linked.setValue(true, false);
    transport.length.setValue(CueTransport::endless, false);
    octaves.setValue(1, false);
    loadDeclaredDefaults(*this);
}

double NoiseMaskTexture::getLookupCost()
{
    return static_cast<double>(octaves.getValue()) * 0.8 + 0.5;
}

NoiseMask::NoiseMask()
{
    adoptMembers(*this, {&texture.function, &texture.seed, &texture.scale, &texture.offset, &texture.transport,
                         &texture.fractalize, &texture.octaves, &texture.frequencyMultiplier, &texture.absolute});
}

NoiseMask::~NoiseMask()
{
    destroying = true;
}

qix::Class* NoiseMask::createNoiseMaskClass()
{
    return new TextureMembersMaskClass<NoiseMask>(NoiseMaskTexture::getClassExpression(), 1);
}

Texture* NoiseMask::getMaskTexture(const LayerTexture& /*input*/)
{
    // The inversion reaches the texture, as for every other mask.
    passInverseOn(*this, texture);
    return &texture;
}
} // namespace kavel
