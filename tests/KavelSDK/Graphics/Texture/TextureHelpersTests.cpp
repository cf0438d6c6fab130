// The helpers textures carry for the graphics outputs: collected only while
// the rendering service of the calling thread has its switch on, forwarded by
// the sampler textures to the host they are redirected to, and moved along by
// the decorators.

#include "KavelSDK/WholeStartTestSupport.h"
#include "qix/ServiceTestSupport.h"

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Graphics/Texture/SamplerTexture.h>
#include <KavelSDK/Graphics/Texture/Texture.h>

#include <qix/core/ThreadId.h>
#include <qix/runtime/Service.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// What a host was asked, for the redirect checks.
class TextureHelpersRecordingHost : public kavel::HelpersHost
{
public:
    void addHelper(kavel::Element&) override { calls.add("addHelper"); }
    void addHelpersFrom(kavel::HelpersHost*) override { calls.add("addHelpersFrom"); }
    void clearHelpers() override { calls.add("clearHelpers"); }
    const std::vector<kavel::HelperRecord>& getHelpers() const override
    {
        calls.add("getHelpers");
        return records;
    }
    mutable juce::StringArray calls;
    std::vector<kavel::HelperRecord> records;
};

// The rendering service on the test thread, started whole once for the suite.
class TextureBaseHelpersTest : public sdktest::SharedWholeStart<sdktest::SdkTest>
{
protected:
    void SetUp() override
    {
        SharedWholeStart::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NE(program->rendering(), nullptr);
        ASSERT_TRUE(kavel::isRenderingServiceThread());
    }

    void giveBack() override { collect(false); }

    void collect(bool on) { program->rendering()->setCollectHelpers(on); }

    static std::vector<const qix::Object*> elementsOf(const kavel::HelpersHost& host)
    {
        std::vector<const qix::Object*> found;
        for (const kavel::HelperRecord& record : host.getHelpers())
            found.push_back(record.element.get());
        return found;
    }

    // A host with records of the two elements.
    static void fill(kavel::Texture& host, kavel::Element& a, kavel::Element& b)
    {
        host.addHelper(a);
        host.addHelper(b);
    }
};
} // namespace

TEST_F(TextureBaseHelpersTest, NothingIsCollectedWhileTheSwitchIsOff)
{
    EXPECT_FALSE(program->rendering()->isCollectingHelpers()) << "off at construction";
    EXPECT_FALSE(kavel::isCollectingHelpers());
    kavel::Element element;
    kavel::HelpersTexture source;
    collect(true);
    source.addHelper(element);
    ASSERT_EQ(source.getHelpers().size(), 1u);

    collect(false);
    kavel::HelpersTexture texture;
    texture.addHelper(element);
    texture.addHelpersFrom(&source);
    texture.addHelpersFromInside(&source, &element);
    EXPECT_TRUE(texture.getHelpers().empty());
    // Clearing needs no switch.
    source.clearHelpers();
    EXPECT_TRUE(source.getHelpers().empty());
}

TEST_F(TextureBaseHelpersTest, RecordsCarryIdentityMatricesOutsideTheCamera)
{
    collect(true);
    EXPECT_TRUE(kavel::isCollectingHelpers());
    kavel::Element a, b;
    kavel::HelpersTexture source;
    fill(source, a, b);
    kavel::HelpersTexture texture;
    texture.addHelpersFrom(&source);
    texture.addHelpersFrom(nullptr);
    EXPECT_EQ(elementsOf(texture), (std::vector<const qix::Object*>{&a, &b}));
    for (const kavel::HelperRecord& record : texture.getHelpers())
    {
        EXPECT_EQ(record.matrices.window, glm::mat4(1.0f));
        EXPECT_EQ(record.matrices.projection, glm::mat4(1.0f));
        EXPECT_EQ(record.matrices.view, glm::mat4(1.0f));
        EXPECT_EQ(record.matrices.model, glm::mat4(1.0f));
        EXPECT_FALSE(record.matrices.insideCamera);
    }
    // A host copying its own records doubles them.
    texture.addHelpersFrom(&texture);
    EXPECT_EQ(texture.getHelpers().size(), 4u);
}

TEST_F(TextureBaseHelpersTest, FromInsideKeepsTheOwnerAndWhatLiesInIt)
{
    collect(true);
    kavel::Element owner, outside;
    kavel::Element* inside = new kavel::Element();
    kavel::Element* deeper = new kavel::Element();
    qix::Ref<kavel::Element> keepInside(inside), keepDeeper(deeper);
    inside->setOwner(&owner);
    deeper->setOwner(inside);
    kavel::HelpersTexture source;
    source.addHelper(outside);
    source.addHelper(*deeper);
    source.addHelper(owner);
    source.addHelper(*inside);
    kavel::HelpersTexture texture;
    texture.addHelpersFromInside(&source, &owner);
    EXPECT_EQ(elementsOf(texture), (std::vector<const qix::Object*>{deeper, &owner, inside}));
    kavel::HelpersTexture none;
    none.addHelpersFromInside(&source, nullptr);
    EXPECT_TRUE(none.getHelpers().empty());
    deeper->setOwner(nullptr);
    inside->setOwner(nullptr);
}

