#include <KavelSDK/Type/ImageResolution.h>

#include <KavelSDK/Layer/Canvas.h>

#include <graphics/Vector.h>

#include <qix/core/ObjectImporter.h>
#include <qix/core/ScopedAssignment.h>
#include <qix/state/TransactionBuilder.h>
#include <qix/core/VariableDependencies.h>

#include <array>
#include <cmath>
#include <limits>

namespace kavel
{
namespace
{
// A canvas's extent in whole pixels; one that no int holds (infinite, NaN or
// beyond the int range) is no extent.
int toWholePixels(float extent)
{
    constexpr float limit = static_cast<float>(std::numeric_limits<int>::max());
    return std::isfinite(extent) && std::abs(extent) < limit ? static_cast<int>(extent) : 0;
}

struct SizedPreset
{
    int width;
    int height;
};

// Sizes of the presets cga .. heightKSquare, in preset order.
constexpr std::array<SizedPreset, 39> sizedPresets{
    {{320, 200},   {320, 240},   {352, 288},   {384, 288},   {480, 320},   {640, 480},   {800, 480},   {768, 576},
     {800, 600},   {1024, 576},  {1024, 600},  {1024, 768},  {1024, 1024}, {1152, 768},  {1152, 864},  {1280, 720},
     {1280, 768},  {1280, 800},  {1280, 854},  {1280, 1024}, {1400, 1050}, {1600, 1200}, {1920, 1080}, {1920, 1200},
     {2048, 1080}, {2048, 1536}, {2048, 2048}, {2560, 1080}, {2560, 1440}, {2560, 1600}, {2560, 2048}, {3200, 2400},
     {3440, 1440}, {3840, 2160}, {4096, 2160}, {4096, 4096}, {7568, 3784}, {8192, 4096}, {8192, 8192}}};

bool isSizedPreset(int64_t value)
{
    return value >= 0 && value < static_cast<int64_t>(sizedPresets.size());
}

bool isZeroRatio(const qix::Rational& ratio)
{
    const int q = ratio.q.getValue();
    return q == 0 || static_cast<float>(ratio.p.getValue()) / static_cast<float>(q) == 0.0f;
}

// The other side of a linked resolution: the ratio and the scaled side in
// single precision, the rounding sum in double precision, then truncation
// (1000 / 1.7777778f is 562.5f, which gives 563).
int linkedSide(int side, const qix::Rational& ratio, bool dividing)
{
    const float r = static_cast<float>(ratio.p.getValue()) / static_cast<float>(ratio.q.getValue());
    const float scaled = dividing ? static_cast<float>(side) / r : static_cast<float>(side) * r;
    return static_cast<int>(static_cast<double>(scaled) + 0.5);
}
} // namespace

// --- ImageResolution ---------------------------------------------------------------------------------

ImageResolution::ImageResolution() = default;

ImageResolution::ImageResolution(int widthValue, int heightValue)
    : preset(ImageResolutionPreset::cga), width(widthValue), height(heightValue)
{
    aspectRatio.setValue(widthValue, heightValue);
    preset.setValue(findPreset(widthValue, heightValue));
}

ImageResolution::PresetResolution ImageResolution::getPresetResolution(int64_t presetValue)
{
    if (!isSizedPreset(presetValue))
        return {};
    const SizedPreset& s = sizedPresets[static_cast<size_t>(presetValue)];
    const auto divisor =
        static_cast<int>(qix::greatestCommonDivisor(static_cast<uint64_t>(s.width), static_cast<uint64_t>(s.height)));
    return {s.width, s.height, s.width / divisor, s.height / divisor};
}

int64_t ImageResolution::findPreset(int widthValue, int heightValue)
{
    for (size_t i = 0; i < sizedPresets.size(); ++i)
        if (sizedPresets[i].width == widthValue && sizedPresets[i].height == heightValue)
            return static_cast<int64_t>(i);
    return ImageResolutionPreset::custom;
}

juce::String ImageResolution::getPresetDisplayName(int64_t presetValue)
{
    if (presetValue == ImageResolutionPreset::custom)
        return "Custom";
    if (presetValue == ImageResolutionPreset::inheritedResolution)
        return "Inherited";
    const auto* enumeration = dynamic_cast<qix::EnumerationClass*>(ImageResolutionPreset::getStaticClass());
    if (enumeration == nullptr)
        return {};
    const int index = enumeration->findElementIndexByValue(static_cast<int32_t>(presetValue));
    if (index < 0)
        return {};
    juce::String name = enumeration->getElementAttribute(index, "us-en");
    if (name.isEmpty())
        name = enumeration->getElementFriendlyName(index);
    if (name.startsWith("Unnamed "))
        return {};
    return name.replace("Plus", "+");
}

void ImageResolution::setSize(int widthValue, int heightValue, bool notify)
{
    if (width.getValue() == widthValue && height.getValue() == heightValue)
        return;
    {
        const qix::ScopedAssignment assignment(*this);
        width.setValue(widthValue, true);
        height.setValue(heightValue, true);
        updateAspectRatio();
        updatePreset();
    }
    if (notify)
        changed();
}

void ImageResolution::setSize(const qix::PixelSize& size, bool notify)
{
    setSize(size.width.getValue(), size.height.getValue(), notify);
}

void ImageResolution::setResolution(int widthValue, int heightValue)
{
    const qix::ScopedAssignment assignment(*this);
    setSize(widthValue, heightValue, true);
    preset.setValue(findPreset(widthValue, heightValue));
}

void ImageResolution::updateAspectRatio()
{
    aspectRatio.setValue(width.getValue(), height.getValue());
}

void ImageResolution::updatePreset()
{
    if (!isInheriting())
        selectMatchingPreset();
}

void ImageResolution::selectMatchingPreset()
{
    preset.setValue(findPreset(width.getValue(), height.getValue()));
}

qix::Object* ImageResolution::getVariableByName(const juce::String& name) const
{
    // Older states and links address the whole resolution as "size".
    if (name == "size")
        return const_cast<ImageResolution*>(this);
    return Object::getVariableByName(name);
}

bool ImageResolution::canAssignTo(const qix::Object& target) const
{
    return isInstanceOf<graphics::IVector2d>(&target) || isInstanceOf<graphics::Vector2d>(&target)
           || Object::canAssignTo(target);
}

void ImageResolution::assignTo(qix::Object& target) const
{
    if (auto* integers = castTo<graphics::IVector2d>(&target))
    {
        integers->x.setValue(width.getValue(), true);
        integers->y.setValue(height.getValue(), true);
        return;
    }
    if (auto* reals = castTo<graphics::Vector2d>(&target))
    {
        reals->x.setValue(width.getValue(), true);
        reals->y.setValue(height.getValue(), true);
        return;
    }
    Object::assignTo(target);
}

bool ImageResolution::load(qix::ObjectImporter& importer)
{
    const bool loaded = Object::load(importer);
    const qix::State& state = importer.getCurrentState();
    const bool hasPreset = state.findVariable("preset") != nullptr;
    if (!hasPreset)
        updatePreset();
    if (!hasPreset || state.findVariable("aspectRatio") == nullptr)
        updateAspectRatio();
    return loaded;
}

bool ImageResolution::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "size")
    {
        qix::PixelSize size;
        if (!importer.importVariable(name, size))
            return false;
        setSize(size, true);
        return true;
    }
    // "inherited" belongs to inheritable resolutions; "linked" is read as
    // declared, so that a linked resolution stays linked when reloaded.
    if (name == "inherited")
        return true;
    return Object::loadVariable(importer, name);
}

