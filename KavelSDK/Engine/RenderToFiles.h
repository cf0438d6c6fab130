#pragma once

#include <qix/containers/NativeFile.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/ClassRegistry.h>
#include <qix/values/StringObject.h>

namespace kavel
{
class Texture;

// The writer of one rendered output: begin, one call per frame, end.
class RenderToFilesEncoder : public qix::Object
{
public:
    qix::NativeFile outputFile;
    qix::ObjectOwnedPointer parameters;

    virtual bool begin(int width, int height, double frameRate, juce::String& errorText) = 0;
    virtual void end() = 0;
    virtual bool addFrame(Texture& texture, juce::String& errorText) = 0;

    QIX_CLASS(RenderToFilesEncoder, Object, .abstract = true,
              .members = {{QIX_MEMBER(outputFile)}, {QIX_MEMBER(parameters)}})
};

// Writes every frame as a numbered image file.
class ImageSequenceRenderToFilesEncoder : public RenderToFilesEncoder
{
    QIX_CLASS(ImageSequenceRenderToFilesEncoder, RenderToFilesEncoder, .abstract = true)
};

// A format the user can choose; each concrete format is a class whose class
// attributes name its encoder, and has one instance in RenderToFilesFormats.
class RenderToFilesFormat : public qix::Object
{
    QIX_CLASS(RenderToFilesFormat, Object, .abstract = true)
};

// One instance of every concrete format class, in the order the classes
// initialise. The engine module's library hands the process-wide one to the
// class registry, which then owns it.
class RenderToFilesFormats : public qix::AutoDeclaredSingletons
{
public:
    static RenderToFilesFormats& getInstance();
    static RenderToFilesFormats* getInstanceIfExists();
    ~RenderToFilesFormats() override;

    RenderToFilesFormat* get(int index) const;
    // The first format whose friendly name is the text, or none.
    RenderToFilesFormat* findByFriendlyName(const juce::String& friendlyName) const;

private:
    RenderToFilesFormats() : AutoDeclaredSingletons("RenderToFilesFormat") {}
};

// A text naming a format by its friendly name.
class RenderToFilesFormatChoice : public qix::ConfigurableString
{
public:
    // The friendly names of all formats, in order.
    void getChoices(juce::StringArray& choices) const override;
    RenderToFilesFormat* getFormat() const;

    QIX_CLASS(RenderToFilesFormatChoice, ConfigurableString)
};
} // namespace kavel
