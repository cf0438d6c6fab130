// The layer plug-in's nine converters, each reached through the object
// model's converters as an assignment of one owned pointer (or file) into
// another would reach it: generators into layers, masks, vertex masks,
// compositions and documents, layers back into their generators, image
// files into referencing generators, colour buffers into owned images and
// cube maps into sky boxes.

#include "Plugins/Layer/LayerPluginTestSupport.h"

#include <Plugins/Layer/Generator/ImageLayerGenerators.h>
#include <Plugins/Layer/LayerConverters.h>
#include <Plugins/Layer/Mask/CompositeMasks.h>
#include <Plugins/Layer/Placement/Parametric2dPlacement.h>
#include <Plugins/Layer/RayTraced/SkyboxRenderable.h>
#include <Plugins/Node/NodeLibrary.h>

#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/File/FileKinds.h>
#include <KavelSDK/File/FileReference.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Layer/Layer.h>
#include <KavelSDK/Layer/LayerRenderer.h>
#include <KavelSDK/Node/DirectionalMapGenerator.h>
#include <KavelSDK/Node/VertexMask.h>
#include <KavelSDK/Project/Project.h>

#include <graphics/ColorBuffer.h>

#include <qix/containers/ObjectConverter.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/values/Real.h>

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// A generator of any resolution, fractions too, and no picture.
class SizedTestGenerator : public kavel::LayerGenerator
{
public:
    qix::Real width;
    qix::Real height;

    kavel::Texture* getTexture() override { return nullptr; }
    glm::vec2 getSize() const override { return glm::vec2(0.0f); }
    glm::vec2 getResolution() const override
    {
        return {static_cast<float>(width.getValue()), static_cast<float>(height.getValue())};
    }

    QIX_CLASS(SizedTestGenerator, LayerGenerator, .members = {{QIX_MEMBER(width)}, {QIX_MEMBER(height)}})
};

// Stands for the node plug-in's cube-map generator: a generator of
// directional maps reading its file through a file reference.
class CubeMapTestGenerator : public kavel::DirectionalMapGenerator
{
public:
    kavel::FileReference file;

    kavel::DirectionalMap* getDirectionalMap() override { return nullptr; }

    QIX_CLASS(CubeMapTestGenerator, DirectionalMapGenerator, .members = {{QIX_MEMBER(file)}})
};

class ConverterTestClasses : public qix::Library
{
public:
    ConverterTestClasses()
    {
        declare<SizedTestGenerator>();
        declare<CubeMapTestGenerator>();
    }
    juce::String getName() const override { return "ConverterTest"; }
};

qix::Ref<SizedTestGenerator> makeSized(const char* label, double width, double height)
{
    auto made = layerplugintest::makeByName<SizedTestGenerator>("SizedTestGenerator");
    if (made.get() == nullptr)
        return made;
    made->label.setValue(label, false);
    made->width.setValue(width, false);
    made->height.setValue(height, false);
    return made;
}

juce::String classNameOf(const qix::Object* object)
{
    return object != nullptr && object->getClass() != nullptr ? object->getClass()->getName() : juce::String();
}

class LayerConverters : public layerplugintest::LayerPluginTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new ConverterTestClasses(); }

    // The source's value put into the target through the object model's
    // converters.
    static bool convert(const qix::Object& source, qix::Object& target)
    {
        qix::ExecutionContext context;
        return qix::ObjectConverters::getInstance().convertWithContext(source, context, target);
    }

    // A composition of that resolution holding one layer whose generator is
    // the one given; the composition's layer is returned.
    static kavel::Layer* layerInCompo(kavel::Compo& compo, int width, int height, kavel::LayerGenerator* generator)
    {
        compo.processor.resolution.setResolution(width, height);
        auto* layer = new kavel::Layer();
        compo.renderables.append(layer, false);
        layer->generator.set(generator, false);
        return layer;
    }

    template <class T>
    static T* converterOfClass()
    {
        return dynamic_cast<T*>(qix::ObjectConverters::getInstance().findConverterOfClass(T::getStaticClass()));
    }
};

