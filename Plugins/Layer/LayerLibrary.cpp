#include <Plugins/Layer/LayerLibrary.h>

#include <Plugins/Layer/Effect/LayerEffectLibrary.h>
#include <Plugins/Layer/FileFormat/LayerFileFormatLibrary.h>
#include <Plugins/Layer/Generator/LayerGeneratorLibrary.h>
#include <Plugins/Layer/Helper/LayerHelperLibrary.h>
#include <Plugins/Layer/Isf/LayerIsfLibrary.h>
#include <Plugins/Layer/LayerConverters.h>
#include <Plugins/Layer/Mask/LayerMaskLibrary.h>
#include <Plugins/Layer/Modifier/LayerModifierLibrary.h>
#include <Plugins/Layer/Placement/LayerPlacementLibrary.h>
#include <Plugins/Layer/RayTraced/LayerRayTracedLibrary.h>
#include <Plugins/Layer/RenderToFilesEncoder/LayerRenderToFilesEncoderLibrary.h>
#include <Plugins/Layer/Shape/LayerShapeLibrary.h>

#include <qix/core/BaseExpressionClass.h>

#include <FreeImage.h>

#include <new>

namespace kavel
{
namespace
{
void initialiseFreeImage(bool loadLocalPluginsOnly)
{
    FreeImage_Initialise(loadLocalPluginsOnly ? TRUE : FALSE);
}

void deinitialiseFreeImage()
{
    FreeImage_DeInitialise();
}
} // namespace

ImageLibraryCalls& getImageLibraryCalls()
{
    static ImageLibraryCalls calls{&initialiseFreeImage, &deinitialiseFreeImage};
    return calls;
}

const juce::StringArray& LayerLibrary::getSubLibraryNames()
{
    static const juce::StringArray names{
        "Shape",    "Helper", "Mask",       "Placement",           "Isf", "Generator", "RayTraced",
        "Modifier", "Effect", "FileFormat", "RenderToFilesEncoder"};
    return names;
}

// The sub-registries are found by name when they go: each name is part of
// its registry's contract.
LayerLibrary::LayerLibrary()
{
    addSubLibrary(createLayerShapeLibrary());
    addSubLibrary(createLayerHelperLibrary());
    addSubLibrary(createLayerMaskLibrary());
    addSubLibrary(createLayerPlacementLibrary());
    addSubLibrary(createLayerIsfLibrary());
    addSubLibrary(createLayerGeneratorLibrary());
    addSubLibrary(createLayerRayTracedLibrary());
    addSubLibrary(createLayerModifierLibrary());
    addSubLibrary(createLayerEffectLibrary());
    addSubLibrary(createLayerFileFormatLibrary());
    addSubLibrary(createLayerRenderToFilesEncoderLibrary());
    // The converters between generators, layers, image buffers and files
    // come after the sub-registries, once the classes they make are declared.
    declare<LayerGeneratorToLayer>();
    declare<LayerGeneratorToMask>();
    declare<LayerGeneratorToVertexMask>();
    declare<LayerToLayerGenerator>();
    declare<LayerGeneratorToCompo>();
    declare<LayerGeneratorToDocument>();
    qix::declareOnBase<FileToReferencedImageLayerGenerator>(
        *this, "Converter({source=File, target=OwnedPointer(ReferencedImageLayerGenerator)})");
    declare<Color2dBufferToOwnedLayerGenerator>();
    qix::declareOnBase<CubeMapFileToSkyboxRenderable>(
        *this, "Converter({source=CubeMapFile, target=OwnedPointer(SkyboxRenderable)})");
}

LayerLibrary::~LayerLibrary()
{
    // The converters go first, last declared first, unlike the library
    // base's own order: the sub-registries are removed by name after them.
    for (qix::Class* converter :
         {CubeMapFileToSkyboxRenderable::getStaticClass(), Color2dBufferToOwnedLayerGenerator::getStaticClass(),
          FileToReferencedImageLayerGenerator::getStaticClass(), LayerGeneratorToDocument::getStaticClass(),
          LayerGeneratorToCompo::getStaticClass(), LayerToLayerGenerator::getStaticClass(),
          LayerGeneratorToVertexMask::getStaticClass(), LayerGeneratorToMask::getStaticClass(),
          LayerGeneratorToLayer::getStaticClass()})
        undeclareClass(converter);
    const juce::StringArray& names = getSubLibraryNames();
    for (int i = names.size(); --i >= 0;)
        removeSubLibrary(names[i]);
    removeEverything();
}

juce::String LayerLibrary::getLocalizedName(const juce::String& language) const
{
    return language == "us-en" ? juce::String("Layer") : juce::String();
}

void LayerLibrary::initialize()
{
    getImageLibraryCalls().initialise(false);
}

void LayerLibrary::deinitialize()
{
    getImageLibraryCalls().deinitialise();
}

PluginLibrary* createLayerLibrary()
{
    return new (std::nothrow) LayerLibrary();
}
} // namespace kavel
