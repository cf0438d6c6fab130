#pragma once

// Whether a window's bounds and its other members may be edited beside the
// general configuration its owners hold, and what that verdict depends on:
// for the graphics library's tests and for the engine's, whose general
// configuration the library finds by name.

#include <graphics/GraphicsConfiguration.h>

#include <qix/core/Object.h>
#include <qix/core/VariableDependencies.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

// A general configuration beside a window, as an engine configuration holds
// them. When locked, it tells every member of its own that it may not be
// edited.
#define WINDOW_EDITABILITY_OUTPUTS(ClassName, General)                                                                 \
    class ClassName : public qix::Object                                                                               \
    {                                                                                                                  \
    public:                                                                                                            \
        General general;                                                                                               \
        graphics::GraphicsWindowConfiguration window;                                                                  \
        bool locked = false;                                                                                           \
                                                                                                                       \
        bool declareVariableDependencies(const qix::Object* variable,                                                  \
                                         qix::VariableDependenciesDeclarator& declarator) const override               \
        {                                                                                                              \
            return !locked && Object::declareVariableDependencies(variable, declarator);                               \
        }                                                                                                              \
                                                                                                                       \
        QIX_CLASS(ClassName, Object, .members = {{QIX_MEMBER(general)}, {QIX_MEMBER(window)}})                         \
    };

namespace windoweditabilitytest
{
// Records a verdict's dependencies.
struct Dependencies : qix::VariableDependenciesDeclarator
{
    void declare(qix::Object* object) override { declared.push_back(object); }
    std::vector<qix::Object*> declared;
};

struct EditabilityCase
{
    const char* name;
    bool automatic;
    bool locked;
    bool boundsEditable;
    bool topMostEditable;
};

// The window's bounds and top-most switch of outputs made with the case's
// placement and lock; their verdicts depend on the general configuration's
// automatic placement, or on nothing.
template <class Outputs>
void expectEditability(const EditabilityCase& c, bool dependsOnAutomatic)
{
    SCOPED_TRACE(c.name);
    Outputs outputs;
    outputs.general.autoWindowGlobalBounds.setValue(c.automatic);
    outputs.locked = c.locked;
    for (const auto& [member, expected] :
         {std::pair<const qix::Object*, bool>{&outputs.window.bounds, c.boundsEditable},
          std::pair<const qix::Object*, bool>{&outputs.window.topMost, c.topMostEditable}})
    {
        Dependencies dependencies;
        EXPECT_EQ(member->declareDependencies(dependencies), expected);
        if (dependsOnAutomatic)
        {
            EXPECT_EQ(dependencies.declared, std::vector<qix::Object*>{&outputs.general.autoWindowGlobalBounds});
        }
        else
        {
            EXPECT_TRUE(dependencies.declared.empty());
        }
    }
}

// A "general" of another class than the engine's: the base rule holds.
inline constexpr EditabilityCase otherGeneralCases[] = {{"otherAutomatic", true, false, true, true},
                                                        {"otherLocked", true, true, false, false}};
} // namespace windoweditabilitytest
