// Loads arbitrary saved texture trees: the state text is loaded into an owner
// that sits in an object space, as documents carry textures and maps, so that
// the weak pointers between the loaded objects resolve. Then every loaded
// texture is costed and every loaded texture or map is walked as a shader
// chain into its program signature (over the shader library of every class,
// no graphics context needed). Empty pointers, pointers to the wrong class,
// cycles and deep chains must give answers or reports, never a crash, a hang
// or a leak.
//
//   cp -r fuzz/corpus/KavelSDK_TextureTreeStateFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_KavelSDK_TextureTreeStateFuzzer -max_len=8192 /some/work/corpus
#include "FuzzState.h"

#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/KavelSDKLibrary.h>

#include <graphics/GraphicsLibrary.h>
#include <graphics/KglslShader.h>

#include <kglsl/ShaderLibrary.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/core/ClassDeclaration.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/State.h>
#include <qix/runtime/CoreLibrary.h>
#include <qix/runtime/Program.h>
#include <qix/runtime/Service.h>
#include <qix/state/ObjectSpace.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
// What a document holds the textures in: any objects, in a list.
class TextureTreeFuzzOwner : public qix::Object
{
public:
    qix::OwnedVector<qix::Object> items;

    QIX_CLASS(TextureTreeFuzzOwner, Object, .members = {{QIX_MEMBER(items)}})
};

class TextureTreeFuzzLibrary : public qix::Library
{
public:
    TextureTreeFuzzLibrary() { declare<TextureTreeFuzzOwner>(); }
    juce::String getName() const override { return "TextureTreeFuzz"; }
};

struct TextureTreeFuzzSetup
{
    TextureTreeFuzzSetup() : program("texture tree fuzz"), service("fuzz"), space("fuzz")
    {
        qix::initializeCoreLibraries();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.addSubLibrary(graphics::createGraphicsLibrary());
        top.addSubLibrary(kavel::createKavelSDKLibrary());
        top.addSubLibrary(new TextureTreeFuzzLibrary());
        // Every concrete class of the texture module is there to be named.
        for (const char* name :
             {"IgnoreAlphaInterpreter", "StraightAlphaInterpreter", "PremultipliedAlphaInterpreter", "HelpersTexture",
              "UniformTexture", "Sampler2dTexture", "SamplerRectangleTexture", "ModifyPositionTexture",
              "HelpersTextureWithOpacity", "ApplyMaskTexture", "ApplyUVMapTexture", "ExtractedTexture", "EmptyDepthMap",
              "Sampler2dDepthMap", "SamplerCubeDirectionalMap", "Sampler3dTexture"})
        {
            const qix::Class* c = qix::findClass(name);
            if (c == nullptr || c->isAbstract())
                std::abort();
        }
        // A space of a service, which gives the loaded objects their uids.
        space.setOwner(&service);
        service.addObjectSpace(&space);
        shaders = std::make_unique<kglsl::ShaderLibrary>(messages);
        graphics::registerShaderSources(*shaders, top);
        if (!shaders->loadCommonUnit("Common.kglsl"))
            std::abort();
    }

    qix::ExecutionContext messages;
    // Addresses resolve only while a program runs.
    qix::Program program;
    qix::Service service;
    qix::ObjectSpace space;
    std::unique_ptr<kglsl::ShaderLibrary> shaders;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TextureTreeFuzzSetup setup;
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    const qix::StatePtr state = fuzzsupport::parseFuzzState(context, data, size);
    if (state == nullptr)
        return 0;
    auto* owner = static_cast<TextureTreeFuzzOwner*>(TextureTreeFuzzOwner::getStaticClass()->createObject());
    setup.space.setRootObject(owner, true);
    owner->loadFromState(context, *state);
    for (int i = 0; i < owner->items.size(); ++i)
    {
        qix::Object* item = owner->items.getElement(i);
        if (item == nullptr)
            continue;
        if (auto* texture = dynamic_cast<kavel::Texture*>(item))
        {
            const double cost = texture->getLookupCost();
            if (std::isnan(cost) || cost < 0.0)
                std::abort();
        }
        graphics::CreateSignatureShaderChainVisitor visitor(*setup.shaders, true);
        if (visitor.visit(*item))
            visitor.takeRoot();
    }
    setup.space.clear();
    return 0;
}
