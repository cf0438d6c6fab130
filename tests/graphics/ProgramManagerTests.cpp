#include "FakeGL.h"
#include "GLContextTestSupport.h"
#include "qix/ProgramTestSupport.h"

#include <graphics/GLFunctions.h>
#include <graphics/GLProgramBinaryCache.h>
#include <graphics/GLProgramManager.h>
#include <graphics/GLXGraphicsSystem.h>
#include <graphics/GraphicsConfiguration.h>
#include <graphics/NativeGraphicsContext.h>
#include <graphics/X11GraphicsWindow.h>

#include <qix/containers/MemoryBlockDescription.h>
#include <qix/runtime/Program.h>
#include <qix/core/State.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace graphics;
using namespace graphicstest;

namespace
{
ShaderInterface testInterface()
{
    ShaderInterface interface;
    interface.vertexAttributes = {{"position", 3, {0, 0, 0, 1}}, {"unbound", -1, {}}};
    interface.fragmentOutputs = {{"color", 0, {}}};
    return interface;
}

GLSLProgramSource tintProgram()
{
    GLSLProgramSource source;
    source.name = "tint";
    source.vertex = "#version 330\nin vec4 position;\nvoid main() { gl_Position = position; }\n";
    source.fragment = "#version 330\nout vec4 color;\nuniform vec4 tint;\nvoid main() { color = tint; }\n";
    return source;
}

// --- the file format, without OpenGL -------------------------------------------------------------

ProgramBinary sampleBinary()
{
    ProgramBinary binary;
    binary.format = 0x8741;
    for (int i = 0; i < 300; ++i)
        binary.bytes.push_back(static_cast<uint8_t>(i * 7));
    return binary;
}

TEST(ProgramBinaryFile, AWholeFileForItsKeyReadsBack)
{
    const ProgramBinary binary = sampleBinary();
    const juce::MemoryBlock file = GLProgramBinaryCache::encode("driver\nprogram", binary);
    ProgramBinary read;
    juce::String refusal;
    ASSERT_TRUE(GLProgramBinaryCache::decode(file.getData(), file.getSize(), "driver\nprogram", read, refusal))
        << refusal;
    EXPECT_EQ(read.format, binary.format);
    EXPECT_EQ(read.bytes, binary.bytes);
}

TEST(ProgramBinaryFile, DamagedOrForeignFilesAreRefused)
{
    const juce::String key = "Mesa\nllvmpipe\n4.5\nvertex 10\nvoid main()";
    const juce::MemoryBlock whole = GLProgramBinaryCache::encode(key, sampleBinary());
    const size_t keyStart = 32, binaryStart = 32 + static_cast<size_t>(key.getNumBytesAsUTF8());
    const struct
    {
        const char* label;
        std::function<juce::MemoryBlock()> damage;
        juce::String key;
        const char* refusal;
    } cases[] = {
        {"empty", [] { return juce::MemoryBlock(); }, key, "not a program binary file"},
        {"header cut", [&] { return juce::MemoryBlock(whole.getData(), 20); }, key, "not a program binary file"},
        {"other magic",
         [&] {
             juce::MemoryBlock b = whole;
             b[0] = 'X';
             return b;
         },
         key, "not a program binary file"},
        {"truncated binary", [&] { return juce::MemoryBlock(whole.getData(), whole.getSize() - 1); }, key,
         "its length does not match"},
        {"bytes appended",
         [&] {
             juce::MemoryBlock b = whole;
             b.append("x", 1);
             return b;
         },
         key, "its length does not match"},
        {"huge key length",
         [&] {
             juce::MemoryBlock b = whole;
             b[12] = b[13] = b[14] = b[15] = static_cast<char>(0xFF);
             return b;
         },
         key, "its length does not match"},
        {"huge binary length",
         [&] {
             juce::MemoryBlock b = whole;
             for (int i = 16; i < 24; ++i)
                 b[static_cast<size_t>(i)] = static_cast<char>(0xFF);
             return b;
         },
         key, "its length does not match"},
        {"flipped key byte",
         [&] {
             juce::MemoryBlock b = whole;
             b[keyStart + 2] = static_cast<char>(b[keyStart + 2] ^ 0x20);
             return b;
         },
         key, "made for another program or driver"},
        {"another driver", [&] { return whole; }, "Mesa\nllvmpipe\n4.6\nvertex 10\nvoid main()",
         "made for another program or driver"},
        {"flipped binary byte",
         [&] {
             juce::MemoryBlock b = whole;
             b[binaryStart + 100] = static_cast<char>(b[binaryStart + 100] ^ 0x01);
             return b;
         },
         key, "its checksum does not match"},
        {"flipped checksum byte",
         [&] {
             juce::MemoryBlock b = whole;
             b[24] = static_cast<char>(b[24] ^ 0x80);
             return b;
         },
         key, "its checksum does not match"},
    };
    for (const auto& c : cases)
    {
        const juce::MemoryBlock file = c.damage();
        ProgramBinary read;
        juce::String refusal;
        EXPECT_FALSE(GLProgramBinaryCache::decode(file.getData(), file.getSize(), c.key, read, refusal)) << c.label;
        EXPECT_EQ(refusal, juce::String(c.refusal)) << c.label;
        EXPECT_TRUE(read.bytes.empty()) << c.label;
    }
}

// --- when the binary cache is used, on a fake driver ------------------------------------------------

TEST(ProgramBinaryCacheChoice, TheCacheNeedsTheSettingTheDriverAndAProgram)
{
    const struct
    {
        const char* label;
        bool useShaderCache;
        bool extension;
        GLint formats;
        bool withProgram;
        bool cached;
    } cases[] = {
        {"everything", true, true, 1, true, true},     {"setting off", false, true, 1, true, false},
        {"no extension", true, false, 1, true, false}, {"no binary format", true, true, 0, true, false},
        {"no program", true, true, 1, false, false},
    };
    qix::initializeCoreLibraries();
    qix::TopLevelLibrary::getInstance().addSubLibrary(createGraphicsLibrary());
    for (const auto& c : cases)
    {
        runtime_test::TemporaryDataHome home;
        FakeGL fake;
        if (c.extension)
            fake.extensions.insert("GL_ARB_get_program_binary");
        fake.integers[GL_NUM_PROGRAM_BINARY_FORMATS] = {c.formats};
        GLFunctions table(fake.entries);
        std::unique_ptr<qix::Program> program;
        if (c.withProgram)
            program = std::make_unique<qix::Program>("Program Cache Choice");
        {
            GraphicsContextConfiguration configuration;
            configuration.useShaderCache.setValue(c.useShaderCache, false);
            GLProgramManager manager([&] { return &table; }, testInterface(), &configuration);
            qix::ExecutionContext context;
            EXPECT_TRUE(manager.initialize(context)) << c.label;
            EXPECT_EQ(manager.usesBinaryCache(), c.cached) << c.label;
            EXPECT_EQ(manager.getBinaryCache(), nullptr) << c.label << ": nothing is prepared before a build";
            EXPECT_FALSE(home.directory.getChildFile("Program Cache Choice/shaders").exists())
                << c.label << ": no folder is made before a program is built";
            EXPECT_EQ(manager.getDriverIdentity(), "Mesa\n\n") << c.label;
        }
    }
    qix::TopLevelLibrary::getInstance().releasePrototypes();
    qix::shutdownCoreLibraries();
}

// --- real programs on a real context ------------------------------------------------------------

class ProgramManagerTest : public graphicstest::CurrentWindowTest
{
protected:
    void SetUp() override
    {
        CurrentWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        home = std::make_unique<runtime_test::TemporaryDataHome>();
        program = std::make_unique<qix::Program>("Program Manager Test");
        context.addView(new Messages(errors, warnings));
    }

