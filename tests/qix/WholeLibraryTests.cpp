#include "GoldenFileSupport.h"
#include "ServiceTestSupport.h"

#include <qix/values/AttributedString.h>
#include <qix/containers/Buffer.h>
#include <qix/values/Color.h>
#include <qix/state/DynamicVariable.h>
#include <qix/runtime/CoreLibrary.h>
#include <qix/values/EnumerationTypes.h>
#include <qix/values/GammaCorrection.h>
#include <qix/values/Integer.h>
#include <qix/core/Library.h>
#include <qix/values/MemorySize.h>
#include <qix/values/NetworkAddress.h>
#include <qix/core/ObjectExporter.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/state/ObjectSpace.h>
#include <qix/state/ObjectSpaceMirrorer.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/runtime/Program.h>
#include <qix/values/Rational.h>
#include <qix/values/Real.h>
#include <qix/runtime/Service.h>
#include <qix/values/StringObject.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// Parameters declared at run time: one mix level.
class EverythingParameters : public qix::DynamicVariableVector
{
public:
    void declareVariables(qix::DynamicVariableDeclarator& declarator) override
    {
        qix::Percentage mix;
        mix.setValue(0.25, false);
        declarator.declare("mix", &mix, &mix, {}, qix::DynamicVariable::getStaticClass());
    }

    QIX_CLASS(EverythingParameters, DynamicVariableVector)
};

// A node that holds a value of every module of the library.
class Everything : public qix::Object
{
public:
    qix::Integer count;
    qix::Real ratio;
    qix::StringObject name;
    qix::Boolean flag;
    qix::MemorySize size;
    qix::Color color;
    qix::GammaCorrection gamma;
    qix::Justification justification;
    qix::Rational fraction;
    qix::OwnedVector<Everything> children;
    qix::WeakPointer<Everything> buddy;
    qix::Float32Buffer samples;
    qix::AttributedString caption;
    qix::NetworkAddress address;
    EverythingParameters parameters;

    QIX_CLASS(Everything, Object,
              .members = {{QIX_MEMBER(count)},
                          {QIX_MEMBER(ratio)},
                          {QIX_MEMBER(name)},
                          {QIX_MEMBER(flag)},
                          {QIX_MEMBER(size)},
                          {QIX_MEMBER(color)},
                          {QIX_MEMBER(gamma)},
                          {QIX_MEMBER(justification)},
                          {QIX_MEMBER(fraction)},
                          {QIX_MEMBER(children)},
                          {QIX_MEMBER(buddy)},
                          {QIX_MEMBER(samples)},
                          {QIX_MEMBER(caption)},
                          {QIX_MEMBER(address)},
                          {QIX_MEMBER(parameters)}})
};

class WholeLibraryTestLibrary : public qix::Library
{
public:
    WholeLibraryTestLibrary()
    {
        declare<EverythingParameters>();
        declare<Everything>();
    }
    juce::String getName() const override { return "WholeLibraryTest"; }
};

Everything* makeEverything(int seed)
{
    auto* node = static_cast<Everything*>(qix::findClass("Everything")->createObject());
    node->count.setValue(seed);
    node->ratio.setValue(0.25 * seed);
    node->name.setValue("node " + juce::String(seed) + " \"quoted\"\n");
    node->flag.setValue(seed % 2 == 1);
    node->size.setValue(1536 * static_cast<uint64_t>(seed));
    node->color.red.setValue(0.5);
    node->gamma.uniform.setValue(false);
    node->gamma.green.setValue(1.8);
    node->justification.setValue(qix::Justification::bottomRight);
    node->fraction.p.setValue(seed);
    node->fraction.q.setValue(7);
    node->samples.resize(static_cast<uint64_t>(1000 + seed), false);
    auto* data = static_cast<float*>(node->samples.beginReadWrite());
    for (int i = 0; i < 1000 + seed; ++i)
        data[i] = static_cast<float>(i * seed) / 3.0f;
    node->samples.endReadWrite();
    node->caption.setText("caption " + juce::String(seed), false);
    node->address.port.setValue(8000 + seed);
    node->parameters.updateVariables();
    if (qix::DynamicVariable* mix = node->parameters.getElement(0))
        static_cast<qix::Percentage*>(mix->getValue())->setValue(0.1 * seed);
    return node;
}

juce::String exported(const qix::Object& object)
{
    return qix::exportObjectToState(object, 0)->toText();
}

// A service with one space named "data".
class SpaceService : public qix::Service
{
public:
    explicit SpaceService(const juce::String& name) : Service(name), space("data")
    {
        space.setOwner(this);
        addObjectSpace(&space);
    }
    qix::ObjectSpace space;
};
} // namespace

