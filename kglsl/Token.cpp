#include <kglsl/Token.h>

#include <cstdio>

namespace kglsl
{

std::string Token::toString() const
{
    return "<ID = " + std::to_string(id) + ">";
}

static std::string floatLiteralText(float number)
{
    if (number == 0.0f)
        return "0.0";
    if (number == 1.0f)
        return "1.0";
    // Fixed-point, 9 digits after the point. The largest float has 39 digits
    // before the point, so 128 bytes always suffice.
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%.9f", static_cast<double>(number));
    std::string text(buffer);
    for (char& c : text)
        if (c == ',')
            c = '.'; // a decimal comma from a foreign C locale
    return text;
}

ConstantToken::ConstantToken(int32_t id, float number)
    : TextToken(id, floatLiteralText(number)), constantKind(Floating), radix(Decimal)
{
}

} // namespace kglsl