TEST_F(LayerConverters, AnEmptySourcePointerEmptiesTheTargetAndSucceeds)
{
    struct Case
    {
        const char* converter;
        std::function<void(qix::ObjectOwnedPointer&)> fill;
        qix::Class* pointee;
    };
    const Case cases[] = {
        {"LayerGeneratorToLayer", [](auto& p) { p.set(new kavel::Layer(), false); }, kavel::Layer::getStaticClass()},
        {"LayerGeneratorToMask", [](auto& p) { p.set(new kavel::LayerMask(), false); }, kavel::Mask::getStaticClass()},
        {"LayerGeneratorToCompo", [](auto& p) { p.set(new kavel::Compo(), false); }, kavel::Compo::getStaticClass()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.converter);
        qix::OwnedPointer<kavel::LayerGenerator> empty;
        qix::ObjectOwnedPointer target;
        target.setTargetClass(c.pointee);
        c.fill(target);
        ASSERT_NE(target.get(), nullptr);
        EXPECT_EQ(classNameOf(qix::ObjectConverters::getInstance().findConverter(empty, target.getClass())),
                  c.converter);
        EXPECT_TRUE(convert(empty, target));
        EXPECT_EQ(target.get(), nullptr);
    }

    // A layer without generator gives no generator.
    qix::OwnedPointer<kavel::Layer> layer;
    layer.set(new kavel::Layer(), false);
    qix::OwnedPointer<kavel::LayerGenerator> generator;
    generator.set(makeSized("kept", 1.0, 1.0).get(), false);
    EXPECT_TRUE(convert(layer, generator));
    EXPECT_EQ(generator.get(), nullptr);
}

TEST_F(LayerConverters, AGeneratorMovesIntoANewLayerLabelledAsItWithAParametricPlacement)
{
    qix::OwnedPointer<kavel::LayerGenerator> source;
    const auto generatorMade = makeSized("Sun", 64.0, 32.0);
    auto* generator = generatorMade.get();
    source.set(generator, false);
    qix::OwnedPointer<kavel::Layer> target;
    ASSERT_TRUE(convert(source, target));
    kavel::Layer* layer = target.get();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->label.getValue(), "Sun");
    EXPECT_EQ(layer->generator.get(), generator) << "the generator itself, not a copy";
    EXPECT_EQ(generator->getOwner(), &layer->generator);
    auto* renderer = qix::Object::castTo<kavel::SingleLayerRenderer>(layer->renderer.get());
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(classNameOf(renderer->placement.get()), "Parametric2dPlacement");
    EXPECT_EQ(renderer->target.get(), nullptr);

    // And the layer back into its generator, the same object again.
    qix::OwnedPointer<kavel::LayerGenerator> back;
    ASSERT_TRUE(convert(target, back));
    EXPECT_EQ(back.get(), generator);
    EXPECT_EQ(generator->getOwner(), &back);
}

