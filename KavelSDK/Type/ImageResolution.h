#pragma once

#include <qix/Enumeration.h>
#include <qix/Integer.h>
#include <qix/Number.h>
#include <qix/ObjectWeakPointer.h>
#include <qix/PixelGeometry.h>
#include <qix/Rational.h>
#include <qix/StringObject.h>

#include <glm/vec2.hpp>

namespace kavel
{
class Canvas;

// The named resolutions a user can pick, plus "inherited" and "custom".
class ImageResolutionPreset : public qix::Enumeration
{
public:
    enum : int32_t
    {
        cga = 0,
        qvga,
        cif,
        sif,
        hvga,
        vga,
        wvga,
        pal,
        svga,
        palPlus,
        wsvga,
        xga,
        oneKSquare,
        unnamed1,
        xgaPlus,
        hd720,
        wxga,
        wxga2,
        unnamed2,
        sxga,
        sxgaPlus,
        uxga,
        hd1080,
        wuxga,
        twoK,
        qxga,
        twoKSquare,
        uwhd,
        wqhd,
        wqxga,
        qsxga,
        quxga,
        uwqhd,
        uhdOne,
        fourK,
        fourKSquare,
        video360,
        heightKVideo360,
        heightKSquare,
        inheritedResolution,
        custom
    };

    // Identifiers are stored in documents: they keep their historical spellings.
    QIX_ENUMERATION(ImageResolutionPreset, .elements = {{"cga", cga},
                                                        {"qvga", qvga},
                                                        {"cif", cif},
                                                        {"sif", sif},
                                                        {"hvga", hvga},
                                                        {"vga", vga},
                                                        {"wvga", wvga},
                                                        {"pal", pal},
                                                        {"svga", svga},
                                                        {"palPlus", palPlus},
                                                        {"wsvga", wsvga},
                                                        {"xga", xga},
                                                        {"oneKSquare", oneKSquare, "1K Square"},
                                                        {"unnamed1", unnamed1},
                                                        {"xgaPlus", xgaPlus},
                                                        {"hd720", hd720},
                                                        {"wxga", wxga},
                                                        {"wxga2", wxga2},
                                                        {"unnamed2", unnamed2},
                                                        {"sxga", sxga},
                                                        {"sxgaPlus", sxgaPlus},
                                                        {"uxga", uxga},
                                                        {"hd1080", hd1080},
                                                        {"wuxga", wuxga},
                                                        {"twoK", twoK, "2K"},
                                                        {"qxga", qxga},
                                                        {"twoKSquare", twoKSquare, "2K Square"},
                                                        {"uwhd", uwhd},
                                                        {"wqhd", wqhd},
                                                        {"wqxga", wqxga},
                                                        {"qsxga", qsxga},
                                                        {"quxga", quxga},
                                                        {"uwqhd", uwqhd},
                                                        {"uhdOne", uhdOne, "UHD-1"},
                                                        {"fourK", fourK, "4K"},
                                                        {"fourKSquare", fourKSquare, "4K Square"},
                                                        {"video360", video360},
                                                        {"heightKVideo360", heightKVideo360, "8K video 360"},
                                                        {"heightKSquare", heightKSquare, "8K Square"},
                                                        {"inheritedResolution", inheritedResolution},
                                                        {"custom", custom}})
};

// The pixel resolution of a canvas, a render target or an output: picked
// from the presets or typed, optionally keeping its aspect ratio when one
// side changes.
class ImageResolution : public qix::Object
{
public:
    struct PresetResolution
    {
        int width = 0;
        int height = 0;
        int p = 0;
        int q = 1;
    };

    ImageResolution();
    // Selects the preset matching the size, custom when none does.
    ImageResolution(int widthValue, int heightValue);

    ImageResolutionPreset preset{ImageResolutionPreset::hd1080};
    qix::PositiveInteger width{1920};
    qix::PositiveInteger height{1080};
    qix::Boolean linked;
    qix::Rational aspectRatio{16, 9};

    // The preset's size and ratio; 0 × 0 and 0/1 for inherited, custom and
    // values outside the table.
    static PresetResolution getPresetResolution(int64_t presetValue);
    // The first sized preset of that size, else custom.
    static int64_t findPreset(int widthValue, int heightValue);
    static juce::String getPresetDisplayName(int64_t presetValue);

    glm::ivec2 getResolution() const { return {width.getValue(), height.getValue()}; }
    // Keeps the preset's choice between inheriting and a matching preset.
    void setSize(int widthValue, int heightValue, bool notify);
    void setSize(const glm::ivec2& size, bool notify) { setSize(size.x, size.y, notify); }
    void setSize(const qix::PixelSize& size, bool notify);
    // Sets the size and picks the matching preset, also when inheriting.
    void setResolution(int widthValue, int heightValue);
    void updateAspectRatio();
    void updatePreset();
    void selectMatchingPreset();

    bool isInheriting() const { return preset.getValue() == ImageResolutionPreset::inheritedResolution; }

    qix::Object* getVariableByName(const juce::String& name) const override;
    bool canAssignTo(const qix::Object& target) const override;
    void assignTo(qix::Object& target) const override;
    bool load(qix::ObjectImporter& importer) override;
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    bool isTransactionUnit() const override { return true; }

    QIX_CLASS(ImageResolution, Object, .attributes = {{"animatable", "False"}},
              .members = {{QIX_MEMBER(preset), .attributes = {{"default", "\"hd1080\""}}},
                          {QIX_MEMBER(width), .attributes = {{"default", "1920"}, {"maximum", "16384"}}},
                          {QIX_MEMBER(height), .attributes = {{"default", "1080"}, {"maximum", "16384"}}},
                          {QIX_MEMBER(linked), .attributes = {{"default", "False"}}},
                          {QIX_MEMBER(aspectRatio), .readOnly = true, .attributes = {{"default", "{p=16,q=9}"}}}})
};

// A resolution that can follow a source canvas: while its preset is
// inheritedResolution its size follows what its owner reports of the source.
class InheritableImageResolution : public ImageResolution
{
public:
    InheritableImageResolution();

    qix::StringObject sourceResolutionName{"Inherited Resolution"};
    qix::ObjectWeakPointer sourceResolutionCanvas;
    qix::PixelSize sourceResolution;

    // The canvas's resolution (0 × 0 without a canvas), then setSource.
    void setInheritedSource(const juce::String& name, const Canvas* canvas);
    void setSource(const juce::String& name, const Canvas* canvas, const glm::ivec2& resolution);

    void copyTo(qix::Object& target) const override;
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;
    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;

    // Its class object also gives the inherited preset the default
    // "inheritedResolution".
    class InheritableImageResolutionClass;
    static qix::Class* createInheritableClass();

    QIX_CLASS(InheritableImageResolution, ImageResolution,
              .attributes = {{"heightWhenUsedInParameterRow", "55"}, {"resizableWhenUsedInParameterRow", "False"}},
              .members = {{QIX_MEMBER(sourceResolutionName), .readOnly = true,
                           .attributes = {{"default", "\"Inherited Resolution\""}}},
                          {QIX_MEMBER(sourceResolutionCanvas), .readOnly = true},
                          {QIX_MEMBER(sourceResolution), .readOnly = true}})
};
} // namespace kavel
