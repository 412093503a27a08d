// The history of runs as the check shows it: lines for a person, or one
// JSON document for a program.

#include <string>

#include "tools/check/History.h"
#include "tools/check/JsonText.h"

namespace check {
namespace {

// Where the entries come from, and what was done about entries that the
// tool did not write.
std::string SourceText(const History& history, std::size_t perStore) {
  std::string text;
  // An empty source stands for no log at all, so the header ends here: no notes, no writer
  // sentence and no counts follow.
  if (history.source.empty()) {
    return "The system keeps no log here (no journal, no /var/log/syslog or /var/log/messages):\n"
           "runs of LumoraMonitorFileSetting leave no account.\n";
  }
  // perStore is printed as given: 10 gives "(the last 10 per store, newest last)", the same number
  // LastRuns uses to cut each group.
  text.append("Runs of LumoraMonitorFileSetting in ")
      .append(history.source == "journal" ? "the journal" : history.source)
      .append("\n(the last ")
      .append(std::to_string(perStore))
      .append(" per store, newest last).\n");
  // Notes are whole sentences, some already split over two lines, so each only needs its closing
  // newline.
  for (const std::string& note : history.notes) text.append(note).append("\n");
  // Only a source that names the writer can have left entries out as forged, so the forged count
  // is told only here; with forged 3 the sentence reads "...the user they name; 3 that it
  // attributes to another program or user (written with logger, say) are left out."
  if (history.tellsWriter) {
    text.append("Entries under the tool's name count only where the journal attributes them\n"
                "to the tool's own program run by the user they name");
    if (history.forged > 0) {
      text.append("; ").append(std::to_string(history.forged)).append(
          " that it attributes to another program or user\n(written with logger, say) are left out");
    }
    text.append(".\n");
  } else {
    text.append("A syslog file does not tell which program wrote a line: an entry written\n"
                "with logger under the tool's name cannot be told from a run's.\n");
  }
  // Unreadable entries are counted from the journal and from the syslog files alike, so this line
  // stands outside the branch.
  if (history.unreadable > 0) {
    text.append(std::to_string(history.unreadable)).append(" entries under the tool's name are no record of a run:\nleft out.\n");
  }
  return text;
}

// `text` as a terminal may show it: control characters (C0, DEL, and C1
// as UTF-8) written as \xHH, so that no entry moves the cursor, sets a
// title or begins a line of its own.
std::string Shown(const std::string& text) {
  // Each escaped byte takes four characters: 0x1B gives \x1b, and the UTF-8 C1 pair C2 9B gives
  // \x9b, its second byte, not \xc2.
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // A 0xC2 counts as C1 only when the next byte lies in 0x80 to 0x9F; otherwise it is an
    // ordinary lead byte and is copied as is.
    const bool c1 = byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if (byte >= 0x20 && byte != 0x7F && !c1) {
      shown.push_back(text[i]);
      continue;
    }
    // For a C1 pair the index steps onto the second byte here, and the loop's increment then moves
    // past both bytes.
    const auto code = c1 ? static_cast<unsigned char>(text[++i]) : byte;
    shown.append("\\x").push_back(kHex[code >> 4]);
    shown.push_back(kHex[code & 0xF]);
  }
  return shown;
}

std::string RunText(const HistoryEntry& shownEntry) {
  // A copy, so that escaping leaves the history's own entry as it was; every text field is passed
  // through Shown before any of it is laid out.
  HistoryEntry entry = shownEntry;
  app::AccountRecord& shown = entry.record;
  for (std::string* field : {&entry.time, &entry.pid, &shown.step, &shown.object, &shown.reason, &shown.code,
                             &shown.package, &shown.user, &shown.sudoUser}) {
    *field = Shown(*field);
  }
  for (app::AccountModel& model : shown.models) {
    for (std::string* field : {&model.name, &model.before, &model.after}) *field = Shown(*field);
  }
  const app::AccountRecord& record = entry.record;
  std::string text = "  ";
  text.append(entry.time.empty() ? "(time unknown)" : entry.time).append("  ");
  // A failed run reads "failed in step: object: reason (code)", and any empty part is left out
  // along with its separator.
  if (record.failed) {
    text.append("failed in ").append(record.step);
    if (!record.object.empty()) text.append(": ").append(record.object);
    if (!record.reason.empty()) text.append(": ").append(record.reason);
    if (!record.code.empty()) text.append(" (").append(record.code).append(")");
  } else {
    text.append("installed");
  }
  text.append("\n    package ").append(record.package).append(", user ").append(record.user);
  if (!record.sudoUser.empty()) text.append(" (sudo by ").append(record.sudoUser).append(")");
  if (!entry.pid.empty()) text.append(", process ").append(entry.pid);
  // Every syslog entry, and each journal entry that lacks a command or an executable, is marked
  // this way.
  if (!entry.attributed) text.append(", writer not attributed");
  text.append("\n");
  for (const app::AccountModel& model : record.models) {
    text.append("    ").append(model.name).append(": ProfileVersion ").append(model.before).append(" -> ")
        .append(model.after).append("\n");
  }
  // The record names only some of its models; the rest are given only as this count.
  if (record.modelsLeftOut > 0) {
    text.append("    and ").append(std::to_string(record.modelsLeftOut)).append(" more models\n");
  }
  return text;
}

// Strings go through Json, not Shown, so control characters reach the document escaped as JSON
// escapes them; epoch is written bare because epochSeconds holds only the digits of a whole
// number, or is empty and becomes null.
std::string RunJson(const HistoryEntry& entry) {
  const app::AccountRecord& record = entry.record;
  std::string json = "{\"time\": ";
  json.append(Json(entry.time)).append(", \"epoch\": ").append(entry.epochSeconds.empty() ? "null" : entry.epochSeconds);
  json.append(", \"pid\": ").append(Json(entry.pid));
  json.append(", \"attributed\": ").append(entry.attributed ? "true" : "false");
  json.append(", \"outcome\": ").append(record.failed ? "\"failed\"" : "\"installed\"");
  json.append(", \"package\": ").append(Json(record.package));
  json.append(", \"user\": ").append(Json(record.user));
  json.append(", \"sudoUser\": ").append(record.sudoUser.empty() ? "null" : Json(record.sudoUser));
  // step, code, object and reason appear only on failed runs, so a reader of an installed run
  // finds no such keys.
  if (record.failed) {
    json.append(", \"step\": ").append(Json(record.step));
    json.append(", \"code\": ").append(Json(record.code));
    json.append(", \"object\": ").append(Json(record.object));
    json.append(", \"reason\": ").append(Json(record.reason));
  }
  json.append(", \"models\": [");
  for (std::size_t i = 0; i < record.models.size(); ++i) {
    const app::AccountModel& model = record.models[i];
    if (i > 0) json.append(", ");
    json.append("{\"model\": ").append(Json(model.name)).append(", \"before\": ").append(Json(model.before));
    json.append(", \"after\": ").append(Json(model.after)).append("}");
  }
  json.append("], \"modelsLeftOut\": ").append(std::to_string(record.modelsLeftOut)).append("}");
  return json;
}

}  // namespace

