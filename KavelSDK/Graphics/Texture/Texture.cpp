#include <KavelSDK/Graphics/Texture/Texture.h>

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Engine/RenderingService.h>

#include <qix/core/Class.h>
#include <qix/core/ExecutionContext.h>

#include <algorithm>

namespace kavel
{
Texture::~Texture()
{
    lookupEntries.clear();
    helperRecords.clear();
}

void Texture::computeLookupInfo()
{
    if (lookupInfoComputed)
        return;
    const qix::Class* textureClass = Texture::getStaticClass();
    for (int i = 0; i < getNumVariables(); ++i)
    {
        auto* pointer = dynamic_cast<qix::ObjectWeakPointer*>(getVariable(i));
        const qix::Class* target = pointer != nullptr ? pointer->getTargetClass() : nullptr;
        if (target == nullptr || !target->inheritsFrom(textureClass))
            continue;
        const qix::VariableSignature* declaration = getVariableDeclaration(i);
        const int64_t count = declaration != nullptr ? declaration->attributes.getInteger("numLookups", 1) : 1;
        lookupEntries.push_back({i, static_cast<int>(count)});
    }
    const qix::Class* ownClass = getClass();
    baseLookupCost = ownClass != nullptr ? ownClass->getRealAttribute("baseLookupCost", 1.0) : 1.0;
    lookupInfoComputed = true;
}

double Texture::getLookupCost()
{
    computeLookupInfo();
    costing = true;
    double cost = baseLookupCost;
    for (const LookupEntry& entry : lookupEntries)
    {
        auto* pointer = dynamic_cast<qix::ObjectWeakPointer*>(getVariable(entry.memberIndex));
        auto* target = pointer != nullptr ? dynamic_cast<Texture*>(pointer->get()) : nullptr;
        if (target == nullptr)
            continue;
        if (target->costing)
        {
            if (!cycleReported)
            {
                cycleReported = true;
                const qix::VariableSignature* declaration = getVariableDeclaration(entry.memberIndex);
                qix::getCurrentExecutionContext().warning("Texture cycle at " + getClassName()
                                                          + "::" + (declaration != nullptr ? declaration->name : ""));
            }
            continue;
        }
        cost += target->getLookupCost() * static_cast<double>(entry.lookupCount);
    }
    costing = false;
    return cost;
}

void Texture::addHelper(Element& element)
{
    addOwnHelper(element);
}

void Texture::addHelpersFrom(HelpersHost* other)
{
    addOwnHelpersFrom(other);
}

void Texture::clearHelpers()
{
    clearOwnHelpers();
}

const std::vector<HelperRecord>& Texture::getHelpers() const
{
    return getOwnHelpers();
}

void Texture::addHelpersFromInside(HelpersHost* other, const qix::Object* owner)
{
    addOwnHelpersFromInside(other, owner);
}

void Texture::addOwnHelper(Element& element)
{
    if (!isCollectingHelpers())
        return;
    helperRecords.emplace_back(&element, RendererMatrices{});
}

void Texture::addOwnHelpersFrom(HelpersHost* other)
{
    if (other == nullptr || !isCollectingHelpers())
        return;
    // A copy first: the other host may be this one.
    const std::vector<HelperRecord> records = other->getHelpers();
    helperRecords.insert(helperRecords.end(), records.begin(), records.end());
}

void Texture::addOwnHelpersFromInside(HelpersHost* other, const qix::Object* owner)
{
    if (other == nullptr || !isCollectingHelpers())
        return;
    const std::vector<HelperRecord> records = other->getHelpers();
    for (const HelperRecord& record : records)
    {
        const qix::Object* element = record.element.get();
        if (element != nullptr && owner != nullptr && element->isInside(owner, false))
            helperRecords.push_back(record);
    }
}

void DecoratorTexture::setDecoratedTexture(Texture* decorated, bool copyHelpers)
{
    clearHelpers();
    texture.set(decorated, true);
    if (decorated != nullptr && copyHelpers)
        addHelpersFrom(decorated);
}

bool HelpersTexture::collectSamePositionReads(std::vector<const Sampler2dTexture*>& reads) const
{
    const Texture* decorated = texture.get();
    return decorated == nullptr || decorated->collectSamePositionReads(reads);
}

void HelpersTextureWithOpacity::setDecoratedTextureWithOpacity(Texture* decorated, double newOpacity, bool copyHelpers)
{
    opacity.setValue(std::clamp(newOpacity, 0.0, 1.0), true);
    setDecoratedTexture(decorated, copyHelpers);
}
} // namespace kavel
