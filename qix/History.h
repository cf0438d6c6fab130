#pragma once

#include <qix/Integer.h>
#include <qix/Message.h>
#include <qix/Transaction.h>

namespace qix
{
// The undo list of a document. Entry 0 is the base entry, which cannot be
// undone; `position` is the index of the last applied transaction.
class History : public Object
{
public:
    // Forgets the undone transactions, then appends.
    void add(Transaction* transaction);
    // Leaves one base entry named `name`.
    void clear(const juce::String& name);

    bool canUndo() const;
    bool canRedo() const;
    // Undo, redo and goTo need a live message processor; without one they do nothing.
    void undo();
    void redo();
    void goTo(int index);
    void goToTransaction(Transaction* transaction);

    bool isApplied(const Transaction* transaction) const;
    bool isCleared() const;

    int getPosition() const noexcept { return position.getValue(); }
    int getNumTransactions() const noexcept { return transactions.size(); }
    Transaction* getTransaction(int index) const { return transactions.getElement(index); }

    WeakPointer<MessageProcessor> messageProcessor;
    OwnedVector<Transaction> transactions;
    PositiveInteger position;

    QIX_CLASS(History, Object,
              .members = {{QIX_MEMBER(messageProcessor)}, {QIX_MEMBER(transactions)}, {QIX_MEMBER(position)}})
};
} // namespace qix
