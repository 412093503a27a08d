#pragma once

// The record a run of the tool leaves in the system log: one line of
// key="value" pairs, which a person reads as it stands and a program parses
// exactly. A value escapes `"` and `\` with a backslash and every control
// character, line separator and byte that is no UTF-8 as \xHH, so that no
// text from a package (a model's name, a path) can end a value, forge a
// field or start a line. Each installed model is three pairs in a row
// (model, before, after); a record never exceeds kRecordLimit bytes.
//
//   outcome="failed" product="Lumora" package="/srv/pkg" store="/opt/lumora/Profile/HALVOR ONA"
//   user="root" sudo_user="admin" step="InstallProfiles" code="model-not-swapped"
//   object="/opt/lumora/Profile/HALVOR ONA/HQ270P" reason="Operation not permitted"
//   model="HQ240" before="none" after="3"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The most bytes one record takes, and one value in it: below what every
// syslog daemon takes in one message.
inline constexpr std::size_t kRecordLimit = 2048;
inline constexpr std::size_t kValueLimit = 400;

// What a record says of one installed model: its ProfileVersion before
// ("none" where the model was not installed, "unreadable" where its
// montype.xml was not) and after ("unreadable" where none is read).
struct AccountModel {
  std::string name;
  std::string before;
  std::string after;
};

struct AccountRecord {
  bool failed = false;      // outcome "failed", else "installed"
  std::string product;      // "Lumora" or "Tessaro Hub"
  std::string package;      // the package folder
  std::string store;        // the folder the model folders stand in; "" where unknown
  std::string user;         // the real user's name
  std::string sudoUser;     // who used sudo, "" where nobody did
  // A failure: the step, the logic's code, the object and the system's
  // reason ("" where the system gave none).
  std::string step;
  std::string code;
  std::string object;
  std::string reason;
  std::vector<AccountModel> models;
  std::size_t modelsLeftOut = 0;  // the models beyond the record's bound
};

// The record as one line, at most kRecordLimit bytes: a value beyond
// kValueLimit is cut (ending in "..."), models beyond the bound are counted
// in more_models.
std::string FormatRecord(const AccountRecord& record);

// `value` with the record's escapes.
std::string EscapeValue(std::string_view value);

// The pairs of a record, in order. False when `text` is not a record: pairs
// that are not exactly key="value" with single spaces between them, or an
// escape that is not one of the three.
bool ParsePairs(std::string_view text, std::vector<std::pair<std::string, std::string>>& pairs);

// A record read back. False when the text is no record of the tool's (no
// outcome or product, a field twice, an unknown field, or a model without
// its versions).
bool ParseRecord(std::string_view text, AccountRecord& record);

}  // namespace app
