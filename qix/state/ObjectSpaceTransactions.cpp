#include <qix/state/ObjectSpace.h>

#include <qix/state/History.h>
#include <qix/state/Transaction.h>
#include <qix/state/TransactionBuilder.h>

namespace qix
{
void ObjectSpace::setTransactionTarget(MessageProcessor* processor)
{
    if (transactionMaker != nullptr)
        return;
    transactionTarget = processor;
    transactionMaker = new TransactionMakerObjectSpaceView();
    addView(transactionMaker);
}

TransactionBuilderImplementation* ObjectSpace::beginTransaction(const juce::String& transactionName, Object* object)
{
    if (transactionMaker == nullptr)
        return nullptr;
    TransactionBuilderImplementation* builder = nullptr;
    if (transactionMaker->isInsideVolatileTransaction())
        builder = new VolatileTransactionBuilderImplementation(transactionTarget);
    else
    {
        // Only the outermost recorded edit commits, so only it has a history.
        History* history = nullptr;
        if (transactionMaker->isEmpty())
        {
            history = getHistory(object);
            if (history != nullptr)
                history->messageProcessor.set(transactionTarget, true);
        }
        auto* composite = new CompositeTransaction(transactionName);
        // Counted from 0 like any object a class creates, so that attaching
        // it gives it a uid and the history's vector takes the first reference.
        composite->enableReferenceCounting();
        builder = new CreateTransactionBuilderImplementation(transactionTarget, composite, history);
        static_cast<ObjectSpaceView*>(builder)->space = this;
    }
    transactionMaker->push(builder);
    return builder;
}

TransactionBuilderImplementation* ObjectSpace::beginVolatileTransaction()
{
    if (transactionMaker == nullptr)
        return nullptr;
    TransactionBuilderImplementation* builder = nullptr;
    if (transactionMaker->isInsideRecordedTransaction())
    {
        auto* composite = new CompositeTransaction("Volatile");
        composite->enableReferenceCounting();
        builder = new CreateTransactionBuilderImplementation(transactionTarget, composite, nullptr);
        static_cast<ObjectSpaceView*>(builder)->space = this;
    }
    else
        builder = new VolatileTransactionBuilderImplementation(transactionTarget);
    transactionMaker->push(builder);
    return builder;
}

void ObjectSpace::leaveTransaction(TransactionBuilderImplementation* builder)
{
    if (transactionMaker != nullptr)
        transactionMaker->leave(builder, *this);
}

void ObjectSpace::suspendTransactions()
{
    if (transactionMaker != nullptr)
        transactionMaker->push(nullptr);
}

bool ObjectSpace::isInsideVolatileTransaction() const
{
    return transactionMaker != nullptr && transactionMaker->isInsideVolatileTransaction();
}
} // namespace qix
