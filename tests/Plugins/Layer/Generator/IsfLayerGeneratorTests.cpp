// The interactive shader generator and its converter, off the services:
// what it says of its file, what it saves, and which files it is made of.

#include "Plugins/Layer/LayerPluginTestSupport.h"

#include <Plugins/Layer/Generator/IsfLayerGenerators.h>
#include <Plugins/Layer/Isf/IsfFile.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/ObjectExporter.h>
#include <qix/values/SuccessStatus.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
class IsfGenerator : public layerplugintest::LayerPluginTest
{
protected:
    void SetUp() override
    {
        LayerPluginTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("kavel-isf-generator-" + juce::String::toHexString(juce::Random().nextInt64()));
        ASSERT_TRUE(folder.createDirectory());
    }
    void TearDown() override
    {
        folder.deleteRecursively();
        LayerPluginTest::TearDown();
    }

    qix::Ref<kavel::IsfLayerGenerator> make()
    {
        auto made = layerplugintest::makeByName<kavel::IsfLayerGenerator>("IsfLayerGenerator");
        EXPECT_NE(made.get(), nullptr);
        return made;
    }

    // A content parsed from the text, as the file gives it.
    static qix::Ref<kavel::IsfFileContent> parsed(const juce::String& text)
    {
        qix::Ref<kavel::IsfFileContent> content(new kavel::IsfFileContent());
        juce::String error;
        EXPECT_TRUE(content->parse("test.fs", text, {}, error)) << error;
        return content;
    }

    juce::File folder;
};

const char* const plainText = "/*{ \"INPUTS\": [ { \"NAME\": \"level\", \"TYPE\": \"float\" } ] }*/\n"
                              "void main() { gl_FragColor = vec4(level); }\n";
const char* const modifierText = "/*{ \"INPUTS\": [ { \"NAME\": \"inputImage\", \"TYPE\": \"image\" } ] }*/\n"
                                 "void main() { gl_FragColor = IMG_THIS_PIXEL(inputImage); }\n";
const char* const persistentText = "/*{ \"PASSES\": [ { \"TARGET\": \"acc\", \"PERSISTENT\": true }, {} ] }*/\n"
                                   "void main() { gl_FragColor = IMG_THIS_PIXEL(acc); }\n";
} // namespace

TEST_F(IsfGenerator, IsDeclaredWithItsMembersInOrder)
{
    qix::Class* c = qix::findClass("IsfLayerGenerator");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getBaseClass(), qix::findClass("ConfigurableResolutionLayerGenerator"));
    const char* const names[] = {"fragmentShader", "vertexShader", "file", "credit", "dynamicVariables", "renderer"};
    const int first = c->findVariableIndex("fragmentShader");
    ASSERT_GE(first, 0);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(c->findVariableIndex(names[i]), first + i) << names[i];
    auto generator = make();
    ASSERT_NE(generator.get(), nullptr);
    EXPECT_EQ(generator->getVariableByName("renderer"), &generator->renderer);
    EXPECT_EQ(generator->getVariableByName("file"), &generator->file);
}

TEST_F(IsfGenerator, AnEmptyFileIsReportedAndGivesNoPicture)
{
    auto generator = make();
    ASSERT_NE(generator.get(), nullptr);
    qix::SuccessStatus status;
    EXPECT_FALSE(generator->checkValidity(status));
    EXPECT_EQ(status.getMessage(), "No selected file");
    EXPECT_EQ(generator->getTexture(), nullptr);

    // Not activated yet: an unresolved path is not reported.
    generator->file.path.setValue("shaders/Plasma.fs", false);
    qix::SuccessStatus unresolved;
    EXPECT_TRUE(generator->checkValidity(unresolved));
    EXPECT_EQ(unresolved.getMessage(), "");
    EXPECT_EQ(generator->getDefaultFriendlyName(), "Plasma.fs");
    generator->file.path.setValue("shaders\\Other.fs", false);
    EXPECT_EQ(generator->getDefaultFriendlyName(), "Other.fs");
}