TEST_F(LayerConverters, OnlyAGeneratorOfAScenesTreeIsDrawnOnItsSetupsDefaultTarget)
{
    const auto project = layerplugintest::makeByName<kavel::Project>("Project");
    ASSERT_NE(project.get(), nullptr);
    qix::OwnedPointer<kavel::Compo> screen;
    screen.set(new kavel::Compo(), false);
    project->setup.parameters.defaultTarget.set(screen.get(), false);

    auto* sceneLayer = new kavel::Layer();
    project->masterScene.renderables.append(sceneLayer, false);
    sceneLayer->generator.set(makeSized("in scene", 8.0, 8.0).get(), false);
    // A composition shown inside the scene decides for what it holds.
    auto* inner = new kavel::Compo();
    auto* compoShown = new kavel::Layer();
    project->masterScene.renderables.append(compoShown, false);
    compoShown->generator.set(inner, false);
    kavel::Layer* compoLayer = layerInCompo(*inner, 8, 8, makeSized("in compo", 8.0, 8.0).get());
    // A scene of its own, without setup.
    qix::OwnedPointer<kavel::Scene> lone;
    lone.set(new kavel::Scene(), false);
    auto* loneLayer = new kavel::Layer();
    lone->renderables.append(loneLayer, false);
    loneLayer->generator.set(makeSized("lone", 8.0, 8.0).get(), false);

    struct Case
    {
        const char* name;
        kavel::Layer* holder;
        kavel::Element* target;
    };
    const Case cases[] = {{"in the master scene", sceneLayer, screen.get()},
                          {"in a composition inside the scene", compoLayer, nullptr},
                          {"in a scene without setup", loneLayer, nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        kavel::LayerGenerator* generator = c.holder->generator.get();
        qix::OwnedPointer<kavel::Layer> target;
        ASSERT_TRUE(convert(c.holder->generator, target));
        ASSERT_NE(target.get(), nullptr);
        EXPECT_EQ(target->generator.get(), generator);
        auto* renderer = qix::Object::castTo<kavel::SingleLayerRenderer>(target->renderer.get());
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(renderer->target.get(), c.target);
    }
    project->setup.parameters.defaultTarget.set(nullptr, false);
}

TEST_F(LayerConverters, AGeneratorBecomesTheGeneratorOfANewLayerMask)
{
    qix::OwnedPointer<kavel::LayerGenerator> source;
    const auto generatorMade = makeSized("Moon", 4.0, 4.0);
    auto* generator = generatorMade.get();
    source.set(generator, false);
    qix::OwnedPointer<kavel::Mask> target;
    ASSERT_TRUE(convert(source, target));
    auto* mask = qix::Object::castTo<kavel::LayerMask>(target.get());
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->getClass(), kavel::LayerMask::getStaticClass());
    EXPECT_EQ(mask->label.getValue(), "Moon");
    EXPECT_EQ(mask->generator.get(), generator);
}

TEST_F(LayerConverters, AVertexMaskNeedsTheNodePluginsLayerVertexMask)
{
    qix::OwnedPointer<kavel::LayerGenerator> source;
    const auto generatorMade = makeSized("Star", 4.0, 4.0);
    auto* generator = generatorMade.get();
    source.set(generator, false);

    // Without the node plug-in: refused, the target as it was.
    qix::OwnedPointer<kavel::VertexMask> target;
    auto* before = new kavel::FullVertexMask();
    target.set(before, false);
    EXPECT_FALSE(convert(source, target));
    EXPECT_EQ(target.get(), before);
    EXPECT_EQ(generator->getOwner(), &source);

    auto& top = qix::TopLevelLibrary::getInstance();
    ASSERT_NE(plugintest::addPlugin(top, &kavel::createNodeLibrary), nullptr);
    ASSERT_NE(qix::findClass("LayerVertexMask"), nullptr);
    ASSERT_TRUE(convert(source, target));
    kavel::VertexMask* mask = target.get();
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(classNameOf(mask), "LayerVertexMask");
    EXPECT_EQ(mask->label.getValue(), "Star");
    auto* held = dynamic_cast<qix::ObjectOwnedPointer*>(mask->getVariableByName("generator"));
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->get(), generator);
    target.set(nullptr, false);
    source.set(nullptr, false);
    plugintest::removePlugin(top, "Node");
}

// Duplicates draw their uid key from the service running on the thread.
class LayerConvertersWithServices : public LayerConverters
{
protected:
    void SetUp() override
    {
        LayerConverters::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        startServices();
    }
};

