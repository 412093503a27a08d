#pragma once

// One line of `journalctl --output=json`: a flat JSON object whose values
// are strings, numbers, null, or arrays of byte values (a field the journal
// keeps as bytes).

#include <map>
#include <string>
#include <string_view>

namespace check {

// The fields of the object in `line`, each value as text (an array of bytes
// as those bytes, null as ""). False when the line is no such object.
bool ParseJournalLine(std::string_view line, std::map<std::string, std::string>& fields);

}  // namespace check
