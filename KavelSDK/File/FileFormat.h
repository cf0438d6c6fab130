#pragma once

#include <KavelSDK/File/File.h>

#include <graphics/ColorBuffer.h>

#include <qix/containers/ObjectConverter.h>
#include <qix/containers/ObjectOwnedPointer.h>

#include <juce_core/juce_core.h>

#include <memory>

namespace kavel
{
class FileFormatClassGenerator;

// What a format receives for one read: the file, its native path and the
// streams the format asks for, opened on demand and closed with the record.
class FileFormatInput
{
public:
    // Without an execution context, errors go to the calling thread's.
    FileFormatInput(const File& file, qix::ExecutionContext* context);
    ~FileFormatInput();
    FileFormatInput(const FileFormatInput&) = delete;
    FileFormatInput& operator=(const FileFormatInput&) = delete;

    // The native file opened for reading; none for a missing file, one that
    // is not a regular file, or a failed open.
    juce::InputStream* getStream();
    // The side file beside the native file, named after it without its
    // extension followed by ".bin"; none when it is missing.
    juce::InputStream* getBinStream();
    qix::ExecutionContext& getExecutionContext() const;

    const juce::File nativeFile;
    const File& file;
    const juce::String fileName;
    qix::ExecutionContext* const executionContext;

private:
    std::unique_ptr<juce::InputStream> stream;
    std::unique_ptr<juce::InputStream> binStream;
    bool streamOpened = false;
    bool binStreamOpened = false;
};

// An existing regular file opened for reading. A missing file gives the
// error "File <path> does not exists"; one that cannot be opened, or that is
// no regular file (a FIFO or a device would block or never end), gives
// "Could not open file <path>". Both answer none.
std::unique_ptr<juce::InputStream> openNativeFileForReading(const juce::File& file, juce::String& error);

// Whether the path is a regular file or a directory, symbolic links
// followed; FIFOs, devices and sockets are neither.
bool isRegularFileOrDirectory(const juce::File& file);
bool isRegularFile(const juce::File& file);
bool isDirectory(const juce::File& file);

// The base of the file formats: a converter from a file to an owned pointer
// that receives the object the file's content becomes. The process keeps one
// instance of each concrete format, asked in registration order.
class FileFormat : public qix::Converter<File, qix::ObjectOwnedPointer>
{
public:
    bool canConvertTyped(const File& file) const override { return canConvertFile(file); }
    bool convertTyped(qix::ExecutionContext& context, const File& file, qix::ObjectOwnedPointer& target) const override
    {
        return convertFile(context, file, target);
    }

    // Reads the file into the pointer: true when an object came out.
    virtual bool convertFile(qix::ExecutionContext& context, const File& file, qix::ObjectOwnedPointer& target) const;
    // Whether the file's lower-cased extension is one of the format's, the
    // native file exists as a regular file or a directory, and canRead accepts it.
    virtual bool canConvertFile(const File& file) const;
    virtual juce::String getFormatName() const;
    // Lower-case, without dot.
    virtual juce::StringArray getExtensions() const = 0;
    virtual bool canRead(FileFormatInput& /*input*/) const { return false; }
    // A new object that the caller takes; none when the file cannot be read.
    virtual qix::Object* read(FileFormatInput& input) const = 0;

    bool hasExtension(const juce::String& extension) const;
    // The class attribute "fileContent" of the format's class; "Object" without one.
    const qix::Class* getFileContentClass() const;

    juce::String toString() const override;

private:
    using Base = qix::Converter<File, qix::ObjectOwnedPointer>;
    QIX_CLASS(FileFormat, Base,
              .templates = {{.name = "FileFormat", .create = &qix::makeGenerator<FileFormatClassGenerator>}})
};

// A format whose content is an object of class T: its class is FileFormat(T).
template <class T>
class FileFormatOf : public FileFormat
{
public:
    using QixThisClass = FileFormatOf;
    static juce::String getClassExpression() { return "FileFormat(" + qix::detail::classExpressionOf<T>() + ")"; }
};

// The generator of FileFormat(T): abstract converters from files to owned
// pointers to T, carrying T as their class attribute "fileContent".
class FileFormatClassGenerator : public qix::TemplateClassGenerator
{
public:
    qix::TemplateGeneratedClass* createClass() override;
    void declareParameters(qix::ExecutionContext& context) override;
};

// The formats that decode pictures into colour buffers.
class PixelFileFormat : public FileFormatOf<graphics::Color2dBuffer>
{
public:
    // The decoded picture, a new buffer; none with the reason in error when
    // the decoder gives one.
    virtual graphics::Color2dBuffer* readPixels(juce::InputStream* stream, juce::String& error) const = 0;

    qix::Object* read(FileFormatInput& input) const override;

private:
    using Base = FileFormatOf<graphics::Color2dBuffer>;
    QIX_CLASS(PixelFileFormat, Base)
};
} // namespace kavel
