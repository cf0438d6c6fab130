#include <Plugins/Layer/Isf/IsfFileContent.h>

#include <Plugins/Layer/Isf/IsfInputValues.h>

#include <KavelSDK/Animation/StandalonePlayer.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/File/FileFormat.h>
#include <KavelSDK/File/FileReference.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/values/Color.h>
#include <qix/values/Real.h>

#include <cmath>
#include <initializer_list>
#include <limits>

namespace kavel
{
const char* const IsfFileContent::defaultVertexSourceCode = "void main() { isf_vertShaderInit(); }\n";

namespace
{
// --- JSON helpers -------------------------------------------------------------------------------------------

// JUCE counts arrays as objects too.
bool isJsonObject(const juce::var& value)
{
    return value.getDynamicObject() != nullptr && !value.isArray();
}

bool has(const juce::var& object, const char* key)
{
    const juce::DynamicObject* dynamic = object.getDynamicObject();
    return dynamic != nullptr && dynamic->hasProperty(key);
}

juce::var get(const juce::var& object, const char* key)
{
    const juce::DynamicObject* dynamic = object.getDynamicObject();
    return dynamic != nullptr ? dynamic->getProperty(key) : juce::var();
}

juce::String quoted(const juce::String& text)
{
    return "\"" + text + "\"";
}

// Warns about each key of the object that is not one of the known ones.
void warnUnknownKeys(const juce::String& name, const juce::var& object, std::initializer_list<const char*> known)
{
    juce::DynamicObject* dynamic = object.getDynamicObject();
    if (dynamic == nullptr)
        return;
    for (const juce::NamedValueSet::NamedValue& property : dynamic->getProperties())
    {
        bool found = false;
        for (const char* key : known)
            found = found || property.name.toString() == key;
        if (!found)
            qix::getCurrentExecutionContext().warning(name + ": non interpreted input property "
                                                      + property.name.toString());
    }
}

// A JSON double, or a JSON integer taken as a double.
bool readNumber(const juce::var& value, double& result)
{
    if (value.isDouble() || value.isInt())
    {
        result = static_cast<double>(value);
        return true;
    }
    return false;
}

// Two numbers, kept in single precision; the reason when it is not a pair.
bool readPair(const juce::var& value, glm::vec2& result, juce::String& reason)
{
    const juce::Array<juce::var>* array = value.getArray();
    if (array == nullptr)
    {
        reason = "should be an array";
        return false;
    }
    if (array->size() != 2)
    {
        reason = "should have two components";
        return false;
    }
    double first = 0.0;
    double second = 0.0;
    if (!readNumber((*array)[0], first) || !readNumber((*array)[1], second))
    {
        reason = "should be a number";
        return false;
    }
    result = glm::vec2(static_cast<float>(first), static_cast<float>(second));
    return true;
}

qix::StatePtr makePairState(glm::vec2 pair)
{
    qix::StatePtr state(new qix::State());
    state->setKind(qix::State::Kind::Variables);
    state->addVariable("x", qix::StatePtr(new qix::State(static_cast<double>(pair.x))));
    state->addVariable("y", qix::StatePtr(new qix::State(static_cast<double>(pair.y))));
    return state;
}

// The key counts as present unless its value says no.
bool isSetFlag(const juce::var& object, const char* key)
{
    if (!has(object, key))
        return false;
    const juce::var value = get(object, key);
    if (value.isBool())
        return static_cast<bool>(value);
    if (value.isInt() || value.isInt64() || value.isDouble())
        return static_cast<double>(value) != 0.0;
    if (value.isString())
        return value.toString() != "false" && value.toString() != "0";
    return true;
}

// The deepest nesting of arrays and objects in a JSON text, strings skipped.
int findJsonDepth(const juce::String& text)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (juce::String::CharPointerType p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        const juce::juce_wchar c = *p;
        if (inString)
        {
            if (c == '\\')
            {
                ++p;
                if (p.isEmpty())
                    break;
            }
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '{' || c == '[')
            deepest = juce::jmax(deepest, ++depth);
        else if (c == '}' || c == ']')
            --depth;
    }
    return deepest;
}

bool isSimpleEnoughExpression(const juce::String& text)
{
    if (text.length() > IsfFileContent::maximumExpressionLength)
        return false;
    int depth = 0;
    for (juce::String::CharPointerType p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        if (*p == '(' && ++depth > IsfFileContent::maximumExpressionDepth)
            return false;
        if (*p == ')')
            --depth;
    }
    return true;
}

// A pass side: the text, or the symbol of the default side when it is empty.
bool readSizeExpression(const juce::var& value, const char* fallback, juce::Expression& result, juce::String& error)
{
    juce::String text = value.isVoid() || value.isUndefined() ? juce::String() : value.toString();
    if (text.isEmpty())
        text = fallback;
    text = text.replaceCharacter('$', '_');
    if (!isSimpleEnoughExpression(text))
    {
        error = "Pass size expression too complex";
        return false;
    }
    juce::String parseError;
    juce::Expression expression(text, parseError);
    if (parseError.isNotEmpty())
    {
        error = parseError;
        return false;
    }
    result = expression;
    return true;
}

qix::Object* createByName(const juce::String& className)
{
    qix::Class* classObject = qix::findClass(className);
    return classObject != nullptr ? classObject->createObject() : nullptr;
}

// Upper-cases each lower-case letter that starts the text or follows a space.
juce::String capitaliseWords(const juce::String& text)
{
    juce::String result;
    bool atWordStart = true;
    for (juce::String::CharPointerType p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        const juce::juce_wchar c = *p;
        result += juce::String::charToString(
            atWordStart && juce::CharacterFunctions::isLowerCase(c) ? juce::CharacterFunctions::toUpperCase(c) : c);
        atWordStart = juce::CharacterFunctions::isWhitespace(c);
    }
    return result;
}

// --- one input ----------------------------------------------------------------------------------------------

class InputParser
{
public:
    InputParser(const juce::String& fileName, const juce::var& declaration, IsfInput& record, juce::String& errorText)
        : name(fileName), json(declaration), input(record), error(errorText)
    {
    }