TEST(WholeLibrary, ATreeOfEveryModuleSavesLoadsAndMirrorsIntoAnotherThread)
{
    qix::initializeCoreLibraries();
    qix::TopLevelLibrary::getInstance().addSubLibrary(new WholeLibraryTestLibrary());
    {
        qix::Program program("whole library tests");
        SpaceService source("data");
        SpaceService mirror("rendering");
        program.addService(&source);
        program.addService(&mirror);
        source.setServiceThreadToCurrent();

        // The tree, built in the space, saved to a state file with its side file.
        const juce::File directory = juce::File::createTempFile("whole-library");
        ASSERT_TRUE(directory.createDirectory());
        const juce::File file = directory.getChildFile("tree.state");
        juce::String original;
        {
            Everything* root = makeEverything(1);
            source.space.setRootObject(root, true);
            Everything* child = makeEverything(2);
            root->children.append(child, true);
            root->children.append(makeEverything(3), true);
            child->buddy.set(root->children[1], true);
            original = exported(*root);
            EXPECT_TRUE(original.contains("mix") && original.contains("0.3")) << "declared at run time: " << original;
            ASSERT_TRUE(root->saveToFile(source.getExecutionContext(), file));
            source.space.clear();
        }
        EXPECT_TRUE(file.getSiblingFile("tree.state.bin").existsAsFile()) << "the buffers go to the side file";

        // Loaded back into the space, which a service on its own thread mirrors.
        source.space.enableMirroring(&mirror, true, 1000.0);
        qix::Integer configuration(0);
        ASSERT_TRUE(mirror.start(&configuration));
        auto* loaded = static_cast<Everything*>(qix::findClass("Everything")->createObject());
        source.space.setRootObject(loaded, true);
        ASSERT_TRUE(loaded->loadFromFile(source.getExecutionContext(), file, &source.space));
        EXPECT_EQ(exported(*loaded), original);

        source.space.getMirrorer()->flush();
        juce::String mirrored;
        ASSERT_TRUE(servicetest::eventually([&] {
            mirror.runOnServiceThread([&] {
                if (mirror.space.getRootObject() != nullptr)
                    mirrored = exported(*mirror.space.getRootObject());
            });
            return mirrored.isNotEmpty();
        }));
        EXPECT_EQ(mirrored, original);

        mirror.stop(20000);
        source.space.disableMirroring();
        source.space.clear();
        source.setThreadId(qix::invalidThreadId);
        directory.deleteRecursively();
    }
    auto& top = qix::TopLevelLibrary::getInstance();
    top.releasePrototypes();
    top.removeSubLibrary("WholeLibraryTest");
    qix::shutdownCoreLibraries();
}

// The same tree saved with a fixed generator seed is byte for byte the golden
// state file and side file: declarations may change form, their files may not.
TEST(WholeLibrary, TheTreeSavedWithAFixedSeedMatchesTheGoldenFiles)
{
    qix::initializeCoreLibraries();
    qix::TopLevelLibrary::getInstance().addSubLibrary(new WholeLibraryTestLibrary());
    {
        qix::Program program("whole library tests");
        SpaceService source("data");
        program.addService(&source);
        source.setServiceThreadToCurrent();
        source.getRandomGenerator() = qix::RandomGenerator::fromSeed(17);

        const juce::File directory = juce::File::createTempFile("whole-library-golden");
        ASSERT_TRUE(directory.createDirectory());
        const juce::File file = directory.getChildFile("tree.state");
        {
            Everything* root = makeEverything(1);
            source.space.setRootObject(root, true);
            Everything* child = makeEverything(2);
            root->children.append(child, true);
            root->children.append(makeEverything(3), true);
            child->buddy.set(root->children[1], true);
            ASSERT_TRUE(root->saveToFile(source.getExecutionContext(), file));
            source.space.clear();
        }
        juce::MemoryBlock text;
        juce::MemoryBlock side;
        ASSERT_TRUE(file.loadFileAsData(text));
        ASSERT_TRUE(file.getSiblingFile("tree.state.bin").loadFileAsData(side));
        goldentest::expectEqualsGoldenFile(text, "whole-library.state");
        goldentest::expectEqualsGoldenFile(side, "whole-library.state.bin");

        source.setThreadId(qix::invalidThreadId);
        directory.deleteRecursively();
    }
    auto& top = qix::TopLevelLibrary::getInstance();
    top.releasePrototypes();
    top.removeSubLibrary("WholeLibraryTest");
    qix::shutdownCoreLibraries();
}
} // namespace KAVEL_TEST_UNIT
} // namespace
