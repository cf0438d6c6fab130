#pragma once

// SDK fixtures whose rendering service runs its whole start: a reference
// context over a window context current on the test thread, the graphics
// context, the standard resources and the devices. Either each test starts
// its own services (`WholeStartTest`), or the tests of a suite share one
// program started by the first of them (`SharedWholeStart`).

#include "KavelSDK/CurrentContextTestSupport.h"
#include "KavelSDK/SdkTestSupport.h"

#include <qix/core/Library.h>

#include <gtest/gtest.h>

#include <memory>

namespace sdktest
{
// Makes the program's services for the rendering service's whole start over
// a window context it makes current on the calling thread, and starts
// nothing: a test may look at the services as they are before their start.
// The window context outlives the services: it goes after the program stops
// and before the libraries are removed.
inline void makeWholeServices(SdkTestProgram& program, std::unique_ptr<CurrentWindowContext>& current)
{
    current = std::make_unique<CurrentWindowContext>();
    ASSERT_TRUE(current->isCurrent()) << "no X display";
    program.fullRenderingStart = true;
    program.createServices(false, false);
}

// Starts the services `makeWholeServices` made: the data service on its own
// thread, the rendering service's whole start on the calling thread.
inline void startMadeServices(SdkTestProgram& program)
{
    ASSERT_TRUE(program.startDataService({}, {}));
    ASSERT_TRUE(program.startRenderingService(true));
    ASSERT_NE(program.rendering()->graphicsContext.get(), nullptr) << "the service's whole start";
    ASSERT_NE(program.rendering()->standardResources.get(), nullptr) << "the service's whole start";
}

// Starts the program's services with the rendering service's whole start, on
// the calling thread (`makeWholeServices`, then `startMadeServices`).
inline void startWholeServices(SdkTestProgram& program, std::unique_ptr<CurrentWindowContext>& current)
{
    makeWholeServices(program, current);
    if (::testing::Test::HasFatalFailure())
        return;
    startMadeServices(program);
}

// An SDK fixture (`Base`, an `SdkTest`) for tests that start the services
// themselves, each with the rendering service's whole start.
template <class Base>
class WholeStartTestOf : public Base
{
protected:
    void TearDown() override
    {
        this->endProgram();
        current.reset();
        Base::TearDown();
    }

    void startFullServices() { startWholeServices(*this->program, current); }

    // The services made for the whole start, not started yet.
    void makeFullServices() { makeWholeServices(*this->program, current); }
    void startMadeFullServices() { startMadeServices(*this->program); }

    std::unique_ptr<CurrentWindowContext> current;
};

// The plain SDK fixture with the whole start in each test.
class WholeStartTest : public WholeStartTestOf<SdkTest>
{
};

// An SDK fixture (`Base`, an `SdkTest`) whose tests share one program for the
// whole suite: the first test's set-up runs the base's set-up, adds the
// suite's libraries (`addSuiteLibraries`) and starts the services with the
// rendering service's whole start; the end of the suite stops them, drops the
// window context and removes the libraries in the reverse order. Each test
// gives back what it changed in the shared program (`giveBack`). A test that
// ends the program itself takes the suite down at its end, and the next test
// starts anew. The base's tear-down never runs: the suite's does its work.
template <class Base>
class SharedWholeStart : public Base
{
public:
    static void TearDownTestSuite() { takeDownSuite(); }

protected:
    void SetUp() override
    {
        if (shared == nullptr)
        {
            startSuite();
            ASSERT_FALSE(this->HasFatalFailure());
        }
        else
            this->program = std::move(shared->program);
        ASSERT_NE(this->program, nullptr);
    }

    void TearDown() override
    {
        if (shared == nullptr)
            return;
        const bool keep = this->program != nullptr && shared->started;
        if (keep)
            giveBack();
        shared->program = std::move(this->program);
        if (!keep)
            takeDownSuite();
    }

    // The suite's own libraries, added once after the base's.
    virtual void addSuiteLibraries(qix::TopLevelLibrary&) {}

    // Undoes what the test changed in the shared program.
    virtual void giveBack() {}

    // The suite's window context, current on the test thread while the
    // suite's program runs; none before the first set-up.
    static CurrentWindowContext* suiteWindowContext() { return shared != nullptr ? shared->current.get() : nullptr; }

private:
    struct Suite
    {
        std::unique_ptr<CurrentWindowContext> current;
        std::unique_ptr<SdkTestProgram> program;
        bool started = false;
    };

    void startSuite()
    {
        shared = std::make_unique<Suite>();
        Base::SetUp();
        ASSERT_FALSE(this->HasFatalFailure());
        addSuiteLibraries(qix::TopLevelLibrary::getInstance());
        startWholeServices(*this->program, shared->current);
        ASSERT_FALSE(this->HasFatalFailure());
        shared->started = true;
    }

    // Stops the services before the window context and the libraries go.
    static void takeDownSuite()
    {
        if (shared == nullptr)
            return;
        if (shared->program != nullptr)
        {
            shared->program->stopRenderingService(true, kavel::KavelProgram::waitWithoutLimit);
            shared->program->stopDataService(kavel::KavelProgram::waitWithoutLimit);
            shared->program.reset();
        }
        shared->current.reset();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        // Every library after the core library, last added first.
        while (top.getNumSubLibraries() > 1)
            top.removeSubLibrary(top.getSubLibrary(top.getNumSubLibraries() - 1));
        qix::shutdownCoreLibraries();
        shared.reset();
    }

    static inline std::unique_ptr<Suite> shared;
};
} // namespace sdktest
