#include "TypeTestSupport.h"

#include <KavelSDK/Type/ImageResolution.h>

#include <graphics/Vector.h>

#include <qix/values/Enumeration.h>
#include <qix/core/ScopedAssignment.h>
#include <qix/core/VariableDependencies.h>

#include <limits>

namespace
{
namespace KAVEL_TEST_UNIT
{
using kavel::ImageResolution;
using kavel::ImageResolutionPreset;
using kavel::InheritableImageResolution;
using typetest::TypeTest;

namespace
{
struct PresetRow
{
    int value;
    const char* identifier;
    int width, height, p, q;
    const char* displayName; // null: the name derived from the identifier
};

const PresetRow presetRows[] = {
    {0, "cga", 320, 200, 8, 5, nullptr},
    {1, "qvga", 320, 240, 4, 3, nullptr},
    {2, "cif", 352, 288, 11, 9, nullptr},
    {3, "sif", 384, 288, 4, 3, nullptr},
    {4, "hvga", 480, 320, 3, 2, nullptr},
    {5, "vga", 640, 480, 4, 3, nullptr},
    {6, "wvga", 800, 480, 5, 3, nullptr},
    {7, "pal", 768, 576, 4, 3, nullptr},
    {8, "svga", 800, 600, 4, 3, nullptr},
    {9, "palPlus", 1024, 576, 16, 9, "Pal +"},
    {10, "wsvga", 1024, 600, 128, 75, nullptr},
    {11, "xga", 1024, 768, 4, 3, nullptr},
    {12, "oneKSquare", 1024, 1024, 1, 1, "1K Square"},
    {13, "unnamed1", 1152, 768, 3, 2, ""},
    {14, "xgaPlus", 1152, 864, 4, 3, "Xga +"},
    {15, "hd720", 1280, 720, 16, 9, nullptr},
    {16, "wxga", 1280, 768, 5, 3, nullptr},
    {17, "wxga2", 1280, 800, 8, 5, nullptr},
    {18, "unnamed2", 1280, 854, 640, 427, ""},
    {19, "sxga", 1280, 1024, 5, 4, nullptr},
    {20, "sxgaPlus", 1400, 1050, 4, 3, "Sxga +"},
    {21, "uxga", 1600, 1200, 4, 3, nullptr},
    {22, "hd1080", 1920, 1080, 16, 9, nullptr},
    {23, "wuxga", 1920, 1200, 8, 5, nullptr},
    {24, "twoK", 2048, 1080, 256, 135, "2K"},
    {25, "qxga", 2048, 1536, 4, 3, nullptr},
    {26, "twoKSquare", 2048, 2048, 1, 1, "2K Square"},
    {27, "uwhd", 2560, 1080, 64, 27, nullptr},
    {28, "wqhd", 2560, 1440, 16, 9, nullptr},
    {29, "wqxga", 2560, 1600, 8, 5, nullptr},
    {30, "qsxga", 2560, 2048, 5, 4, nullptr},
    {31, "quxga", 3200, 2400, 4, 3, nullptr},
    {32, "uwqhd", 3440, 1440, 43, 18, nullptr},
    {33, "uhdOne", 3840, 2160, 16, 9, "UHD-1"},
    {34, "fourK", 4096, 2160, 256, 135, "4K"},
    {35, "fourKSquare", 4096, 4096, 1, 1, "4K Square"},
    {36, "video360", 7568, 3784, 2, 1, nullptr},
    {37, "heightKVideo360", 8192, 4096, 2, 1, "8K video 360"},
    {38, "heightKSquare", 8192, 8192, 1, 1, "8K Square"},
    {39, "inheritedResolution", 0, 0, 0, 1, "Inherited"},
    {40, "custom", 0, 0, 0, 1, "Custom"},
};

glm::ivec2 sizeOf(const ImageResolution& r)
{
    return r.getResolution();
}

juce::String ratioOf(const ImageResolution& r)
{
    return juce::String(r.aspectRatio.p.getValue()) + ":" + juce::String(r.aspectRatio.q.getValue());
}
} // namespace

TEST_F(TypeTest, PresetsGiveTheirSizeRatioIdentifierAndDisplayName)
{
    auto* presets = dynamic_cast<qix::EnumerationClass*>(qix::findClass("ImageResolutionPreset"));
    ASSERT_NE(presets, nullptr);
    ASSERT_EQ(presets->getNumElements(), 41);
    for (const PresetRow& row : presetRows)
    {
        SCOPED_TRACE(row.identifier);
        EXPECT_EQ(presets->getElementName(row.value), row.identifier);
        EXPECT_EQ(presets->getElementValue(row.value), row.value);
        const auto r = ImageResolution::getPresetResolution(row.value);
        EXPECT_EQ(r.width, row.width);
        EXPECT_EQ(r.height, row.height);
        EXPECT_EQ(r.p, row.p);
        EXPECT_EQ(r.q, row.q);
        const juce::String name = ImageResolution::getPresetDisplayName(row.value);
        const juce::String expected =
            row.displayName != nullptr ? juce::String(row.displayName) : presets->getElementFriendlyName(row.value);
        EXPECT_EQ(name, expected);
        if (row.width != 0)
        {
            EXPECT_EQ(ImageResolution::findPreset(row.width, row.height), row.value);
        }
    }
    EXPECT_EQ(ImageResolution::findPreset(1000, 1000), ImageResolutionPreset::custom);
    EXPECT_EQ(ImageResolution::findPreset(0, 0), ImageResolutionPreset::custom);
    const auto outside = ImageResolution::getPresetResolution(41);
    EXPECT_EQ(outside.width, 0);
    EXPECT_EQ(outside.q, 1);
    EXPECT_EQ(ImageResolution::getPresetResolution(-1).width, 0);
}

TEST_F(TypeTest, DefaultsOfInstancesAndTheSizeConstructor)
{
    auto made = make<ImageResolution>("ImageResolution");
    ASSERT_NE(made.get(), nullptr);
    EXPECT_EQ(made->preset.getValue(), ImageResolutionPreset::hd1080);
    EXPECT_EQ(sizeOf(*made), glm::ivec2(1920, 1080));
    EXPECT_FALSE(made->linked.getValue());
    EXPECT_EQ(ratioOf(*made), "16:9");
    EXPECT_TRUE(made->isTransactionUnit());

    const ImageResolution typed(1280, 720);
    EXPECT_EQ(typed.preset.getValue(), ImageResolutionPreset::hd720);
    EXPECT_EQ(ratioOf(typed), "16:9");
    const ImageResolution odd(1000, 600);
    EXPECT_EQ(odd.preset.getValue(), ImageResolutionPreset::custom);
    EXPECT_EQ(ratioOf(odd), "5:3");

    auto inheritable = make<InheritableImageResolution>("InheritableImageResolution");
    ASSERT_NE(inheritable.get(), nullptr);
    EXPECT_EQ(inheritable->preset.getValue(), ImageResolutionPreset::inheritedResolution);
    EXPECT_EQ(inheritable->sourceResolutionName.getValue(), "Inherited Resolution");
    EXPECT_EQ(InheritableImageResolution().preset.getValue(), ImageResolutionPreset::inheritedResolution);
}

TEST_F(TypeTest, SidesPresetsAndLinkReactToEachOther)
{
    auto r = make<ImageResolution>("ImageResolution");
    ASSERT_NE(r.get(), nullptr);

    r->preset.setValue(ImageResolutionPreset::custom);
    r->setSize(1280, 720, true);
    EXPECT_EQ(r->preset.getValue(), ImageResolutionPreset::hd720) << "typing a preset's size selects it";
    EXPECT_EQ(ratioOf(*r), "16:9");

    r->preset.setValue(ImageResolutionPreset::wuxga);
    EXPECT_EQ(sizeOf(*r), glm::ivec2(1920, 1200));
    EXPECT_EQ(ratioOf(*r), "8:5");
    r->preset.setValue(ImageResolutionPreset::custom);
    EXPECT_EQ(sizeOf(*r), glm::ivec2(1920, 1200)) << "custom keeps the size";

    r->preset.setValue(ImageResolutionPreset::hd1080);
    r->width.setValue(1000);
    EXPECT_EQ(sizeOf(*r), glm::ivec2(1000, 1080)) << "unlinked sides are independent";
    EXPECT_EQ(ratioOf(*r), "25:27");
    EXPECT_EQ(r->preset.getValue(), ImageResolutionPreset::custom);

    r->preset.setValue(ImageResolutionPreset::hd1080);
    r->linked.setValue(true);
    r->width.setValue(1000);
    EXPECT_EQ(r->height.getValue(), 563) << "1000 / 1.7777778 + 0.5 = 563.0";
    r->height.setValue(1000);
    EXPECT_EQ(r->width.getValue(), 1778);
    EXPECT_EQ(ratioOf(*r), "16:9") << "a linked resolution keeps its ratio";
    EXPECT_EQ(r->preset.getValue(), ImageResolutionPreset::custom);
}

TEST_F(TypeTest, LinkingAResolutionWithoutRatioTakesItsCurrentRatio)
{
    ImageResolution r; // aspect ratio as declared
    r.aspectRatio.setValue(0, 1);
    r.linked.setValue(true);
    EXPECT_EQ(ratioOf(r), "16:9");
    r.width.setValue(3840);
    EXPECT_EQ(r.height.getValue(), 2160);
    EXPECT_EQ(r.preset.getValue(), ImageResolutionPreset::uhdOne);
}

TEST_F(TypeTest, SetResolutionEndsInheritingWhileSetSizeKeepsIt)
{
    InheritableImageResolution r;
    r.setSize(800, 600, true);
    EXPECT_EQ(r.preset.getValue(), ImageResolutionPreset::inheritedResolution);
    EXPECT_EQ(ratioOf(r), "4:3");

    const uint64_t before = r.getNumChanges();
    r.setSize(800, 600, true);
    EXPECT_EQ(r.getNumChanges(), before) << "an equal size changes nothing";

    r.setResolution(800, 600);
    EXPECT_EQ(r.preset.getValue(), ImageResolutionPreset::svga);
    r.setResolution(801, 600);
    EXPECT_EQ(r.preset.getValue(), ImageResolutionPreset::custom);
}

TEST_F(TypeTest, OperationsThatWriteSeveralMembersLeaveAnOuterAssignmentAlone)
{
    ImageResolution r;
    EXPECT_FALSE(r.hasFlag(qix::Object::BeingAssigned));
    r.setSize(640, 480, true);
    EXPECT_FALSE(r.hasFlag(qix::Object::BeingAssigned)) << "the guard clears the flag it set";
    {
        const qix::ScopedAssignment outer(r);
        EXPECT_TRUE(r.hasFlag(qix::Object::BeingAssigned));
        r.setSize(1024, 768, true);
        EXPECT_TRUE(r.hasFlag(qix::Object::BeingAssigned)) << "an inner guard leaves a flag it found set";
        // While being assigned a preset change has no reaction of its own.
        r.preset.setValue(ImageResolutionPreset::vga);
        EXPECT_EQ(sizeOf(r), glm::ivec2(1024, 768));
    }
    EXPECT_FALSE(r.hasFlag(qix::Object::BeingAssigned));
}

TEST_F(TypeTest, InheritingFollowsItsSource)
{
    auto r = make<InheritableImageResolution>("InheritableImageResolution");
    ASSERT_NE(r.get(), nullptr);
    const glm::ivec2 before = sizeOf(*r);
    typetest::CanvasHolder holder;

    r->setInheritedSource("Layer A", &holder.canvas);
    EXPECT_EQ(sizeOf(*r), before) << "a source of 0 × 0 leaves the size";
    EXPECT_EQ(r->sourceResolutionName.getValue(), "Layer A");
    EXPECT_EQ(r->sourceResolutionCanvas.get(), &holder);

    holder.canvas.setResolution(2048.7f, 2048.2f);
    r->setInheritedSource("Layer A", &holder.canvas);
    EXPECT_EQ(sizeOf(*r), glm::ivec2(2048, 2048)) << "components truncated";
    EXPECT_EQ(r->preset.getValue(), ImageResolutionPreset::inheritedResolution);
    EXPECT_EQ(r->sourceResolution.width.getValue(), 2048);

    // An extent that no int holds is no extent.
    struct Extent
    {
        glm::vec2 given;
        glm::ivec2 source;
    };
    const float infinity = std::numeric_limits<float>::infinity();
    for (const Extent& c : {Extent{{infinity, 600.0f}, {0, 600}}, Extent{{800.0f, -infinity}, {800, 0}},
                            Extent{{std::numeric_limits<float>::quiet_NaN(), 600.0f}, {0, 600}},
                            Extent{{1e20f, 1e20f}, {0, 0}}, Extent{{800.0f, 3e9f}, {800, 0}}})
    {
        SCOPED_TRACE(c.given.x);
        holder.canvas.setResolution(c.given.x, c.given.y);
        r->setInheritedSource("Layer A", &holder.canvas);
        EXPECT_EQ(sizeOf(*r), glm::ivec2(2048, 2048));
        EXPECT_EQ(r->sourceResolution.width.getValue(), c.source.x);
        EXPECT_EQ(r->sourceResolution.height.getValue(), c.source.y);
    }

    r->setInheritedSource("none", nullptr);
    EXPECT_EQ(r->sourceResolutionCanvas.get(), nullptr);
    EXPECT_EQ(sizeOf(*r), glm::ivec2(2048, 2048));

    r->preset.setValue(ImageResolutionPreset::custom);
    r->setSource("Layer B", &holder.canvas, {640, 480});
    EXPECT_EQ(sizeOf(*r), glm::ivec2(2048, 2048)) << "only an inheriting resolution follows";
    EXPECT_EQ(r->sourceResolution.width.getValue(), 640);
}

TEST_F(TypeTest, ADeclarationDefaultPointsAtNoCanvas)
{
    qix::Class* c = qix::findClass("InheritableImageResolution");
    ASSERT_NE(c, nullptr);
    auto* prototype = dynamic_cast<InheritableImageResolution*>(c->getPrototype());
    ASSERT_NE(prototype, nullptr);
    typetest::CanvasHolder holder;
    holder.canvas.setResolution(640, 480);
    prototype->setInheritedSource("Layer", &holder.canvas);
    EXPECT_EQ(prototype->sourceResolutionCanvas.get(), nullptr);
    EXPECT_EQ(prototype->sourceResolution.width.getValue(), 640);
}

TEST_F(TypeTest, CopyingAnInheritingResolutionCopiesOnlyThePreset)
{
    InheritableImageResolution source;
    source.setSize(640, 480, true);
    ImageResolution target(1280, 720);
    source.copyTo(target);
    EXPECT_EQ(target.preset.getValue(), ImageResolutionPreset::inheritedResolution);
    EXPECT_EQ(sizeOf(target), glm::ivec2(1280, 720));

    source.preset.setValue(ImageResolutionPreset::svga);
    InheritableImageResolution other;
    source.copyTo(other);
    EXPECT_EQ(other.preset.getValue(), ImageResolutionPreset::svga);
    EXPECT_EQ(sizeOf(other), glm::ivec2(800, 600));
}

TEST_F(TypeTest, ResolutionsAssignToVectorsAndAnswerToSize)
{
    const ImageResolution r(1024, 768);
    graphics::IVector2d integers;
    graphics::Vector2d reals;
    EXPECT_TRUE(r.canAssignTo(integers));
    EXPECT_TRUE(r.canAssignTo(reals));
    r.assignTo(integers);
    r.assignTo(reals);
    EXPECT_EQ(integers.getVector(), glm::ivec2(1024, 768));
    EXPECT_EQ(reals.getVector(), glm::vec2(1024.0f, 768.0f));
    EXPECT_EQ(r.getVariableByName("size"), &r);
    EXPECT_EQ(r.getVariableByName("width"), &r.width);
}

TEST_F(TypeTest, OlderAndCurrentResolutionStatesLoad)
{
    struct Case
    {
        const char* state;
        glm::ivec2 size;
        int preset;
        const char* ratio;
        bool linked;
    };
    const Case cases[] = {
        {"{size={width=800, height=600}}", {800, 600}, ImageResolutionPreset::svga, "4:3", false},
        {"{width=1000, height=500}", {1000, 500}, ImageResolutionPreset::custom, "2:1", false},
        {"{preset=\"custom\", width=1280, height=720}", {1280, 720}, ImageResolutionPreset::custom, "16:9", false},
        {"{preset=\"custom\", width=640, height=480, aspectRatio={p=7,q=3}}",
         {640, 480},
         ImageResolutionPreset::custom,
         "7:3",
         false},
        {"{inherited=True, width=640, height=480}", {640, 480}, ImageResolutionPreset::vga, "4:3", false},
        // A saved link survives the reload.
        {"{preset=\"hd720\", width=1280, height=720, linked=True}",
         {1280, 720},
         ImageResolutionPreset::hd720,
         "16:9",
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.state);
        auto r = make<ImageResolution>("ImageResolution");
        ASSERT_NE(r.get(), nullptr);
        EXPECT_TRUE(load(*r, c.state));
        EXPECT_EQ(sizeOf(*r), c.size);
        EXPECT_EQ(r->preset.getValue(), c.preset);
        EXPECT_EQ(ratioOf(*r), c.ratio);
        EXPECT_EQ(r->linked.getValue(), c.linked);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.joinIntoString("\n");
}

TEST_F(TypeTest, ALinkedResolutionStaysLinkedThroughSaveAndLoad)
{
    auto r = make<ImageResolution>("ImageResolution");
    ASSERT_NE(r.get(), nullptr);
    r->linked.setValue(true);
    r->width.setValue(1280);
    const juce::String saved = save(*r);
    auto reloaded = make<ImageResolution>("ImageResolution");
    ASSERT_TRUE(load(*reloaded, saved));
    EXPECT_TRUE(reloaded->linked.getValue());
    EXPECT_EQ(sizeOf(*reloaded), glm::ivec2(1280, 720));
    EXPECT_EQ(reloaded->preset.getValue(), ImageResolutionPreset::hd720);
}

TEST_F(TypeTest, OlderInheritableResolutionStatesLoad)
{
    struct Case
    {
        const char* state;
        int preset;
    };
    const Case cases[] = {
        {"{width=800, height=600, inherited=False}", ImageResolutionPreset::svga},
        {"{preset=\"svga\", width=800, height=600, inherited=True}", ImageResolutionPreset::inheritedResolution},
        {"{preset=\"custom\", width=800, height=600, overrideResolution=False}",
         ImageResolutionPreset::inheritedResolution},
        {"{preset=\"inheritedResolution\", width=800, height=600, overrideResolution=True}",
         ImageResolutionPreset::svga},
        {"{width=1024, height=768}", ImageResolutionPreset::inheritedResolution},
        {"{size={width=640, height=480}}", ImageResolutionPreset::inheritedResolution},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.state);
        auto r = make<InheritableImageResolution>("InheritableImageResolution");
        ASSERT_NE(r.get(), nullptr);
        EXPECT_TRUE(load(*r, c.state));
        EXPECT_EQ(r->preset.getValue(), c.preset);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.joinIntoString("\n");
}

TEST_F(TypeTest, InheritedSidesAreEditableOnlyWithoutSourceOrWhenCustom)
{
    auto r = make<InheritableImageResolution>("InheritableImageResolution");
    ASSERT_NE(r.get(), nullptr);
    EXPECT_TRUE(r->width.isEditable());
    typetest::CanvasHolder holder;
    r->setInheritedSource("Layer", &holder.canvas);
    EXPECT_FALSE(r->width.isEditable());
    EXPECT_FALSE(r->height.isEditable());
    EXPECT_TRUE(r->linked.isEditable());
    r->preset.setValue(ImageResolutionPreset::custom);
    EXPECT_TRUE(r->height.isEditable());
    EXPECT_FALSE(r->aspectRatio.isEditable()) << "read-only as declared";
}
} // namespace KAVEL_TEST_UNIT
} // namespace
