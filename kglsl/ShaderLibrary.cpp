#include <kglsl/ShaderLibrary.h>

#include <kglsl/GLSLGrammarSymbols.h>
#include <kglsl/PreprocessorVisitor.h>

#include <qix/core/ExecutionContext.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace kglsl
{

namespace
{

// Messages quote user sources, which may hold any bytes; the logger takes
// UTF-8 only.
juce::String toText(const std::string& text)
{
    if (juce::CharPointer_UTF8::isValidString(text.data(), static_cast<int>(text.size())))
        return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
    std::string ascii = text;
    for (char& c : ascii)
        if (static_cast<unsigned char>(c) >= 0x80)
            c = '?';
    return juce::String::fromUTF8(ascii.data(), static_cast<int>(ascii.size()));
}

} // namespace

ShaderLibrary::ShaderLibrary(qix::ExecutionContext& logger) : logger(&logger)
{
}

ShaderLibrary::~ShaderLibrary()
{
    clear();
}

void ShaderLibrary::error(const std::string& text) const
{
    logger->error(toText(text));
}

void ShaderLibrary::warning(const std::string& text) const
{
    logger->warning(toText(text));
}

void ShaderLibrary::information(const std::string& text) const
{
    logger->information(toText(text));
}

void ShaderLibrary::enterScope(const std::string& name) const
{
    logger->enterScope(toText(name));
}

void ShaderLibrary::leaveScope() const
{
    logger->leaveScope();
}

bool ShaderLibrary::addSource(const std::string& name, const std::string& source)
{
    if (units.count(name))
    {
        error("Shader name conflict: " + name + ", keeping only the first occurence");
        return false;
    }
    units.emplace(name, std::make_unique<ShaderUnit>(name, source));
    return true;
}

bool ShaderLibrary::addSourceFile(const std::string& name, const std::string& path)
{
    std::error_code ignored;
    if (path.empty() || !std::filesystem::is_regular_file(path, ignored))
    {
        error("File " + path + " do not exists");
        return false;
    }
    std::ifstream file(path, std::ios::in | std::ios::binary);
    if (!file.is_open())
    {
        error("Error: could not open file " + path);
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
    {
        error("Error: could not open file " + path);
        return false;
    }
    return addSource(name, text);
}

void ShaderLibrary::addTypeNames(const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        typeNames.try_emplace(name, glsl::terminal::TypeName, name);
}

bool ShaderLibrary::loadCommonUnit(const std::string& name)
{
    commonUnit = getCompiledUnit(name);
    return commonUnit != nullptr;
}

ShaderUnit* ShaderLibrary::getCompiledUnit(const std::string& name)
{
    const auto found = units.find(name);
    if (found == units.end())
    {
        error("Could not find file " + name);
        return nullptr;
    }
    ShaderUnit* unit = found->second.get();
    if (unit->tree)
        return unit;
    // The preprocessor refuses cyclic and too deep includes before they get
    // here; this keeps any other way round from compiling a unit inside its
    // own compilation.
    if (std::find(compiling.begin(), compiling.end(), unit) != compiling.end())
    {
        error("Cyclic include of " + name);
        return nullptr;
    }
    if (static_cast<int32_t>(compiling.size()) > PreprocessorVisitor::maxIncludeDepth)
    {
        error("Includes nested more than " + std::to_string(PreprocessorVisitor::maxIncludeDepth) + " levels deep at "
              + name);
        return nullptr;
    }
    compiling.push_back(unit);
    const bool compiled = unit->compile(*this, true);
    compiling.pop_back();
    return compiled ? unit : nullptr;
}

ShaderStruct* ShaderLibrary::findStruct(const std::string& name)
{
    const auto found = structs.find(name);
    return found == structs.end() ? nullptr : &found->second;
}

bool ShaderLibrary::hasStruct(const std::string& name) const
{
    return structs.count(name) != 0;
}

ShaderStruct& ShaderLibrary::getOrCreateStruct(const std::string& name)
{
    return structs.try_emplace(name).first->second;
}

void ShaderLibrary::clear()
{
    units.clear();
    commonUnit = nullptr;
    structs.clear();
    typeNames.clear();
}

} // namespace kglsl
