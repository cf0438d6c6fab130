#pragma once

// The element tests' fixture with the renderable module's test classes
// declared ahead of the SDK's modules (the node registry, whose placements,
// fields and cameras the 3D group holds, is one of them).

#include "KavelSDK/Element/ElementTestSupport.h"

#include <KavelSDK/Renderable/Renderable.h>

#include <qix/values/Real.h>

namespace renderabletest
{
// A renderable with no category and no drawing of its own: it answers as
// the base does.
class PlainTestRenderable : public kavel::Renderable
{
public:
    QIX_CLASS(PlainTestRenderable, Renderable)
};

// A renderable whose declarations do not parse: one member default and one
// class attribute, beside a member and an attribute that do.
class BrokenDeclarationsRenderable : public kavel::Renderable
{
public:
    qix::Percentage broken;
    qix::Percentage intact{0.25};

    QIX_CLASS(BrokenDeclarationsRenderable, Renderable,
              .attributes = {{"extension", "{unclosed"}, {"friendlyName", "\"Broken\""}},
              .members = {{QIX_MEMBER(broken), .attributes = {{"default", "{half"}}},
                          {QIX_MEMBER(intact), .attributes = {{"default", "0.25"}}}})
};

class RenderableTestClasses : public qix::Library
{
public:
    RenderableTestClasses()
    {
        declare<PlainTestRenderable>();
        declare<BrokenDeclarationsRenderable>();
    }
    juce::String getName() const override { return "RenderableTest"; }
};

class RenderableTest : public elementtest::ElementTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new RenderableTestClasses(); }

    static qix::Library* renderableLibrary()
    {
        return qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDKTest/Renderable");
    }
};
} // namespace renderabletest
