#include <qix/runtime/Program.h>

#include <qix/core/Class.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/State.h>
#include <qix/state/NativeFolder.h>

#include <fnmatch.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace qix
{
namespace
{
// Wildcard characters in a configuration name are matched literally.
std::string escapeForPattern(const juce::String& text)
{
    std::string escaped;
    for (const char c : text.toStdString())
    {
        if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// The version written in a configuration file's name: what follows the
// configuration name and its separator, as numbers split at "_".
SoftwareVersion versionFromFileName(const juce::File& file, const juce::String& configurationName)
{
    const juce::StringArray parts = juce::StringArray::fromTokens(
        file.getFileNameWithoutExtension().substring(configurationName.length() + 1), "_", "");
    const auto number = [&parts](int index) { return index < parts.size() ? std::atoi(parts[index].toRawUTF8()) : 0; };
    return SoftwareVersion(number(0), number(1), parts.size() >= 3 ? number(2) : 0, {});
}
} // namespace

juce::File Program::getConfigurationFile(const juce::String& configurationName) const
{
    // Taken as a name only: a configuration name may come from anywhere.
    return getChildNamed(getDataDirectory("configs"),
                         configurationName + "_" + juce::String(softwareVersion.majorVersion.getValue()) + "_"
                             + juce::String(softwareVersion.minorVersion.getValue()) + "_"
                             + juce::String(softwareVersion.buildRevision.getValue()) + ".configuration");
}

namespace
{
// The configuration's file of this version, or none when the name makes no
// file name of the configurations' folder, which is reported.
juce::File namedConfigurationFile(const Program& program, ExecutionContext& context,
                                  const juce::String& configurationName)
{
    const juce::File file = program.getConfigurationFile(configurationName);
    if (file == juce::File())
        context.error("The configuration name \"" + configurationName + "\" makes no file name");
    return file;
}
} // namespace

juce::File Program::findConfigurationFile(ExecutionContext& context, const juce::String& configurationName) const
{
    const juce::File exact = namedConfigurationFile(*this, context, configurationName);
    if (exact == juce::File())
        return {};
    if (exact.existsAsFile())
        return exact;

    const std::string pattern = escapeForPattern(configurationName) + "*_*_*configuration";
    std::vector<juce::File> matching;
    for (const auto& [file, kind] : listNativeFolder(getDataDirectory("configs")).entries)
        if (kind == platform::FileKind::regularFile && fnmatch(pattern.c_str(), file.getFileName().toRawUTF8(), 0) == 0)
            matching.push_back(file);
    if (matching.empty())
        return {};
    std::sort(matching.begin(), matching.end(),
              [](const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });

    context.information("Could not find configuration with software version " + softwareVersion.toString());
    struct Candidate
    {
        juce::File file;
        std::shared_ptr<SoftwareVersion> version;
    };
    std::vector<Candidate> lower;
    bool discarded = false;
    for (const auto& file : matching)
    {
        auto version = std::make_shared<SoftwareVersion>(versionFromFileName(file, configurationName));
        if (version->isLowerThan(softwareVersion))
            lower.push_back({file, version});
        else
            discarded = true;
    }
    if (discarded)
        context.information("A file higher than your version was discarded");
    if (lower.empty())
        return {};
    std::stable_sort(lower.begin(), lower.end(),
                     [](const Candidate& a, const Candidate& b) { return a.version->isLowerThan(*b.version); });
    const Candidate& chosen = lower.back();
    context.information("Loading the " + chosen.version->toString() + " file version instead");
    return chosen.file;
}

bool Program::loadConfiguration(ExecutionContext& context, const juce::String& configurationName,
                                Object& configuration) const
{
    if (namedConfigurationFile(*this, context, configurationName) == juce::File())
        return false;
    if (Class* classObject = configuration.getClass())
        if (Object* defaults = classObject->getPrototype(); defaults != nullptr && defaults != &configuration)
            defaults->copyTo(configuration);
    const juce::File file = findConfigurationFile(context, configurationName);
    if (file == juce::File())
        return true;
    return configuration.loadFromFile(context, file);
}

bool Program::saveConfiguration(ExecutionContext& context, const juce::String& configurationName,
                                const Object& configuration) const
{
    const juce::File file = namedConfigurationFile(*this, context, configurationName);
    if (file == juce::File())
        return false;
    const StatePtr state = exportObjectToState(configuration, ExportSkipDefaults | ExportNoUids);
    return state->saveToFile(context, file);
}
} // namespace qix
