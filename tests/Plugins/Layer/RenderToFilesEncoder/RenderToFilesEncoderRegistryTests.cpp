// The image-sequence encoders' registry: its classes in order, their members,
// defaults and enumerations, the formats it brings to the render-to-files
// choices, and the save flags and pixel formats the parameters give.

#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"

#include <Plugins/Layer/RenderToFilesEncoder/FreeImageImageSequenceEncoders.h>

#include <KavelSDK/Engine/RenderToFiles.h>

#include <qix/core/ClassRegistry.h>
#include <qix/values/Enumeration.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
class RenderToFilesEncoderRegistry : public layerplugintest::LayerPluginTest
{
};

const sdktest::CatalogueRow encoderRows[] = {
    {"FreeImageImageSequenceRenderToFilesEncoder", "ImageSequenceRenderToFilesEncoder", true},
    {"JpegSubSampling", "Enumeration"},
    {"JpegQuality", "Enumeration"},
    {"JpegFreeImageEncoderParameters", "Object"},
    {"JpegFreeImageImageSequenceRenderToFilesEncoder", "FreeImageImageSequenceRenderToFilesEncoder"},
    {"JpegFreeImageRenderToFilesFormat", "RenderToFilesFormat"},
    {"PngCompression", "Enumeration"},
    {"PngFreeImageEncoderParameters", "Object"},
    {"PngFreeImageImageSequenceRenderToFilesEncoder", "FreeImageImageSequenceRenderToFilesEncoder"},
    {"PngFreeImageRenderToFilesFormat", "RenderToFilesFormat"},
    {"TargaFreeImageEncoderParameters", "Object"},
    {"TargaFreeImageImageSequenceRenderToFilesEncoder", "FreeImageImageSequenceRenderToFilesEncoder"},
    {"TargaFreeImageRenderToFilesFormat", "RenderToFilesFormat"},
};

const char* const formatNames[] = {"Jpeg Image Sequence", "Png Image Sequence", "Targa Image Sequence"};

