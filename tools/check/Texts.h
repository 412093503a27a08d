#pragma once

// The check's texts: the sentence for each kind of report line and what to
// do about a problem, and the report's fixed words. English originals,
// translated through the program's gettext catalogue (po/ja.po) into the
// user's language; all in UTF-8.

#include <string>
#include <string_view>
#include <vector>

#include "tools/check/Report.h"

namespace check {

inline constexpr const char* kTextDomain = "lumora-monitor-file-check";

// The report's own words, English originals.
namespace word {
inline constexpr const char kNone[] = "none";
inline constexpr const char kProblem[] = "Problem:";
inline constexpr const char kNote[] = "Note:";
inline constexpr const char kWhatToDo[] = "What to do:";
inline constexpr const char kCheckOf[] = "Check of the package folder";
inline constexpr const char kSwitches[] = "switches:";
inline constexpr const char kProductRecords[] = "Product records";
inline constexpr const char kInstallLocation[] = "install location";
inline constexpr const char kUnknown[] = "unknown";
inline constexpr const char kDoesNotEnd[] = "does not end";
inline constexpr const char kSucceeds[] = "succeeds";
inline constexpr const char kFails[] = "fails";
inline constexpr const char kNoRun[] = "No product run would take place.";
inline constexpr const char kAccess[] = "Access";
inline constexpr const char kMessages[] = "Messages the tool would show";
inline constexpr const char kError[] = "Error";
inline constexpr const char kInformation[] = "Information";
inline constexpr const char kVerdictSuccess[] = "Verdict: the run would end with exit status {status}.";
inline constexpr const char kVerdictFailure[] =
    "Verdict: the run would end with exit status {status}; the first step to fail is {step} of the {product} run.";
inline constexpr const char kUnknowable[] =
    "Not known to a check: whether the disks have room for what the run writes, and runs that start meanwhile.";
inline constexpr const char kNotInRecords[] = "not in the product records";
inline constexpr const char kNoStore[] = "no store yet";
inline constexpr const char kMonitorTypeUnreadable[] =
    "montype.xml missing or unreadable (counted as not installed)";
inline constexpr const char kExtractOnlyWithout[] = "not in the product records: the extract-only run goes without it";
// The steps of a run, by their names in the tool.
inline constexpr const char* kSteps[] = {"ReadPackageInfo", "StageProfiles", "SelectProfiles", "InstallProfiles",
                                         "RemoveStaging"};
inline constexpr const char* kAll[] = {kNotInRecords, kNoStore, kMonitorTypeUnreadable, kExtractOnlyWithout, kNone, kProblem, kNote, kWhatToDo, kCheckOf, kSwitches, kProductRecords, kInstallLocation, kUnknown, kDoesNotEnd, kSucceeds, kFails, kNoRun, kAccess, kMessages, kError, kInformation, kVerdictSuccess, kVerdictFailure, kUnknowable};
}  // namespace word

// The kind of line a code makes (info where the code is unknown).
LineKind KindOf(std::string_view code);

// The translation of an English original (itself where there is none).
std::string Translated(const char* english);

// The sentence a line stands for, with its object and figures filled in.
// `marked`: the spans a reader copies as they stand (paths, values, the
// commands the texts set in `backquotes`) are marked for the folding of the
// report (see Wrapped), which never breaks one; else they are plain.
std::string LineText(const Line& line, bool marked = false);
// What to do about it; "" where there is nothing to do.
std::string LineRemedy(const Line& line, bool marked = false);

// Every English original the report uses, for the test that holds the
// catalogue complete.
std::vector<std::string> AllTexts();

}  // namespace check
