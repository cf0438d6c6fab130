#include <Plugins/Tool/Parameter/MatFiles.h>

#include <KavelSDK/Engine/RenderingService.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/state/TransactionBuilder.h>
#include <qix/values/Number.h>
#include <qix/values/SuccessStatus.h>

#include <cmath>

namespace kavel
{
namespace
{
// Samples per second when there is no usable time base.
constexpr double defaultRate = 50.0;
} // namespace

// --- content ---------------------------------------------------------------------------------

void MatFileContent::parse(const juce::String& text)
{
    values.clear();
    juce::String::CharPointerType p = text.getCharPointer();
    juce::String::CharPointerType lineStart = p;
    const auto addLine = [this](juce::String::CharPointerType start, juce::String::CharPointerType end) {
        values.push_back(static_cast<float>(juce::String(start, end).getDoubleValue()));
    };
    for (;;)
    {
        const juce::juce_wchar c = *p;
        if (c == 0)
            break;
        if (c == '\n' || c == '\r')
        {
            addLine(lineStart, p);
            ++p;
            if (c == '\r' && *p == '\n')
                ++p;
            lineStart = p;
            continue;
        }
        ++p;
    }
    addLine(lineStart, p);
}

// --- format ----------------------------------------------------------------------------------

bool MatFileFormat::canRead(FileFormatInput& input) const
{
    return input.nativeFile.getFullPathName().isNotEmpty() && input.nativeFile.exists();
}

qix::Object* MatFileFormat::read(FileFormatInput& input) const
{
    // A file that cannot be opened reads as an empty text.
    juce::InputStream* stream = input.getStream();
    const juce::String text = stream != nullptr ? stream->readEntireStreamAsString() : juce::String();
    if (text.isEmpty())
    {
        input.getExecutionContext().error("file is empty or not a text file");
        return nullptr;
    }
    auto* content = new MatFileContent();
    content->parse(text);
    return content;
}

// --- parameter -------------------------------------------------------------------------------

double ReferencedMatFileParameter::getRate() const
{
    const double q = static_cast<double>(transport.timeBase.q.getValue());
    if (q == 0.0)
        return defaultRate;
    return static_cast<double>(transport.timeBase.p.getValue()) / q;
}

float ReferencedMatFileParameter::getValueAt(double position) const
{
    const MatFileContent* content = loadedContent.get();
    const double rate = getRate();
    if (content == nullptr || rate == 0.0)
        return content != nullptr && !content->values.empty() ? content->values.front() : 0.0f;
    // Compared as a double first: a position far out of range (or not a
    // number) has no index.
    const double scaled = std::floor(position * rate);
    if (!(scaled >= 0.0) || scaled >= static_cast<double>(content->values.size()))
        return 0.0f;
    return content->values[static_cast<size_t>(scaled)];
}

void ReferencedMatFileParameter::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (origin == &transport.position)
        pending = true;
    MatFileLoaderElement::variableChanged(variable, origin);
}

void ReferencedMatFileParameter::onContentChanged()
{
    pending = true;
    const MatFileContent* content = loadedContent.get();
    const double rate = getRate();
    if (content == nullptr || rate <= 0.0)
        return;
    const qix::ScopedVolatileTransaction volatileEdit(&transport);
    transport.length.setValue(static_cast<double>(content->values.size()) / rate, true);
}

void ReferencedMatFileParameter::update(const FrameInformation& frame)
{
    MatFileLoaderElement::update(frame);
    if (!pending)
        return;
    const qix::Real value(getValueAt(transport.position.getValue()));
    applyToTargets(value, modifiers, targets);
    pending = false;
}

bool ReferencedMatFileParameter::checkValidity(qix::SuccessStatus& result)
{
    if (!MatFileLoaderElement::checkValidity(result))
        return false;
    qix::Class* leaving = computeOutputClass(modifiers, qix::Real::getStaticClass(), result);
    if (leaving == nullptr)
        return false;
    return checkTargets(targets, "Parameter", result, leaving);
}

// --- converter -------------------------------------------------------------------------------

bool MatFileToReferencedMatFileParameter::canConvertTyped(const MatFile& source) const
{
    const qix::Class* pointerClass = qix::getOwnedPointerClass(MatFileContent::getStaticClass());
    return pointerClass != nullptr && source.canAssignToClass(pointerClass);
}

bool MatFileToReferencedMatFileParameter::convertTyped(qix::ExecutionContext& /*context*/, const MatFile& source,
                                                       qix::OwnedPointer<ReferencedMatFileParameter>& target) const
{
    qix::Class* parameterClass = ReferencedMatFileParameter::getStaticClass();
    auto* parameter =
        dynamic_cast<ReferencedMatFileParameter*>(parameterClass != nullptr ? parameterClass->createObject() : nullptr);
    if (parameter == nullptr)
        return false;
    target.set(parameter, true);
    parameter->file.setFile(const_cast<MatFile*>(&source));
    return true;
}
} // namespace kavel
