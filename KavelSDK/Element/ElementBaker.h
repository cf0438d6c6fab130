#pragma once

#include <KavelSDK/File/FileReference.h>

#include <qix/core/ClassDeclaration.h>
#include <qix/core/View.h>
#include <qix/values/Number.h>

namespace kavel
{
// Renders an element into a file and can show that file in the element's
// place. Compositions and scenes hold theirs under "baker"; it observes the
// task that bakes.
class ElementBaker : public qix::Object, public qix::View
{
public:
    qix::Boolean useProxy;
    FileReference lastBakedFile;
    qix::Boolean expired;

    QIX_CLASS(ElementBaker, Object, .abstract = true, .attributes = {{"animatable", "False"}},
              .members = {{QIX_MEMBER(useProxy)}, {QIX_MEMBER(lastBakedFile)}, {QIX_MEMBER(expired)}})
};
} // namespace kavel
