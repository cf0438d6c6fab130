#include <DemoPlayer/Application.h>
#include <DemoPlayer/KavelDemoPlayerProgram.h>

#include <platform/Allocator.h>
#include <platform/XlibThreads.h>

namespace
{
juce::JUCEApplicationBase* createApplication()
{
    return new kavel::Application(new kavel::KavelDemoPlayerProgram());
}
} // namespace

int main(int argc, char* argv[])
{
    // Before JUCE or anything else makes an Xlib call.
    platform::initializeXlibThreads();
    platform::keepFreedMemoryForFrames();
    juce::JUCEApplicationBase::createInstance = &createApplication;
    return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
}