    bool parse();

private:
    const juce::String& name;
    const juce::var& json;
    IsfInput& input;
    juce::String& error;
    juce::String type;

    bool fail(const juce::String& text)
    {
        error = text;
        return false;
    }
    juce::String label() const { return quoted(input.label); }
    juce::String chooseClass();
    bool readBounds();
    bool readChoices();
    bool readDefault();
};

juce::String InputParser::chooseClass()
{
    if (type == "event")
        return "IsfEvent";
    if (type == "bool")
        return "Boolean";
    if (type == "long")
        return "IsfEnumeration";
    if (type == "float")
    {
        double minimum = std::numeric_limits<double>::lowest();
        double maximum = std::numeric_limits<double>::max();
        readNumber(get(json, "MIN"), minimum);
        readNumber(get(json, "MAX"), maximum);
        if (minimum == 0.0 && maximum == 1.0)
            return "Percentage";
        if (minimum == -1.0 && maximum == 1.0)
            return "SignedPercentage";
        if (!has(json, "MIN") || minimum != 0.0)
            return "Real";
        return "PositiveReal";
    }
    if (type == "point2D")
    {
        if (!has(json, "MIN") && !has(json, "MAX"))
            return "IsfPixelsCanvas2dPosition";
        glm::vec2 minimum(0.0f);
        glm::vec2 maximum(0.0f);
        juce::String reason;
        if (readPair(get(json, "MIN"), minimum, reason) && readPair(get(json, "MAX"), maximum, reason)
            && minimum == glm::vec2(0.0f) && maximum == glm::vec2(1.0f))
            return "IsfCanvas2dPosition";
        return "IsfVector2d";
    }
    if (type == "color")
        return "ColorWithAlpha";
    if (type == "image")
        return "OwnedPointer(LayerGenerator)";
    return {};
}

bool InputParser::parse()
{
    if (!isJsonObject(json))
        return fail("Invalid input declaration");
    warnUnknownKeys(name, json, {"TYPE", "NAME", "LABEL", "DEFAULT", "IDENTITY", "MIN", "MAX", "VALUES", "LABELS"});
    if (!has(json, "TYPE"))
        return fail(name + ": unspecified TYPE in variable");
    type = get(json, "TYPE").toString();
    static const std::pair<const char*, const char*> glslTypes[] = {
        {"event", "bool"},   {"bool", "bool"},  {"long", "int"},     {"float", "float"},
        {"point2D", "vec2"}, {"color", "vec4"}, {"image", "Texture"}};
    for (const auto& [isfType, glslType] : glslTypes)
        if (type == isfType)
            input.glslType = glslType;
    const juce::String className = chooseClass();
    if (input.glslType.isEmpty() || className.isEmpty())
        return fail(name + ": unknown input TYPE " + quoted(type));
    input.value = createByName(className);
    if (input.value.get() == nullptr)
        return fail(name + ": unknown input TYPE " + quoted(type));
    if (type == "image")
        if (auto* pointer = dynamic_cast<qix::ObjectOwnedPointer*>(input.value.get()))
            pointer->set(createByName("UniformLayerGenerator"), false);

    if (!has(json, "NAME"))
        return fail(name + ": unspecified NAME in " + type + " variable");
    input.name = get(json, "NAME").toString();
    input.attributes.set("glslName", qix::StatePtr(new qix::State(input.name)));

    const juce::String givenLabel = has(json, "LABEL") ? get(json, "LABEL").toString() : juce::String();
    input.label =
        givenLabel.isNotEmpty() ? capitaliseWords(givenLabel) : qix::Class::makeFriendlyName(input.name, true);

    return readBounds() && readChoices() && readDefault();
}

bool InputParser::readBounds()
{
    if (!has(json, "MIN") && !has(json, "MAX"))
        return true;
    const juce::var minimum = get(json, "MIN");
    const juce::var maximum = get(json, "MAX");
    if (type == "float")
    {
        double bound = 0.0;
        if (has(json, "MIN") && readNumber(minimum, bound))
            input.attributes.set("minimum", qix::StatePtr(new qix::State(bound)));
        if (has(json, "MAX") && readNumber(maximum, bound))
            input.attributes.set("maximum", qix::StatePtr(new qix::State(bound)));
        return true;
    }
    if (type == "point2D")
    {
        const std::pair<const char*, const char*> bounds[] = {{"MIN", "min"}, {"MAX", "max"}};
        for (const auto& [key, word] : bounds)
        {
            if (!has(json, key))
                continue;
            glm::vec2 pair(0.0f);
            juce::String reason;
            if (!readPair(get(json, key), pair, reason))
                return fail(name + ": " + word + " value of point2d " + label() + " " + reason);
            input.attributes.set(juce::String(word) + "imum", makePairState(pair));
        }
        return true;
    }
    if (type == "bool")
    {
        if (has(json, "MIN") && !(minimum.isBool() && !static_cast<bool>(minimum)))
            return fail(name + ": min value of bool " + label() + " should be 'false'");
        if (has(json, "MAX") && !(maximum.isBool() && static_cast<bool>(maximum)))
            return fail(name + ": max value of bool " + label() + " should be 'true'");
        return true;
    }
    qix::getCurrentExecutionContext().warning(name + ": MIN/MAX not supported on type " + quoted(type));
    return true;
}

bool InputParser::readChoices()
{
    if (!has(json, "VALUES") && !has(json, "LABELS"))
        return true;
    if (type != "long")
    {
        qix::getCurrentExecutionContext().warning(name + ": VALUES/LABELS not supported on type " + quoted(type));
        return true;
    }
    const juce::Array<juce::var>* values = get(json, "VALUES").getArray();
    const juce::Array<juce::var>* labels = get(json, "LABELS").getArray();
    if (values == nullptr || labels == nullptr)
        return fail(name + ": VALUES and LABELS of " + label() + " should be arrays");
    if (values->size() != labels->size())
        return fail(name + ": not same count of VALUES and LABELS");
    auto* enumeration = dynamic_cast<IsfEnumeration*>(input.value.get());
    for (int i = 0; enumeration != nullptr && i < values->size(); ++i)
        enumeration->appendElement(static_cast<juce::int64>((*values)[i]), (*labels)[i].toString());
    return true;
}

bool InputParser::readDefault()
{
    if (!has(json, "DEFAULT"))
        return true;
    const juce::var value = get(json, "DEFAULT");
    if (type == "event" || type == "image")
    {
        // Reported once, as the parse's reason.
        return fail(name + ": DEFAULT not supported on type " + quoted(type));
    }
    if (type == "bool")
    {
        bool result = false;
        if (value.isDouble())
        {
            const double number = value;
            if (number != 0.0 && number != 1.0)
                return fail(name + ": default value of bool " + label() + " should be 0.0 or 1.0");
            result = number == 1.0;
        }
        else if (value.isInt())
        {
            const int number = value;
            if (number != 0 && number != 1)
                return fail(name + ": default value of bool " + label() + " should be 0 or 1");
            result = number == 1;
        }
        else if (value.isBool())
            result = value;
        else
            return fail(name + ": default value of bool " + label() + " should be a boolean");
        if (auto* boolean = dynamic_cast<qix::Boolean*>(input.value.get()))
            boolean->setValue(result, false);
        return true;
    }
    if (type == "long")
    {
        if (!value.isInt() || static_cast<int>(value) < 0)
            return fail(name + ": default value of long " + label() + " should be a positive integer");
        if (auto* enumeration = dynamic_cast<IsfEnumeration*>(input.value.get()))
            enumeration->selectValue(static_cast<int>(value), false);
        return true;
    }
    if (type == "float")
    {
        double number = 0.0;
        if (!readNumber(value, number))
            return fail(name + ": default value of float " + label() + " should be a number");
        if (auto* real = dynamic_cast<qix::Real*>(input.value.get()))
            real->setValue(number, false);
        return true;
    }
    if (type == "point2D")
    {
        glm::vec2 point(0.0f);
        juce::String reason;
        if (!readPair(value, point, reason))
            return fail(name + ": default value of point2d " + label() + " " + reason);
        if (auto* vector = dynamic_cast<IsfVector2d*>(input.value.get()))
        {
            vector->x.setValue(point.x, false);
            vector->y.setValue(point.y, false);
        }
        else if (auto* position = dynamic_cast<Canvas2dPosition*>(input.value.get()))
            position->setPoint(glm::vec2(point.x, 1.0f - point.y), false);
        return true;
    }
    if (type == "color")
    {
        const juce::Array<juce::var>* components = value.getArray();
        if (components == nullptr)
            return fail(name + ": default value of color " + label() + " should be an array");
        if (components->size() != 4)
            return fail(name + ": invalid number of components in default value of color " + label());
        if (auto* color = dynamic_cast<qix::ColorWithAlpha*>(input.value.get()))
            color->setValue(static_cast<double>((*components)[0]), static_cast<double>((*components)[1]),
                            static_cast<double>((*components)[2]), static_cast<double>((*components)[3]));
        return true;
    }
    return true;
}

// --- the header -----------------------------------------------------------------------------------------------

// Where the header comment's JSON starts and ends; false without one.
bool findHeader(const juce::String& text, int& jsonStart, int& jsonEnd)
{
    int position = 0;
    const int length = text.length();
    for (;;)
    {
        while (position < length && juce::CharacterFunctions::isWhitespace(text[position]))
            ++position;
        if (position + 1 < length && text[position] == '/' && text[position + 1] == '/')
        {
            const int newline = text.indexOfChar(position, '\n');
            position = newline < 0 ? length : newline + 1;
            continue;
        }
        break;
    }
    if (length - position < 3 || text[position] != '/' || text[position + 1] != '*')
        return false;
    jsonStart = position + 2;
    jsonEnd = text.indexOf(jsonStart, "*/");
    return jsonEnd >= 0;
}
} // namespace

