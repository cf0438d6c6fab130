#include <kglsl/Token.h>

#include <cfloat>
#include <charconv>
#include <cmath>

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
    return realText(number);
}

std::string realText(double value)
{
    // The largest double has 309 digits before the point.
    char buffer[400];
    const auto fixed = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 9);
    const std::string fixedText(buffer, fixed.ptr);
    if (!std::isfinite(value) || std::fabs(value) > static_cast<double>(FLT_MAX))
        return fixedText;

    const float single = static_cast<float>(value);
    float readBack = 0.0f;
    const auto parsed = std::from_chars(fixedText.data(), fixedText.data() + fixedText.size(), readBack);
    if (parsed.ec == std::errc() && parsed.ptr == fixedText.data() + fixedText.size() && readBack == single)
        return fixedText;

    const auto exponent = std::to_chars(buffer, buffer + sizeof buffer, single, std::chars_format::scientific);
    return std::string(buffer, exponent.ptr);
}

ConstantToken::ConstantToken(int32_t id, float number)
    : TextToken(id, floatLiteralText(number)), constantKind(Floating), radix(Decimal)
{
}

} // namespace kglsl
