#pragma once

#include <KavelSDK/Tool/Bank.h>
#include <KavelSDK/Tool/Link.h>

namespace kavel
{
// The links of an element, kept at its content root.
class LinkBank : public Bank
{
public:
    qix::OwnedVector<Link> links;

    qix::ObjectOwnedVector& getBankElements() override { return links; }

    QIX_CLASS(LinkBank, Bank, .attributes = {{"friendlyName", "\"Links\""}}, .members = {{QIX_MEMBER(links)}})
};
} // namespace kavel
