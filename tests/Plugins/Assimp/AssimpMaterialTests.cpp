// Materials of a 3D file of a media folder, replayed on the started data
// service with the layer plug-in's image generator: which texture paths
// find an image of the data tree, and which are never opened.

#include "Plugins/Assimp/AssimpTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"
#include "qix/ServiceTestSupport.h"

#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/DataServiceConfiguration.h>
#include <KavelSDK/File/FileReference.h>
#include <KavelSDK/File/MediaDirectories.h>

#include <gtest/gtest.h>

#include <assimp/material.h>
#include <assimp/scene.h>

#include <memory>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// A program whose data service serves one media folder.
class MediaFolderProgram : public sdktest::SdkTestProgram
{
public:
    explicit MediaFolderProgram(const juce::File& media) : folder(media) {}

    void createDataService()
    {
        dataService.set(makeDataService(), true);
        dataService.get()->setFlag(qix::Object::Prototype);
    }

    bool loadDataConfiguration(qix::ExecutionContext&, qix::Object& object, const juce::StringArray&,
                               const juce::File&) override
    {
        if (auto* configuration = dynamic_cast<kavel::DataServiceConfiguration*>(&object))
            configuration->addMediaDirectory("Models", folder, false);
        return true;
    }

protected:
    qix::Object* makeDataServiceConfiguration() override { return KavelProgram::makeDataServiceConfiguration(); }

private:
    const juce::File folder;
};

// The path a generator's file reference names, or "none".
juce::String referencedPath(kavel::Element* generator)
{
    if (generator == nullptr)
        return "none";
    auto* reference = dynamic_cast<kavel::FileReference*>(generator->getVariableByName("file"));
    kavel::File* file = reference != nullptr ? reference->getTarget(false) : nullptr;
    return file != nullptr ? file->getPath() : juce::String("no file");
}

class AssimpMaterial : public assimptest::AssimpTest
{
protected:
    void SetUp() override
    {
        AssimpTest::SetUp();
        ASSERT_NE(layerplugintest::addLayerPlugin(qix::TopLevelLibrary::getInstance()), nullptr);
        media = folder.getChildFile("media");
        outside = folder.getChildFile("outside");
        ASSERT_TRUE(media.getChildFile("models").createDirectory());
        ASSERT_TRUE(outside.createDirectory());
    }
    void TearDown() override
    {
        endProgram();
        layerplugintest::removeLayerPlugin(qix::TopLevelLibrary::getInstance());
        AssimpTest::TearDown();
    }

    // Starts the data service over the media folder and finds the file there.
    kavel::Scene3dFile* startAndFind(const juce::String& path)
    {
        program.reset();
        auto made = std::make_unique<MediaFolderProgram>(media);
        made->createDataService();
        program = std::move(made);
        service = program->dataService.get();
        if (!program->startDataService({}, {}))
            return nullptr;
        kavel::Scene3dFile* scene = nullptr;
        servicetest::eventually([&] {
            service->runOnServiceThread([&] {
                root = dynamic_cast<kavel::DataRootDirectory*>(
                    static_cast<kavel::DataService*>(service)->dataSpace.getRootObject());
                if (root != nullptr)
                    scene = dynamic_cast<kavel::Scene3dFile*>(root->findFile(path));
            });
            return scene != nullptr;
        });
        return scene;
    }

    juce::File media, outside;
    qix::Service* service = nullptr;
    kavel::DataRootDirectory* root = nullptr;
};

TEST_F(AssimpMaterial, TheDiffuseTextureOfA3dsCubeIsTheImageBesideIt)
{
    const juce::File models = assimptest::publicModel("3DS");
    if (!models.getChildFile("cube_with_diffuse_texture.3DS").existsAsFile())
        GTEST_SKIP() << "the public models are not installed";
    ASSERT_TRUE(models.getChildFile("cube_with_diffuse_texture.3DS")
                    .copyFileTo(media.getChildFile("models/cube_with_diffuse_texture.3DS")));
    // The model names its image in capitals.
    ASSERT_TRUE(models.getChildFile("test.png").copyFileTo(media.getChildFile("models/TEST.PNG")));

    kavel::Scene3dFile* scene = startAndFind("Models/models/cube_with_diffuse_texture.3DS");
    ASSERT_NE(scene, nullptr);
    juce::StringArray diffuse, normals;
    juce::String message;
    bool walked = false;
    service->runOnServiceThread([&] {
        ASSERT_TRUE(scene->loadContent());
        scene->withContent([&](qix::Object* content) {
            auto* graph = dynamic_cast<kavel::AssimpScene3dGraph*>(content);
            ASSERT_NE(graph, nullptr);
            ASSERT_TRUE(graph->load(message, nullptr)) << message;
            assimptest::RecordingVisitor visitor;
            walked = visitor.visit(*graph, message);
            for (const assimptest::RecordingVisitor::Material& material : visitor.materials)
            {
                diffuse.add(referencedPath(material.diffuse.get()));
                normals.add(referencedPath(material.normals.get()));
                EXPECT_EQ(material.diffuse.get() != nullptr ? material.diffuse->getClassName() : juce::String(),
                          "ReferencedImageLayerGenerator");
            }
            graph->unload();
        });
    });
    EXPECT_TRUE(walked) << message;
    ASSERT_EQ(diffuse.size(), 1);
    EXPECT_EQ(diffuse[0], "Models/models/TEST.PNG");
    EXPECT_EQ(normals[0], "none");
}