// --- IsfFileContent -------------------------------------------------------------------------------------------

bool IsfFileContent::loadFromFile(const juce::File& file, juce::String& error)
{
    directory = file.getParentDirectory();
    const juce::File vertexFile = file.withFileExtension("vs");
    const juce::String vertexText = isRegularFile(vertexFile) ? vertexFile.loadFileAsString() : juce::String();
    return parse(file.getFileName(), file.loadFileAsString(), vertexText, error);
}

bool IsfFileContent::parse(const juce::String& name, const juce::String& text, const juce::String& vertexText,
                           juce::String& error)
{
    // Built aside and taken only whole, so that a failure leaves this content
    // as it was.
    // JUCE walks text as UTF-8 and reads past the end of invalid sequences.
    for (const juce::String* given : {&text, &vertexText})
        if (!juce::CharPointer_UTF8::isValidString(given->toRawUTF8(), static_cast<int>(given->getNumBytesAsUTF8())))
        {
            error = "Could not recognize ISF shader file";
            return false;
        }
    IsfFileContent next;

    next.vertexSourceCode.setValue(vertexText.isNotEmpty() ? vertexText : juce::String(defaultVertexSourceCode), false);
    next.fragmentSourceCode.setValue(text, false);

    int jsonStart = 0;
    int jsonEnd = 0;
    if (!findHeader(text, jsonStart, jsonEnd))
    {
        error = "Could not recognize ISF shader file";
        return false;
    }
    const juce::String jsonText = text.substring(jsonStart, jsonEnd);
    if (findJsonDepth(jsonText) > maximumHeaderDepth)
    {
        error = "ISF header nested too deeply";
        return false;
    }
    juce::var header;
    const juce::Result result = juce::JSON::parse(jsonText, header);
    if (result.failed())
    {
        error = result.getErrorMessage();
        return false;
    }
    if (!isJsonObject(header))
    {
        error = "Invalid input declaration";
        return false;
    }
    warnUnknownKeys(
        name, header,
        {"DESCRIPTION", "CREDIT", "CATEGORIES", "ISFVSN", "VSN", "INPUTS", "IMPORTED", "PASSES", "PERSISTENT_BUFFERS"});

    next.isfVersion.setValue(has(header, "ISFVSN") ? get(header, "ISFVSN").toString() : juce::String("1"), false);
    next.fileVersion.setValue(get(header, "VSN").toString(), false);
    next.description.setValue(get(header, "DESCRIPTION").toString(), false);
    next.credit.setValue(get(header, "CREDIT").toString(), false);
    juce::StringArray categoryTexts;
    if (const juce::Array<juce::var>* categoryArray = get(header, "CATEGORIES").getArray())
        for (const juce::var& category : *categoryArray)
            categoryTexts.add(category.toString());
    next.categories.setStrings(categoryTexts, false);

    bool inputImage = false;
    if (const juce::Array<juce::var>* inputArray = get(header, "INPUTS").getArray())
        for (const juce::var& declaration : *inputArray)
        {
            next.inputs.emplace_back();
            IsfInput& input = next.inputs.back();
            if (!InputParser(name, declaration, input, error).parse())
                return false;
            if (input.name == "inputImage")
            {
                if (input.glslType != "Texture")
                {
                    error = "Input iamge should be an 'image'";
                    return false;
                }
                inputImage = true;
            }
        }
    next.hasInputImage.setValue(inputImage, false);

    if (has(header, "IMPORTED"))
    {
        const juce::var imported = get(header, "IMPORTED");
        if (juce::DynamicObject* object = imported.getDynamicObject())
        {
            for (const juce::NamedValueSet::NamedValue& property : object->getProperties())
                next.importedImages.push_back({property.name.toString(), get(property.value, "PATH").toString()});
        }
        else if (const juce::Array<juce::var>* array = imported.getArray())
        {
            for (const juce::var& image : *array)
                next.importedImages.push_back({get(image, "NAME").toString(), get(image, "PATH").toString()});
        }
        else
        {
            error = "Unexpected type for 'IMPORTED' property";
            return false;
        }
        for (const IsfImportedImage& image : next.importedImages)
            if (image.path.isEmpty())
            {
                error = "Empty path for imported image " + image.name;
                return false;
            }
    }

    if (const juce::Array<juce::var>* passArray = get(header, "PASSES").getArray())
    {
        for (const juce::var& declaration : *passArray)
        {
            if (!isJsonObject(declaration))
            {
                error = "Invalid input declaration";
                return false;
            }
            warnUnknownKeys(name, declaration, {"TARGET", "PERSISTENT", "FLOAT", "WIDTH", "HEIGHT", "DESCRIPTION"});
            IsfPass pass;
            pass.target = get(declaration, "TARGET").toString();
            pass.persistent = isSetFlag(declaration, "PERSISTENT");
            pass.isFloat = isSetFlag(declaration, "FLOAT");
            if (!readSizeExpression(get(declaration, "WIDTH"), "$WIDTH", pass.width, error)
                || !readSizeExpression(get(declaration, "HEIGHT"), "$HEIGHT", pass.height, error))
                return false;
            next.passes.push_back(pass);
        }
    }
    else
    {
        IsfPass pass;
        pass.width = juce::Expression::symbol("_WIDTH");
        pass.height = juce::Expression::symbol("_HEIGHT");
        next.passes.push_back(pass);
    }

    if (has(header, "PERSISTENT_BUFFERS"))
    {
        const juce::var buffers = get(header, "PERSISTENT_BUFFERS");
        if (const juce::Array<juce::var>* array = buffers.getArray())
        {
            for (const juce::var& buffer : *array)
            {
                const juce::String target = buffer.toString();
                bool found = false;
                for (IsfPass& pass : next.passes)
                    if (!found && pass.target == target)
                        found = pass.persistent = true;
                if (!found)
                {
                    error = "Could not find target " + target;
                    return false;
                }
            }
        }
        else if (isJsonObject(buffers))
        {
            error = "Directionary format not supported for persistent buffers";
            return false;
        }
        else
        {
            error = "Unknown variable type for persistent buffers";
            return false;
        }
    }

    next.glslCode = text.substring(jsonEnd + 2);
    next.usesTime.setValue(next.glslCode.contains("TIME"), false);
    sourceName = name;
    takeParsed(next);
    return true;
}

