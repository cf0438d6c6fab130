// Loads arbitrary state text into a link, an animation bank or a link bank,
// older entries included ("target", "actions", "rules"), over the tests'
// sources, modifiers and targets, or makes an object of any class from it
// and wraps it into a shared element twice; the first byte chooses. The link
// is then checked and evaluated once, the banks' elements checked, every link
// of the link bank evaluated, the shared element named. Whatever the text
// says, loading reports and returns, evaluation and checks end, and nothing
// leaks.
//
//   cp -r fuzz/corpus/KavelSDK_LinkStateFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_KavelSDK_LinkStateFuzzer -max_len=4096 /some/work/corpus
#include "FuzzState.h"

#include "../../tests/KavelSDK/Tool/LinkTestSupport.h"

#include <KavelSDK/Animation/Animation.h>
#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/KavelSDKLibrary.h>
#include <KavelSDK/Tool/Link.h>
#include <KavelSDK/Tool/LinkBank.h>
#include <KavelSDK/Tool/SharedElement.h>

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
    switch (data[0] % 4)
    {
        case 0: {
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
            break;
        }
        case 1: {
            const qix::Ref<kavel::AnimationBank> bank(new kavel::AnimationBank());
            bank->loadFromState(context, *state);
            checkAll(bank->getBankElements());
            if (qix::exportObjectToState(*bank, 0) == nullptr)
                std::abort();
            break;
        }
        case 2: {
            const qix::Ref<kavel::LinkBank> bank(new kavel::LinkBank());
            bank->loadFromState(context, *state);
            checkAll(bank->links);
            for (int i = 0; i < bank->links.size(); ++i)
                bank->links[i]->pending = true;
            bank->update(setup.frame);
            if (qix::exportObjectToState(*bank, 0) == nullptr)
                std::abort();
            break;
        }
        default: {
            const qix::Ref<qix::Object> made(qix::Object::createObjectFromState(context, *state, nullptr, 0, nullptr));
            if (qix::Object::castTo<kavel::Element>(made.get()) == nullptr)
                break;
            qix::OwnedPointer<kavel::Element> source;
            source.set(qix::Object::castTo<kavel::Element>(made.get()), false);
            qix::ObjectOwnedPointer once;
            qix::ObjectOwnedPointer twice;
            const qix::Ref<kavel::ElementToSharedElement> converter(new kavel::ElementToSharedElement());
            if (converter->convert(context, source, once) && converter->convert(context, once, twice))
                if (auto* shared = qix::Object::castTo<kavel::SharedElement>(twice.get()))
                {
                    shared->getFriendlyName();
                    shared->getContentElement();
                    if (qix::exportObjectToState(*shared, 0) == nullptr)
                        std::abort();
                }
            twice.set(nullptr, false);
            once.set(nullptr, false);
            source.set(nullptr, false);
            break;
        }
    }
    return 0;
}