std::string HistoryText(const History& history, std::size_t perStore) {
  std::string text = SourceText(history, perStore);
  // LastRuns creates a group only when it adds an entry to it, so every group has a front entry,
  // and that entry names the group's product and store.
  const auto groups = LastRuns(history, perStore);
  // With an empty source the header has already said that no log exists, so "no runs" is said only
  // of a source that was read.
  if (!history.source.empty() && groups.empty()) text.append("No runs of the tool are recorded there.\n");
  for (const auto& runs : groups) {
    const app::AccountRecord& first = runs.front()->record;
    text.append("\n").append(Shown(first.product)).append(": ")
        .append(first.store.empty() ? "(no install location known)" : Shown(first.store)).append("\n");
    for (const HistoryEntry* entry : runs) text.append(RunText(*entry));
  }
  return text;
}

// Every field is written even when it is zero or empty, so a program reading the document finds
// the same keys each time; LastRuns is called here on its own, not shared with HistoryText.
std::string HistoryJson(const History& history, std::size_t perStore) {
  std::string json = "{\"source\": ";
  json.append(history.source.empty() ? "null" : Json(history.source));
  json.append(", \"tellsWriter\": ").append(history.tellsWriter ? "true" : "false");
  json.append(", \"notes\": [");
  for (std::size_t i = 0; i < history.notes.size(); ++i) {
    json.append(i > 0 ? ", " : "").append(Json(history.notes[i]));
  }
  json.append("], \"leftOutForged\": ").append(std::to_string(history.forged));
  json.append(", \"leftOutUnreadable\": ").append(std::to_string(history.unreadable));
  json.append(", \"runsPerStore\": ").append(std::to_string(perStore));
  json.append(", \"stores\": [");
  bool firstGroup = true;
  for (const auto& runs : LastRuns(history, perStore)) {
    const app::AccountRecord& first = runs.front()->record;
    json.append(firstGroup ? "" : ", ").append("{\"product\": ").append(Json(first.product));
    json.append(", \"store\": ").append(first.store.empty() ? "null" : Json(first.store)).append(", \"runs\": [");
    for (std::size_t i = 0; i < runs.size(); ++i) json.append(i > 0 ? ", " : "").append(RunJson(*runs[i]));
    json.append("]}");
    firstGroup = false;
  }
  json.append("]}\n");
  return json;
}

}  // namespace check