    void TearDown() override
    {
        managers.clear();
        closeWindow();
        program.reset();
        home.reset();
        GraphicsTest::TearDown();
    }

    GLProgramManager& makeManager()
    {
        managers.push_back(std::make_unique<GLProgramManager>([this] { return gl; }, testInterface(), &configuration));
        GLProgramManager& manager = *managers.back();
        EXPECT_TRUE(manager.initialize(context));
        return manager;
    }

    juce::File shadersDirectory() const { return home->directory.getChildFile("Program Manager Test/shaders"); }

    juce::Array<juce::File> cacheFiles() const
    {
        return shadersDirectory().findChildFiles(juce::File::findFiles, false, "*");
    }

    // The program draws: no error when it is current and its uniform is set.
    void expectUsable(const GLProgram& linked)
    {
        gl->drainErrors();
        gl->useProgram(linked.getName());
        const GLint tint = gl->getUniformLocation(linked.getName(), "tint");
        EXPECT_GE(tint, 0);
        gl->uniform4f(tint, 1.0f, 0.5f, 0.25f, 1.0f);
        EXPECT_EQ(gl->getAttribLocation(linked.getName(), "position"), 3) << "the interface's location";
        EXPECT_EQ(gl->getFragDataLocation(linked.getName(), "color"), 0);
        EXPECT_FALSE(gl->hasErrorQueued(GL_INVALID_OPERATION)) << "the uniform reached a linked, current program";
        gl->useProgram(0);
    }

