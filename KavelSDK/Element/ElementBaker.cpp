#include <KavelSDK/Element/ElementBaker.h>

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/File/Document.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/ObjectImporter.h>
#include <qix/core/VariableDependencies.h>
#include <qix/state/TransactionBuilder.h>

namespace kavel
{
namespace
{
// The document that shows the element: the nearest one above it.
Document* findDocumentOf(const Element* element)
{
    for (qix::Object* o = element != nullptr ? element->getOwner() : nullptr; o != nullptr; o = o->getOwner())
        if (auto* document = qix::Object::castTo<Document>(o))
            return document;
    return nullptr;
}
} // namespace

ElementBaker::ElementBaker()
{
    proxySpace.setOwner(this);
}

ElementBaker::~ElementBaker()
{
    proxySpace.clear();
}

Element* ElementBaker::getBakedElement() const
{
    const qix::Object* holder = getOwner();
    if (dynamic_cast<const qix::ObjectOwnedPointer*>(holder) != nullptr)
        holder = holder->getOwner();
    return castTo<Element>(const_cast<qix::Object*>(holder));
}

bool ElementBaker::hasBakedFile()
{
    return lastBakedFile.path.getValue().isNotEmpty() && lastBakedFile.getTarget(true) != nullptr;
}

Element* ElementBaker::getProxyElement() const
{
    return castTo<Element>(proxySpace.getRootElement());
}

void ElementBaker::loadProxyIfNeeded()
{
    if (useProxy.getValue() && hasBakedFile())
        loadProxy();
}

void ElementBaker::loadProxy()
{
    if (isProxyLoaded())
        return;
    if (expired.getValue())
        bakeStatus.setWarning("the element display an expired version of baking");
    File* file = lastBakedFile.getTarget(true);
    if (file == nullptr)
        return;
    file->addUser(&lastBakedFile);
    Element* proxy = createProxyElement();
    if (proxy == nullptr || !proxySpace.setRootElement(proxy, nullptr, proxyActive))
    {
        // A proxy the space refused is the caller's: it goes here.
        const qix::Ref<Element> dropped(proxy);
        file->removeUser(&lastBakedFile);
        return;
    }
    Element* baked = getBakedElement();
    if (Document* document = findDocumentOf(baked))
    {
        document->addGraphicsUser();
        graphicsUserDocument.set(document, false);
    }
    if (baked != nullptr)
        baked->deferChildrenLoading();
    if (proxyActive)
        onProxyActivated();
}

void ElementBaker::unloadProxy()
{
    if (!isProxyLoaded())
        return;
    onProxyDeactivated();
    if (auto* document = dynamic_cast<Document*>(graphicsUserDocument.get()))
        document->removeGraphicsUser();
    graphicsUserDocument.set(nullptr, false);
    proxySpace.clearRootElement();
    if (Element* baked = getBakedElement())
        baked->resumeChildrenLoading();
    if (hasBakedFile())
        if (File* file = lastBakedFile.getTarget(false))
            file->removeUser(&lastBakedFile);
}

bool ElementBaker::activateProxy()
{
    proxyActive = true;
    Element* proxy = getProxyElement();
    if (proxy == nullptr)
        return false;
    proxy->setActivation(qix::ActivationState::active);
    onProxyActivated();
    return true;
}

void ElementBaker::deactivateProxy()
{
    proxyActive = false;
    if (Element* proxy = getProxyElement())
    {
        proxy->setActivation(qix::ActivationState::inactive);
        onProxyDeactivated();
    }
}

void ElementBaker::updateProxy(const FrameInformation& frame)
{
    if (Element* proxy = getProxyElement(); proxy != nullptr && proxy->isActive())
        proxy->callUpdate(frame);
}

bool ElementBaker::checkProxy(qix::SuccessStatus& status)
{
    if (isProxyLoaded())
        return true;
    status.setError("Missing baker local element");
    return false;
}

bool ElementBaker::load(qix::ObjectImporter& importer)
{
    // The file first: the reactions to the other entries look at it.
    const qix::StatePtr stored = importer.getCurrentStatePtr();
    if (stored != nullptr && stored->getKind() == qix::State::Kind::Variables
        && stored->findVariable("lastBakedFile") != nullptr)
        loadVariable(importer, "lastBakedFile");
    return qix::Object::load(importer);
}

bool ElementBaker::declareVariableDependencies(const qix::Object* variable,
                                               qix::VariableDependenciesDeclarator& declarator) const
{
    if (variable == &expired || variable == &lastBakedFile)
        return false;
    if (variable == &useProxy)
    {
        const Element* baked = getBakedElement();
        if (baked == nullptr)
            return qix::Object::declareVariableDependencies(variable, declarator);
        declarator.declare(const_cast<qix::ActivationState*>(&baked->editable));
        return baked->editable.getValue() == qix::ActivationState::active;
    }
    return qix::Object::declareVariableDependencies(variable, declarator);
}

void ElementBaker::variableChanged(qix::Object* variable, qix::Object* origin)
{
    Element* baked = getBakedElement();
    if (variable == &useProxy && baked != nullptr)
        baked->propagateEditable();
    if (isRenderingServiceThread())
    {
        if (variable == &useProxy)
        {
            bakeStatus.setSuccess({});
            if (baked != nullptr && baked->isLoaded())
            {
                if (!useProxy.getValue())
                {
                    unloadProxy();
                    const qix::ScopedVolatileTransaction edit(this);
                    expired.setValue(true, true);
                }
                else if (hasBakedFile())
                    loadProxy();
            }
        }
        else if (variable == &lastBakedFile)
        {
            if (Element* proxy = getProxyElement())
            {
                if (auto* file = dynamic_cast<FileReference*>(proxy->getVariableByName("file")))
                    file->setPath(lastBakedFile.path.getValue());
            }
            else if (useProxy.getValue() && hasBakedFile())
                loadProxy();
        }
        else if (variable == &expired && !expired.getValue() && useProxy.getValue() && bakeStatus.isWarning()
                 && hasBakedFile())
            bakeStatus.setSuccess({});
    }
    qix::Object::variableChanged(variable, origin);
}

qix::ObjectOwnedPointer* findBaker(const qix::Object* object)
{
    if (object == nullptr)
        return nullptr;
    auto* pointer = dynamic_cast<qix::ObjectOwnedPointer*>(object->getVariableByName("baker"));
    if (pointer == nullptr)
        return nullptr;
    const qix::Class* target = pointer->getTargetClass();
    return target != nullptr && target->inheritsFrom(ElementBaker::getStaticClass()) ? pointer : nullptr;
}
} // namespace kavel
