#pragma once

// What a check found: the product runs the tool would make, in its order,
// with each step's outcome and every line the steps and the host explained,
// the surroundings (records, access), the messages the tool would show and
// the verdict. Built from the stream of explanations of one dry run.

#include <map>
#include <string>
#include <vector>

#include "platform/DryRunHost.h"
#include "platform/Host.h"
#include "tools/check/ModelFiles.h"

namespace check {

enum class LineKind {
  kInfo,     // what the run would do or found
  kNote,     // worth knowing, does not fail the run
  kProblem,  // makes the run fail
};

struct Line {
  LineKind kind = LineKind::kInfo;
  std::string code;    // stable name of the case (see Texts.h)
  std::string object;  // path, profile, entry or model
  std::string detail;  // figures or a system error text, by code
  std::string cause;   // what the host said about the call that failed, if anything
  // Where it happened, for remedies that name it: the profile being staged
  // and its monitor file, and the package folder.
  std::string profile;
  std::string monitorFile;
  std::string packageFolder;
  // A problem that follows from one the system refused (an attribute, a
  // read-only mount, a mount point) said above it: the remedy is that one's.
  bool causedAbove = false;
};

struct Step {
  std::string name;
  bool ended = false;
  bool succeeded = false;
  std::vector<Line> lines;
};

// A model the run installs: the folder it goes to and what the run copies
// there (the staged model folder's contents).
struct ModelInstall {
  std::string model;
  std::string folder;  // as FolderKey spells it
  std::string profileVersion;  // what the store's montype.xml gives afterwards; "-" for none
  ModelFiles contents;
};

struct ProductRun {
  std::string product;
  std::string installLocation;
  std::string version;
  std::vector<Line> lines;  // before the first step (the package folder's lock)
  std::vector<Step> steps;
  std::vector<ModelInstall> installs;  // by model name
};

struct Report {
  std::vector<Line> surroundings;  // records and access, before the runs
  std::vector<ProductRun> runs;
  std::vector<Line> access;  // this user's access to the folders written, after the runs
  std::vector<platform::RecordedMessage> messages;
  int toolResult = 0;  // as the tool's run sequence returns it
  // The first step that would fail: its product and name; empty on success.
  std::string failedProduct;
  std::string failedStep;
};

// Collects the explanations of one dry run into a report.
class ReportBuilder {
 public:
  // `packageFolder`: the folder checked, for the remedies that name it.
  ReportBuilder(Report& report, std::string packageFolder)
      : report_(report), packageFolder_(std::move(packageFolder)) {}
  void Take(const platform::Explanation& explanation);

 private:
  void Add(Line line);

  Report& report_;
  std::string packageFolder_;
  // The profile being staged and its monitor file; each profile's monitor
  // file, for the lines that name only the profile.
  std::string profile_;
  std::string monitorFile_;
  std::map<std::string, std::string> monitorFiles_;
  // What the host or the parser said about calls that failed since the last
  // problem: the latest about the problem's object tells its cause.
  struct Refusal {
    std::string object;
    std::string cause;
  };
  std::vector<Refusal> refusals_;
};

}  // namespace check