    bool programBinaries() { return gl->hasProgramBinary(); }

    std::unique_ptr<runtime_test::TemporaryDataHome> home;
    std::unique_ptr<qix::Program> program;
    GraphicsContextConfiguration configuration;
    std::vector<std::unique_ptr<GLProgramManager>> managers;
};
} // namespace

TEST_F(ProgramManagerTest, APlainProgramCompilesLinksAndIsBoundOnce)
{
    GLProgramManager& manager = makeManager();
    const GLProgramPtr linked = manager.getProgram(tintProgram(), context);
    ASSERT_NE(linked, nullptr) << errors.joinIntoString("\n");
    EXPECT_NE(linked->getName(), 0u);
    EXPECT_TRUE(errors.isEmpty()) << errors.joinIntoString("\n");
    EXPECT_EQ(manager.getProgram(tintProgram(), context), linked) << "the same source gives the same program";
    EXPECT_EQ(manager.getNumPrograms(), 1);
    expectUsable(*linked);

    bool changed = false;
    EXPECT_TRUE(manager.bindProgram(*linked, changed));
    EXPECT_TRUE(changed);
    EXPECT_TRUE(manager.bindProgram(*linked, changed));
    EXPECT_FALSE(changed) << "already current";
    GLint current = 0;
    gl->getIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<GLuint>(current), linked->getName());

    manager.deinitialize(context);
    gl->getIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0) << "deinitialising leaves no program current";
    EXPECT_EQ(manager.getNumPrograms(), 0);
}

TEST_F(ProgramManagerTest, CompileAndLinkFailuresAreReportedWithTheDriversLog)
{
    const struct
    {
        const char* label;
        std::function<void(GLSLProgramSource&)> change;
        const char* firstError;
    } cases[] = {
        {"vertex syntax",
         [](GLSLProgramSource& s) { s.vertex = "#version 330\nvoid main() { gl_Position = vec4(1.0) }\n"; },
         "Could not compile the vertex shader of the program \"broken\""},
        {"fragment unknown name",
         [](GLSLProgramSource& s) { s.fragment = "#version 330\nout vec4 color;\nvoid main() { color = nothing; }\n"; },
         "Could not compile the fragment shader of the program \"broken\""},
        {"geometry syntax",
         [](GLSLProgramSource& s) { s.geometry = "#version 330\nlayout(points) in;\nvoid main( {}\n"; },
         "Could not compile the geometry shader of the program \"broken\""},
        {"no fragment main",
         [](GLSLProgramSource& s) {
             s.fragment = "#version 330\nout vec4 color;\nvoid notMain() { color = vec4(1.0); }\n";
         },
         "Could not link the program \"broken\""},
        {"no stage at all",
         [](GLSLProgramSource& s) {
             s.vertex = {};
             s.fragment = {};
         },
         "The program \"broken\" has no shader"},
    };
    GLProgramManager& manager = makeManager();
    for (const auto& c : cases)
    {
        errors.clear();
        GLSLProgramSource source = tintProgram();
        source.name = "broken";
        c.change(source);
        EXPECT_EQ(manager.getProgram(source, context), nullptr) << c.label;
        ASSERT_FALSE(errors.isEmpty()) << c.label;
        EXPECT_EQ(errors[0], c.firstError) << c.label;
        if (juce::String(c.label) != "no stage at all")
        {
            EXPECT_GE(errors.size(), 2) << c.label << ": the driver's log follows";
        }
        EXPECT_EQ(manager.getNumPrograms(), 0) << c.label;
        EXPECT_TRUE(cacheFiles().isEmpty()) << c.label;
    }
    // A good program still builds afterwards.
    errors.clear();
    EXPECT_NE(manager.getProgram(tintProgram(), context), nullptr);
    EXPECT_TRUE(errors.isEmpty()) << errors.joinIntoString("\n");
}

