#include <DemoPlayer/LoadDemoTask.h>

#include <DemoPlayer/ListAllFilesToLoadVisitor.h>

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/File/MediaDirectories.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/core/Class.h>
#include <qix/core/ClassRegistry.h>

#include <algorithm>

namespace kavel
{
namespace
{
// Whether the object's class is the class of that name or derives from it;
// no when no such class is loaded.
bool isOfClassNamed(const qix::Object* object, const char* className)
{
    const qix::Class* named = qix::findClass(className);
    return object != nullptr && named != nullptr && object->getClass() != nullptr
           && object->getClass()->inheritsFrom(named);
}

Document* findDocument(File& directory, const juce::File& native)
{
    return dynamic_cast<Document*>(directory.findChild(native.getFileName()));
}
} // namespace

bool LoadDemoTask::start(juce::String& /*errorText*/)
{
    DataRootDirectory* root = DataRootDirectory::find(this);
    if (root == nullptr)
        return false;
    auto* media = dynamic_cast<MediaDirectory*>(root->findFile(mediaDirectory.getValue().getFileName(), nullptr));
    if (media == nullptr)
        return false;
    media->ensureIsUpToDate();

    if (Document* loading = findDocument(*media, loadingCompoFile.getValue()))
    {
        loading->addUser(nullptr);
        findProgressTarget(loading->getContent());
    }

    Document* demo = findDocument(*media, demoCompoFile.getValue());
    if (demo == nullptr)
        return false;
    demo->addUser(nullptr);
    qix::Object* content = demo->getContent();
    auto* compo = dynamic_cast<Element*>(content);
    if (compo == nullptr || !isOfClassNamed(content, compoClassName))
        return false;

    ListAllFilesToLoadVisitor visitor;
    compo->accept(visitor);
    filesToLoad.clear();
    for (File* file : visitor.getFiles())
        filesToLoad.push_back(std::make_unique<qix::WeakPointer<File>>(file));
    nextIndex = 0;
    return true;
}

void LoadDemoTask::findProgressTarget(qix::Object* loadingContent)
{
    if (!isOfClassNamed(loadingContent, compoClassName))
        return;
    const auto* tools = dynamic_cast<const qix::ObjectOwnedVector*>(loadingContent->getVariableByName("tools"));
    if (tools == nullptr || tools->size() == 0)
        return;
    // Only the first tool is looked at.
    const qix::Object* bank = tools->getElement(0);
    if (!isOfClassNamed(bank, parameterBankClassName))
        return;
    const auto* parameters = dynamic_cast<const qix::ObjectOwnedVector*>(bank->getVariableByName("parameters"));
    if (parameters == nullptr)
        return;
    for (qix::Object* parameter : parameters->getElements())
        if (parameter != nullptr)
            if (auto* value = dynamic_cast<qix::Percentage*>(parameter->getVariableByName("value")))
            {
                progressTarget.set(value, true);
                return;
            }
}

bool LoadDemoTask::step(double& progressionValue, juce::String& /*text*/)
{
    const uint64_t numFiles = filesToLoad.size();
    // A demo without files is done at once: 1, never 0 / 0.
    progressionValue = numFiles == 0 ? 1.0 : static_cast<double>(nextIndex) / static_cast<double>(numFiles);
    if (qix::Percentage* target = progressTarget.get())
        target->setValue(std::clamp(progressionValue, 0.0, 1.0), true);
    if (nextIndex >= numFiles)
        return false;
    // A file that left the tree since start counts as done.
    if (File* file = filesToLoad[static_cast<size_t>(nextIndex)]->get())
        file->addUser(nullptr);
    ++nextIndex;
    return true;
}
} // namespace kavel
