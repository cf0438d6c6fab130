#pragma once

#include <Plugins/Layer/Isf/IsfFileContent.h>
#include <Plugins/Layer/Isf/IsfInputValues.h>
#include <Plugins/Layer/Isf/IsfRendering.h>

#include <KavelSDK/Engine/LocalElementObjectSpace.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/FileLoaderElement.h>
#include <KavelSDK/Graphics/CustomShader.h>

#include <graphics/ShaderSourceCode.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/ObjectImporter.h>
#include <qix/core/View.h>
#include <qix/state/DynamicVariable.h>
#include <qix/values/StringObject.h>

#include <cstdint>

namespace kavel
{
// An element (over B) that shows an interactive shader file: the file's
// inputs are its dynamic variables, its code can be edited and recompiled
// in place, and its renderer draws the file's passes.
//
// It lives twice: in the data service's space it follows the data file,
// copies the file's texts into `fragmentShader` and `vertexShader` and
// compiles edits of them; in the rendering space it fetches the file's
// content and builds and renders the passes.
template <class B>
class IsfLoaderElement : public ElementWithCustomShaderDynamicVariables<FileLoaderElement<B, IsfFileContent>>
{
    using Loader = FileLoaderElement<B, IsfFileContent>;
    using Base = ElementWithCustomShaderDynamicVariables<Loader>;

public:
    // Set on the element while it copies the content's texts into its own
    // members, so that the copy does not compile them again.
    static constexpr uint32_t copyingSourcesFlag = 1u << 20;
    // What the change count adds for the content when there is none.
    static constexpr uint64_t noContentChangeCount = 166451;

    graphics::ShaderSourceCode fragmentShader;
    graphics::ShaderSourceCode vertexShader;
    qix::StringObject credit;
    IsfRenderer renderer;

    qix::WeakPointer<DataFile> observedDataFile;
    qix::WeakPointer<IsfFileContent> editedContent;

    IsfLoaderElement() : dataFileObserver(*this)
    {
        editedContent.setOwner(this);
        observedDataFile.setOwner(this);
    }

    ~IsfLoaderElement() override { dataFileObserver.unobserveAll(); }

    // The content shown: the edited one on the data side, else the loaded one.
    IsfFileContent* getCurrentContent() const
    {
        if (IsfFileContent* edited = editedContent.get())
            return edited;
        return this->loadedContent.get();
    }

    // --- element ------------------------------------------------------------------

    bool onPreload() override
    {
        if (!Loader::onPreload())
            return false;
        rebuildPasses();
        return true;
    }

    void onUnload() override
    {
        renderer.clear();
        Loader::onUnload();
    }

    // A file must be named and, once the element is active, found; what
    // kind of shader it holds is for the derived element to judge.
    bool checkValidity(qix::SuccessStatus& result) override
    {
        const juce::String path = this->file.path.getValue();
        if (path.isEmpty())
        {
            result.setError("No selected file");
            return false;
        }
        if (this->getActivationTime() != -1.0 && this->file.getTarget(true) == nullptr)
        {
            result.setError("Could not find file " + path);
            return false;
        }
        return B::checkValidity(result);
    }

    juce::String getDefaultFriendlyName() const override
    {
        const juce::String path = this->file.path.getValue();
        const int slash = std::max(path.lastIndexOfChar('/'), path.lastIndexOfChar('\\'));
        const juce::String name = path.substring(slash + 1);
        return name.isNotEmpty() ? name : B::getDefaultFriendlyName();
    }

    // With a persistent pass the picture changes every frame. An event fired
    // before this frame has been drawn with its value true: it is set back,
    // which changes the element once more.
    uint64_t getChangeCount() const override
    {
        if (const IsfFileContent* loaded = this->loadedContent.get())
            for (const IsfPass& pass : loaded->passes)
                if (pass.persistent)
                    return static_cast<uint64_t>(this->getCurrentFrameNumber());

        const int64_t frame = isRenderingServiceThread() ? this->getCurrentFrameNumber() : 0;
        for (int i = 0; i < this->dynamicVariables.size(); ++i)
            if (const qix::DynamicVariable* variable = this->dynamicVariables.getElement(i))
                if (auto* event = qix::Object::castTo<IsfEvent>(variable->getValue());
                    event != nullptr && event->firedFrame != -1 && event->firedFrame < frame)
                {
                    // Its own change marks it fired again: reset it after.
                    event->changed();
                    event->firedFrame = -1;
                }

        const IsfFileContent* content = this->loadedContent.get();
        return this->dynamicVariables.getVariablesVersion() + Loader::getChangeCount()
               + this->loadedContent.getNumChanges()
               + (content != nullptr ? content->getNumChanges() : noContentChangeCount);
    }

    // Texts equal to their defaults are the file's: they are not written when
    // defaults are left out.
    void saveVariable(qix::ObjectExporter& exporter, int index) const override
    {
        const qix::Object* variable = this->getVariable(index);
        if ((exporter.getOptions() & qix::ExportSkipDefaults) != 0
            && (variable == &fragmentShader || variable == &vertexShader))
            return;
        Base::saveVariable(exporter, index);
    }

    // The data side keeps the variables it has when a document states none.
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override
    {
        if (name == "dynamicVariables" && isDataServiceThread() && this->dynamicVariables.size() > 0)
        {
            const qix::StatePtr state = importer.getCurrentState().findVariable(name);
            if (state == nullptr || state->getKind() == qix::State::Kind::Void)
                return true;
        }
        return Base::loadVariable(importer, name);
    }