// A scene of one node with one mesh per material given, each material with
// the diffuse and normal-map paths given ("" for none).
struct MaterialScene
{
    struct Paths
    {
        const char* diffuse;
        const char* normals;
    };

    explicit MaterialScene(std::initializer_list<Paths> materials)
    {
        scene = std::make_unique<aiScene>();
        scene->mRootNode = new aiNode("root");
        const auto count = static_cast<unsigned int>(materials.size());
        scene->mNumMaterials = count;
        scene->mMaterials = new aiMaterial*[count];
        scene->mNumMeshes = count;
        scene->mMeshes = new aiMesh*[count];
        scene->mRootNode->mNumMeshes = count;
        scene->mRootNode->mMeshes = new unsigned int[count];
        unsigned int i = 0;
        for (const Paths& paths : materials)
        {
            auto* material = new aiMaterial();
            if (*paths.diffuse != 0)
            {
                const aiString path(paths.diffuse);
                material->AddProperty(&path, AI_MATKEY_TEXTURE(aiTextureType_DIFFUSE, 0));
            }
            if (*paths.normals != 0)
            {
                const aiString path(paths.normals);
                material->AddProperty(&path, AI_MATKEY_TEXTURE(aiTextureType_NORMALS, 0));
            }
            scene->mMaterials[i] = material;
            auto* mesh = new aiMesh();
            mesh->mMaterialIndex = i;
            scene->mMeshes[i] = mesh;
            scene->mRootNode->mMeshes[i] = i;
            ++i;
        }
    }

    std::unique_ptr<aiScene> scene;
};

TEST_F(AssimpMaterial, TexturePathsFindImagesOfTheMediaFoldersOnly)
{
    const char png[] = "\x89PNG\r\n\x1a\n";
    for (const juce::String& name : {"models/model.ply", "models/side.png", "models/textures/sub.png",
                                     "models/textures/deep/only.png", "inside.png"})
        ASSERT_TRUE(media.getChildFile(name).getParentDirectory().createDirectory()
                    && media.getChildFile(name).replaceWithData(png, sizeof(png)));
    ASSERT_TRUE(outside.getChildFile("secret.png").replaceWithData(png, sizeof(png)));
    // A link inside the media folder to an image outside it.
    ASSERT_TRUE(outside.getChildFile("secret.png").createSymbolicLink(media.getChildFile("models/link.png"), true));

    kavel::Scene3dFile* scene = startAndFind("Models/models/model.ply");
    ASSERT_NE(scene, nullptr);
    const juce::String absoluteSecret = outside.getChildFile("secret.png").getFullPathName();
    const struct
    {
        MaterialScene::Paths paths;
        const char* diffuse;
        const char* normals;
    } cases[] = {
        {{"side.png", "textures/sub.png"}, "Models/models/side.png", "Models/models/textures/sub.png"},
        {{"/textures/sub.png", "\\textures\\sub.png"},
         "Models/models/textures/sub.png",
         "Models/models/textures/sub.png"},
        // Not under the model's folder: the bare name beside it.
        {{"elsewhere/side.png", "C:\\maps\\side.png"}, "Models/models/side.png", "Models/models/side.png"},
        {{"../inside.png", "./textures/../side.png"}, "Models/inside.png", "Models/models/side.png"},
        {{"textures/deep/only.png", "deep/only.png"}, "Models/models/textures/deep/only.png", "none"},
        {{"../../outside/secret.png", "link.png"}, "none", "none"},
        {{"missing.png", ""}, "none", "none"},
    };
    for (const auto& c : cases)
    {
        MaterialScene built({c.paths});
        juce::StringArray got;
        service->runOnServiceThread([&] {
            kavel::AssimpScene3dGraph graph(scene);
            assimptest::RecordingVisitor visitor;
            graph.replayScene(*built.scene, visitor);
            ASSERT_EQ(visitor.materials.size(), 1u);
            got.add(referencedPath(visitor.materials[0].diffuse.get()));
            got.add(referencedPath(visitor.materials[0].normals.get()));
        });
        EXPECT_EQ(got, juce::StringArray({c.diffuse, c.normals})) << c.paths.diffuse << " " << c.paths.normals;
    }

    // The absolute path of an image outside: its leading "/" goes, and no
    // candidate lies in a media folder.
    MaterialScene absolute({{absoluteSecret.toRawUTF8(), ""}});
    juce::String got;
    bool listedOutside = true;
    service->runOnServiceThread([&] {
        kavel::AssimpScene3dGraph graph(scene);
        assimptest::RecordingVisitor visitor;
        graph.replayScene(*absolute.scene, visitor);
        ASSERT_EQ(visitor.materials.size(), 1u);
        got = referencedPath(visitor.materials[0].diffuse.get());
        listedOutside = root->externalFiles.findDirectory(outside) != nullptr;
    });
    EXPECT_EQ(got, "none");
    EXPECT_FALSE(listedOutside) << "a place outside the media folders is not even looked up";

    // One material for two meshes: announced with each.
    MaterialScene shared({{"side.png", ""}, {"side.png", ""}});
    shared.scene->mMeshes[1]->mMaterialIndex = 0;
    size_t announced = 0;
    service->runOnServiceThread([&] {
        kavel::AssimpScene3dGraph graph(scene);
        assimptest::RecordingVisitor visitor;
        graph.replayScene(*shared.scene, visitor);
        announced = visitor.materials.size();
        for (const auto& material : visitor.materials)
            EXPECT_EQ(referencedPath(material.diffuse.get()), "Models/models/side.png");
    });
    EXPECT_EQ(announced, 2u);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