void IsfFileContent::takeParsed(IsfFileContent& parsed)
{
    // The lists first: whoever hears of the new texts reads lists that match.
    glslCode = parsed.glslCode;
    inputs = std::move(parsed.inputs);
    importedImages = std::move(parsed.importedImages);
    passes = std::move(parsed.passes);
    isfVersion.setValue(parsed.isfVersion.getValue(), true);
    fileVersion.setValue(parsed.fileVersion.getValue(), true);
    description.setValue(parsed.description.getValue(), true);
    credit.setValue(parsed.credit.getValue(), true);
    if (categories.getStringArray() != parsed.categories.getStringArray())
        categories.setStrings(parsed.categories.getStringArray(), true);
    usesTime.setValue(parsed.usesTime.getValue(), true);
    hasInputImage.setValue(parsed.hasInputImage.getValue(), true);
    fragmentSourceCode.setValue(parsed.fragmentSourceCode.getValue(), true);
    vertexSourceCode.setValue(parsed.vertexSourceCode.getValue(), true);
}

void IsfFileContent::variableChanged(qix::Object* child, qix::Object* origin)
{
    // The rendering side receives only the texts: it reads its lists from
    // them again. A text that does not parse leaves the content as it was.
    if ((child == &fragmentSourceCode || child == &vertexSourceCode) && !reparsing && isRenderingServiceThread())
    {
        reparsing = true;
        juce::String error;
        parse(sourceName, fragmentSourceCode.getValue(), vertexSourceCode.getValue(), error);
        reparsing = false;
    }
    qix::Object::variableChanged(child, origin);
}

