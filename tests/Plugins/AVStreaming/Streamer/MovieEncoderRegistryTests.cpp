// The movie encoders' registry under the streamer's: its classes in order,
// their members and defaults, the formats it brings to the render-to-files
// choices, nothing left after teardown; the options and layouts each codec
// is opened with; the bit rate text.

#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/AVStreaming/Streamer/StreamerPluginTestSupport.h"

#include <Plugins/AVStreaming/Streamer/FFMPEGRenderToFilesEncoder/FFMPEGMovieEncoders.h>
#include <Plugins/AVStreaming/Streamer/FFMPEGRenderToFilesEncoder/HapRenderToFilesEncoder.h>

#include <KavelSDK/Engine/RenderToFiles.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using MovieEncoderRegistry = streamerplugintest::StreamerPluginTest;

const sdktest::CatalogueRow encoderRows[] = {
    {"FFMPEGRenderToFilesEncoder", "RenderToFilesEncoder", true},
    {"FFMPEGCodecRenderToFilesEncoder", "FFMPEGRenderToFilesEncoder", true},
    {"EncoderParametersWithBitrate", "Object"},
    {"ProResProfile", "Enumeration"},
    {"FFMPEGProResEncoderParameters", "Object"},
    {"FFMPEGProResRenderToFilesEncoder", "FFMPEGCodecRenderToFilesEncoder"},
    {"FFMPEGProResRenderToFilesFormat", "RenderToFilesFormat"},
    {"FFMPEGQuicktimeAnimationEncoderParameters", "Object"},
    {"FFMPEGQuicktimeAnimationRenderToFilesEncoder", "FFMPEGCodecRenderToFilesEncoder"},
    {"FFMPEGQuicktimeAnimationRenderToFilesFormat", "RenderToFilesFormat"},
    {"MJPEGProfile", "Enumeration"},
    {"FFMPEGQuicktimeMJPEGEncoderParameters", "EncoderParametersWithBitrate"},
    {"FFMPEGQuicktimeMJPEGRenderToFilesEncoder", "FFMPEGCodecRenderToFilesEncoder"},
    {"FFMPEGQuicktimeMJPEGRenderToFilesFormat", "RenderToFilesFormat"},
    {"HapProfile", "Enumeration"},
    {"HapEncoderQuality", "Enumeration"},
    {"HapEncoderParameters", "Object"},
    {"HapRenderToFilesEncoder", "FFMPEGRenderToFilesEncoder"},
    {"HapRenderToFilesFormat", "RenderToFilesFormat"},
    {"FFMPEGHapProfile", "Enumeration"},
    {"FFMPEGHapEncoderParameters", "Object"},
    {"FFMPEGHapRenderToFilesEncoder", "FFMPEGCodecRenderToFilesEncoder"},
    {"FFMPEGHapRenderToFilesFormat", "RenderToFilesFormat"},
    {"H264EncoderParameters", "EncoderParametersWithBitrate"},
    {"FFMPEGOpenH264RenderToFilesEncoder", "FFMPEGCodecRenderToFilesEncoder"},
    {"FFMPEGOpenH264RenderToFilesFormat", "RenderToFilesFormat"},
    {"FFMPEGWMVEncoderParameters", "EncoderParametersWithBitrate"},
    {"FFMPEGWMVRenderToFilesEncoder", "FFMPEGCodecRenderToFilesEncoder"},
    {"FFMPEGWMVRenderToFilesFormat", "RenderToFilesFormat"},
};

const char* const formatNames[] = {
    "Apple ProRes",         "QuickTime Animation", "QuickTime MJPEG",        "Hap (Kavel legacy encoder)",
    "Hap (FFmpeg encoder)", "Open H.264",          "Windows Media Video WMV"};

