#include "guard/DecimalNumber.h"

#include <charconv>
#include <cmath>
#include <string>

namespace quillmoor
{
namespace
{
bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }
bool isSpace (char c) noexcept { return c == ' ' || (c >= 9 && c <= 13); }

std::string_view trimmed (std::string_view text) noexcept
{
    while (! text.empty() && isSpace (text.front()))
        text.remove_prefix (1);
    while (! text.empty() && isSpace (text.back()))
        text.remove_suffix (1);
    return text;
}

// The whole text as a number in the C form; from_chars takes no '+'.
std::optional<double> readC (std::string_view text) noexcept
{
    if (! text.empty() && text.front() == '+')
        text.remove_prefix (1);

    double number = 0.0;
    const auto [stop, error] = std::from_chars (text.data(), text.data() + text.size(), number);

    if (text.empty() || error != std::errc() || stop != text.data() + text.size() || ! std::isfinite (number))
        return std::nullopt;

    return number;
}

// The group separators locales put between thousands: the other of point and comma, a space,
// an apostrophe, and the no-break spaces in UTF-8.
constexpr std::string_view groupSeparators[] { ".", ",", " ", "'", "\xc2\xa0", "\xe2\x80\xaf" };

// Digits grouped by threes ("20.000", "1 234 567") or not grouped at all ("20000"), appended to
// `digits` without their separators. The separator is never the decimal mark.
bool readIntegerPart (std::string_view part, char decimalMark, std::string& digits)
{
    std::string_view separator;

    for (auto candidate : groupSeparators)
        if (candidate[0] != decimalMark && part.find (candidate) != std::string_view::npos)
            separator = candidate;

    size_t groups = 0;
    for (;;)
    {
        const auto end = separator.empty() ? std::string_view::npos : part.find (separator);
        const auto group = part.substr (0, end);

        if (group.empty() || (! separator.empty() && (group.size() > 3 || (groups > 0 && group.size() != 3))))
            return false;

        for (auto c : group)
            if (! isDigit (c))
                return false;

        digits.append (group);
        ++groups;

        if (end == std::string_view::npos)
            return true;

        part.remove_prefix (end + separator.size());
    }
}
} // namespace

std::optional<double> DecimalNumber::read (std::string_view text) noexcept
{
    text = trimmed (text);

    if (auto number = readC (text))
        return number;

    // A decimal mark, then digits and perhaps an exponent; before it the sign and the integer
    // part. The mark is the last point or comma: a comma before a point, or a point before a
    // comma, can only group. JUCE trimmed the zeros after the mark only where it found a point,
    // so under a comma locale they went all: 0 was written "0,", 1e-6 "1,e-6".
    const auto mark = text.find_last_of (".,");
    if (mark == std::string_view::npos)
        return std::nullopt;

    try
    {
        std::string c;
        auto integerPart = text.substr (0, mark);
        if (! integerPart.empty() && (integerPart.front() == '-' || integerPart.front() == '+'))
        {
            c += integerPart.front();
            integerPart.remove_prefix (1);
        }

        if (! readIntegerPart (integerPart, text[mark], c))
            return std::nullopt;

        // The rest is the C form's: digits, an exponent or both; readC refuses anything else.
        c += '.';
        c.append (text.substr (mark + 1));
        return readC (c);
    }
    catch (...) // no memory for a few bytes
    {
        return std::nullopt;
    }
}
} // namespace quillmoor