// --- variables --------------------------------------------------------------------------------------------------

namespace
{
// The imported image's file inside the directory; none when the path is
// absolute or leads outside it.
juce::File resolveImportedPath(const juce::File& directory, const juce::String& path)
{
    const juce::String relative = path.replaceCharacter('\\', '/');
    if (relative.startsWithChar('/') || juce::File::isAbsolutePath(relative)
        || (relative.length() > 1 && relative[1] == ':'))
        return {};
    const juce::File resolved = directory.getChildFile(relative);
    if (!resolved.isAChildOf(directory))
        return {};
    return resolved;
}
} // namespace

void IsfFileContent::declareDynamicVariables(qix::DynamicVariableDeclarator& declarator, bool skipInputImage) const
{
    qix::Class* genericVariable = qix::findClass("DynamicVariable");
    if (usesTime.getValue())
    {
        const qix::Ref<qix::Object> transport(createByName("StandalonePlayableCueTransport"));
        if (auto* cueTransport = dynamic_cast<CueTransport*>(transport.get()))
        {
            cueTransport->length.setValue(std::numeric_limits<double>::max(), false);
            declarator.declare("Transport", transport.get(), transport.get(),
                               {{"glslName", qix::StatePtr(new qix::State("TIME"))}},
                               qix::findClass("DynamicVariable(StandalonePlayableCueTransport)"));
        }
    }
    qix::Class* enumerationVariable = qix::findClass("IsfEnumerationDynamicVariable");
    for (const IsfInput& input : inputs)
    {
        if (skipInputImage && input.name == "inputImage")
            continue;
        if (input.value.get() == nullptr)
            continue;
        qix::DynamicVariableDeclarator::Parameters parameters;
        for (int i = 0; i < input.attributes.size(); ++i)
            parameters.emplace_back(input.attributes.getEntryName(i), input.attributes.getEntryState(i));
        const bool isEnumeration = dynamic_cast<const IsfEnumeration*>(input.value.get()) != nullptr;
        declarator.declare(input.label, input.value.get(), input.value.get(), parameters,
                           isEnumeration ? enumerationVariable : genericVariable);
    }
    for (const IsfImportedImage& image : importedImages)
    {
        const qix::Ref<qix::Object> pointer(createByName("OwnedPointer(LayerGenerator)"));
        auto* owned = dynamic_cast<qix::ObjectOwnedPointer*>(pointer.get());
        if (owned == nullptr)
            continue;
        qix::Object* generator = createByName("ReferencedImageLayerGenerator");
        owned->set(generator, false);
        const juce::File file = resolveImportedPath(directory, image.path);
        if (file == juce::File())
            qix::getCurrentExecutionContext().warning(image.name
                                                      + ": imported image outside the shader's folder: " + image.path);
        else if (generator != nullptr)
            if (auto* reference = dynamic_cast<FileReference*>(generator->getVariableByName("file")))
                reference->path.setValue(file.getFullPathName(), false);
        declarator.declare(qix::Class::makeFriendlyName(image.name, true), pointer.get(), pointer.get(),
                           {{"glslName", qix::StatePtr(new qix::State(image.name))}}, genericVariable);
    }
}

