#pragma once

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Layer/LayerTexture.h>
#include <KavelSDK/Layer/Mask.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Real.h>

#include <glm/vec2.hpp>

#include <cstdint>

namespace kavel
{
class HelpersHost;

// One step of a stack of 2D modifiers: it turns the picture below it into a
// new one, as strongly as its intensity and masks let it.
class LayerModifier : public AnnotatedElement
{
public:
    qix::Percentage intensity{1.0};
    qix::OwnedVector<Mask> masks;

    // Combines the masks; its frame buffer lives from preload to unload.
    MaskCompositor maskCompositor;
    qix::WeakPointer<Texture> lastInput;
    qix::WeakPointer<Texture> lastOutput;

    // Every mask, active or not, then the modifier itself: a helpers host
    // collects them as the helpers of the modified picture.
    virtual void acceptMaskVisitor(HelpersHost& visitor);
    // The depth after this modifier; the input's by default.
    virtual DepthMap* getOutputDepthMap(const LayerTexture& input) { return input.depthMap; }
    // The modified picture, none when the modifier cannot make one.
    virtual Texture* modify(const LayerTexture& input) = 0;

    // Runs one modifier over the input, with the input published as the
    // current modifier input while it runs.
    static Texture* callModify(LayerModifier& modifier, const LayerTexture& input);

    // The mask the modifier acts through for that input: its masks at its
    // intensity, the full mask when none applies.
    Texture* applyMasks(const LayerTexture& input);

    uint32_t getTypeColour() const override { return getLayerTypeColour(); }
    void accept(ElementVisitor& visitor) override;
    bool isProfiled() const override { return true; }
    bool onPreload() override;
    void onUnload() override;
    // Older documents kept the intensity and the masks in a "compositeMask"
    // and had a "previewMask".
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;

    QIX_CLASS(
        LayerModifier, AnnotatedElement, .abstract = true,
        .attributes = {{"friendlyName", "\"2D Modifier\""}, {"extension", "\"2dm\""}, {"mainValue", "\"intensity\""}},
        .members = {{QIX_MEMBER(intensity),
                     .attributes = {{"default", "1.0"}, {"excludeFromPresets", "True"}, {"oftenAnimated", "True"}}},
                    {QIX_MEMBER(masks), .attributes = {{"excludeFromPresets", "True"}}}})
};

// What the modifier being run works on, for content nested inside it (a
// composition in a modifier that shows the modifier's input). Outside any
// modifier: (0, 0), none, none and -1. Rendering-service thread.
struct CurrentModifierInput
{
    glm::vec2 canvasResolution{0.0f};
    Texture* texture = nullptr;
    DepthMap* depthMap = nullptr;
    int64_t frameNumber = -1;

    static CurrentModifierInput& get();
};

// Publishes a modifier's input for as long as it lives, then puts back what
// was published before, also when left by an exception.
class CurrentModifierInputScope
{
public:
    explicit CurrentModifierInputScope(const CurrentModifierInput& input);
    ~CurrentModifierInputScope();
    CurrentModifierInputScope(const CurrentModifierInputScope&) = delete;
    CurrentModifierInputScope& operator=(const CurrentModifierInputScope&) = delete;

private:
    CurrentModifierInput saved;
};

// The texture through the stack; the texture itself for an empty stack.
Texture* modifyTexture(const qix::OwnedVector<LayerModifier>& modifiers, const Canvas& canvas, Texture* texture,
                       DepthMap* depthMap);
// Every active modifier in order, each on the previous result; none as soon
// as one answers none. Modifiers added while the stack runs are run too.
Texture* applyLayerModifiers(const qix::OwnedVector<LayerModifier>& modifiers, const LayerTexture& input);
void acceptModifierMaskVisitors(const qix::OwnedVector<LayerModifier>& modifiers, HelpersHost& visitor);
// Whether some active modifier acts at all (an intensity other than 0).
bool hasEffectiveModifier(const qix::OwnedVector<LayerModifier>& modifiers);
} // namespace kavel