TEST_F(ProgramManagerTest, UnusedProgramsGoAndUsedOnesStay)
{
    GLProgramManager& manager = makeManager();
    GLSLProgramSource other = tintProgram();
    other.name = "other";
    other.fragment = "#version 330\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n";
    GLProgramPtr kept = manager.getProgram(tintProgram(), context);
    GLProgramPtr dropped = manager.getProgram(other, context);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(dropped, nullptr);
    bool changed = false;
    ASSERT_TRUE(manager.bindProgram(*dropped, changed));
    dropped.reset();
    manager.releaseUnused();
    EXPECT_EQ(manager.getNumPrograms(), 1);
    EXPECT_EQ(manager.getProgram(tintProgram(), context), kept);
    GLint current = -1;
    gl->getIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0) << "the released program was current";

    qix::MemoryBlockDescription block("Shader and Program", 0);
    manager.describeMemory(&block);
    EXPECT_EQ(block.subBlocks.size(), 1);
}

TEST_F(ProgramManagerTest, ANewSourceOfAShaderClassStartsTheManagerOver)
{
    GLProgramManager& manager = makeManager();
    ASSERT_NE(manager.getProgram(tintProgram(), context), nullptr);

    qix::Class* without = qix::findClass("Vector2d");
    manager.updateSourceCode(without, "struct Vector2d {};", context);
    EXPECT_EQ(errors, juce::StringArray("updateSourceCode fail due to missing shaderSourceCode parameter"));
    EXPECT_EQ(manager.getNumPrograms(), 1) << "nothing changed";

    errors.clear();
    qix::Class* shaderClass = qix::findClass("Vector4d");
    shaderClass->setAttributeSilently("shaderSourceCode", new qix::State(juce::String("struct Vector4d {};")));
    manager.updateSourceCode(shaderClass, "struct Vector4d { float x; };", context);
    EXPECT_TRUE(errors.isEmpty()) << errors.joinIntoString("\n");
    EXPECT_EQ(shaderClass->getTextAttribute("shaderSourceCode"), "struct Vector4d { float x; };");
    EXPECT_EQ(manager.getNumPrograms(), 0);
    EXPECT_TRUE(manager.isInitialized());
    EXPECT_NE(manager.getProgram(tintProgram(), context), nullptr);
}

TEST_F(ProgramManagerTest, LinkedProgramsAreKeptOnDiskAndLoadedInTheNextRun)
{
    if (!programBinaries())
        GTEST_SKIP() << "the driver offers no program binaries";
    {
        GLProgramManager& first = makeManager();
        const GLProgramPtr compiled = first.getProgram(tintProgram(), context);
        ASSERT_NE(compiled, nullptr);
        EXPECT_FALSE(compiled->wasLoadedFromCache());
    }
    EXPECT_EQ(std::filesystem::status(shadersDirectory().getFullPathName().toStdString()).permissions()
                  & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    const auto files = cacheFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].getFileName().endsWith(".shdr")) << files[0].getFileName();
    EXPECT_EQ(std::filesystem::status(files[0].getFullPathName().toStdString()).permissions()
                  & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    GLProgramManager& second = makeManager();
    const GLProgramPtr loaded = second.getProgram(tintProgram(), context);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->wasLoadedFromCache());
    expectUsable(*loaded);
    EXPECT_TRUE(errors.isEmpty() && warnings.isEmpty()) << errors.joinIntoString("\n") << warnings.joinIntoString("\n");

    // Another source is another file.
    GLSLProgramSource other = tintProgram();
    other.fragment = "#version 330\nout vec4 color;\nvoid main() { color = vec4(0.5); }\n";
    ASSERT_NE(second.getProgram(other, context), nullptr);
    EXPECT_EQ(cacheFiles().size(), 2);
}

