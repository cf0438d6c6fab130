#include <qix/state/ObjectSpace.h>
#include <qix/runtime/Service.h>

namespace qix
{
SuspendedTransactionsScope::SuspendedTransactionsScope()
{
    Service* current = getCurrentService();
    if (current == nullptr || current->areTransactionsSuspended())
        return;
    service = current;
    for (auto* space : service->getObjectSpaces())
        space->suspendTransactions();
    service->setTransactionsSuspended(true);
}

SuspendedTransactionsScope::~SuspendedTransactionsScope()
{
    if (service == nullptr)
        return;
    for (auto* space : service->getObjectSpaces())
        space->leaveTransaction(nullptr);
    service->setTransactionsSuspended(false);
}

} // namespace qix
