// Reads arbitrary bytes as a received mirroring diff, as a service does with
// a message that came from elsewhere: the bytes are parsed as state text,
// loaded as a diff message and applied to a space named "data" whose root
// (uid 1) is a fresh colour. Created objects are left out (making objects of any
// class is not what is under test here); the change list is read and applied
// whatever shape it has, and applying it must leave the space sound.
//
//   cp -r fuzz/corpus/qix_DiffMessageFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_qix_DiffMessageFuzzer -max_len=4096 /some/work/corpus
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/State.h>
#include <qix/core/StateTextParser.h>
#include <qix/runtime/Program.h>
#include <qix/runtime/Service.h>
#include <qix/state/ObjectSpace.h>
#include <qix/state/ObjectSpaceMirrorer.h>
#include <qix/values/Color.h>

#include <platform/Process.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
struct World
{
    World()
    {
        qix::initializeCoreLibraries();
        program = std::make_unique<qix::Program>("diff fuzzer");
        service = std::make_unique<qix::Service>("rendering");
        program->addService(service.get());
        service->setThreadId(platform::getCurrentThreadId());
        space = std::make_unique<qix::ObjectSpace>("data");
        space->setOwner(service.get());
        service->addObjectSpace(space.get());
    }

    // Each input meets the same space: a fresh root colour.
    void reset()
    {
        space->clear();
        space->setRootObject(new qix::ColorWithAlpha(0.5, 0.5, 0.5, 1.0), true);
    }

    std::unique_ptr<qix::Program> program;
    std::unique_ptr<qix::Service> service;
    std::unique_ptr<qix::ObjectSpace> space;
};

World& world()
{
    static World* instance = new World();
    return *instance;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    World& w = world();
    w.reset();
    const std::string text(reinterpret_cast<const char*>(data), size);
    qix::ExecutionContext silent;
    qix::StateTextParser parser(text, "fuzz", silent, nullptr);
    const qix::StatePtr state = parser.parseState(true);
    if (state == nullptr || state->getKind() != qix::State::Kind::Variables)
        return 0;
    state->removeVariable("creations");

    qix::ExecutionContext& context = w.service->getExecutionContext();
    qix::Ref<qix::DiffObjectSpaceMessage> diff(new qix::DiffObjectSpaceMessage());
    diff->loadFromState(context, *state);
    diff->apply(context);
    // Read again after the apply, as a merge or a save does.
    (void)diff->getNumChanges();
    (void)diff->toString();
    if (w.space->getRootObject() == nullptr || w.space->findObject(1) != w.space->getRootObject())
        std::abort();
    return 0;
}
