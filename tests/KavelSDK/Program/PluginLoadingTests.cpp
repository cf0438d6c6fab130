#include "KavelSDK/Program/PluginTestSupport.h"
#include "KavelSDK/SdkTestSupport.h"
#include "qix/ProgramTestSupport.h"

#include <KavelSDK/Device/DeviceFactory.h>
#include <KavelSDK/Program/PluginLibrary.h>

#include <qix/core/Class.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/Library.h>
#include <qix/runtime/CoreLibrary.h>

#include <platform/SharedObject.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using plugintest::TemporaryPluginFolder;
using runtime_test::RecordingView;

namespace
{
// The SDK's modules loaded, a program running, and every report of the
// current execution context recorded.
class PluginLoading : public sdktest::SdkTest
{
protected:
    void SetUp() override
    {
        SdkTest::SetUp();
        // The program's context is the one reports reach on this thread.
        ASSERT_EQ(&qix::getCurrentExecutionContext(), &program->getExecutionContext());
        program->getExecutionContext().addView(new RecordingView(events));
    }

    void TearDown() override
    {
        kavel::unloadPluginLibraries(top());
        SdkTest::TearDown();
    }

    static qix::TopLevelLibrary& top() { return qix::TopLevelLibrary::getInstance(); }

    static int numFactoriesOfClass(const juce::String& className)
    {
        const kavel::DeviceFactories& factories = kavel::DeviceFactories::getInstance();
        int count = 0;
        for (int i = 0; i < factories.getSize(); ++i)
            if (factories.get(i)->getClass()->getName() == className)
                ++count;
        return count;
    }

    // The wrappers of loaded plug-ins, by name.
    static juce::StringArray loadedPlugins()
    {
        juce::StringArray names;
        for (int i = 0; i < top().getNumSubLibraries(); ++i)
            if (dynamic_cast<kavel::DynamicallyLinkedPluginLibrary*>(top().getSubLibrary(i)) != nullptr)
                names.add(top().getSubLibrary(i)->getName());
        return names;
    }

    std::vector<juce::String> events;
};

// Hands the address it receives to the test.
class PluginLoadingExportReceiver : public kavel::ExportReceiver
{
public:
    explicit PluginLoadingExportReceiver(const juce::String& exportName) : name(exportName) {}
    juce::String getExportName() const override { return name; }
    void receiveExport(void* received) override { address = received; }

    juce::String name;
    void* address = nullptr;
};

std::vector<juce::String> expectedFileEvents(const juce::File& file, std::vector<juce::String> inside)
{
    inside.insert(inside.begin(), "enter Loading " + file.getFullPathName());
    inside.push_back("leave");
    return inside;
}
} // namespace

TEST_F(PluginLoading, AFolderLoadsEachSharedObjectInNameOrderReportingWhatFailsInTheFilesScope)
{
    TemporaryPluginFolder temporary;
    const juce::File folder = temporary.folder("Plugins");
    const juce::File a = temporary.copyPlugin("a.so", folder.getChildFile("a.so"));
    const juce::File b = temporary.copyPlugin("b.so", folder.getChildFile("b.so"));
    const juce::File c = temporary.copyPlugin("c.so", folder.getChildFile("c.so"));
    const juce::File d = folder.getChildFile("d.so");
    ASSERT_TRUE(d.replaceWithText("no shared object"));
    plugintest::setMode(d, 0644);
    // Neither candidates: another extension, a hidden file, a folder.
    temporary.copyPlugin("a.so", folder.getChildFile("a.so.txt"));
    temporary.copyPlugin("a.so", folder.getChildFile(".e.so"));
    temporary.folder("Plugins/f.so");

    // Each file is loaded through a descriptor of its own, closed again
    // before the next: a later file gets the same descriptor number, and
    // must still load its own object, not the one loaded before it.
    kavel::loadPluginDirectory(top(), folder);

    std::vector<juce::String> expected{"enter Loading kavel plugins"};
    for (const auto& file :
         {expectedFileEvents(a, {"information a: initialize"}), expectedFileEvents(b, {}),
          expectedFileEvents(c, {"error createPluginLibrary of " + c.getFullPathName() + " returned no library"})})
        expected.insert(expected.end(), file.begin(), file.end());
    ASSERT_EQ(events.size(), expected.size() + 5)
        << juce::StringArray(events.data(), (int)events.size()).joinIntoString("\n");
    EXPECT_EQ(std::vector<juce::String>(events.begin(), events.begin() + (long)expected.size()), expected);
    // The loader's own reason is told before the error.
    EXPECT_EQ(events[expected.size()], "enter Loading " + d.getFullPathName());
    EXPECT_TRUE(events[expected.size() + 1].startsWith("information ")) << events[expected.size() + 1];
    EXPECT_EQ(events[expected.size() + 2], "error Could not load dynamic library " + d.getFullPathName());
    EXPECT_EQ(events[expected.size() + 3], "leave");
    EXPECT_EQ(events[expected.size() + 4], "leave");

    EXPECT_EQ(loadedPlugins(), juce::StringArray("a.so"));
    EXPECT_EQ(plugintest::topLevelNames(top()).indexOf("a.so"), top().getNumSubLibraries() - 1);
}

