#include <kglsl/ParserAction.h>

namespace kglsl
{

std::string ParserAction::toString() const
{
    switch (kind)
    {
        case Transition: return "transition";
        case Reduce: return "reduce";
        case Error: return "error";
        case Accept: return "accept";
        default: return "";
    }
}

std::string ParserActionTransition::toCode() const
{
    return "ParserActionTransition(" + std::to_string(targetState) + ");";
}

std::string ParserActionTransition::toString() const
{
    return ParserAction::toString() + " -> " + std::to_string(targetState);
}

std::string ParserActionReduce::toCode() const
{
    return "ParserActionReduce(" + std::to_string(productionId) + ");";
}

std::string ParserActionReduce::toString() const
{
    return ParserAction::toString() + ": pid = " + std::to_string(productionId);
}

std::string ParserActionError::toCode() const
{
    return "ParserActionError();";
}

std::string ParserActionError::formatMessage() const
{
    if (line > 0 && position > 0)
        return "Error in line " + std::to_string(line) + " near position " + std::to_string(position) + ":\n" + message;
    return message;
}

std::string ParserActionAccept::toCode() const
{
    return "ParserActionAccept();";
}

Production::Production(int32_t lhs, const int32_t* ids, int32_t count) : lhs(lhs)
{
    if (ids && count > 0)
        body.assign(ids, ids + count);
}

} // namespace kglsl