TEST_F(RenderToFilesEncoderRegistry, DeclaresItsThirteenClassesInOrderAndRemovesThemInReverse)
{
    qix::Library* encoders = layerplugintest::layerModule("RenderToFilesEncoder");
    ASSERT_NE(encoders, nullptr);
    EXPECT_EQ(encoders->getName(), "RenderToFilesEncoder");
    EXPECT_EQ(encoders->getLocalizedName("us-en"), "");
    EXPECT_EQ(encoders->getNumSubLibraries(), 0);
    sdktest::expectCatalogueRows(*encoders, encoderRows);
    for (const sdktest::CatalogueRow& row : encoderRows)
        EXPECT_EQ(qix::findClass(row.name)->getVersion(), 0) << row.name;

    const juce::StringArray gone = sdktest::recordDeinitialisation(
        [] { layerplugintest::removeLayerPlugin(qix::TopLevelLibrary::getInstance()); });
    sdktest::expectDeinitialisedInReverse(gone, encoderRows);
    for (const sdktest::CatalogueRow& row : encoderRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
    // The formats went with their classes.
    for (const char* name : formatNames)
        EXPECT_EQ(kavel::RenderToFilesFormats::getInstance().findByFriendlyName(name), nullptr) << name;
}

TEST_F(RenderToFilesEncoderRegistry, TheEnumerationsHaveTheirElementsValuesAndLabels)
{
    struct Element
    {
        const char* name;
        int32_t value;
        const char* label; // "us-en"; empty for none
    };
    struct Case
    {
        const char* enumeration;
        std::vector<Element> elements;
    };
    const Case cases[] = {
        {"JpegQuality",
         {{"qualitySuperb", 0, "Superb 100%"},
          {"qualityGood", 1, "Good 75%"},
          {"qualityNormal", 2, "Normal 50%"},
          {"qualityAverage", 3, "Average 25%"},
          {"qualityBad", 4, "Bad 10%"}}},
        {"JpegSubSampling",
         {{"subSampling411", 0, ""}, {"subSampling420", 1, ""}, {"subSampling422", 2, ""}, {"subSampling444", 3, ""}}},
        {"PngCompression",
         {{"compressionBestSpeed", 0, ""},
          {"compressionNormal", 1, ""},
          {"compressionBestSize", 2, ""},
          {"compressionNone", 3, ""}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.enumeration);
        auto* enumeration = dynamic_cast<qix::EnumerationClass*>(qix::findClass(c.enumeration));
        ASSERT_NE(enumeration, nullptr);
        ASSERT_EQ(enumeration->getNumElements(), static_cast<int>(c.elements.size()));
        for (int i = 0; i < enumeration->getNumElements(); ++i)
        {
            const Element& e = c.elements[static_cast<size_t>(i)];
            EXPECT_EQ(enumeration->getElementName(i), e.name);
            EXPECT_EQ(enumeration->getElementValue(i), e.value) << e.name;
            EXPECT_EQ(enumeration->getElementAttribute(i, "us-en"), e.label) << e.name;
        }
        // A new value is the element of value 0.
        const qix::Ref<qix::Enumeration> made = layerplugintest::makeByName<qix::Enumeration>(c.enumeration);
        ASSERT_NE(made.get(), nullptr);
        EXPECT_EQ(made->getValue(), 0);
    }
}

TEST_F(RenderToFilesEncoderRegistry, TheParametersDeclareTheirMembersWithTheirDefaults)
{
    sdktest::expectMemberRows(qix::findClass("JpegFreeImageEncoderParameters"),
                              std::vector<sdktest::MemberRow>{{"quality", "JpegQuality"},
                                                              {"subSampling", "JpegSubSampling"},
                                                              {"progressive", "Boolean"},
                                                              {"optimize", "Boolean"},
                                                              {"baseLine", "Boolean"}});
    sdktest::expectMemberRows(qix::findClass("PngFreeImageEncoderParameters"),
                              std::vector<sdktest::MemberRow>{{"compression", "PngCompression"},
                                                              {"exportAlpha", "Boolean"},
                                                              {"interlaced", "Boolean"}});
    sdktest::expectMemberRows(qix::findClass("TargaFreeImageEncoderParameters"),
                              std::vector<sdktest::MemberRow>{{"exportAlpha", "Boolean"}, {"compressed", "Boolean"}});
    const sdktest::MemberAttributeRow defaults[] = {
        {"JpegFreeImageEncoderParameters", "quality", "default", nullptr},
        {"JpegFreeImageEncoderParameters", "subSampling", "default", "\"subSampling444\""},
        {"JpegFreeImageEncoderParameters", "progressive", "default", nullptr},
        {"JpegFreeImageEncoderParameters", "optimize", "default", nullptr},
        {"JpegFreeImageEncoderParameters", "baseLine", "default", "True"},
        {"PngFreeImageEncoderParameters", "compression", "default", nullptr},
        {"PngFreeImageEncoderParameters", "exportAlpha", "default", "True"},
        {"PngFreeImageEncoderParameters", "interlaced", "default", nullptr},
        {"TargaFreeImageEncoderParameters", "exportAlpha", "default", nullptr},
        {"TargaFreeImageEncoderParameters", "compressed", "default", nullptr},
    };
    sdktest::expectMemberAttributes(defaults);

    // Made by their classes, they hold the defaults.
    const auto jpeg =
        layerplugintest::makeByName<kavel::JpegFreeImageEncoderParameters>("JpegFreeImageEncoderParameters");
    const auto png = layerplugintest::makeByName<kavel::PngFreeImageEncoderParameters>("PngFreeImageEncoderParameters");
    const auto targa =
        layerplugintest::makeByName<kavel::TargaFreeImageEncoderParameters>("TargaFreeImageEncoderParameters");
    ASSERT_NE(jpeg.get(), nullptr);
    ASSERT_NE(png.get(), nullptr);
    ASSERT_NE(targa.get(), nullptr);
    EXPECT_EQ(jpeg->quality.getValue(), kavel::JpegQuality::qualitySuperb);
    EXPECT_EQ(jpeg->subSampling.getValue(), kavel::JpegSubSampling::subSampling444);
    EXPECT_FALSE(jpeg->progressive.getValue());
    EXPECT_FALSE(jpeg->optimize.getValue());
    EXPECT_TRUE(jpeg->baseLine.getValue());
    EXPECT_EQ(png->compression.getValue(), kavel::PngCompression::compressionBestSpeed);
    EXPECT_TRUE(png->exportAlpha.getValue());
    EXPECT_FALSE(png->interlaced.getValue());
    EXPECT_FALSE(targa->exportAlpha.getValue());
    EXPECT_FALSE(targa->compressed.getValue());
}

TEST_F(RenderToFilesEncoderRegistry, TheThreeFormatsJoinTheChoicesAndMakeTheirEncoders)
{
    const sdktest::ClassAttributeRow attributes[] = {
        {"JpegFreeImageRenderToFilesFormat", "friendlyName", "\"Jpeg Image Sequence\""},
        {"JpegFreeImageRenderToFilesFormat", "fileExtension", "\".jpg\""},
        {"JpegFreeImageRenderToFilesFormat", "outputsMultipleFiles", "True"},
        {"PngFreeImageRenderToFilesFormat", "friendlyName", "\"Png Image Sequence\""},
        {"PngFreeImageRenderToFilesFormat", "fileExtension", "\".png\""},
        {"PngFreeImageRenderToFilesFormat", "outputsMultipleFiles", "True"},
        {"TargaFreeImageRenderToFilesFormat", "friendlyName", "\"Targa Image Sequence\""},
        {"TargaFreeImageRenderToFilesFormat", "fileExtension", "\".tga\""},
        {"TargaFreeImageRenderToFilesFormat", "outputsMultipleFiles", "True"},
    };
    sdktest::expectClassAttributes(attributes);

    struct Case
    {
        const char* friendlyName;
        const char* extension;
        const char* parameters;
        const char* encoder;
    };
    const Case cases[] = {
        {"Jpeg Image Sequence", ".jpg", "JpegFreeImageEncoderParameters",
         "JpegFreeImageImageSequenceRenderToFilesEncoder"},
        {"Png Image Sequence", ".png", "PngFreeImageEncoderParameters",
         "PngFreeImageImageSequenceRenderToFilesEncoder"},
        {"Targa Image Sequence", ".tga", "TargaFreeImageEncoderParameters",
         "TargaFreeImageImageSequenceRenderToFilesEncoder"},
    };
    kavel::RenderToFilesFormatChoice choice;
    juce::StringArray choices;
    choice.getChoices(choices);
    const juce::File folder = home.directory.getChildFile("renders");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.friendlyName);
        EXPECT_TRUE(choices.contains(c.friendlyName));
        choice.setValue(c.friendlyName);
        kavel::RenderToFilesFormat* format = choice.getFormat();
        ASSERT_NE(format, nullptr);
        EXPECT_EQ(format, kavel::RenderToFilesFormats::getInstance().findByFriendlyName(c.friendlyName));
        EXPECT_EQ(format->getFileExtension(), c.extension);
        EXPECT_TRUE(format->outputsMultipleFiles());
        ASSERT_EQ(format->getEncoderParametersClass(), qix::findClass(c.parameters));

        const qix::Ref<qix::Object> parameters(format->getEncoderParametersClass()->createObject());
        const qix::NativeFile output(format->makeOutputFile(folder, "My Show: part 1"));
        EXPECT_EQ(output.getValue().getFullPathName(),
                  folder.getFullPathName() + "/My_Show_part_1/IMG_######" + c.extension);
        const qix::Ref<kavel::RenderToFilesEncoder> encoder = format->createEncoder(output, parameters.get());
        ASSERT_NE(encoder.get(), nullptr);
        EXPECT_EQ(encoder->getClass(), qix::findClass(c.encoder));
        ASSERT_NE(encoder->parameters.get(), nullptr);
        EXPECT_EQ(encoder->parameters.get()->getClass(), qix::findClass(c.parameters));
        EXPECT_NE(encoder->parameters.get(), parameters.get());
        // A name never leads out of the folder, and one that names no
        // folder gives no output.
        for (const char* name : {"../../outside", "/etc/x", "a/../../b", "..\\..\\c"})
        {
            const juce::File made = format->makeOutputFile(folder, name);
            EXPECT_EQ(made.getParentDirectory().getParentDirectory(), folder) << name;
        }
        EXPECT_EQ(format->makeOutputFile(folder, ".."), juce::File());
    }
    // "Png Image Sequence" picks the PNG format.
    choice.setValue("Png Image Sequence");
    EXPECT_NE(dynamic_cast<kavel::PngFreeImageRenderToFilesFormat*>(choice.getFormat()), nullptr);
}