// --- pass sizes ---------------------------------------------------------------------------------------------------

namespace
{
// What a dotted name reaches: nothing, so everything in it is 0.
class EmptyScope : public juce::Expression::Scope
{
public:
    juce::Expression getSymbolValue(const juce::String& /*symbol*/) const override { return juce::Expression(0.0); }
    double evaluateFunction(const juce::String& /*name*/, const double* /*parameters*/, int /*count*/) const override
    {
        return 0.0;
    }
    void visitRelativeScope(const juce::String& /*scopeName*/, Visitor& visitor) const override
    {
        visitor.visit(*this);
    }
};

double firstNumericComponent(const qix::Object* value)
{
    if (value == nullptr)
        return 0.0;
    if (const auto* number = dynamic_cast<const qix::Number*>(value))
        return number->getNumericValue();
    if (value->getNumNumericComponents() > 0)
        if (const auto* number = dynamic_cast<const qix::Number*>(value->getNumericComponent(0)))
            return number->getNumericValue();
    return 0.0;
}

// A side as evaluated: not a number, infinite or not above 0 gives 0; held
// to the largest side.
float sanitiseSide(double side)
{
    if (!std::isfinite(side) || side <= 0.0)
        return 0.0f;
    return static_cast<float>(juce::jmin(side, static_cast<double>(IsfFileContent::maximumPassSide)));
}
} // namespace

