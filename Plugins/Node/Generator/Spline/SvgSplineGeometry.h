#pragma once

#include <Plugins/Node/Generator/Spline/JucePathSplineGeometry.h>

#include <Plugins/Node/FileFormat/SvgFileFormat.h>

#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/File/FileLoaderElement.h>
#include <KavelSDK/Node/NodeGenerator.h>

#include <qix/containers/ObjectConverter.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectWeakPointer.h>

namespace kavel
{
// The outlines of an SVG document's content, `importScaleFactor` metres per
// drawing unit. The path is taken from the content again only when the
// generator that feeds it marks it dirty.
class SvgSplineGeometry : public JucePathSplineGeometry
{
public:
    SvgSplineGeometry();

    qix::PositiveReal importScaleFactor{1.0};

    // The content shown; none shows nothing.
    qix::WeakPointer<SvgContent> content;

    float getScale() const override { return static_cast<float>(importScaleFactor.getValue()); }
    void buildPath(juce::Path& path) override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    static const char* getUsEnglishDescription() { return ""; }

    QIX_CLASS(SvgSplineGeometry, JucePathSplineGeometry,
              .members = {{QIX_MEMBER(importScaleFactor),
                           .attributes = {{"default", "1.0"}, {"minimum", "0.0001"}, {"maximum", "1000.0"}}}})
};

using SvgFileLoaderElement = FileLoaderElement<NodeGenerator, SvgContent>;

// Draws the outlines of an SVG file of the data tree as lines, through the
// SVG spline it holds. Its members after `file` are that geometry's, the same
// objects: edited, saved and animated as the generator's own.
class ReferencedSvgSplineNodeGenerator : public SvgFileLoaderElement
{
public:
    ReferencedSvgSplineNodeGenerator();
    ~ReferencedSvgSplineNodeGenerator() override;

    Geometry* createGeometry(GraphicsRenderer& renderer) override;
    // The geometry takes the new content's path at its next build, at once
    // while the generator is loaded.
    void onContentChanged() override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    SvgSplineGeometry& getSplineGeometry() noexcept { return geometry; }

    QIX_CLASS(ReferencedSvgSplineNodeGenerator, NodeGenerator,
              .attributes = {{"mainGeometryType", "\"lines\""}, {"creatableInteractively", "False"}},
              .members = {{.name = "file",
                           .member = static_cast<ContentFileReference<SvgContent> ReferencedSvgSplineNodeGenerator::*>(
                               &SvgFileLoaderElement::file),
                           .type = "FileReference(SvgContent)"}})

private:
    SvgSplineGeometry geometry;
};

// The class object of the generator: its members after `file` are those of
// SvgSplineGeometry but the mesh storage, read in the generator's geometry.
class ReferencedSvgSplineNodeGeneratorClass : public qix::DeclaredClass<ReferencedSvgSplineNodeGenerator>
{
public:
    void declareVariables(qix::ExecutionContext& context) override;
    qix::Object* getVariable(qix::Object* instance, int index) const override;
    bool isVariableAtFixedPlace(int index) const override;

private:
    int copiedStart = 0;
    // The geometry's members left out: those of its mesh storage.
    int skipped = 0;
};

using FileToReferencedSvgSplineNodeGeneratorBase =
    qix::Converter<SvgFile, qix::OwnedPointer<ReferencedSvgSplineNodeGenerator>>;

// Makes a generator that draws the SVG file.
class FileToReferencedSvgSplineNodeGenerator : public FileToReferencedSvgSplineNodeGeneratorBase
{
public:
    bool canConvertTyped(const SvgFile& /*source*/) const override { return true; }
    bool convertTyped(qix::ExecutionContext& context, const SvgFile& source,
                      qix::OwnedPointer<ReferencedSvgSplineNodeGenerator>& target) const override;

    QIX_CLASS(FileToReferencedSvgSplineNodeGenerator, FileToReferencedSvgSplineNodeGeneratorBase)
};
} // namespace kavel