void ImageResolution::variableChanged(qix::Object* variable, qix::Object* /*origin*/)
{
    if (hasFlag(BeingAssigned))
        return;
    const qix::ScopedAssignment assignment(*this);
    if (variable == &preset)
    {
        if (!isSizedPreset(preset.getValue()))
            return;
        const PresetResolution r = getPresetResolution(preset.getValue());
        width.setValue(r.width, true);
        height.setValue(r.height, true);
        aspectRatio.setValue(r.p, r.q);
        return;
    }
    if (variable == &linked)
    {
        if (isZeroRatio(aspectRatio))
            updateAspectRatio();
        return;
    }
    if (variable != &width && variable != &height)
        return;
    if (!linked.getValue() || isZeroRatio(aspectRatio))
        updateAspectRatio();
    else if (variable == &width)
        height.setValue(linkedSide(width.getValue(), aspectRatio, true), true);
    else
        width.setValue(linkedSide(height.getValue(), aspectRatio, false), true);
    updatePreset();
}

// --- InheritableImageResolution ----------------------------------------------------------------------

class InheritableImageResolution::InheritableImageResolutionClass
    : public qix::DeclaredClass<InheritableImageResolution>
{
public:
    void declareVariables(qix::ExecutionContext& context) override
    {
        DeclaredClass::declareVariables(context);
        setVariableAttribute("preset", "default",
                             parseDeclarationLiteral(context, "\"inheritedResolution\"", "default", "preset"));
    }
};

