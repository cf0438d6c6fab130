// Loads arbitrary state text into a link or an animation bank, older entries
// included ("target", "actions"), over the tests' sources, modifiers and
// targets; the link is then checked and evaluated once, the bank's element
// checked. Whatever the text says, loading reports and returns, evaluation
// and checks end, and nothing leaks.
//
//   cp -r fuzz/corpus/KavelSDK_LinkStateFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_KavelSDK_LinkStateFuzzer -max_len=4096 /some/work/corpus
#include "FuzzState.h"

#include "../../tests/KavelSDK/Tool/LinkTestSupport.h"

#include <KavelSDK/Animation/Animation.h>
#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/KavelSDKLibrary.h>
#include <KavelSDK/Tool/Link.h>

#include <graphics/GraphicsLibrary.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/State.h>
#include <qix/runtime/CoreLibrary.h>
#include <qix/values/SuccessStatus.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
struct LinkFuzzSetup
{
    LinkFuzzSetup()
    {
        qix::initializeCoreLibraries();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.addSubLibrary(graphics::createGraphicsLibrary());
        top.addSubLibrary(kavel::createKavelSDKLibrary());
        top.addSubLibrary(new linktest::LinkTestLibrary());
        if (kavel::Link::getStaticClass() == nullptr || kavel::AnimationBank::getStaticClass() == nullptr)
            std::abort();
    }
    kavel::FrameInformation frame;
};

void checkAll(qix::ObjectOwnedVector& elements)
{
    for (qix::Object* o : elements.getElements())
        if (auto* element = qix::Object::castTo<kavel::Element>(o))
        {
            qix::SuccessStatus status;
            element->checkValidity(status);
        }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static LinkFuzzSetup setup;
    if (size == 0)
        return 0;
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    const qix::StatePtr state = fuzzsupport::parseFuzzState(context, data + 1, size - 1);
    if (state == nullptr)
        return 0;
    if ((data[0] & 1) == 0)
    {
        const qix::Ref<kavel::Link> link(new kavel::Link());
        link->loadFromState(context, *state);
        qix::SuccessStatus status;
        link->checkValidity(status);
        if (kavel::LinkSource* source = link->source.get())
        {
            source->checkValidity(status);
            checkAll(source->modifiers);
        }
        checkAll(link->targets);
        link->pending = true;
        link->propagate(setup.frame);
        const qix::StatePtr saved = qix::exportObjectToState(*link, 0);
        if (saved == nullptr)
            std::abort();
    }
    else
    {
        const qix::Ref<kavel::AnimationBank> bank(new kavel::AnimationBank());
        bank->loadFromState(context, *state);
        checkAll(bank->getBankElements());
        if (qix::exportObjectToState(*bank, 0) == nullptr)
            std::abort();
    }
    return 0;
}
