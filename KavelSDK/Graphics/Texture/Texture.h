#pragma once

#include <KavelSDK/Graphics/HelpersHost.h>
#include <KavelSDK/Graphics/Texture/DecoratorTexture.kglsl.h>
#include <KavelSDK/Graphics/Texture/HelpersTexture.kglsl.h>
#include <KavelSDK/Graphics/Texture/HelpersTextureWithOpacity.kglsl.h>
#include <KavelSDK/Graphics/Texture/LeafTexture.kglsl.h>
#include <KavelSDK/Graphics/Texture/Texture.kglsl.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/ClassDeclaration.h>
#include <qix/values/PixelGeometry.h>
#include <qix/values/Real.h>

#include <vector>

namespace kavel
{
class Sampler2dTexture;

// A shader object that answers what colour lies at a position. Its class's
// dialect struct is compiled into the fragment program of the tree it sits
// in; its members are that struct's fields. It also carries the helpers the
// graphics outputs draw over its image.
class Texture : public qix::Object, public HelpersHost
{
public:
    Texture() = default;
    ~Texture() override;

    // Finds, once, the members that point at textures and the class's base
    // cost. What it records are members, not their targets: retargeting a
    // member changes the next cost.
    virtual void computeLookupInfo();
    // The estimated number of texture reads per fragment of this texture's
    // tree: the base cost plus each pointed texture's cost times its member's
    // lookup count. A texture already on the path being costed (a cycle a
    // loaded document can make) counts 0, with a warning.
    virtual double getLookupCost();
    // Adds the 2D sampler textures this tree reads, when it reads each at
    // exactly the position it is looked up at and reads nothing else; false
    // when it moves, scales or spreads a read, or is not known not to. The
    // read-scale choice of a draw's sampler anisotropy relies on it.
    virtual bool collectSamePositionReads(std::vector<const Sampler2dTexture*>& /*reads*/) const { return false; }

    void addHelper(Element& element) override;
    void addHelpersFrom(HelpersHost* other) override;
    void clearHelpers() override;
    const std::vector<HelperRecord>& getHelpers() const override;

    // The other host's records whose element is the owner or lies inside it.
    void addHelpersFromInside(HelpersHost* other, const qix::Object* owner);

    QIX_CLASS(Texture, Object, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Texture_Texture},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/Texture/Texture.kglsl\""},
                             {"creatableInteractively", "False"}})

protected:
    // The texture implementation of the helper operations, for classes that
    // may send them elsewhere.
    void addOwnHelper(Element& element);
    void addOwnHelpersFrom(HelpersHost* other);
    void addOwnHelpersFromInside(HelpersHost* other, const qix::Object* owner);
    void clearOwnHelpers() { helperRecords.clear(); }
    const std::vector<HelperRecord>& getOwnHelpers() const { return helperRecords; }

    // Member index and lookup count of one member that points at a texture.
    struct LookupEntry
    {
        int memberIndex = 0;
        int lookupCount = 1;
    };
    std::vector<LookupEntry>& getLookupEntries() noexcept { return lookupEntries; }

private:
    std::vector<HelperRecord> helperRecords;
    double baseLookupCost = 1.0;
    std::vector<LookupEntry> lookupEntries;
    bool lookupInfoComputed = false;
    // On the path of the cost being computed; a member that reaches a
    // texture with this set closes a cycle.
    bool costing = false;
    bool cycleReported = false;
};

// A texture that reads pixels of its own.
class LeafTexture : public Texture
{
public:
    qix::PixelSize resolution;

    QIX_CLASS(LeafTexture, Texture, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Texture_LeafTexture},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/Texture/LeafTexture.kglsl\""}},
              .members = {{QIX_MEMBER(resolution)}})
};

// A texture that shows another one changed.
class DecoratorTexture : public Texture
{
public:
    qix::WeakPointer<Texture> texture;

    // Clears this texture's helpers, wraps the texture (none is allowed) and,
    // when asked, takes its helpers.
    void setDecoratedTexture(Texture* decorated, bool copyHelpers);

    QIX_CLASS(DecoratorTexture, Texture, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Texture_DecoratorTexture},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/Texture/DecoratorTexture.kglsl\""}},
              .members = {{QIX_MEMBER(texture)}})
};

// The wrapped texture unchanged, with the helpers carried along.
class HelpersTexture : public DecoratorTexture
{
public:
    // The wrapped texture's (and with an opacity, too: it only scales alpha).
    bool collectSamePositionReads(std::vector<const Sampler2dTexture*>& reads) const override;

    QIX_CLASS(HelpersTexture, DecoratorTexture,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Texture_HelpersTexture},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/Texture/HelpersTexture.kglsl\""}})
};

// The wrapped texture with its alpha scaled by an opacity.
class HelpersTextureWithOpacity : public HelpersTexture
{
public:
    qix::Percentage opacity;

    // The opacity clamped to 0..1, then the texture wrapped.
    void setDecoratedTextureWithOpacity(Texture* decorated, double newOpacity, bool copyHelpers);

    QIX_CLASS(HelpersTextureWithOpacity, HelpersTexture,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Texture_HelpersTextureWithOpacity},
                             {"shaderSourceCodeOrigin",
                              "\"KavelSDK/Graphics/Texture/HelpersTextureWithOpacity.kglsl\""},
                             {"baseLookupCost", "0.2"}},
              .members = {{QIX_MEMBER(opacity)}})
};
} // namespace kavel
