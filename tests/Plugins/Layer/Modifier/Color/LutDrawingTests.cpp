// The look-up-table modifier end to end: ".cube" files written to a
// temporary media folder are added to the data service's tree (on its own
// thread), loaded there and mirrored; the modifier on the rendering side
// (this thread) loads the mirror's content, uploads it and recolours a
// gradient through it, which is drawn and read back.

#include "Plugins/Layer/Modifier/ModifierTestSupport.h"

#include <Plugins/Layer/Modifier/Color/LutColorModifiers.h>

#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/File/FileKinds.h>
#include <KavelSDK/File/MediaDirectories.h>
#include <KavelSDK/Engine/RenderingObjectSpaces.h>
#include <KavelSDK/Engine/RenderingService.h>

#include <qix/core/View.h>
#include <qix/state/ObjectSpace.h>
#include <qix/values/SuccessStatus.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <functional>
#include <thread>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using Mapping = std::function<glm::vec3(const glm::vec3&)>;

// A ".cube" text of size N holding the mapping at the table's corners, red
// fastest.
juce::String cubeText(int size, const Mapping& mapping)
{
    std::string text = "TITLE \"test\"\nLUT_3D_SIZE " + std::to_string(size) + "\n";
    const float step = 1.0f / static_cast<float>(size - 1);
    char line[64];
    for (int b = 0; b < size; ++b)
        for (int g = 0; g < size; ++g)
            for (int r = 0; r < size; ++r)
            {
                const glm::vec3 v = mapping({r * step, g * step, b * step});
                std::snprintf(line, sizeof(line), "%.6f %.6f %.6f\n", v.r, v.g, v.b);
                text += line;
            }
    return juce::String(text);
}

// The table's corners linearly interpolated, as a lookup at texel centres
// reads them.
glm::vec3 trilinear(int size, const Mapping& mapping, const glm::vec3& c)
{
    const float last = static_cast<float>(size - 1);
    const float step = 1.0f / last;
    const glm::vec3 p = glm::clamp(c, 0.0f, 1.0f) * last;
    const glm::ivec3 i0 = glm::min(glm::ivec3(glm::floor(p)), glm::ivec3(size - 2));
    const glm::vec3 f = p - glm::vec3(i0);
    glm::vec3 sum(0.0f);
    for (int corner = 0; corner < 8; ++corner)
    {
        const glm::ivec3 o(corner & 1, (corner >> 1) & 1, (corner >> 2) & 1);
        const glm::vec3 w = glm::mix(glm::vec3(1.0f) - f, f, glm::vec3(o));
        sum += w.x * w.y * w.z * mapping(glm::vec3(i0 + o) * step);
    }
    return sum;
}

// Whether each change of the observed values came inside a volatile
// transaction of their space, which the undo history never records.
class VolatileEditRecorder : public qix::View
{
public:
    explicit VolatileEditRecorder(std::vector<qix::Object*> watched) : observed(std::move(watched))
    {
        for (qix::Object* object : observed)
            object->addObserver(this);
    }
    ~VolatileEditRecorder() override
    {
        for (qix::Object* object : observed)
            object->removeObserver(this);
    }
    VolatileEditRecorder(const VolatileEditRecorder&) = delete;
    VolatileEditRecorder& operator=(const VolatileEditRecorder&) = delete;
    void objectChanged(qix::Object* changed, qix::Object* /*origin*/) override
    {
        qix::ObjectSpace* space = changed->getSpace();
        volatileEdits.push_back(space != nullptr && space->isInsideVolatileTransaction());
    }
    std::vector<bool> volatileEdits;

private:
    std::vector<qix::Object*> observed;
};

const Mapping identity = [](const glm::vec3& c) { return c; };
const Mapping known = [](const glm::vec3& c) { return glm::vec3(c.g * c.g, 1.0f - c.r, 0.5f * (c.r + c.b)); };

class LutDrawing : public modifiertest::ModifierDrawing
{
protected:
    void SetUp() override
    {
        ModifierDrawing::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("kavel-lut-" + juce::String::toHexString(juce::Random().nextInt64()));
        ASSERT_TRUE(folder.createDirectory());
    }

    void TearDown() override
    {
        if (program != nullptr && program->dataService.get() != nullptr)
            dataService().runOnServiceThread([&] {
                users.clear();
                auto& root = static_cast<kavel::DataRootDirectory&>(*dataService().dataSpace.getRootObject());
                for (const juce::String& name : added)
                    root.mediaDirectories.files.removeByName(name);
            });
        folder.deleteRecursively();
        ModifierDrawing::TearDown();
    }

