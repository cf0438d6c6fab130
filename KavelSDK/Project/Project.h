#pragma once

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Element/ElementVisitor.h>

namespace kavel
{
// What a show needs beside its compositions, held by a ".project" document:
// its master scene and the setup of the installation.
class Project : public AnnotatedElement
{
public:
    void accept(ElementVisitor& visitor) override { visitor.visitProject(*this); }

    QIX_CLASS(Project, AnnotatedElement, .abstract = false, .attributes = {{"extension", "\"project\""}})
};
} // namespace kavel
