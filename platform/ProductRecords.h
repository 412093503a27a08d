#pragma once

// The product records: one "<product code>.record" file per installed host
// product in a records folder, with "Property=Value" lines.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Host.h"

namespace platform {

// LUMORA_PRODUCT_RECORDS when set and not empty, else the system folder.
std::string RecordsFolderFromEnvironment();

// The most a record file may hold: a record is a few lines.
inline constexpr std::size_t kRecordLimitBytes = 64 * 1024;

// Reads the record file at `path` whole into `text`. Only a regular file of
// at most kRecordLimitBytes is a record, judged on the file as opened (a link
// to a device or a named pipe opens as what it leads to), and the opening
// never waits on a pipe. False when it is not, or cannot be read.
bool ReadRecordFile(const std::string& path, std::string& text);

// The value of the first line that sets `property` in a record's text.
std::optional<std::string> FindRecordProperty(std::string_view record, std::string_view property);

// Answers a query from the record file of `productCode` in `folder`.
QueryResult QueryProductRecord(const std::string& folder, const std::string& productCode,
                               const std::string& property, std::string* value,
                               std::size_t capacity);

}  // namespace platform