    void variableChanged(qix::Object* child, qix::Object* origin) override
    {
        const bool dataSide = isDataServiceThread();
        const bool renderingSide = isRenderingServiceThread();
        if (dataSide)
        {
            if (child == &this->file)
                followDataFile();
            else if (child == &editedContent)
                copyEditedContent();
            else if ((child == &fragmentShader || child == &vertexShader) && editedContent.get() != nullptr
                     && (this->getFlags() & copyingSourcesFlag) == 0 && fragmentShader.getValue().isNotEmpty())
                compile();
        }
        // An edited text comes with a content of its own on the data file:
        // taken again, it rebuilds the passes.
        if (renderingSide && (child == &fragmentShader || child == &vertexShader))
        {
            this->contentDirty = true;
            this->updateContent(false);
            onContentChanged();
        }
        // The referenced file, the loaded content: the loader's own steps.
        Base::variableChanged(child, origin);
    }

    // Declares the variables again from the content, and builds the passes
    // again once the element is preloaded.
    void onContentChanged() override
    {
        if (dynamic_cast<const LocalElementObjectSpace*>(this->getSpace()) != nullptr)
            this->dynamicVariables.updateVariables();
        if (!this->isLoaded())
            return;
        renderer.clear();
        rebuildPasses();
    }

    // --- custom-shader variables ----------------------------------------------------

    // The content's inputs as variables, the input image among them unless
    // it is left out (the element feeds it itself); none without content.
    void declareContentVariables(qix::DynamicVariableDeclarator& declarator, bool skipInputImage) const
    {
        if (const IsfFileContent* content = getCurrentContent())
            content->declareDynamicVariables(declarator, skipInputImage);
    }

    juce::File getSourceFile(const qix::Object& member) const override
    {
        if (&member != &fragmentShader && &member != &vertexShader)
            return {};
        const juce::File native = const_cast<ContentFileReference<IsfFileContent>&>(this->file).getNativeFile();
        if (&member == &fragmentShader || native == juce::File())
            return native;
        return native.withFileExtension("vs");
    }

private:
    // Follows the data file the reference names, and its content.
    class DataFileObserver : public qix::View
    {
    public:
        explicit DataFileObserver(IsfLoaderElement& observing) : element(observing) {}
        ~DataFileObserver() override { unobserveAll(); }

        void objectChanged(qix::Object* observed, qix::Object* /*origin*/) override
        {
            if (observed == element.observedDataFile.get() && isDataServiceThread())
                element.takeDataFileContent();
        }

    private:
        IsfLoaderElement& element;
    };

    DataFileObserver dataFileObserver;

    void rebuildPasses()
    {
        if (IsfFileContent* content = getCurrentContent())
            renderer.buildPasses(this->getGraphicsContext(), content, &this->dynamicVariables);
    }

    void followDataFile()
    {
        auto* target = dynamic_cast<DataFile*>(this->file.getTarget(true));
        if (target == observedDataFile.get())
            return;
        if (DataFile* previous = observedDataFile.get())
            dataFileObserver.unobserve(previous);
        if (target != nullptr)
            dataFileObserver.observe(target, false);
        observedDataFile.set(target, false);
        takeDataFileContent();
    }

    // The data file's content when it is a shader file's, read under its lock.
    void takeDataFileContent()
    {
        IsfFileContent* content = nullptr;
        if (const DataFile* observed = observedDataFile.get())
            observed->withContent([&](qix::Object* held) { content = dynamic_cast<IsfFileContent*>(held); });
        if (content != editedContent.get())
            editedContent.set(content, true);
    }

    void copyEditedContent()
    {
        const IsfFileContent* content = editedContent.get();
        if (content != nullptr)
        {
            this->setFlag(copyingSourcesFlag, true);
            if (fragmentShader.getValue() != content->fragmentSourceCode.getValue())
                fragmentShader.setValue(content->fragmentSourceCode.getValue(), true);
            if (vertexShader.getValue() != content->vertexSourceCode.getValue())
                vertexShader.setValue(content->vertexSourceCode.getValue(), true);
            this->setFlag(copyingSourcesFlag, false);
        }
        this->dynamicVariables.updateVariables();
        const juce::String shownCredit = content != nullptr ? content->credit.getValue() : juce::String();
        if (credit.getValue() != shownCredit)
            credit.setValue(shownCredit, true);
    }

    // Parses the edited texts into a content of their own, which then takes
    // the place of the data file's: the rendering side goes on reading the
    // content it took until it takes the file's again, so nothing is parsed
    // into what a frame reads. On failure the file keeps its content.
    void compile()
    {
        const IsfFileContent* content = editedContent.get();
        DataFile* dataFile = observedDataFile.get();
        if (content == nullptr || dataFile == nullptr)
            return;
        const qix::Ref<IsfFileContent> edited(new IsfFileContent());
        edited->directory = content->directory;
        this->setFlag(copyingSourcesFlag, true);
        qix::ExecutionContext& context = qix::getCurrentExecutionContext();
        {
            const qix::ExecutionContextScope scope(context, "Compile custom ISF code");
            juce::String error;
            if (!edited->parse("Custom ISF Code", fragmentShader.getValue(), vertexShader.getValue(), error))
                context.error(error);
            else
            {
                if (error.isNotEmpty())
                    context.warning(error);
                // The file's observer takes the new content as the edited one.
                dataFile->setContent(edited.get());
                // The inputs the new text declares.
                this->dynamicVariables.updateVariables();
            }
        }
        this->setFlag(copyingSourcesFlag, false);
    }
};
} // namespace kavel
