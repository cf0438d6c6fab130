#include <qix/History.h>

namespace qix
{
void History::add(Transaction* transaction)
{
    if (transaction == nullptr)
        return;
    if (transactions.isEmpty())
    {
        transactions.append(transaction, true);
        return;
    }
    const int current = getPosition();
    // The undone transactions go, silently: the append below tells everyone.
    while (transactions.size() > current + 1)
        transactions.removeAt(transactions.size() - 1, false);
    transactions.append(transaction, true);
    position.setValue(current + 1, true);
}

void History::clear(const juce::String& name)
{
    transactions.clear(false);
    transactions.append(new DummyTransaction(name), true);
    position.setValue(0, true);
}

bool History::canUndo() const
{
    return getPosition() > 0;
}

bool History::canRedo() const
{
    return !transactions.isEmpty() && getPosition() < transactions.size() - 1;
}

void History::undo()
{
    MessageProcessor* processor = messageProcessor.get();
    if (processor == nullptr || !canUndo() || getPosition() >= transactions.size())
        return;
    const int current = getPosition();
    if (Transaction* t = transactions.getElement(current))
        t->sendUndo(processor);
    position.setValue(current - 1, true);
}

void History::redo()
{
    MessageProcessor* processor = messageProcessor.get();
    if (processor == nullptr || !canRedo())
        return;
    const int next = getPosition() + 1;
    position.setValue(next, true);
    if (Transaction* t = transactions.getElement(next))
        t->sendRedo(processor);
}

void History::goTo(int index)
{
    if (index == getPosition() || index < 0 || index >= transactions.size() || messageProcessor.get() == nullptr)
        return;
    // A processor that goes away half-way stops the walk instead of looping.
    while (getPosition() > index)
    {
        const int before = getPosition();
        undo();
        if (getPosition() == before)
            return;
    }
    while (getPosition() < index)
    {
        const int before = getPosition();
        redo();
        if (getPosition() == before)
            return;
    }
    position.setValue(index, true);
}

void History::goToTransaction(Transaction* transaction)
{
    const int index = transactions.indexOf(transaction);
    if (index >= 0)
        goTo(index);
}

bool History::isApplied(const Transaction* transaction) const
{
    const int index = transactions.indexOf(transaction);
    return index >= 0 && index <= getPosition();
}

bool History::isCleared() const
{
    const Transaction* first = transactions.isEmpty() ? nullptr : transactions.getElement(0);
    return getPosition() == 0 && first != nullptr && first->toString() == "Clear history";
}
} // namespace qix
