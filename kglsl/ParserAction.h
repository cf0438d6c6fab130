// Actions of the LR parsers and production records. Every answer of an action table is a new action object owned by the
// caller; the driver dispatches on `kind` alone.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace kglsl
{

class ParserAction
{
public:
    enum Kind : int32_t
    {
        Transition = 0,
        Reduce = 1,
        Error = 2,
        Accept = 3
    };

    virtual ~ParserAction() = default;
    // The action written as the constructor call that creates it.
    virtual std::string toCode() const = 0;
    // The kind's name: "transition", "reduce", "error", "accept"; empty for any other kind.
    virtual std::string toString() const;

    int32_t kind;

protected:
    explicit ParserAction(int32_t kind) : kind(kind) {}
};

// Shift: go to `targetState`.
class ParserActionTransition : public ParserAction
{
public:
    explicit ParserActionTransition(int32_t targetState) : ParserAction(Transition), targetState(targetState) {}
    std::string toCode() const override;   // "ParserActionTransition(12);"
    std::string toString() const override; // "transition -> 12"

    int32_t targetState;
};

class ParserActionReduce : public ParserAction
{
public:
    explicit ParserActionReduce(int32_t productionId) : ParserAction(Reduce), productionId(productionId) {}
    std::string toCode() const override;   // "ParserActionReduce(7);"
    std::string toString() const override; // "reduce: pid = 7"

    int32_t productionId;
};

class ParserActionError : public ParserAction
{
public:
    // The form the action tables use: line 0, position 0, empty message.
    ParserActionError() : ParserAction(Error) {}
    explicit ParserActionError(std::string message) : ParserAction(Error), message(std::move(message)) {}
    std::string toCode() const override; // "ParserActionError();"

    // "Error in line L near position P:\n" + message when line > 0 and
    // position > 0, otherwise the message alone.
    std::string formatMessage() const;

    int32_t line = 0;
    int32_t position = 0;
    std::string message;
};

// The accept action.
class ParserActionAccept : public ParserAction
{
public:
    ParserActionAccept() : ParserAction(Accept) {}
    std::string toCode() const override; // "ParserActionAccept();"
};

// The record `getProduction` allocates: the left-hand symbol id and the body,
// first body symbol first.
struct Production
{
    Production(int32_t lhs, const int32_t* ids, int32_t count);
    Production(int32_t lhs, std::initializer_list<int32_t> ids) : lhs(lhs), body(ids) {}

    int32_t lhs;
    std::vector<int32_t> body;
};

} // namespace kglsl
