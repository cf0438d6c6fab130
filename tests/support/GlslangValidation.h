#pragma once

// Checks GLSL with the reference compiler, glslangValidator, run as a child
// process on files of a temporary folder.
#include <juce_core/juce_core.h>

#include <string>
#include <utility>
#include <vector>

namespace glslangtest
{
struct Validation
{
    bool passed = false;
    std::string output;
};

// The stages' texts, each with its stage's name ("vert", "geom", "frag"),
// linked together when there are several.
inline Validation validateGlsl(const std::vector<std::pair<std::string, std::string>>& stages)
{
    Validation result;
    juce::TemporaryFile folder;
    const juce::File directory = folder.getFile();
    if (!directory.createDirectory())
    {
        result.output = "cannot create " + directory.getFullPathName().toStdString();
        return result;
    }
    juce::StringArray arguments{"glslangValidator"};
    if (stages.size() > 1)
        arguments.add("-l");
    for (const auto& [text, stage] : stages)
    {
        const juce::File file = directory.getChildFile(juce::String("program.") + stage);
        file.replaceWithText(juce::String::fromUTF8(text.c_str()), false, false, "\n");
        arguments.add(file.getFullPathName());
    }
    juce::ChildProcess validator;
    if (validator.start(arguments))
    {
        result.output = validator.readAllProcessOutput().toStdString();
        result.passed = validator.waitForProcessToFinish(60000) && validator.getExitCode() == 0;
    }
    else
        result.output = "glslangValidator did not start";
    directory.deleteRecursively();
    return result;
}
} // namespace glslangtest
