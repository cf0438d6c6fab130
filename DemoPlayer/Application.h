#pragma once

#include <qix/runtime/Program.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace kavel
{
// The application shell that the framework drives: it hands start-up,
// shutdown and quit requests to the program, and records exceptions that the
// framework caught while dispatching its messages.
class Application : public juce::JUCEApplication
{
public:
    // Keeps a counted reference to the program; destroying the shell releases it.
    explicit Application(qix::Program* program);
    ~Application() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    void initialise(const juce::String& commandLineParameters) override;
    void shutdown() override;
    void systemRequestedQuit() override;
    void unhandledException(const std::exception* exception, const juce::String& sourceFilename,
                            int lineNumber) override;

    qix::Program& getProgram() const noexcept { return *program; }

private:
    qix::Ref<qix::Program> program;
};
} // namespace kavel
