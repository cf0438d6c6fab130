#pragma once

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Type/ImageResolution.h>

namespace kavel
{
// A screen of the setup that exists only as a picture of its resolution;
// the system has no kind of its own.
class VirtualScreen : public AnnotatedElement
{
public:
    ImageResolution resolution;

    QIX_CLASS(VirtualScreen, AnnotatedElement, .abstract = true,
              .members = {{QIX_MEMBER(resolution), .attributes = {{"default", "{width=1024,height=1024}"}}}})
};
} // namespace kavel