TEST_F(PluginLoading, FilesAnyoneButTheUserOrRootMayHaveChangedAreRefusedWithTheirReasonAndNotLoaded)
{
    struct Case
    {
        const char* name;
        const char* reason;
        std::function<void(TemporaryPluginFolder&, const juce::File&)> make;
    };
    const Case cases[] = {
        {"group-writable", "it is writable by its group",
         [](TemporaryPluginFolder& t, const juce::File& f) { t.copyPlugin("a.so", f, 0664); }},
        {"world-writable", "it is writable by others",
         [](TemporaryPluginFolder& t, const juce::File& f) { t.copyPlugin("a.so", f, 0646); }},
        {"symbolic link", "it is a symbolic link",
         [](TemporaryPluginFolder& t, const juce::File& f) {
             const juce::File good = t.copyPlugin("a.so", t.folder("elsewhere").getChildFile("a.so"));
             ASSERT_TRUE(good.createSymbolicLink(f, true));
         }},
        {"FIFO", "it is not a regular file",
         [](TemporaryPluginFolder&, const juce::File& f) {
             ASSERT_EQ(::mkfifo(f.getFullPathName().toRawUTF8(), 0644), 0);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        events.clear();
        TemporaryPluginFolder temporary;
        const juce::File folder = temporary.folder("Plugins");
        const juce::File file = folder.getChildFile("a.so");
        c.make(temporary, file);

        kavel::loadPluginDirectory(top(), folder);

        const std::vector<juce::String> expected{
            "enter Loading kavel plugins", "enter Loading " + file.getFullPathName(),
            "error Refused to load " + file.getFullPathName() + ": " + c.reason, "leave", "leave"};
        EXPECT_EQ(events, expected);
        EXPECT_TRUE(loadedPlugins().isEmpty());
        EXPECT_EQ(qix::findClass("PluginTestDeviceFactory"), nullptr);
    }
}

TEST_F(PluginLoading, AFileOrFolderOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    TemporaryPluginFolder temporary;
    const juce::File folder = temporary.folder("Plugins");
    const juce::File file = temporary.copyPlugin("a.so", folder.getChildFile("a.so"));
    ASSERT_EQ(::chown(file.getFullPathName().toRawUTF8(), 54321, 54321), 0);
    kavel::loadPluginDirectory(top(), folder);
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[2], "error Refused to load " + file.getFullPathName()
                             + ": it is owned by user 54321, neither the user running the program nor root");
    EXPECT_TRUE(loadedPlugins().isEmpty());

    events.clear();
    ASSERT_EQ(::chown(folder.getFullPathName().toRawUTF8(), 54321, 54321), 0);
    kavel::loadPluginDirectory(top(), folder);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1], "error Refused to load plug-ins from " + folder.getFullPathName()
                             + ": it is owned by user 54321, neither the user running the program nor root");
}

TEST_F(PluginLoading, AFolderThatIsMissingOrThatOthersMayChangeLoadsNothing)
{
    TemporaryPluginFolder temporary;
    // Plug-ins beside where the folder would be, and in an ancestor's folder
    // of that name, are none of the folder's.
    const juce::File ancestorsFolder = temporary.folder("Plugins");
    temporary.copyPlugin("a.so", ancestorsFolder.getChildFile("a.so"));
    const juce::File bin = temporary.folder("bin");
    temporary.copyPlugin("a.so", bin.getChildFile("a.so"));
    kavel::loadPluginDirectory(top(), bin.getChildFile("Plugins"));
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(loadedPlugins().isEmpty());

    const juce::File groupWritable = temporary.folder("bin/Plugins", 0775);
    temporary.copyPlugin("a.so", groupWritable.getChildFile("a.so"));
    kavel::loadPluginDirectory(top(), groupWritable);
    const std::vector<juce::String> expected{"enter Loading kavel plugins",
                                             "error Refused to load plug-ins from " + groupWritable.getFullPathName()
                                                 + ": it is writable by its group",
                                             "leave"};
    EXPECT_EQ(events, expected);
    EXPECT_TRUE(loadedPlugins().isEmpty());

    events.clear();
    const juce::File linked = bin.getChildFile("Linked");
    ASSERT_TRUE(temporary.folder("real").createSymbolicLink(linked, true));
    kavel::loadPluginDirectory(top(), linked);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1], "error Refused to load plug-ins from " + linked.getFullPathName() + ": it is a symbolic link");
}

