#include <Plugins/Layer/Isf/IsfFile.h>

#include <qix/core/ExecutionContext.h>
#include <qix/values/AttributedString.h>

namespace kavel
{
void IsfFile::declareCacheVariables(FileVariableDeclarator& declarator)
{
    DataFile::declareCacheVariables(declarator);
    declarator.declare(description);
    declarator.declare(credit);
    declarator.declare(categories);
    declarator.declare(type);
}

void IsfFile::getInformation(qix::AttributedString& information) const
{
    DataFile::getInformation(information);
    juce::AttributedString text = information.getValue();
    const auto appendLine = [&text](const juce::String& label, const juce::String& value) {
        text.append(label, juce::Font(12.0f, juce::Font::bold));
        text.append((value.isEmpty() ? juce::String("N/A") : value) + "\n", juce::Font(12.0f));
    };
    appendLine("Type: ", type.toString());
    appendLine("Description: ", description.getValue());
    appendLine("Credit: ", credit.getValue());
    appendLine("Categories: ", categories.getStringArray().joinIntoString(", "));
    information.setValue(text, true);
}

bool IsfFileFormat::canRead(FileFormatInput& input) const
{
    return input.nativeFile.existsAsFile();
}

qix::Object* IsfFileFormat::read(FileFormatInput& input) const
{
    qix::Class* contentClass = const_cast<qix::Class*>(getFileContentClass());
    qix::Object* created = contentClass != nullptr ? contentClass->createObject() : nullptr;
    auto* content = dynamic_cast<IsfFileContent*>(created);
    if (content == nullptr)
    {
        if (created != nullptr)
            created->release(true);
        return nullptr;
    }
    juce::String error;
    if (!content->loadFromFile(input.nativeFile, error))
    {
        input.getExecutionContext().error(error);
        content->release(true);
        return nullptr;
    }
    if (error.isNotEmpty())
        input.getExecutionContext().warning(error);
    // The file describes itself from the content it was read into; the
    // format is handed the file it reads for, which it owns.
    if (auto* file = dynamic_cast<IsfFile*>(const_cast<File*>(&input.file)))
    {
        file->description.setValue(content->description.getValue(), true);
        file->credit.setValue(content->credit.getValue(), true);
        if (file->categories.getStringArray() != content->categories.getStringArray())
            file->categories.setStrings(content->categories.getStringArray(), true);
        file->type.setValue(content->hasInputImage.getValue() ? IsfShaderType::modifier : IsfShaderType::generator);
    }
    return content;
}
} // namespace kavel
