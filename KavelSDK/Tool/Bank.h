#pragma once

#include <KavelSDK/Element/Tool.h>

#include <qix/containers/ObjectOwnedVector.h>

namespace kavel
{
// A tool that holds a list of elements shown as one tool, with an edition
// mode that says whether the list is being edited: parameter banks, link
// banks and animation banks.
class Bank : public Tool
{
public:
    qix::Boolean editionMode{true};

    // The bank's elements, owned by the bank.
    virtual qix::ObjectOwnedVector& getBankElements() = 0;

    bool isCreatedAtContentRoot() const override { return true; }

    QIX_CLASS(Bank, Tool, .abstract = true,
              .attributes = {{"mainValue", "\"editionMode\""}, {"canHavePresets", "False"}},
              .members = {{QIX_MEMBER(editionMode),
                           .attributes = {{"default", "True"},
                                          {"animatable", "False"},
                                          {"defaultValueWidget", "\"BankEditionModeDefaultWidget\""}}}})
};
} // namespace kavel
