#pragma once

#include <optional>
#include <string_view>

namespace quillmoor
{
// Numbers that files and host states from outside hold as text. The plug-in writes them in the
// C form ("0.3", "-12.5", "20000.0", "1.5e-07") whatever the locale; builds before it formatted
// them through the process's global C++ locale, so a host that had set one left "0,3" (a decimal
// comma), "0," and "1,e-6" (zero and 1e-6: the zeros after a comma trimmed away), "20.000,0"
// (grouped, with a decimal comma) or "20,000.0" (grouped, with a decimal point). Those are read
// too, where they cannot mean anything else: a text with a decimal mark and digits grouped by
// threes before it. A grouped text without a decimal mark ("20.000", "1,234,567") was never
// written by such a build and stays what the C form makes of it, or none.
class DecimalNumber
{
public:
    // The finite number the whole text (white space around it aside) stands for; none for
    // anything else ("nan", "inf", "1e400", "0.6<junk>", "").
    static std::optional<double> read (std::string_view text) noexcept;
};
} // namespace quillmoor
