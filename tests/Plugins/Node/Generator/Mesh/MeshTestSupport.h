#pragma once

// Reading a parametric mesh's primitives by name and type, splitting strips
// at the restart index, and noting whether the writes to a member came
// inside a volatile edit of its space.

#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>

#include <qix/core/View.h>
#include <qix/state/ObjectSpace.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace meshtest
{
// The primitives' names and types in build order, the mesh brought up to
// date first.
inline std::vector<std::pair<juce::String, int32_t>> primitiveList(kavel::ParametricGeometry& g)
{
    g.ensureUpToDate();
    std::vector<std::pair<juce::String, int32_t>> list;
    for (int i = 0; i < g.getPrimitives().size(); ++i)
        list.emplace_back(g.getPrimitives()[i]->getName(), g.getPrimitives()[i]->type.getValue());
    return list;
}

inline bool hasPrimitive(kavel::ParametricGeometry& g, const juce::String& name)
{
    for (const auto& entry : primitiveList(g))
        if (entry.first == name)
            return true;
    return false;
}

// The indices of the primitive; {99999} when there is none.
inline std::vector<uint32_t> indices(kavel::ParametricGeometry& g, const juce::String& name, int32_t type)
{
    g.ensureUpToDate();
    for (int i = 0; i < g.getPrimitives().size(); ++i)
    {
        const kavel::GeometryPrimitive* p = g.getPrimitives()[i];
        if (p->getName() == name && p->type.getValue() == type)
            return std::vector<uint32_t>(p->indexBuffer.getData(),
                                         p->indexBuffer.getData() + p->indexBuffer.getNumElements());
    }
    return {99999};
}

// The strips between restarts, empty ones left out.
inline std::vector<std::vector<uint32_t>> strips(const std::vector<uint32_t>& list)
{
    std::vector<std::vector<uint32_t>> result(1);
    for (const uint32_t index : list)
    {
        if (index == kavel::GeometryPrimitive::restartIndex)
            result.emplace_back();
        else
            result.back().push_back(index);
    }
    std::vector<std::vector<uint32_t>> kept;
    for (auto& strip : result)
        if (!strip.empty())
            kept.push_back(std::move(strip));
    return kept;
}

// For each change of the watched member, whether it came inside a volatile
// edit of its space.
class VolatileWriteLog : public qix::View
{
public:
    explicit VolatileWriteLog(qix::Object& watched) : variable(watched) { observe(&variable, false); }
    ~VolatileWriteLog() override { unobserveAll(); }
    void objectChanged(qix::Object* /*observed*/, qix::Object* /*origin*/) override
    {
        const qix::ObjectSpace* space = variable.getSpace();
        writes.push_back(space != nullptr && space->isInsideVolatileTransaction());
    }
    qix::Object& variable;
    std::vector<bool> writes;
};
} // namespace meshtest
