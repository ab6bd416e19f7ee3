// Text written as a quoted string in log lines, so that a list of labels stays readable
// whatever the labels contain.
#pragma once

#include <string>
#include <string_view>

namespace pivora {

// `text` with double quotes and backslashes escaped by a backslash, tab, line feed,
// carriage return and NUL written \t \n \r \0, and other control characters \u{hex}.
std::string quotedTextBody(std::string_view text);

// quotedTextBody between double quotes.
std::string quotedText(std::string_view text);

}  // namespace pivora