TEST_F(ProgramManagerTest, ARefusedCacheFileIsCompiledAgainReportedAndReplaced)
{
    if (!programBinaries())
        GTEST_SKIP() << "the driver offers no program binaries";
    juce::MemoryBlock good;
    {
        GLProgramManager& first = makeManager();
        ASSERT_NE(first.getProgram(tintProgram(), context), nullptr);
        ASSERT_EQ(cacheFiles().size(), 1);
        ASSERT_TRUE(cacheFiles()[0].loadFileAsData(good));
    }
    const juce::File file = cacheFiles()[0];
    const struct
    {
        const char* label;
        std::function<juce::MemoryBlock()> damage;
    } cases[] = {
        {"truncated", [&] { return juce::MemoryBlock(good.getData(), good.getSize() / 2); }},
        {"empty", [] { return juce::MemoryBlock(); }},
        {"flipped byte",
         [&] {
             juce::MemoryBlock b = good;
             b[b.getSize() - 5] = static_cast<char>(b[b.getSize() - 5] ^ 0x10);
             return b;
         }},
        // Whole and checked, yet the driver does not take it.
        {"not the driver's bytes",
         [&] {
             ProgramBinary garbage;
             garbage.format = 0x1234;
             garbage.bytes.assign(64, 0x5A);
             GLProgramManager probe([this] { return gl; }, testInterface(), &configuration);
             EXPECT_TRUE(probe.initialize(context));
             return GLProgramBinaryCache::encode(probe.createProgramKey(tintProgram()), garbage);
         }},
    };
    for (const auto& c : cases)
    {
        warnings.clear();
        errors.clear();
        const juce::MemoryBlock damaged = c.damage();
        {
            // Not File::replaceWithData, which deletes the file for no bytes.
            std::ofstream out(file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
            out.write(static_cast<const char*>(damaged.getData()), static_cast<std::streamsize>(damaged.getSize()));
            ASSERT_TRUE(out.good()) << c.label;
        }
        GLProgramManager& manager = makeManager();
        const GLProgramPtr rebuilt = manager.getProgram(tintProgram(), context);
        ASSERT_NE(rebuilt, nullptr) << c.label;
        EXPECT_FALSE(rebuilt->wasLoadedFromCache()) << c.label;
        expectUsable(*rebuilt);
        ASSERT_EQ(warnings.size(), 1) << c.label;
        EXPECT_TRUE(
            warnings[0].startsWith("Refused the cached binary " + file.getFileName() + " of the program \"tint\" ("))
            << warnings[0];
        EXPECT_TRUE(errors.isEmpty()) << c.label << errors.joinIntoString("\n");
        juce::MemoryBlock replaced;
        ASSERT_TRUE(file.loadFileAsData(replaced));
        EXPECT_GT(replaced.getSize(), 32u) << c.label << ": the recompiled binary is kept again";
        GLProgramManager& next = makeManager();
        const GLProgramPtr loaded = next.getProgram(tintProgram(), context);
        ASSERT_NE(loaded, nullptr);
        EXPECT_TRUE(loaded->wasLoadedFromCache()) << c.label;
    }
}

TEST_F(ProgramManagerTest, WithoutTheSettingNothingIsWritten)
{
    configuration.useShaderCache.setValue(false, false);
    GLProgramManager& manager = makeManager();
    EXPECT_FALSE(manager.usesBinaryCache());
    const GLProgramPtr linked = manager.getProgram(tintProgram(), context);
    ASSERT_NE(linked, nullptr);
    EXPECT_FALSE(linked->wasLoadedFromCache());
    EXPECT_TRUE(cacheFiles().isEmpty());
    EXPECT_EQ(manager.getBinaryCache(), nullptr);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
