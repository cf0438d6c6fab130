#pragma once

// The test plug-ins the tree builds into the folder "Plugins" beside the test
// programs ("a.so" a plug-in, "b.so" no plug-in, "c.so" a factory that makes
// none), and temporary plug-in folders made of them.

#include <KavelSDK/Program/PluginLibrary.h>

#include <qix/core/ExecutionContext.h>

#include <platform/Process.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <vector>

namespace plugintest
{
// The folder the build put the test plug-ins in.
inline juce::File builtPluginsFolder()
{
    return juce::File(juce::String(platform::getExecutableDirectory())).getChildFile("Plugins");
}

inline juce::File builtPlugin(const juce::String& name)
{
    return builtPluginsFolder().getChildFile(name);
}

inline void setMode(const juce::File& file, mode_t mode)
{
    ASSERT_EQ(::chmod(file.getFullPathName().toRawUTF8(), mode), 0) << file.getFullPathName();
}

// A temporary folder, owner-writable only, removed with what it holds.
class TemporaryPluginFolder
{
public:
    TemporaryPluginFolder()
    {
        root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getChildFile("kavel-plugins-" + juce::String::toHexString(juce::Random().nextInt64()));
        root.createDirectory();
        setMode(root, 0755);
    }
    ~TemporaryPluginFolder() { root.deleteRecursively(false); }

    TemporaryPluginFolder(const TemporaryPluginFolder&) = delete;
    TemporaryPluginFolder& operator=(const TemporaryPluginFolder&) = delete;

    // A folder under the root, made with the mode.
    juce::File folder(const juce::String& path, mode_t mode = 0755) const
    {
        const juce::File made = root.getChildFile(path);
        made.createDirectory();
        setMode(made, mode);
        return made;
    }

    // A copy of a built test plug-in under another name, with the mode.
    juce::File copyPlugin(const juce::String& builtName, const juce::File& target, mode_t mode = 0644) const
    {
        EXPECT_TRUE(builtPlugin(builtName).copyFileTo(target)) << builtName;
        setMode(target, mode);
        return target;
    }

    juce::File root;
};

// A built-in plug-in that tells the current execution context when its hooks
// run, as the test plug-in "a.so" does.
class RecordingPlugin : public kavel::PluginLibrary
{
public:
    explicit RecordingPlugin(const juce::String& pluginName) : name(pluginName) {}

    juce::String getName() const override { return name; }
    void initialize() override { report("initialize"); }
    void deinitialize() override { report("deinitialize"); }
    void initializeGraphics(graphics::GraphicsContext* /*context*/) override { report("initializeGraphics"); }
    void deinitializeGraphics(graphics::GraphicsContext* /*context*/) override { report("deinitializeGraphics"); }

private:
    juce::String name;

    void report(const char* hook) const { qix::getCurrentExecutionContext().information(name + ": " + hook); }
};

// A registry that is no plug-in.
class PlainRegistry : public qix::Library
{
public:
    juce::String getName() const override { return "Plain"; }
};

// The names of the top-level library's registries, in list order.
inline juce::StringArray topLevelNames(const qix::Library& topLevel)
{
    juce::StringArray names;
    for (int i = 0; i < topLevel.getNumSubLibraries(); ++i)
        names.add(topLevel.getSubLibrary(i)->getName());
    return names;
}
} // namespace plugintest
