#include <DemoPlayer/ListAllFilesToLoadVisitor.h>

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/File/FileReference.h>

namespace kavel
{
void ListAllFilesToLoadVisitor::visitAnyElement(Element& element)
{
    FileReference* reference = findFileReference(&element);
    if (reference == nullptr)
        return;
    File* file = reference->getTarget(true);
    if (file != nullptr && known.insert(file).second)
        files.push_back(file);
}
} // namespace kavel
