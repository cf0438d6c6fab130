#pragma once

#include <graphics/ShaderSourceCode.h>

#include <qix/containers/StringVector.h>
#include <qix/core/State.h>
#include <qix/state/DynamicVariable.h>
#include <qix/values/Enumeration.h>
#include <qix/values/Number.h>
#include <qix/values/StringObject.h>

#include <juce_core/juce_core.h>

#include <glm/vec2.hpp>

#include <vector>

namespace kavel
{
// What an interactive shader draws: a picture of its own, or a change of an
// input image.
class IsfShaderType : public qix::Enumeration
{
public:
    enum : int32_t
    {
        unknown = 0,
        generator = 1,
        modifier = 2
    };

    QIX_ENUMERATION(IsfShaderType, .elements = {{"unknown", unknown}, {"generator", generator}, {"modifier", modifier}})
};

// One input of a shader file: its uniform, its label and the prototype of
// its variable.
struct IsfInput
{
    juce::String glslType;
    juce::String name;
    juce::String label;
    qix::Ref<qix::Object> value;
    qix::StateMap attributes;
};

struct IsfImportedImage
{
    juce::String name;
    juce::String path;
};

struct IsfPass
{
    juce::String target;
    bool persistent = false;
    bool isFloat = false;
    juce::Expression width;
    juce::Expression height;
};

// A parsed interactive shader file: the JSON header's description of the
// shader, its inputs and passes, and the GLSL after the header.
class IsfFileContent : public qix::Object
{
public:
    // The largest side of a pass, the engine's largest texture side.
    static constexpr float maximumPassSide = 16384.0f;
    // Deeper headers and size expressions would exhaust the parsers' stack.
    static constexpr int maximumHeaderDepth = 256;
    static constexpr int maximumExpressionLength = 1024;
    static constexpr int maximumExpressionDepth = 64;

    static const char* const defaultVertexSourceCode;

    qix::StringObject isfVersion;
    qix::StringObject fileVersion;
    qix::MultiLineString description;
    qix::StringObject credit;
    qix::StringVector categories;
    qix::Boolean usesTime;
    qix::Boolean hasInputImage;
    graphics::ShaderSourceCode fragmentSourceCode;
    graphics::ShaderSourceCode vertexSourceCode;

    // Not declared: neither saved, copied nor mirrored.
    juce::File directory;
    juce::String glslCode;
    std::vector<IsfInput> inputs;
    std::vector<IsfImportedImage> importedImages;
    std::vector<IsfPass> passes;

    // Reads the file, and the vertex shader beside it, and parses them.
    bool loadFromFile(const juce::File& file, juce::String& error);
    // Parses the text; on failure the content is left as it was and the
    // error holds the reason. Messages about inputs and unknown keys start
    // with the name.
    bool parse(const juce::String& name, const juce::String& text, const juce::String& vertexText, juce::String& error);

    // The name the content was last parsed under.
    juce::String sourceName;

    void variableChanged(qix::Object* child, qix::Object* origin) override;

    // The variables of the transport, the inputs and the imported images.
    void declareDynamicVariables(qix::DynamicVariableDeclarator& declarator, bool skipInputImage) const;

    // The size at which a pass renders for a default size, each side
    // within 1 to the largest pass side.
    glm::vec2 evaluatePassSize(const IsfPass& pass, glm::vec2 defaultSize) const;

    // The scope of the pass-size expressions: the default size and the inputs.
    class ISFExpressionScope : public juce::Expression::Scope
    {
    public:
        ISFExpressionScope(glm::vec2 defaultSize, const std::vector<IsfInput>& inputs);

        juce::String getScopeUID() const override { return "ISF"; }
        juce::Expression getSymbolValue(const juce::String& symbol) const override;
        double evaluateFunction(const juce::String& functionName, const double* parameters,
                                int numParameters) const override;
        void visitRelativeScope(const juce::String& scopeName, Visitor& visitor) const override;

    private:
        glm::vec2 size;
        const std::vector<IsfInput>& inputList;
    };

private:
    // Copies the parse's results from the other content; the directory stays.
    void takeParsed(IsfFileContent& parsed);

    bool reparsing = false;

    QIX_CLASS(IsfFileContent, Object,
              .members = {{QIX_MEMBER(isfVersion)},
                          {QIX_MEMBER(fileVersion)},
                          {QIX_MEMBER(description)},
                          {QIX_MEMBER(credit)},
                          {QIX_MEMBER(categories)},
                          {QIX_MEMBER(usesTime)},
                          {QIX_MEMBER(hasInputImage)},
                          {QIX_MEMBER(fragmentSourceCode)},
                          {QIX_MEMBER(vertexSourceCode)}})
};
} // namespace kavel