TEST_F(LayerConvertersWithServices, ACompositionHoldsADuplicateAtTheGeneratorsSizeOrInheritsItsParentsSize)
{
    struct Case
    {
        const char* name;
        double width, height;
        int parentWidth, parentHeight; // 0: no parent
        bool inherits;
        int width0, height0;
    };
    const Case cases[] = {
        {"the parent's size", 1280.0, 720.0, 1280, 720, true, 0, 0},
        {"a fractional size in another parent", 1920.7, 1080.2, 1280, 720, false, 1920, 1080},
        {"without parent", 640.0, 480.0, 0, 0, false, 640, 480},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qix::OwnedPointer<kavel::Compo> parent;
        parent.set(new kavel::Compo(), false);
        qix::OwnedPointer<kavel::LayerGenerator> alone;
        const auto generatorMade = makeSized("Comet", c.width, c.height);
        auto* generator = generatorMade.get();
        generator->setUid(0x1234);
        qix::ObjectOwnedPointer* holder = &alone;
        if (c.parentWidth > 0)
            holder = &layerInCompo(*parent.get(), c.parentWidth, c.parentHeight, generator)->generator;
        else
            alone.set(generator, false);

        qix::OwnedPointer<kavel::Compo> target;
        ASSERT_TRUE(convert(*holder, target));
        kavel::Compo* compo = target.get();
        ASSERT_NE(compo, nullptr);
        const kavel::ImageResolution& resolution = compo->processor.resolution;
        EXPECT_EQ(resolution.isInheriting(), c.inherits);
        if (!c.inherits)
        {
            EXPECT_EQ(resolution.width.getValue(), c.width0);
            EXPECT_EQ(resolution.height.getValue(), c.height0);
            EXPECT_EQ(resolution.preset.getValue(), kavel::ImageResolution::findPreset(c.width0, c.height0));
        }
        EXPECT_TRUE(compo->processor.quality.enableMipMapping.getValue());
        ASSERT_EQ(compo->renderables.size(), 1);
        auto* layer = qix::Object::castTo<kavel::Layer>(compo->renderables.getElement(0));
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->label.getValue(), "Comet");
        auto* copy = qix::Object::castTo<SizedTestGenerator>(layer->generator.get());
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, generator);
        EXPECT_NE(copy->getUid(), 0x1234u);
        EXPECT_NE(copy->getUid(), 0u);
        EXPECT_EQ(copy->width.getValue(), c.width);
        EXPECT_EQ(copy->getOwner(), &layer->generator);
        auto* renderer = qix::Object::castTo<kavel::SingleLayerRenderer>(layer->renderer.get());
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(classNameOf(renderer->placement.get()), "Parametric2dPlacement");
        // The source stays where it was.
        EXPECT_EQ(holder->get(), generator);
        EXPECT_EQ(generator->getOwner(), holder);
        EXPECT_EQ(generator->getUid(), 0x1234u);
    }
}

TEST_F(LayerConvertersWithServices, ADocumentIsNamedAfterTheGeneratorAndHoldsItsComposition)
{
    qix::OwnedPointer<kavel::LayerGenerator> source;
    const auto generatorMade = makeSized("Aurora", 320.0, 200.0);
    auto* generator = generatorMade.get();
    source.set(generator, false);
    qix::OwnedPointer<kavel::Document> target;
    ASSERT_TRUE(convert(source, target));
    kavel::Document* document = target.get();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->getClass(), qix::findClass("Document(LayerGenerator)"));
    EXPECT_EQ(document->name.getValue(), "Aurora");
    auto* compo = qix::Object::castTo<kavel::Compo>(document->getContent());
    ASSERT_NE(compo, nullptr);
    ASSERT_EQ(compo->renderables.size(), 1);
    auto* layer = qix::Object::castTo<kavel::Layer>(compo->renderables.getElement(0));
    ASSERT_NE(layer, nullptr);
    EXPECT_NE(layer->generator.get(), generator);
    EXPECT_EQ(classNameOf(layer->generator.get()), "SizedTestGenerator");
    EXPECT_EQ(source.get(), generator);
    EXPECT_EQ(generator->getOwner(), &source) << "the source keeps its place";

    // A composition is the content itself.
    qix::OwnedPointer<kavel::LayerGenerator> compoSource;
    auto* given = new kavel::Compo();
    given->label.setValue("Stage", false);
    compoSource.set(given, false);
    qix::OwnedPointer<kavel::Document> fromCompo;
    ASSERT_TRUE(convert(compoSource, fromCompo));
    ASSERT_NE(fromCompo.get(), nullptr);
    EXPECT_EQ(fromCompo->getContent(), given);
    EXPECT_EQ(fromCompo->name.getValue(), "Stage");
}