TEST_F(PluginLoading, ALoadedPluginsClassesAndFactoryLiveExactlyWhileItIsLoaded)
{
    juce::String message;
    ASSERT_TRUE(kavel::loadDynamicallyLinkedPlugin(top(), plugintest::builtPlugin("a.so"), message)) << message;
    EXPECT_TRUE(message.isEmpty());

    kavel::DynamicallyLinkedPluginLibrary* wrapper = kavel::findDynamicallyLinkedPlugin(top(), "a");
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->getName(), "a.so");
    EXPECT_EQ(kavel::findDynamicallyLinkedPlugin(top(), "a.so"), nullptr);
    EXPECT_EQ(kavel::findDynamicallyLinkedPlugin(top(), "b"), nullptr);
    ASSERT_EQ(wrapper->getNumSubLibraries(), 1);
    EXPECT_EQ(wrapper->getSubLibrary(0)->getName(), "PluginTest");
    EXPECT_EQ(wrapper->getPluginLibrary(), wrapper->getSubLibrary(0));

    // The plug-in's classes joined the one registry of the process, and its
    // factory the one set of device factories.
    ASSERT_NE(qix::findClass("PluginTestDocument"), nullptr);
    EXPECT_EQ(qix::findClass("PluginTestDeviceFactory")->getBaseClass(), qix::findClass("SingleDeviceFactory"));
    EXPECT_EQ(numFactoriesOfClass("PluginTestDeviceFactory"), 1);
    qix::Ref<qix::Object> made = qix::findClass("PluginTestDocument")->createObject();
    EXPECT_NE(made.get(), nullptr);
    made = nullptr;

    PluginLoadingExportReceiver answer("pluginTestAnswer");
    ASSERT_TRUE(wrapper->resolveExport(answer));
    EXPECT_EQ(reinterpret_cast<int (*)()>(answer.address)(), 42);
    PluginLoadingExportReceiver missing("noSuchExport");
    EXPECT_FALSE(wrapper->resolveExport(missing));
    EXPECT_EQ(missing.address, nullptr);

    events.clear();
    kavel::unloadPluginLibraries(top());
    EXPECT_EQ(events, std::vector<juce::String>{"information a: deinitialize"});
    EXPECT_EQ(kavel::findDynamicallyLinkedPlugin(top(), "a"), nullptr);
    EXPECT_EQ(qix::findClass("PluginTestDocument"), nullptr);
    EXPECT_EQ(qix::findClass("PluginTestDeviceFactory"), nullptr);
    EXPECT_EQ(numFactoriesOfClass("PluginTestDeviceFactory"), 0);
}

TEST_F(PluginLoading, UnloadingTakesTheLoadedPluginsFirstThenTheBuiltInOnesInListOrder)
{
    top().addSubLibrary(new plugintest::RecordingPlugin("First"));
    top().addSubLibrary(new plugintest::PlainRegistry());
    juce::String message;
    ASSERT_TRUE(kavel::loadDynamicallyLinkedPlugin(top(), plugintest::builtPlugin("a.so"), message)) << message;
    top().addSubLibrary(new plugintest::RecordingPlugin("Second"));

    events.clear();
    kavel::unloadPluginLibraries(top());

    const std::vector<juce::String> expected{"information a: deinitialize", "information First: deinitialize",
                                             "information Second: deinitialize"};
    EXPECT_EQ(events, expected);
    const juce::StringArray names = plugintest::topLevelNames(top());
    EXPECT_FALSE(names.contains("First") || names.contains("Second") || names.contains("a.so"));
    EXPECT_TRUE(names.contains("Plain"));
    top().removeSubLibrary("Plain");
}