// The save flags and pixel formats of every encoder, from its parameters as
// they are at each call.
TEST_F(RenderToFilesEncoderRegistry, SaveFlagsAndPixelFormatsFollowTheParameters)
{
    kavel::JpegFreeImageImageSequenceRenderToFilesEncoder jpeg;
    kavel::PngFreeImageImageSequenceRenderToFilesEncoder png;
    kavel::TargaFreeImageImageSequenceRenderToFilesEncoder targa;
    EXPECT_EQ(jpeg.getFreeImageFormat(), 2);
    EXPECT_EQ(png.getFreeImageFormat(), 13);
    EXPECT_EQ(targa.getFreeImageFormat(), 17);
    auto* jpegParameters = new kavel::JpegFreeImageEncoderParameters();
    auto* pngParameters = new kavel::PngFreeImageEncoderParameters();
    auto* targaParameters = new kavel::TargaFreeImageEncoderParameters();
    jpeg.parameters.set(jpegParameters, false);
    png.parameters.set(pngParameters, false);
    targa.parameters.set(targaParameters, false);

    using J = kavel::JpegQuality;
    using S = kavel::JpegSubSampling;
    using P = kavel::PngCompression;
    struct Case
    {
        const char* what;
        std::function<void()> set;
        kavel::FreeImageImageSequenceRenderToFilesEncoder* encoder;
        int flags;
        bool alpha;
    };
    const auto jpegWith = [&](int64_t quality, int64_t subSampling, bool progressive, bool optimize, bool baseLine) {
        return [=] {
            jpegParameters->quality.setValue(quality);
            jpegParameters->subSampling.setValue(subSampling);
            jpegParameters->progressive.setValue(progressive);
            jpegParameters->optimize.setValue(optimize);
            jpegParameters->baseLine.setValue(baseLine);
        };
    };
    const auto pngWith = [&](int64_t compression, bool alpha, bool interlaced) {
        return [=] {
            pngParameters->compression.setValue(compression);
            pngParameters->exportAlpha.setValue(alpha);
            pngParameters->interlaced.setValue(interlaced);
        };
    };
    const auto targaWith = [&](bool alpha, bool compressed) {
        return [=] {
            targaParameters->exportAlpha.setValue(alpha);
            targaParameters->compressed.setValue(compressed);
        };
    };
    const Case cases[] = {
        {"jpeg defaults", [] {}, &jpeg, 0x50080, false},
        {"jpeg good", jpegWith(J::qualityGood, S::subSampling444, false, false, false), &jpeg, 0x10100, false},
        {"jpeg normal", jpegWith(J::qualityNormal, S::subSampling444, false, false, false), &jpeg, 0x10200, false},
        {"jpeg average", jpegWith(J::qualityAverage, S::subSampling444, false, false, false), &jpeg, 0x10400, false},
        {"jpeg bad", jpegWith(J::qualityBad, S::subSampling444, false, false, false), &jpeg, 0x10800, false},
        {"jpeg 411", jpegWith(J::qualitySuperb, S::subSampling411, false, false, false), &jpeg, 0x1080, false},
        {"jpeg 420", jpegWith(J::qualitySuperb, S::subSampling420, false, false, false), &jpeg, 0x4080, false},
        {"jpeg 422", jpegWith(J::qualitySuperb, S::subSampling422, false, false, false), &jpeg, 0x8080, false},
        {"jpeg progressive", jpegWith(J::qualitySuperb, S::subSampling444, true, false, false), &jpeg, 0x12080, false},
        {"jpeg optimize", jpegWith(J::qualitySuperb, S::subSampling444, false, true, false), &jpeg, 0x30080, false},
        {"jpeg everything", jpegWith(J::qualityBad, S::subSampling411, true, true, true), &jpeg, 0x63800, false},
        {"png defaults", [] {}, &png, 1, true},
        {"png none interlaced", pngWith(P::compressionNone, true, true), &png, 0x300, true},
        {"png best size", pngWith(P::compressionBestSize, false, false), &png, 9, false},
        {"png normal", pngWith(P::compressionNormal, true, false), &png, 6, true},
        {"png best speed interlaced", pngWith(P::compressionBestSpeed, false, true), &png, 0x201, false},
        {"targa defaults", [] {}, &targa, 0, false},
        {"targa compressed", targaWith(false, true), &targa, 2, false},
        {"targa alpha compressed", targaWith(true, true), &targa, 2, true},
        {"targa alpha", targaWith(true, false), &targa, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.set();
        EXPECT_EQ(c.encoder->getSaveFlags(), c.flags);
        EXPECT_EQ(c.encoder->exportsAlpha(), c.alpha);
        const graphics::PixelFormat format = c.encoder->getPixelFormat(320, 240, 25.0);
        EXPECT_EQ(format.getColorSpace(), c.alpha ? graphics::PixelColorSpace::bgra : graphics::PixelColorSpace::bgr);
        EXPECT_EQ(format.getBytesPerPixel(), c.alpha ? 4u : 3u);
        EXPECT_EQ(format.getFlags(), graphics::PixelFormat::bottomToTopFlag);
        EXPECT_EQ(format.getSubSampling(), graphics::PixelSubSampling::none);
        EXPECT_EQ(format.getComponentType(), qix::BufferComponentType::int8);
        EXPECT_EQ(format.getCompression(), graphics::PixelCompression::none);
    }

    // Without parameters of their own class, the declared defaults.
    kavel::JpegFreeImageImageSequenceRenderToFilesEncoder bareJpeg;
    kavel::PngFreeImageImageSequenceRenderToFilesEncoder barePng;
    kavel::TargaFreeImageImageSequenceRenderToFilesEncoder bareTarga;
    bareTarga.parameters.set(new kavel::PngFreeImageEncoderParameters(), false);
    EXPECT_EQ(bareJpeg.getSaveFlags(), 0x50080);
    EXPECT_EQ(barePng.getSaveFlags(), 1);
    EXPECT_TRUE(barePng.exportsAlpha());
    EXPECT_EQ(bareTarga.getSaveFlags(), 0);
    EXPECT_FALSE(bareTarga.exportsAlpha());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