// Without a service on the thread no duplicate, so no composition can be made.
TEST_F(LayerConverters, ADocumentFailsWhenNoCompositionCanBeMade)
{
    qix::OwnedPointer<kavel::LayerGenerator> source;
    const auto generatorMade = makeSized("Nebula", 8.0, 8.0);
    auto* generator = generatorMade.get();
    source.set(generator, false);
    const int64_t references = generator->getReferenceCount();
    qix::OwnedPointer<kavel::Compo> compo;
    EXPECT_FALSE(convert(source, compo));
    EXPECT_EQ(compo.get(), nullptr);
    qix::OwnedPointer<kavel::Document> target;
    auto* before = new kavel::Document();
    target.set(before, false);
    EXPECT_FALSE(convert(source, target));
    EXPECT_EQ(target.get(), before);
    EXPECT_EQ(generator->getOwner(), &source);
    EXPECT_EQ(generator->getReferenceCount(), references);
}

// A temporary folder with a PNG and a text file.
class FileConverters : public LayerConverters
{
protected:
    void TearDown() override
    {
        files.clear();
        LayerConverters::TearDown();
        folder.deleteRecursively();
    }

    kavel::File* fileFor(const juce::File& native)
    {
        qix::Ref<kavel::File> made(kavel::createFileForNativeFile(native));
        files.push_back(made);
        return made.get();
    }

    juce::File folder = juce::File::createTempFile("layer-converters");
    std::vector<qix::Ref<kavel::File>> files;
};

TEST_F(FileConverters, AnImageFileBecomesAGeneratorReferencingItAndAnyOtherFileIsRefused)
{
    ASSERT_TRUE(folder.createDirectory());
    const juce::File png = folder.getChildFile("picture.png");
    juce::Image image(juce::Image::ARGB, 4, 2, true);
    image.setPixelAt(1, 1, juce::Colours::red);
    {
        juce::FileOutputStream out(png);
        ASSERT_TRUE(out.openedOk());
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
    }
    const juce::File text = folder.getChildFile("notes.txt");
    ASSERT_TRUE(text.replaceWithText("not a picture"));

    qix::Class* generatorPointer = qix::getOwnedPointerClass(kavel::ReferencedImageLayerGenerator::getStaticClass());
    kavel::File* picture = fileFor(png);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->canAssignToClass(generatorPointer));
    qix::OwnedPointer<kavel::ReferencedImageLayerGenerator> target;
    ASSERT_TRUE(convert(*picture, target));
    ASSERT_NE(target.get(), nullptr);
    EXPECT_EQ(target->getClass(), kavel::ReferencedImageLayerGenerator::getStaticClass());
    EXPECT_EQ(target->file.getTarget(false), picture);

    kavel::File* notes = fileFor(text);
    ASSERT_NE(notes, nullptr);
    EXPECT_FALSE(notes->canAssignToClass(generatorPointer));
    EXPECT_EQ(qix::ObjectConverters::getInstance().findConverter(*notes, generatorPointer), nullptr);
    auto* converter = converterOfClass<kavel::FileToReferencedImageLayerGenerator>();
    ASSERT_NE(converter, nullptr);
    EXPECT_TRUE(converter->canConvert(*picture));
    EXPECT_FALSE(converter->canConvert(*notes));
}