TEST_F(TextureBaseHelpersTest, SamplerTexturesForwardToTheirRedirectedHost)
{
    collect(true);
    kavel::Element element;
    kavel::HelpersTexture other;
    TextureHelpersRecordingHost host;
    kavel::Sampler2dTexture sampler2d;
    kavel::SamplerRectangleTexture rectangle;
    kavel::OwnedImageTexture image;
    for (kavel::Texture* texture : std::initializer_list<kavel::Texture*>{&sampler2d, &rectangle, &image})
    {
        SCOPED_TRACE(texture->getClassName());
        host.calls.clear();
        // Without a redirect, the texture keeps them itself.
        texture->addHelper(element);
        EXPECT_EQ(texture->getHelpers().size(), 1u);
        texture->clearHelpers();

        if (auto* s = dynamic_cast<kavel::Sampler2dTexture*>(texture))
            s->redirectedHelpersHost = &host;
        else
            static_cast<kavel::SamplerRectangleTexture*>(texture)->redirectedHelpersHost = &host;
        texture->addHelper(element);
        texture->addHelpersFrom(&other);
        texture->clearHelpers();
        EXPECT_EQ(&texture->getHelpers(), &host.records);
        EXPECT_EQ(host.calls, juce::StringArray({"addHelper", "addHelpersFrom", "clearHelpers", "getHelpers"}));
    }

    // A copy keeps the redirect.
    qix::Ref<qix::Object> copy(sampler2d.clone());
    auto* copied = dynamic_cast<kavel::Sampler2dTexture*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->redirectedHelpersHost, &host);
    qix::Ref<qix::Object> rectangleCopy(rectangle.clone());
    auto* copiedRectangle = dynamic_cast<kavel::SamplerRectangleTexture*>(rectangleCopy.get());
    ASSERT_NE(copiedRectangle, nullptr);
    EXPECT_EQ(copiedRectangle->redirectedHelpersHost, &host);
    kavel::Sampler2dTexture assigned;
    sampler2d.copyTo(assigned);
    EXPECT_EQ(assigned.redirectedHelpersHost, &host);
}

TEST_F(TextureBaseHelpersTest, DecoratingClearsSetsAndCopiesHelpersWhenAsked)
{
    collect(true);
    kavel::Element a, b, c;
    kavel::HelpersTexture decorated;
    fill(decorated, a, b);

    struct Case
    {
        const char* what;
        bool withTexture;
        bool copyHelpers;
        std::vector<const qix::Object*> helpers;
    };
    const Case cases[] = {
        {"copied", true, true, {&a, &b}},
        {"not asked", true, false, {}},
        {"no texture", false, true, {}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        kavel::HelpersTexture texture;
        texture.addHelper(c);
        texture.setDecoratedTexture(test.withTexture ? &decorated : nullptr, test.copyHelpers);
        EXPECT_EQ(texture.texture.get(), test.withTexture ? &decorated : nullptr);
        EXPECT_EQ(elementsOf(texture), test.helpers);

        kavel::HelpersTextureWithOpacity withOpacity;
        withOpacity.addHelper(c);
        withOpacity.setDecoratedTextureWithOpacity(test.withTexture ? &decorated : nullptr, 0.25, test.copyHelpers);
        EXPECT_EQ(withOpacity.opacity.getValue(), 0.25);
        EXPECT_EQ(elementsOf(withOpacity), test.helpers);
    }

    struct Clamp
    {
        double given, kept;
    };
    for (const Clamp clamp : {Clamp{1.5, 1.0}, Clamp{-0.5, 0.0}, Clamp{0.75, 0.75}})
    {
        kavel::HelpersTextureWithOpacity withOpacity;
        withOpacity.setDecoratedTextureWithOpacity(&decorated, clamp.given, false);
        EXPECT_EQ(withOpacity.opacity.getValue(), clamp.kept) << clamp.given;
    }
}

TEST_F(TextureBaseHelpersTest, OtherThreadsReadTheirOwnServicesSwitch)
{
    collect(true);
    kavel::Element element;
    kavel::HelpersTexture source;
    source.addHelper(element);
    ASSERT_EQ(source.getHelpers().size(), 1u);

    // What each thread does with the textures: every operation but clearing.
    auto tryEverything = [&](kavel::HelpersTexture& texture, std::atomic<bool>& switchSeen) {
        switchSeen = kavel::isCollectingHelpers();
        texture.addHelper(element);
        texture.addHelpersFrom(&source);
        texture.addHelpersFromInside(&source, &element);
    };

    // Another service, on its own thread: the program's data service.
    qix::Service* data = program->getServiceByName("data");
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(servicetest::eventually([&] { return data->getServiceThreadId() != qix::invalidThreadId; }));
    kavel::HelpersTexture onService;
    std::atomic<bool> serviceSwitch{true};
    std::atomic<bool> onItsThread{false};
    data->runOnServiceThread([&] {
        onItsThread = qix::getCurrentService() == data;
        tryEverything(onService, serviceSwitch);
    });
    EXPECT_TRUE(onItsThread);
    EXPECT_FALSE(serviceSwitch);
    EXPECT_TRUE(onService.getHelpers().empty());

    // A thread of no service.
    kavel::HelpersTexture onThread;
    std::atomic<bool> threadSwitch{true};
    std::atomic<bool> done{false};
    std::thread bare([&] {
        tryEverything(onThread, threadSwitch);
        done = true;
    });
    EXPECT_TRUE(servicetest::eventually([&] { return done.load(); }));
    bare.join();
    EXPECT_FALSE(threadSwitch);
    EXPECT_TRUE(onThread.getHelpers().empty());

    // The rendering thread still collects.
    kavel::HelpersTexture here;
    std::atomic<bool> hereSwitch{false};
    tryEverything(here, hereSwitch);
    EXPECT_TRUE(hereSwitch);
    EXPECT_EQ(here.getHelpers().size(), 3u);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
