#pragma once

#include <KavelSDK/File/FileLoaderElement.h>
#include <KavelSDK/Graphics/Geometry/Geometry.h>
#include <KavelSDK/Node/NodeGenerator.h>

#include <qix/containers/ObjectConverter.h>

namespace kavel
{
using GeometryFileLoaderElement = FileLoaderElement<NodeGenerator, Geometry>;

// The geometry a file of the data tree holds, as a format of a plug-in reads
// it, followed when the reference names another file or the file changes on
// disk. Nothing while the content is not loaded.
class ReferencedGeometryNodeGenerator : public GeometryFileLoaderElement
{
public:
    ~ReferencedGeometryNodeGenerator() override;

    Geometry* createGeometry(GraphicsRenderer& renderer) override;
    // A geometry that arrives while the generator is loaded is prepared for
    // drawing at once.
    void onContentChanged() override;

    QIX_CLASS(ReferencedGeometryNodeGenerator, NodeGenerator, .attributes = {{"creatableInteractively", "False"}},
              .members = {{.name = "file",
                           .member = static_cast<ContentFileReference<Geometry> ReferencedGeometryNodeGenerator::*>(
                               &GeometryFileLoaderElement::file),
                           .type = "FileReference(Geometry)"}})
};

using FileToReferencedGeometryNodeGeneratorBase =
    qix::Converter<File, qix::OwnedPointer<ReferencedGeometryNodeGenerator>>;

// Offered for the files some format turns into a geometry: makes a generator
// that references the file by its path relative to the generator's document.
class FileToReferencedGeometryNodeGenerator : public FileToReferencedGeometryNodeGeneratorBase
{
public:
    bool canConvertTyped(const File& source) const override;
    bool convertTyped(qix::ExecutionContext& context, const File& source,
                      qix::OwnedPointer<ReferencedGeometryNodeGenerator>& target) const override;
    juce::String toString() const override { return "Reference Geometry"; }

private:
    mutable qix::Class* ownedGeometryClass = nullptr;

    QIX_CLASS(FileToReferencedGeometryNodeGenerator, FileToReferencedGeometryNodeGeneratorBase)
};
} // namespace kavel