IsfFileContent::ISFExpressionScope::ISFExpressionScope(glm::vec2 defaultSize, const std::vector<IsfInput>& inputs)
    : size(defaultSize), inputList(inputs)
{
}

juce::Expression IsfFileContent::ISFExpressionScope::getSymbolValue(const juce::String& symbol) const
{
    if (symbol == "_WIDTH")
        return juce::Expression(static_cast<double>(size.x));
    if (symbol == "_HEIGHT")
        return juce::Expression(static_cast<double>(size.y));
    if (symbol.startsWithChar('_'))
        for (const IsfInput& input : inputList)
            if ("_" + input.name == symbol)
                return juce::Expression(firstNumericComponent(input.value.get()));
    return juce::Expression(0.0);
}

double IsfFileContent::ISFExpressionScope::evaluateFunction(const juce::String& functionName, const double* parameters,
                                                            int numParameters) const
{
    if (numParameters <= 0)
        return 0.0;
    if (functionName == "floor")
        return std::floor(parameters[0]);
    if (functionName == "min" || functionName == "max")
    {
        double result = parameters[0];
        for (int i = 1; i < numParameters; ++i)
            result = functionName == "min" ? juce::jmin(result, parameters[i]) : juce::jmax(result, parameters[i]);
        return result;
    }
    return 0.0;
}

void IsfFileContent::ISFExpressionScope::visitRelativeScope(const juce::String& /*scopeName*/, Visitor& visitor) const
{
    const EmptyScope empty;
    visitor.visit(empty);
}

glm::vec2 IsfFileContent::evaluatePassSize(const IsfPass& pass, glm::vec2 defaultSize) const
{
    const ISFExpressionScope scope(defaultSize, inputs);
    juce::String ignored;
    const float width = sanitiseSide(pass.width.evaluate(scope, ignored));
    ignored.clear();
    const float height = sanitiseSide(pass.height.evaluate(scope, ignored));
    if (width != 0.0f && height != 0.0f)
        return {width, height};
    return {juce::jlimit(1.0f, maximumPassSide, defaultSize.x), juce::jlimit(1.0f, maximumPassSide, defaultSize.y)};
}
} // namespace kavel