TEST_F(MovieEncoderRegistry, DeclaresItsClassesAfterTheStreamingRegistryAndRemovesThemInReverse)
{
    qix::Library* streamer = streamerLibrary();
    ASSERT_NE(streamer, nullptr);
    ASSERT_EQ(streamer->getNumSubLibraries(), 2);
    EXPECT_EQ(streamer->getSubLibrary(0)->getName(), "FFMPEGAVStreaming");
    qix::Library* encoders = streamer->getSubLibrary(1);
    EXPECT_EQ(encoders->getName(), "FFMPEGRenderToFilesEncoder");
    EXPECT_EQ(encoders->getLocalizedName("us-en"), "Audio/Video Streaming effects");
    EXPECT_EQ(encoders->getLocalizedName("fr-fr"), "");
    sdktest::expectCatalogueRows(*encoders, encoderRows);
    for (const sdktest::CatalogueRow& row : encoderRows)
        EXPECT_EQ(qix::findClass(row.name)->getVersion(), 0) << row.name;
    // The abstract ones make nothing.
    for (const char* name : {"FFMPEGRenderToFilesEncoder", "FFMPEGCodecRenderToFilesEncoder"})
    {
        EXPECT_TRUE(qix::findClass(name)->isAbstract()) << name;
        EXPECT_EQ(qix::findClass(name)->createObject(nullptr), nullptr) << name;
    }

    juce::StringArray friendlyNames;
    for (int i = 0; kavel::RenderToFilesFormats::getInstance().get(i) != nullptr; ++i)
        friendlyNames.add(kavel::RenderToFilesFormats::getInstance().get(i)->getFriendlyName());
    for (const char* name : formatNames)
        EXPECT_TRUE(friendlyNames.contains(name)) << name << " in " << friendlyNames.joinIntoString(", ");

    const juce::StringArray gone =
        sdktest::recordDeinitialisation([] { qix::TopLevelLibrary::getInstance().removeSubLibrary("Streamer"); });
    sdktest::expectDeinitialisedInReverse(gone, encoderRows);
    for (const sdktest::CatalogueRow& row : encoderRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
    for (const char* name : formatNames)
        EXPECT_EQ(kavel::RenderToFilesFormats::getInstance().findByFriendlyName(name), nullptr) << name;
}

TEST_F(MovieEncoderRegistry, TheFormatsNameTheirEncodersParametersAndExtensions)
{
    const struct
    {
        const char* name;
        const char* extension;
        const char* parameters;
        const char* encoder;
    } formats[] = {
        {"Apple ProRes", ".mov", "FFMPEGProResEncoderParameters", "FFMPEGProResRenderToFilesEncoder"},
        {"QuickTime Animation", ".mov", "FFMPEGQuicktimeAnimationEncoderParameters",
         "FFMPEGQuicktimeAnimationRenderToFilesEncoder"},
        {"QuickTime MJPEG", ".mov", "FFMPEGQuicktimeMJPEGEncoderParameters",
         "FFMPEGQuicktimeMJPEGRenderToFilesEncoder"},
        {"Hap (Kavel legacy encoder)", ".mov", "HapEncoderParameters", "HapRenderToFilesEncoder"},
        {"Hap (FFmpeg encoder)", ".mov", "FFMPEGHapEncoderParameters", "FFMPEGHapRenderToFilesEncoder"},
        {"Open H.264", ".mp4", "H264EncoderParameters", "FFMPEGOpenH264RenderToFilesEncoder"},
        {"Windows Media Video WMV", ".wmv", "FFMPEGWMVEncoderParameters", "FFMPEGWMVRenderToFilesEncoder"},
    };
    for (const auto& f : formats)
    {
        SCOPED_TRACE(f.name);
        kavel::RenderToFilesFormat* format = kavel::RenderToFilesFormats::getInstance().findByFriendlyName(f.name);
        ASSERT_NE(format, nullptr);
        EXPECT_EQ(format->getFileExtension(), f.extension);
        EXPECT_FALSE(format->outputsMultipleFiles());
        ASSERT_NE(format->getEncoderParametersClass(), nullptr);
        EXPECT_EQ(format->getEncoderParametersClass()->getName(), f.parameters);
        const qix::Ref<qix::Object> parameters(format->getEncoderParametersClass()->createObject(nullptr));
        qix::NativeFile file;
        file.setValue(juce::File("/nowhere/My_Show" + juce::String(f.extension)));
        const qix::Ref<kavel::RenderToFilesEncoder> encoder = format->createEncoder(file, parameters.get());
        ASSERT_NE(encoder.get(), nullptr);
        EXPECT_EQ(encoder->getClass()->getName(), f.encoder);
        EXPECT_EQ(encoder->outputFile.getValue(), file.getValue());
        // One file per run, blanks made "_".
        EXPECT_EQ(format->makeOutputFile(juce::File("/renders"), "My Show"),
                  juce::File("/renders/My_Show" + juce::String(f.extension)));
    }
}

TEST_F(MovieEncoderRegistry, TheParametersDeclareTheirMembersDefaultsAndMaxima)
{
    const sdktest::MemberRow mjpeg[] = {
        {"bitrate", "String"}, {"profile", "MJPEGProfile"}, {"threadCount", "StrictlyPositiveInteger"}};
    sdktest::expectMemberRows(qix::findClass("FFMPEGQuicktimeMJPEGEncoderParameters"), mjpeg);
    // By index, the inherited member first.
    const auto made = make<kavel::FFMPEGQuicktimeMJPEGEncoderParameters>();
    ASSERT_NE(made.get(), nullptr);
    EXPECT_EQ(made->getVariable(0), &made->bitrate);
    EXPECT_EQ(made->getVariable(1), &made->profile);
    EXPECT_EQ(made->getVariable(2), &made->threadCount);
    EXPECT_EQ(made->bitrate.getValue(), "40000k");
    EXPECT_EQ(made->profile.getValue(), kavel::MJPEGProfile::profile422);
    EXPECT_EQ(made->threadCount.getValue(), 4);

    const sdktest::MemberRow proRes[] = {{"profile", "ProResProfile"}, {"threadCount", "StrictlyPositiveInteger"}};
    sdktest::expectMemberRows(qix::findClass("FFMPEGProResEncoderParameters"), proRes);
    const sdktest::MemberRow hap[] = {{"profile", "FFMPEGHapProfile"},
                                      {"threadCount", "StrictlyPositiveInteger"},
                                      {"numChunks", "StrictlyPositiveInteger"}};
    sdktest::expectMemberRows(qix::findClass("FFMPEGHapEncoderParameters"), hap);
    const sdktest::MemberRow legacy[] = {
        {"profile", "HapProfile"}, {"numChunks", "StrictlyPositiveInteger"}, {"encoderQuality", "HapEncoderQuality"}};
    sdktest::expectMemberRows(qix::findClass("HapEncoderParameters"), legacy);
    const sdktest::MemberRow h264[] = {{"bitrate", "String"}, {"threadCount", "StrictlyPositiveInteger"}};
    sdktest::expectMemberRows(qix::findClass("H264EncoderParameters"), h264);
    sdktest::expectMemberRows(qix::findClass("FFMPEGWMVEncoderParameters"), h264);

    const sdktest::MemberAttributeRow attributes[] = {
        {"EncoderParametersWithBitrate", "bitrate", "default", "\"40000k\""},
        {"FFMPEGProResEncoderParameters", "profile", "default", "\"standard\""},
        {"FFMPEGProResEncoderParameters", "threadCount", "default", "4"},
        {"FFMPEGProResEncoderParameters", "threadCount", "maximum", "24"},
        {"FFMPEGQuicktimeAnimationEncoderParameters", "exportAlpha", "default", "True"},
        {"FFMPEGQuicktimeMJPEGEncoderParameters", "profile", "default", nullptr},
        {"FFMPEGQuicktimeMJPEGEncoderParameters", "threadCount", "maximum", "24"},
        {"FFMPEGHapEncoderParameters", "profile", "default", nullptr},
        {"FFMPEGHapEncoderParameters", "numChunks", "default", "16"},
        {"FFMPEGHapEncoderParameters", "numChunks", "maximum", "64"},
        {"FFMPEGHapEncoderParameters", "threadCount", "maximum", "24"},
        {"H264EncoderParameters", "threadCount", "default", "4"},
        {"FFMPEGWMVEncoderParameters", "threadCount", "maximum", "24"},
        {"HapEncoderParameters", "numChunks", "default", "16"},
        {"HapEncoderParameters", "numChunks", "maximum", "64"},
        {"HapEncoderParameters", "encoderQuality", "default", "\"squishMedium\""},
    };
    sdktest::expectMemberAttributes(attributes);

    const struct
    {
        const char* enumeration;
        std::vector<const char*> elements;
    } enumerations[] = {
        {"ProResProfile", {"proxy", "lt", "standard", "hq", "profile4444"}},
        {"MJPEGProfile", {"profile422", "profile444"}},
        {"FFMPEGHapProfile", {"hap", "hapAlpha", "hapQ"}},
        {"HapProfile", {"hap", "hapAlpha"}},
        {"HapEncoderQuality", {"localGPU", "squishLow", "squishMedium", "squishHigh"}},
    };
    for (const auto& e : enumerations)
    {
        auto* enumeration = dynamic_cast<qix::EnumerationClass*>(qix::findClass(e.enumeration));
        ASSERT_NE(enumeration, nullptr) << e.enumeration;
        ASSERT_EQ(enumeration->getNumElements(), static_cast<int>(e.elements.size())) << e.enumeration;
        for (int i = 0; i < enumeration->getNumElements(); ++i)
        {
            EXPECT_EQ(enumeration->getElementName(i), e.elements[static_cast<size_t>(i)]) << e.enumeration;
            EXPECT_EQ(enumeration->getElementValue(i), i) << e.enumeration;
        }
    }
}

// The options a dictionary holds, as texts.
std::map<juce::String, juce::String> optionsOf(AVDictionary* options)
{
    std::map<juce::String, juce::String> found;
    const AVDictionaryEntry* entry = nullptr;
    while ((entry = av_dict_get(options, "", entry, AV_DICT_IGNORE_SUFFIX)) != nullptr)
        found[entry->key] = entry->value;
    av_dict_free(&options);
    return found;
}

using Options = std::map<juce::String, juce::String>;

TEST_F(MovieEncoderRegistry, EachCodecIsOpenedWithItsOptionsLayoutAndThreads)
{
    using kavel::ProResProfile;
    kavel::FFMPEGProResRenderToFilesEncoder proRes;
    auto* proResParameters = new kavel::FFMPEGProResEncoderParameters();
    proRes.parameters.set(proResParameters, false);
    const struct
    {
        int64_t profile;
        Options options;
        AVPixelFormat layout;
    } profiles[] = {
        {ProResProfile::proxy, {{"profile", "proxy"}}, AV_PIX_FMT_YUV422P10LE},
        {ProResProfile::lt, {{"profile", "lt"}}, AV_PIX_FMT_YUV422P10LE},
        {ProResProfile::standard, {{"profile", "standard"}}, AV_PIX_FMT_YUV422P10LE},
        {ProResProfile::hq, {{"profile", "hq"}}, AV_PIX_FMT_YUV422P10LE},
        {ProResProfile::profile4444, {{"profile", "4444"}, {"alpha_bits", "16"}}, AV_PIX_FMT_YUVA444P10LE},
    };
    for (const auto& p : profiles)
    {
        proResParameters->profile.setValue(p.profile);
        EXPECT_EQ(optionsOf(proRes.getCodecOptions()), p.options) << p.profile;
        EXPECT_EQ(proRes.getAVPixelFormat(), p.layout) << p.profile;
        const graphics::PixelFormat asked = proRes.getPixelFormat(1920, 1080, 25.0);
        const bool full = p.profile == ProResProfile::profile4444;
        EXPECT_EQ(asked.getColorSpace(),
                  full ? graphics::PixelColorSpace::yuvAItu601Scale64 : graphics::PixelColorSpace::yuvItu601Scale64);
        EXPECT_TRUE(asked.isPlanar());
        EXPECT_EQ(asked.getNumComponents(), full ? 4u : 3u);
        EXPECT_EQ(asked.getSubSampling(),
                  full ? graphics::PixelSubSampling::none : graphics::PixelSubSampling::yuyv422);
        EXPECT_EQ(asked.getComponentType(), qix::BufferComponentType::int16);
    }
    proResParameters->threadCount.setValue(7);
    EXPECT_EQ(proRes.getThreadCount(), 7);
    EXPECT_EQ(proRes.getThreadType(), FF_THREAD_SLICE);
    EXPECT_EQ(proRes.getColorSpace(), AVCOL_SPC_BT470BG);
    EXPECT_EQ(proRes.getColorRange(), AVCOL_RANGE_MPEG);

    kavel::FFMPEGQuicktimeAnimationRenderToFilesEncoder animation;
    auto* animationParameters = new kavel::FFMPEGQuicktimeAnimationEncoderParameters();
    animation.parameters.set(animationParameters, false);
    EXPECT_EQ(animation.getAVPixelFormat(), AV_PIX_FMT_ARGB);
    EXPECT_EQ(animation.getPixelFormat(8, 8, 25.0).getColorSpace(), graphics::PixelColorSpace::argb);
    animationParameters->exportAlpha.setValue(false);
    EXPECT_EQ(animation.getAVPixelFormat(), AV_PIX_FMT_RGB24);
    EXPECT_EQ(animation.getPixelFormat(8, 8, 25.0).getColorSpace(), graphics::PixelColorSpace::rgb);
    EXPECT_EQ(animation.getThreadCount(), 1);
    EXPECT_EQ(animation.getCodecOptions(), nullptr);
    EXPECT_EQ(animation.getColorSpace(), AVCOL_SPC_RGB);

    kavel::FFMPEGHapRenderToFilesEncoder hap;
    auto* hapParameters = new kavel::FFMPEGHapEncoderParameters();
    hap.parameters.set(hapParameters, false);
    hapParameters->numChunks.setValue(4);
    const std::pair<int64_t, const char*> hapFormats[] = {{kavel::FFMPEGHapProfile::hap, "hap"},
                                                          {kavel::FFMPEGHapProfile::hapAlpha, "hap_alpha"},
                                                          {kavel::FFMPEGHapProfile::hapQ, "hap_q"}};
    for (const auto& [profile, name] : hapFormats)
    {
        hapParameters->profile.setValue(profile);
        EXPECT_EQ(optionsOf(hap.getCodecOptions()), (Options{{"format", name}, {"chunks", "4"}}));
    }
    EXPECT_EQ(hap.getAVPixelFormat(), AV_PIX_FMT_RGBA);

    // The bit rate goes to the codecs only when there is one.
    kavel::FFMPEGQuicktimeMJPEGRenderToFilesEncoder mjpeg;
    kavel::FFMPEGWMVRenderToFilesEncoder wmv;
    kavel::FFMPEGOpenH264RenderToFilesEncoder h264;
    auto* mjpegParameters = new kavel::FFMPEGQuicktimeMJPEGEncoderParameters();
    auto* wmvParameters = new kavel::FFMPEGWMVEncoderParameters();
    auto* h264Parameters = new kavel::H264EncoderParameters();
    mjpeg.parameters.set(mjpegParameters, false);
    wmv.parameters.set(wmvParameters, false);
    h264.parameters.set(h264Parameters, false);
    const std::pair<kavel::FFMPEGCodecRenderToFilesEncoder*, kavel::EncoderParametersWithBitrate*> withBitrate[] = {
        {&mjpeg, mjpegParameters}, {&wmv, wmvParameters}, {&h264, h264Parameters}};
    for (const auto& [encoder, parameters] : withBitrate)
    {
        SCOPED_TRACE(encoder->getCodecName());
        EXPECT_EQ(optionsOf(encoder->getCodecOptions()), (Options{{"b", "40000k"}}));
        parameters->bitrate.setValue("8000");
        EXPECT_EQ(optionsOf(encoder->getCodecOptions()), (Options{{"b", "8000k"}}));
        parameters->bitrate.setValue("");
        EXPECT_EQ(encoder->getCodecOptions(), nullptr);
        EXPECT_EQ(encoder->getThreadCount(), 4);
    }
    EXPECT_EQ(mjpeg.getAVPixelFormat(), AV_PIX_FMT_YUVJ422P);
    mjpegParameters->profile.setValue(kavel::MJPEGProfile::profile444);
    EXPECT_EQ(mjpeg.getAVPixelFormat(), AV_PIX_FMT_YUVJ444P);
    EXPECT_EQ(mjpeg.getColorRange(), AVCOL_RANGE_JPEG);
    EXPECT_EQ(wmv.getContainerFormatName(), "asf");
    EXPECT_EQ(wmv.getCodecName(), "msmpeg4");
    EXPECT_EQ(h264.getContainerFormatName(), "mp4");
    EXPECT_EQ(h264.getCodecName(), "libopenh264");
    EXPECT_EQ(h264.getPixelFormat(8, 8, 25.0).getSubSampling(), graphics::PixelSubSampling::yuv420);
}

TEST_F(MovieEncoderRegistry, TheBitRateTextIsKeptInKilobits)
{
    const struct
    {
        const char* text;
        const char* kept;
    } texts[] = {
        {"40000k", "40000k"},
        {"5000", "5000k"},
        {"5000K", "5000k"},
        {"2.5M", "2500k"},
        {"2.5m", "2500k"},
        {" 800 k ", "800k"},
        {"1.5", "2k"},
        {"0", "0k"},
        {"", ""},
        {"fast", "40000k"},
        {"k", "40000k"},
        {"-5M", "40000k"},
        {"5G", "40000k"},
        {"12x", "40000k"},
        {"1e3", "40000k"},
        {".5M", "500k"},
        {"99999999999999999999M", "40000k"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(kavel::EncoderParametersWithBitrate::normaliseBitrate(t.text, "40000k"), t.kept) << t.text;

    // Set by hand: the text becomes kilobits, a text without a number keeps
    // the one before.
    const auto parameters = make<kavel::FFMPEGWMVEncoderParameters>();
    ASSERT_NE(parameters.get(), nullptr);
    for (const auto& [set, kept] : std::vector<std::pair<const char*, const char*>>{
             {"5000", "5000k"}, {"2.5M", "2500k"}, {"fast", "2500k"}, {"", ""}, {"none", ""}, {"300K", "300k"}})
    {
        parameters->bitrate.setValue(set);
        EXPECT_EQ(parameters->bitrate.getValue(), kept) << set;
    }

    // Loaded: the same reading; no number keeps the value before the load.
    for (const auto& [stored, loaded] : std::vector<std::pair<const char*, const char*>>{
             {"2.5M", "2500k"}, {"5000", "5000k"}, {"40000k", "40000k"}, {"lots", "40000k"}})
    {
        SCOPED_TRACE(stored);
        juce::String report;
        qix::ToStringExecutionContext context(&report);
        const qix::StatePtr state =
            qix::State::parse(context, "{bitrate=\"" + juce::String(stored) + "\", threadCount=6}", "test");
        ASSERT_NE(state.get(), nullptr) << report;
        const auto target = make<kavel::H264EncoderParameters>();
        ASSERT_TRUE(target->loadFromState(context, *state)) << report;
        EXPECT_EQ(target->bitrate.getValue(), loaded);
        EXPECT_EQ(target->threadCount.getValue(), 6);
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