TEST_F(IsfGenerator, AFileWithAnInputImageWarnsThatItIsAModifier)
{
    auto generator = make();
    ASSERT_NE(generator.get(), nullptr);
    generator->file.path.setValue("shaders/Blur.fs", false);
    generator->loadedContent.set(parsed(modifierText).get(), true);
    qix::SuccessStatus status;
    EXPECT_FALSE(generator->checkValidity(status));
    EXPECT_EQ(status.getMessage(), "shaders/Blur.fs is a modifier. Consider using a 'ISF Shader 2d Modifier' instead");
    EXPECT_EQ(status.getState(), qix::SuccessState::warning);
}

TEST_F(IsfGenerator, APersistentPassMakesTheChangeCountTheFrameNumber)
{
    auto generator = make();
    ASSERT_NE(generator.get(), nullptr);
    generator->loadedContent.set(parsed(persistentText).get(), true);
    EXPECT_EQ(generator->getChangeCount(), static_cast<uint64_t>(generator->getCurrentFrameNumber()));

    // Without one the count follows the content.
    const qix::Ref<kavel::IsfFileContent> plain = parsed(plainText);
    generator->loadedContent.set(plain.get(), true);
    const uint64_t before = generator->getChangeCount();
    EXPECT_EQ(generator->getChangeCount(), before);
    plain->credit.setValue("someone", true);
    EXPECT_NE(generator->getChangeCount(), before);
}

TEST_F(IsfGenerator, LeavesItsTextsOutWhenDefaultsAreLeftOut)
{
    auto generator = make();
    ASSERT_NE(generator.get(), nullptr);
    generator->fragmentShader.setValue(plainText, false);
    generator->vertexShader.setValue("void main() { isf_vertShaderInit(); }\n", false);
    generator->file.path.setValue("a.fs", false);
    for (const int options : {0, static_cast<int>(qix::ExportSkipDefaults)})
    {
        SCOPED_TRACE(options);
        qix::StateObjectExporter exporter(options);
        exporter.exportObject(*generator, false);
        const qix::StatePtr saved = exporter.getRootState();
        ASSERT_NE(saved, nullptr);
        const bool expected = options == 0;
        EXPECT_EQ(saved->findVariable("fragmentShader") != nullptr, expected);
        EXPECT_EQ(saved->findVariable("vertexShader") != nullptr, expected);
        EXPECT_NE(saved->findVariable("file"), nullptr);
    }
}

TEST_F(IsfGenerator, TheConverterTakesGeneratorsAndFilesOfUnknownKindThatReadWithoutInputImage)
{
    const qix::Class* converterClass = qix::findClass("FileToIsfLayerGenerator");
    ASSERT_NE(converterClass, nullptr);
    const auto converter = layerplugintest::makeByName<kavel::FileToIsfLayerGenerator>("FileToIsfLayerGenerator");
    ASSERT_NE(converter.get(), nullptr);
    struct Case
    {
        const char* what;
        const char* text; // none: no file on disk
        int64_t type;
        bool converts;
    };
    const Case cases[] = {
        {"unknown, without input image", plainText, kavel::IsfShaderType::unknown, true},
        {"unknown, with an input image", modifierText, kavel::IsfShaderType::unknown, false},
        {"unknown, not parsing", "void main() {}\n", kavel::IsfShaderType::unknown, false},
        {"a generator, not read", nullptr, kavel::IsfShaderType::generator, true},
        {"a modifier, not read", plainText, kavel::IsfShaderType::modifier, false},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const juce::File native = folder.getChildFile("shader" + juce::String(n++) + ".fs");
        if (c.text != nullptr)
            ASSERT_TRUE(native.replaceWithText(c.text));
        const qix::Ref<kavel::IsfFile> file(new kavel::IsfFile());
        file->nativeFile.setValue(native, false);
        file->type.setValue(c.type);
        EXPECT_EQ(converter->canConvert(*file), c.converts);
        if (!c.converts)
            continue;
        const qix::Ref<qix::Object> target(qix::findClass("OwnedPointer(IsfLayerGenerator)")->createObject());
        auto* pointer = dynamic_cast<qix::ObjectOwnedPointer*>(target.get());
        ASSERT_NE(pointer, nullptr);
        qix::ExecutionContext context;
        ASSERT_TRUE(converter->convert(context, *file, *pointer));
        auto* generator = dynamic_cast<kavel::IsfLayerGenerator*>(pointer->get());
        ASSERT_NE(generator, nullptr);
        EXPECT_EQ(generator->file.getTarget(false), file.get());
    }
}
} // namespace KAVEL_TEST_UNIT
} // namespace