TEST_F(LayerConverters, AColourBufferWithPaddedRowsBecomesAnOwnedImageOfTheSamePixels)
{
    const graphics::PixelFormat format = graphics::PixelFormat::createStandard(true);
    constexpr int width = 3;
    constexpr int height = 4;
    constexpr int paddedRow = width * 4 + 12;
    auto* buffer = new graphics::OwnedColor2dBuffer(format, width, height, paddedRow);
    ASSERT_EQ(buffer->getRowSize(), paddedRow);
    uint8_t* bytes = buffer->beginReadWrite();
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < paddedRow * height; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    buffer->endReadWrite(bytes);
    qix::OwnedPointer<graphics::Color2dBuffer> source;
    source.set(buffer, false);

    qix::OwnedPointer<kavel::OwnedImageLayerGenerator> target;
    ASSERT_TRUE(convert(source, target));
    ASSERT_NE(target.get(), nullptr);
    const graphics::OwnedColor2dBuffer* copy = target->image.get();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, buffer);
    EXPECT_EQ(copy->getWidth(), width);
    EXPECT_EQ(copy->getHeight(), height);
    EXPECT_TRUE(copy->getPixelFormat().equals(format));
    EXPECT_EQ(target->sourceResolution.width.getValue(), width);
    const uint8_t* from = buffer->beginRead();
    const uint8_t* to = copy->beginRead();
    ASSERT_NE(to, nullptr);
    for (int y = 0; y < height; ++y)
        EXPECT_EQ(std::memcmp(to + y * copy->getRowSize(), from + y * paddedRow, width * 4), 0) << "row " << y;
    copy->endRead(to);
    buffer->endRead(from);

    // Compressed blocks have no rows of pixels to copy: refused, the target
    // as it was.
    const graphics::PixelFormat blocks(graphics::PixelColorSpace::rgba, 0, graphics::PixelSubSampling::none,
                                       qix::BufferComponentType::int8, graphics::PixelCompression::s3tcDxt5);
    qix::OwnedPointer<graphics::Color2dBuffer> compressed;
    compressed.set(new graphics::OwnedColor2dBuffer(blocks, 4, 4), false);
    const kavel::OwnedImageLayerGenerator* before = target.get();
    EXPECT_FALSE(convert(compressed, target));
    EXPECT_EQ(target.get(), before);
}

TEST_F(LayerConverters, ACubeMapBecomesASkyboxWhoseCubeMapGeneratorReadsItOnlyWhileThatClassExists)
{
    const qix::Ref<kavel::CubeMapFile> file(new kavel::CubeMapFile());
    qix::OwnedPointer<kavel::SkyboxRenderable> target;
    auto* before = new kavel::SkyboxRenderable();
    target.set(before, false);
    // The node plug-in's class is not there.
    EXPECT_FALSE(convert(*file, target));
    EXPECT_EQ(target.get(), before);

    auto* converter = converterOfClass<kavel::CubeMapFileToSkyboxRenderable>();
    ASSERT_NE(converter, nullptr);
    EXPECT_EQ(converter->classes.cubeMapGenerator, "CubeDirectionalMapGenerator");
    converter->classes.cubeMapGenerator = "CubeMapTestGenerator";
    const bool converted = convert(*file, target);
    converter->classes = {};
    ASSERT_TRUE(converted);
    ASSERT_NE(target.get(), nullptr);
    EXPECT_NE(target.get(), before);
    auto* generator = qix::Object::castTo<CubeMapTestGenerator>(target->map.get());
    ASSERT_NE(generator, nullptr);
    EXPECT_EQ(generator->file.getTarget(false), file.get());
}

TEST_F(LayerConverters, OnlyTheFileConvertersNameTheirAction)
{
    const char* defaults[] = {"LayerGeneratorToLayer",
                              "LayerGeneratorToMask",
                              "LayerGeneratorToVertexMask",
                              "LayerToLayerGenerator",
                              "LayerGeneratorToCompo",
                              "LayerGeneratorToDocument",
                              "Color2dBufferToOwnedLayerGenerator"};
    for (const char* name : defaults)
    {
        const qix::ObjectConverter* converter =
            qix::ObjectConverters::getInstance().findConverterOfClass(qix::findClass(name));
        ASSERT_NE(converter, nullptr) << name;
        EXPECT_EQ(converter->toString(), converter->qix::Object::toString()) << name;
    }
    ASSERT_NE(converterOfClass<kavel::FileToReferencedImageLayerGenerator>(), nullptr);
    ASSERT_NE(converterOfClass<kavel::CubeMapFileToSkyboxRenderable>(), nullptr);
    EXPECT_EQ(converterOfClass<kavel::FileToReferencedImageLayerGenerator>()->toString(), "Reference Image");
    EXPECT_EQ(converterOfClass<kavel::CubeMapFileToSkyboxRenderable>()->toString(), "Make SkyBox");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