qix::Class* InheritableImageResolution::createInheritableClass()
{
    return new InheritableImageResolutionClass();
}

InheritableImageResolution::InheritableImageResolution()
{
    preset.setValue(ImageResolutionPreset::inheritedResolution);
}

void InheritableImageResolution::setInheritedSource(const juce::String& name, const Canvas* canvas)
{
    glm::ivec2 resolution(0);
    if (canvas != nullptr)
    {
        const glm::vec2 extent = canvas->getResolution();
        resolution = glm::ivec2(toWholePixels(extent.x), toWholePixels(extent.y));
    }
    setSource(name, canvas, resolution);
}

void InheritableImageResolution::setSource(const juce::String& name, const Canvas* canvas, const glm::ivec2& resolution)
{
    sourceResolutionName.setValue(name, true);
    // A resolution held by a class object is a declaration's default: it
    // must not point at a document's canvas.
    bool insideClass = false;
    for (const qix::Object* o = getOwner(); o != nullptr && !insideClass; o = o->getOwner())
        insideClass = dynamic_cast<const qix::Class*>(o) != nullptr;
    if (!insideClass)
        sourceResolutionCanvas.set(canvas != nullptr ? canvas->getObject() : nullptr, true);
    sourceResolution.width.setValue(resolution.x, true);
    sourceResolution.height.setValue(resolution.y, true);
    if (isInheriting() && resolution.x != 0 && resolution.y != 0)
    {
        const qix::ScopedVolatileTransaction transaction(this);
        setSize(resolution, true);
    }
}

void InheritableImageResolution::copyTo(qix::Object& target) const
{
    auto* resolution = dynamic_cast<ImageResolution*>(&target);
    if (resolution == nullptr)
    {
        ImageResolution::copyTo(target);
        return;
    }
    if (&target == this)
        return;
    // A target that knows its own class keeps it: only a classless one takes this one's.
    target.getClass();
    propagateClassTo(target);
    if (isInheriting())
        resolution->preset.setValue(ImageResolutionPreset::inheritedResolution);
    else
        resolution->setResolution(width.getValue(), height.getValue());
}

bool InheritableImageResolution::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "inherited")
    {
        qix::Boolean inherited(isInheriting());
        if (!importer.importVariable(name, inherited))
            return false;
        preset.setValue(inherited.getValue() ? static_cast<int64_t>(ImageResolutionPreset::inheritedResolution)
                                             : findPreset(width.getValue(), height.getValue()));
        return true;
    }
    if (name == "overrideResolution")
    {
        qix::Boolean overriding(!isInheriting());
        if (!importer.importVariable(name, overriding))
            return false;
        if (overriding.getValue())
            selectMatchingPreset();
        else
            preset.setValue(ImageResolutionPreset::inheritedResolution);
        return true;
    }
    return ImageResolution::loadVariable(importer, name);
}

bool InheritableImageResolution::declareVariableDependencies(const qix::Object* variable,
                                                             qix::VariableDependenciesDeclarator& declarator) const
{
    const bool editable = ImageResolution::declareVariableDependencies(variable, declarator);
    if (variable != &width && variable != &height)
        return editable;
    declarator.declare(const_cast<ImageResolutionPreset*>(&preset));
    declarator.declare(const_cast<qix::ObjectWeakPointer*>(&sourceResolutionCanvas));
    return editable && (!sourceResolutionCanvas.isSet() || preset.getValue() == ImageResolutionPreset::custom);
}
} // namespace kavel
