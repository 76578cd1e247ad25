#pragma once

#include <locale>
#include <sstream>
#include <string>

// The global C++ locale a host may set (std::locale::global) with numbers as in German: a
// decimal comma and thousands grouped with points, so 20000.5 reads "20.000,5". Made from a
// facet of our own, so that no test depends on the locales a machine has installed; the locale
// has no name, so the C library's locale stays as it was. The previous global locale comes back
// when this goes.
class ScopedCommaLocale
{
public:
    ScopedCommaLocale() : previous (std::locale::global (std::locale (std::locale::classic(), new CommaNumbers))) {}
    ~ScopedCommaLocale() { std::locale::global (previous); }

    // What a stream made now writes for `value`: shows that the locale is in force.
    static std::string streamed (double value)
    {
        std::ostringstream out;
        out << std::fixed;
        out.precision (1);
        out << value;
        return out.str();
    }

    ScopedCommaLocale (const ScopedCommaLocale&) = delete;
    ScopedCommaLocale& operator= (const ScopedCommaLocale&) = delete;

private:
    struct CommaNumbers : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };

    std::locale previous;
};