TEST_F(PluginLoading, GraphicsHooksReachEveryPluginInListOrderAndAWrapperOnlyWhileItsPluginLives)
{
    top().addSubLibrary(new plugintest::RecordingPlugin("First"));
    top().addSubLibrary(new plugintest::PlainRegistry());
    juce::String message;
    ASSERT_TRUE(kavel::loadDynamicallyLinkedPlugin(top(), plugintest::builtPlugin("a.so"), message)) << message;
    top().addSubLibrary(new plugintest::RecordingPlugin("Second"));

    events.clear();
    kavel::initializeGraphicsOfPlugins(top(), nullptr);
    kavel::deinitializeGraphicsOfPlugins(top(), nullptr);
    const std::vector<juce::String> expected{
        "information First: initializeGraphics",  "information a: initializeGraphics",
        "information Second: initializeGraphics", "information First: deinitializeGraphics",
        "information a: deinitializeGraphics",    "information Second: deinitializeGraphics"};
    EXPECT_EQ(events, expected);

    // A wrapper whose plug-in is gone forwards nothing.
    kavel::findDynamicallyLinkedPlugin(top(), "a")->unload();
    events.clear();
    kavel::initializeGraphicsOfPlugins(top(), nullptr);
    const std::vector<juce::String> afterUnload{"information First: initializeGraphics",
                                                "information Second: initializeGraphics"};
    EXPECT_EQ(events, afterUnload);
    top().removeSubLibrary("Plain");
}

TEST_F(PluginLoading, AWrapperUnloadedAndThenDestroyedClosesItsSharedObjectOnce)
{
    // A second opening of the same object: closing the wrapper's twice
    // would take this one's away and unmap the code it still calls.
    const platform::SharedObjectOpening held =
        platform::openTrustedSharedObject(plugintest::builtPlugin("a.so").getFullPathName().toStdString());
    ASSERT_NE(held.handle, nullptr) << held.refusal << held.loaderError;

    auto* wrapper = new kavel::DynamicallyLinkedPluginLibrary();
    juce::String message;
    ASSERT_TRUE(wrapper->load(plugintest::builtPlugin("a.so"), message)) << message;
    EXPECT_TRUE(wrapper->isLoaded());
    wrapper->unload();
    EXPECT_FALSE(wrapper->isLoaded());
    EXPECT_EQ(wrapper->getNumSubLibraries(), 0);
    wrapper->unload();
    delete wrapper;

    auto* create = reinterpret_cast<kavel::CreatePluginLibraryFunction>(
        platform::findSharedObjectSymbol(held.handle, "createPluginLibrary"));
    ASSERT_NE(create, nullptr);
    kavel::PluginLibrary* again = create();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getName(), "PluginTest");
    delete again;
    platform::closeSharedObject(held.handle);
}

TEST_F(PluginLoading, ASharedObjectWithoutAPluginOrWithAnEmptyFactoryAddsNoWrapper)
{
    struct Case
    {
        const char* file;
        bool loads;
        bool reported;
    };
    const Case cases[] = {{"b.so", true, false}, {"c.so", false, true}, {"missing.so", false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        juce::String message;
        EXPECT_EQ(kavel::loadDynamicallyLinkedPlugin(top(), plugintest::builtPlugin(c.file), message), c.loads);
        EXPECT_EQ(message.isNotEmpty(), c.reported) << message;
        EXPECT_TRUE(loadedPlugins().isEmpty());
    }
    juce::String message;
    kavel::loadDynamicallyLinkedPlugin(top(), plugintest::builtPlugin("missing.so"), message);
    EXPECT_EQ(message, "Could not load dynamic library " + plugintest::builtPlugin("missing.so").getFullPathName());
}

TEST_F(PluginLoading, AWrapperCreatedByNameHoldsNoFile)
{
    qix::Class* c = qix::findClass("DynamicallyLinkedPluginLibrary");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getBaseClass(), qix::findClass("Library"));
    EXPECT_FALSE(c->isAbstract());
    qix::Ref<qix::Object> made = c->createObject();
    auto* wrapper = dynamic_cast<kavel::DynamicallyLinkedPluginLibrary*>(made.get());
    ASSERT_NE(wrapper, nullptr);
    EXPECT_FALSE(wrapper->isLoaded());
    EXPECT_EQ(wrapper->getFile(), juce::File());
    EXPECT_EQ(wrapper->getNumSubLibraries(), 0);
    EXPECT_EQ(wrapper->getPluginLibrary(), nullptr);
    PluginLoadingExportReceiver receiver("createPluginLibrary");
    EXPECT_FALSE(wrapper->resolveExport(receiver));
}
} // namespace KAVEL_TEST_UNIT
} // namespace
