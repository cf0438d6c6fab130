#include <kglsl/Parser.h>

#include <locale>

namespace kglsl
{

Parser::Parser(Lexer* lexer, bool ownsLexer) : lexer(lexer), ownsLexer(ownsLexer)
{
    log.imbue(std::locale::classic()); // numbers as plain decimal integers
}

Parser::~Parser()
{
    if (ownsLexer && lexer)
        delete lexer;
    lexer = nullptr;
    clearStacks();
}

bool Parser::symbolMatches(int32_t /*productionSymbol*/, int32_t /*stackSymbol*/) const
{
    return false;
}

std::unique_ptr<Token> Parser::nextToken()
{
    return lexer ? lexer->nextToken() : nullptr;
}

void Parser::pushNode(std::unique_ptr<ParseTreeNode> node)
{
    if (node)
        nodes.push_back(std::move(node));
}

std::unique_ptr<ParseTreeNode> Parser::popNode()
{
    if (nodes.empty())
        return nullptr;
    std::unique_ptr<ParseTreeNode> top = std::move(nodes.back());
    nodes.pop_back();
    return top;
}

std::unique_ptr<ParseTreeNode> Parser::parse()
{
    log.str(std::string());
    log.clear();
    states.push_back(0);
    std::unique_ptr<Token> token = nextToken();
    bool accepted = false;

    for (bool running = true; running;)
    {
        if (debug)
        {
            log << "current token: " << (token ? token->toString() : std::string("NULL")) << "\n";
            dumpStacks();
        }
        const int32_t top = states.empty() ? 0 : states.back();
        const int32_t lookahead = token ? token->id : -1;
        std::unique_ptr<ParserAction> action = getAction(top, lookahead);
        if (!action)
        {
            log << "  parser error: no action was found for topmost state '" << top << "' and symbol '"
                << getSymbolName(lookahead) << "'!\n";
            break;
        }
        switch (action->kind)
        {
            case ParserAction::Transition: {
                states.push_back(static_cast<ParserActionTransition&>(*action).targetState);
                if (token)
                {
                    const int32_t id = token->id;
                    symbols.push_back(std::make_unique<ParserSymbol>(id, std::move(token)));
                }
                token = nextToken();
                break;
            }
            case ParserAction::Reduce:
                if (!reduce(static_cast<ParserActionReduce&>(*action).productionId))
                    running = false;
                break;
            case ParserAction::Error: {
                if (auto* error = dynamic_cast<ParserActionError*>(action.get()))
                {
                    reportError(*error, token.get());
                }
                else
                {
                    ParserActionError fallback;
                    reportError(fallback, token.get());
                }
                running = false;
                token = nextToken(); // the lexer reads one token past the error
                break;
            }
            case ParserAction::Accept:
                if (token)
                {
                    const int32_t id = token->id;
                    symbols.push_back(std::make_unique<ParserSymbol>(id, std::move(token)));
                }
                token.reset();
                accepted = true;
                running = false;
                break;
            default:
                // Not an action kind; a consistent table never answers it.
                log << "  parser error: no action was found for topmost state '" << top << "' and symbol '"
                    << getSymbolName(lookahead) << "'!\n";
                running = false;
                break;
        }
    }
    token.reset();

    std::unique_ptr<ParseTreeNode> result;
    if (accepted)
    {
        log << "  accepted."
            << "\n";
        if (nodes.empty())
        {
            log << " !!! Error: parse tree has no  root !!!"
                << "\n";
        }
        else
        {
            // Take the nodes from the top down; each node taken receives the one
            // taken before it as its last child; the bottom one is the result.
            std::unique_ptr<ParseTreeNode> previous;
            while (!nodes.empty())
            {
                std::unique_ptr<ParseTreeNode> current = std::move(nodes.back());
                nodes.pop_back();
                if (previous)
                    current->addChild(std::move(previous));
                previous = std::move(current);
            }
            result = std::move(previous);
        }
    }
    clearStacks();
    return result;
}

bool Parser::reduce(int32_t productionId)
{
    std::unique_ptr<Production> production = getProduction(productionId);
    if (!production)
    {
        log << "fatal error: there is no production with ID = " << productionId << "!\n";
        return false;
    }

    ParserSymbolList popped;
    bool ok = true;
    for (auto b = production->body.rbegin(); b != production->body.rend(); ++b)
    {
        if (states.empty())
        {
            log << "fatal error: stack is empty!\n";
            ok = false;
        }
        else
        {
            states.pop_back();
        }
        if (!symbols.empty())
        {
            const int32_t stackSymbol = symbols.back()->id;
            if (stackSymbol != *b && !symbolMatches(*b, stackSymbol))
            {
                log << "fatal error: top symbol ('" << getSymbolName(stackSymbol)
                    << "') does not match the symbol in the production's body ('" << getSymbolName(*b) << "')\n"
                    << "ProdcutionID = " << productionId << "\n";
                ok = false;
            }
            popped.push_back(std::move(symbols.back()));
            symbols.pop_back();
        }
    }

    const int32_t lhs = production->lhs;
    symbols.push_back(std::make_unique<ParserSymbol>(lhs, nullptr));

    // With an emptied state stack there is no state to ask the goto table
    // about; the failure is already marked and written.
    if (!states.empty())
    {
        const int32_t from = states.back();
        const int32_t target = getGoto(from, lhs);
        if (target < 0)
        {
            log << "fatal: no following state found for state " << from << " and symbol " << getSymbolName(lhs) << "\n";
            ok = false;
        }
        else
        {
            states.push_back(target);
        }
    }

    production.reset();
    if (ok)
        expandParseTree(productionId, popped);
    popped.clear(); // the entries and their tokens
    return ok;
}

void Parser::reportError(ParserActionError& action, const Token* token)
{
    std::string message;
    if (token)
    {
        message += "unexpected symbol '" + getSymbolName(token->id) + "'";
        if (auto* text = dynamic_cast<const TextToken*>(token))
            message += "(= '" + text->value + "')";
    }
    if (!symbols.empty())
        message += " following symbol '" + getSymbolName(symbols.back()->id) + "'";

    action.message = message;
    if (token)
    {
        action.line = token->line;
        action.position = token->column;
    }
    const std::string formatted = action.formatMessage();
    if (!formatted.empty())
        log << formatted << "\n";
}

void Parser::dumpStacks()
{
    log << "states: [";
    for (auto it = states.rbegin(); it != states.rend(); ++it)
        log << *it << " ";
    log << "]\n";
    log << "symbols: [";
    for (auto it = symbols.rbegin(); it != symbols.rend(); ++it)
        log << getSymbolName((*it)->id) << " ";
    log << "]\n";
    log << "nodes: [";
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
        log << getSymbolName((*it)->symbol) << " ";
    log << "]\n\n";
}

void Parser::clearStacks()
{
    while (!nodes.empty())
        nodes.pop_back();
    while (!symbols.empty())
        symbols.pop_back();
}

} // namespace kglsl