    kavel::DataRootDirectory& dataRoot()
    {
        return static_cast<kavel::DataRootDirectory&>(*dataService().dataSpace.getRootObject());
    }

    // Writes the table and puts its file into the data tree with a user, so
    // that the data side loads it; true once the rendering side sees it.
    bool addTable(const juce::String& name, int size, const Mapping& mapping)
    {
        const juce::File native = folder.getChildFile(name);
        if (!native.replaceWithText(cubeText(size, mapping)))
            return false;
        bool inTree = false;
        dataService().runOnServiceThread([&] {
            kavel::File* made = kavel::createFileForNativeFile(native);
            if (made == nullptr)
                return;
            dataRoot().mediaDirectories.files.insertSorted(made);
            qix::Ref<kavel::FileReference> user(new kavel::FileReference(nullptr, made));
            user->updateFileUser();
            users.push_back(user);
            added.add(name);
            inTree = true;
        });
        if (!inTree)
            return false;
        const auto mirrored = [&] {
            kavel::DataRootDirectory* root = program->rendering()->dataSpace.getDataRoot();
            return root != nullptr && root->findFile(name, nullptr) != nullptr;
        };
        for (int i = 0; i < 500 && !mirrored(); ++i)
        {
            program->rendering()->step();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return mirrored();
    }

    // A modifier of the table in the layer's stack, its file set.
    kavel::ReferencedLutFileLayerModifier* addModifier(const juce::String& path)
    {
        auto* lut =
            append<kavel::ReferencedLutFileLayerModifier>(single->modifiers, "ReferencedLutFileLayerModifier", true);
        if (lut != nullptr)
            lut->file.setPath(path);
        return lut;
    }

    // Updates until the predicate holds; false when it never does.
    bool updateUntil(kavel::ReferencedLutFileLayerModifier& lut, const std::function<bool()>& done)
    {
        for (int i = 0; i < 500; ++i)
        {
            lut.update(task->context.frameInformation);
            if (done())
                return true;
            program->rendering()->step();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // The colours through the modifier alone, drawn and read back.
    std::vector<glm::vec4> lookUp(kavel::ReferencedLutFileLayerModifier& lut, const std::vector<glm::vec4>& colours)
    {
        modifiertest::FloatColourTexture input(gpu(), colours);
        kavel::SimpleCanvas canvas;
        canvas.resolution = {static_cast<float>(colours.size()), 1.0f};
        kavel::Texture* result = lut.modify({&input.texture, nullptr, &canvas});
        EXPECT_NE(result, nullptr);
        return renderTexture(result, static_cast<int>(colours.size()));
    }

    static std::vector<glm::vec4> gradient()
    {
        std::vector<glm::vec4> colours;
        for (int i = 0; i < 32; ++i)
        {
            const float t = static_cast<float>(i) / 31.0f;
            colours.emplace_back(t, 1.0f - t, 0.5f * t + 0.2f, 1.0f);
        }
        colours.emplace_back(0.25f, 0.25f, 0.25f, 1.0f);
        colours.emplace_back(0.0f, 0.0f, 0.0f, 1.0f);
        colours.emplace_back(1.0f, 1.0f, 1.0f, 0.5f);
        return colours;
    }

    static ::testing::AssertionResult within(const std::vector<glm::vec4>& drawn,
                                             const std::vector<glm::vec4>& expected, float tolerance)
    {
        if (drawn.size() != expected.size())
            return ::testing::AssertionFailure() << drawn.size() << " texels instead of " << expected.size();
        for (size_t i = 0; i < drawn.size(); ++i)
            for (int k = 0; k < 4; ++k)
                if (std::isnan(drawn[i][k]) || !(std::abs(drawn[i][k] - expected[i][k]) <= tolerance))
                    return ::testing::AssertionFailure() << "texel " << i << " channel " << k << " is " << drawn[i][k]
                                                         << " instead of " << expected[i][k];
        return ::testing::AssertionSuccess();
    }

    // What the table gives the colours, drawn premultiplied.
    static std::vector<glm::vec4> expectedThrough(int size, const Mapping& mapping,
                                                  const std::vector<glm::vec4>& colours)
    {
        std::vector<glm::vec4> expected;
        for (const glm::vec4& c : colours)
            expected.emplace_back(trilinear(size, mapping, glm::vec3(c)) * c.a, c.a);
        return expected;
    }

    juce::File folder;
    std::vector<qix::Ref<kavel::FileReference>> users;
    juce::StringArray added;
};

TEST_F(LutDrawing, ATableFileIsLookedUpAtItsTexelCentresReloadedWhenRewrittenAndReplacedByAnother)
{
    ASSERT_TRUE(addTable("identity.cube", 33, identity));
    ASSERT_TRUE(addTable("known.cube", 17, known));
    auto* mirrored = dynamic_cast<kavel::ColorLutFile*>(
        program->rendering()->dataSpace.getDataRoot()->findFile("identity.cube", nullptr));
    ASSERT_NE(mirrored, nullptr);
    const VolatileEditRecorder resolutionEdits(
        {&mirrored->resolution.x, &mirrored->resolution.y, &mirrored->resolution.z});
    kavel::ReferencedLutFileLayerModifier* lut = addModifier("identity.cube");
    ASSERT_NE(lut, nullptr);
    ASSERT_TRUE(lut->isLoaded());
    ASSERT_TRUE(updateUntil(*lut, [&] { return lut->lookUpBuffer.get() != nullptr; }));
    EXPECT_EQ(lut->texture.sampler.getPixelBuffer(), lut->lookUpBuffer.get());
    auto* block = qix::Object::castTo<kavel::LutColorModifier>(lut->getShader());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->lookUpTable.get(), &lut->texture);
    EXPECT_DOUBLE_EQ(block->tableSize.getValue(), 33.0);

    // The identity gives the gradient back (read at the texel edges, 0.25
    // would come back as 0.2422).
    const std::vector<glm::vec4> colours = gradient();
    std::vector<glm::vec4> premultipliedColours;
    for (const glm::vec4& c : colours)
        premultipliedColours.emplace_back(glm::vec3(c) * c.a, c.a);
    EXPECT_TRUE(within(lookUp(*lut, colours), premultipliedColours, 1e-3f));

    // Outside 0..1 the edge texels are read.
    EXPECT_TRUE(within(lookUp(*lut, {{1.5f, -0.5f, 0.5f, 1.0f}, {2.0f, 1.0f, -1.0f, 1.0f}}),
                       {{1.0f, 0.0f, 0.5f, 1.0f}, {1.0f, 1.0f, 0.0f, 1.0f}}, 1e-3f));

    // The table file remembers its size, on the rendering side and the data
    // side.
    auto* seen = dynamic_cast<kavel::ColorLutFile*>(lut->file.getTarget(false));
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->resolution.x.getValue(), 33);
    EXPECT_EQ(seen->resolution.y.getValue(), 33);
    EXPECT_EQ(seen->resolution.z.getValue(), 33);
    EXPECT_EQ(seen, mirrored);
    // Written without an undo step: each of its three values once, inside a
    // volatile transaction.
    EXPECT_EQ(resolutionEdits.volatileEdits, std::vector<bool>(3, true));
    EXPECT_EQ(lut->getDefaultFriendlyName(), "identity.cube");

    // Another file: the old buffer goes, the new table is built at an update.
    // Told apart by its size: the new buffer may take the old one's address.
    lut->file.setPath("known.cube");
    ASSERT_TRUE(updateUntil(*lut, [&] {
        const graphics::Pixel3dBuffer* table = lut->lookUpBuffer.get();
        return table != nullptr && table->getWidth() == 17 && table->getHeight() == 17 && table->getDepth() == 17;
    }));
    EXPECT_DOUBLE_EQ(block->tableSize.getValue(), 17.0);
    EXPECT_TRUE(within(lookUp(*lut, colours), expectedThrough(17, known, colours), 1e-3f));

    // Rewritten on disk and reloaded: read and uploaded again.
    const juce::File native = folder.getChildFile("known.cube");
    const Mapping inverted = [](const glm::vec3& c) { return glm::vec3(1.0f) - c; };
    ASSERT_TRUE(native.replaceWithText(cubeText(17, inverted)));
    ASSERT_TRUE(native.setLastModificationTime(juce::Time::getCurrentTime() + juce::RelativeTime::seconds(5)));
    dataService().runOnServiceThread([&] {
        if (kavel::File* file = dataRoot().findFile("known.cube", nullptr))
            file->reload(false);
    });
    std::vector<glm::vec4> drawn;
    const std::vector<glm::vec4> expected = expectedThrough(17, inverted, colours);
    EXPECT_TRUE(updateUntil(*lut, [&] {
        drawn = lookUp(*lut, colours);
        return within(drawn, expected, 1e-3f);
    })) << within(drawn, expected, 1e-3f).message();
    EXPECT_TRUE(reportedStartingWith("error").empty())
        << juce::StringArray(reported.data(), static_cast<int>(reported.size())).joinIntoString("\n");
}

TEST_F(LutDrawing, ItsStatusNamesAMissingPathOrFileAndItsNameIsTheFiles)
{
    kavel::ReferencedLutFileLayerModifier* lut = addModifier("");
    ASSERT_NE(lut, nullptr);
    qix::SuccessStatus status;
    EXPECT_FALSE(lut->checkValidity(status));
    EXPECT_EQ(status.getMessage(), "No selected file");
    lut->update(task->context.frameInformation);
    EXPECT_EQ(lut->lookUpBuffer.get(), nullptr);
    EXPECT_EQ(lut->texture.sampler.getPixelBuffer(), nullptr);
    EXPECT_EQ(lut->getDefaultFriendlyName(), lut->kavel::ColorLayerModifier::getDefaultFriendlyName());

    lut->file.setPath("LUT/Missing.cube");
    ASSERT_TRUE(lut->isActive());
    qix::SuccessStatus missing;
    EXPECT_FALSE(lut->checkValidity(missing));
    EXPECT_EQ(missing.getMessage(), "Could not find file LUT/Missing.cube");
    EXPECT_EQ(lut->getDefaultFriendlyName(), "Missing.cube");
    lut->update(task->context.frameInformation);
    EXPECT_EQ(lut->lookUpBuffer.get(), nullptr);
    lut->setActivation(qix::ActivationState::inactive);
    qix::SuccessStatus inactive;
    EXPECT_TRUE(lut->checkValidity(inactive)) << inactive.getMessage();
    EXPECT_FALSE(inactive.isError());
}

TEST_F(LutDrawing, OnTheDataSideTheReferenceUsesItsFileAndAConvertedTableIsReferencedRelativeToTheDocument)
{
    ASSERT_TRUE(addTable("a.cube", 2, identity));
    ASSERT_TRUE(addTable("b.cube", 2, identity));
    const juce::File compo = folder.getChildFile("Looks.compo");
    ASSERT_TRUE(compo.replaceWithText("{content = => 'ReferencedLutFileLayerModifier {file = \"a.cube\"}}"));
    dataService().runOnServiceThread([&] {
        kavel::File* a = dataRoot().findFile("a.cube", nullptr);
        kavel::File* b = dataRoot().findFile("b.cube", nullptr);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        const int aUsers = static_cast<int>(a->numUsers.getValue());
        const int bUsers = static_cast<int>(b->numUsers.getValue());
        auto* document = new kavel::Document(compo, qix::findClass("LayerModifier"));
        dataRoot().mediaDirectories.files.insertSorted(document);
        added.add("Looks.compo");
        ASSERT_TRUE(document->open({}));
        auto* lut = dynamic_cast<kavel::ReferencedLutFileLayerModifier*>(document->getContent());
        ASSERT_NE(lut, nullptr);
        EXPECT_EQ(lut->file.getTarget(true), a);
        EXPECT_EQ(a->numUsers.getValue(), aUsers + 1) << "the reference uses its file";
        lut->file.setPath("b.cube");
        EXPECT_EQ(a->numUsers.getValue(), aUsers);
        EXPECT_EQ(b->numUsers.getValue(), bUsers + 1);

        // A converted table, kept by the document, names the file from there.
        auto* table = dynamic_cast<kavel::ColorLutFile*>(a);
        ASSERT_NE(table, nullptr);
        qix::Class* converterClass = qix::findClass("FileToReferencedLutFileLayerModifier");
        ASSERT_NE(converterClass, nullptr);
        const qix::Ref<qix::Object> converterObject(converterClass->createObject());
        auto* converter = dynamic_cast<qix::ObjectConverter*>(converterObject.get());
        ASSERT_NE(converter, nullptr);
        qix::OwnedPointer<kavel::ReferencedLutFileLayerModifier> target;
        qix::ExecutionContext context;
        ASSERT_TRUE(converter->convert(context, *table, target));
        ASSERT_NE(target.get(), nullptr);
        EXPECT_EQ(target->file.getTarget(false), a);
        EXPECT_EQ(target->file.path.getValue(), "a.cube");
        EXPECT_EQ(target->getDefaultFriendlyName(), "a.cube");
    });
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
