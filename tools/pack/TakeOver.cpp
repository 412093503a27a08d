/*
 * Turns an existing package folder into a source. Run reads the package description under a size
 * bound and loads it as XML. It copies the description and the monitor files its profiles name
 * into the work folder, then runs the tool's own job steps there with the copy as the current
 * directory. Each profile's staging folder is read into a tree, and only the model folders the
 * description names are kept. The result is handed to PlanPackage. Failures before staging and
 * failed checks give kRefused with problems; failing job steps give kNotStaged. Notes collect what
 * the source leaves out.
 */
#include "tools/pack/TakeOver.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <variant>

#include "archive/UnpackLimits.h"
#include "job/FolderName.h"
#include "job/MonitorFileJob.h"
#include "platform/Descriptor.h"
#include "platform/LinuxHost.h"
#include "platform/NarrowText.h"
#include "tools/pack/FileBelow.h"
#include "tools/pack/MemoryDocumentHost.h"
#include "tools/pack/ModelVersion.h"
#include "tools/pack/PackageDescriptionText.h"
#include "tools/pack/SourcePlan.h"
#include "tools/pack/ToolDescriptionReading.h"
#include "xml/DOMExplorer.h"

namespace pack {
namespace {

// The most a package description or monitor file read for the copy may
// hold: what the tool reads of a description, and far beyond any monitor file.
constexpr std::size_t kMaxPackageFileBytes = std::size_t{16} << 20;
// The description as the tool names it, relative to the package folder.
constexpr const char* kToolDescriptionPath = ".\\LumoraMonitorFileInfo.xml";

// Makes a folder the current directory for the object's lifetime: the
// tool's steps work in the current directory.
class CurrentDirectoryScope {
 public:
  // The current directory is opened before chdir, so the destructor returns by descriptor, not by
  // path; O_CLOEXEC keeps it out of child processes.
  explicit CurrentDirectoryScope(const std::string& folder)
      : previous_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    // When the open or the chdir fails, entered_ stays false and the destructor does nothing.
    entered_ = previous_.valid() && ::chdir(folder.c_str()) == 0;
  }
  // The callers name every path absolutely: a way back that fails leaves
  // nothing to do.
  ~CurrentDirectoryScope() {
    if (entered_ && ::fchdir(previous_.get()) != 0) entered_ = false;
  }
  CurrentDirectoryScope(const CurrentDirectoryScope&) = delete;
  CurrentDirectoryScope& operator=(const CurrentDirectoryScope&) = delete;

  bool entered() const { return entered_; }

 private:
  platform::Descriptor previous_;
  bool entered_ = false;
};

// The Linux host without records, write pause or messages, keeping what
// the steps explain of a failure.
class StagingHost : public platform::LinuxHost {
 public:
  // Its records go to the records folder that CopyPackage creates beside the package copy.
  explicit StagingHost(const std::string& recordsFolder) : platform::LinuxHost(recordsFolder, 0) {}

  void ShowMessage(const std::string&, const std::string&, platform::MessageIcon,
                   platform::MessageNote) override {}
  void Explain(const platform::Explanation& explanation) override {
    // Each explanation becomes a Problem, with its code copied into a string, so that the last one
    // can still be reported after the job has ended.
    explained_.push_back({std::string(explanation.code), explanation.object, explanation.detail});
  }
  const Problems& explained() const { return explained_; }

 private:
  Problems explained_;
};

// The names of a path the tool takes apart at either separator.
std::vector<std::string> PathNames(const std::string& path) {
  std::vector<std::string> names;
  std::size_t start = 0;
  // The <= lets the loop read the name after the last separator. For ".\dir\x.zip", the names are
  // "dir" and "x.zip"; "." and empty names between doubled separators are dropped.
  while (start <= path.size()) {
    std::size_t end = platform::FindSeparator(path, start);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(start, end - start);
    if (!name.empty() && name != ".") names.push_back(name);
    start = end + 1;
  }
  return names;
}

// Removes the node at `names` below `folder`, and the folders on its way
// that it leaves empty.
void RemoveBelow(TreeNode& folder, const std::vector<std::string>& names, std::size_t depth = 0) {
  // An empty name list removes nothing.
  if (depth >= names.size()) return;
  auto child = std::find_if(folder.children.begin(), folder.children.end(),
                            [&](const TreeNode& node) { return node.name == names[depth]; });
  if (child == folder.children.end()) return;
  if (depth + 1 < names.size()) {
    RemoveBelow(*child, names, depth + 1);
    // A folder on the way stays whenever anything is left in it. Removing a/x.zip from a folder a
    // that held only x.zip removes a as well.
    if (!child->children.empty()) return;
  }
  folder.children.erase(child);
}

class TakeOverBuilder {
 public:
  TakeOverBuilder(const std::string& package, const std::string& workFolder, TakenSource& taken,
                  Problems& problems)
      : package_(package), work_(workFolder), taken_(taken), problems_(problems) {}

  TakeOverOutcome Run() {
    // A missing, linked or oversized description is refused before anything is written.
    const std::optional<std::string> descriptionBytes =
        ReadFileBelow(package_, kPackageDescriptionName, kMaxPackageFileBytes);
    if (!descriptionBytes) {
      problems_.push_back({"package-description-missing", kPackageDescriptionName,
                           "is not a regular file of the package folder " + package_ +
                               " (missing, a link, or more than 16 MiB)"});
      return TakeOverOutcome::kRefused;
    }
    MemoryDocumentHost descriptionHost(kPackageDescriptionName, *descriptionBytes);
    DOMExplorer xml(descriptionHost);
    if (!xml.Load(kPackageDescriptionName)) {
      problems_.push_back({"package-description-unreadable", kPackageDescriptionName,
                           "cannot be read as XML: " + descriptionHost.refusal()});
      return TakeOverOutcome::kRefused;
    }
    description_ = ReadToolDescription(xml, taken_.notes);
    // The order matters: Stage enters the copy that CopyPackage makes, and BuildSource reads what
    // staging left in that copy.
    if (!CopyPackage(*descriptionBytes)) return TakeOverOutcome::kRefused;
    if (!Stage()) return TakeOverOutcome::kNotStaged;
    TreeNode source;
    source.kind = TreeNode::Kind::kFolder;
    // The root is an unnamed folder, so its children become the top-level entries of the source.
    if (!BuildSource(source)) return TakeOverOutcome::kRefused;
    std::optional<PackagePlan> plan = PlanPackage(source, problems_);
    if (!plan) return TakeOverOutcome::kRefused;
    taken_.plan = std::move(*plan);
    // Every folder and file below the root becomes one output entry, with its path, its bytes and
    // a folder flag.
    ForEachBelow(source, [&](const TreeNode& node, const std::string& path) {
      taken_.files.push_back({path, node.bytes, node.kind == TreeNode::Kind::kFolder});
    });
    return TakeOverOutcome::kTaken;
  }

 private:
  std::string Copy() const { return work_ + "/package"; }

  // The description and the monitor files it names, into a private copy
  // where the tool's steps may stage. A monitor file that cannot be copied
  // is missing there, and the steps fail at it.
  bool CopyPackage(const std::string& descriptionBytes) {
    std::error_code error;
    // The package copy and the records folder used by StagingHost sit side by side in the work
    // folder.
    std::filesystem::create_directories(Copy(), error);
    std::filesystem::create_directories(work_ + "/records", error);
    if (error || !WriteFileBelow(Copy(), kPackageDescriptionName, descriptionBytes)) {
      problems_.push_back(
          {"work-folder-unwritable", work_, "the private copy of the package cannot be made"});
      return false;
    }
    for (const ToolProfile& profile : description_.profiles) {
      // A profile with an empty src, or one that leaves the package folder, has no file copied for
      // it.
      if (profile.src.empty() || !job::StaysBelowCurrentFolder(profile.src)) continue;
      const std::optional<std::string> bytes =
          ReadFileBelow(package_, profile.src, kMaxPackageFileBytes);
      if (bytes) WriteFileBelow(Copy(), profile.src, *bytes);
    }
    return true;
  }

  // The tool's own staging for Lumora, in the copy.
  bool Stage() {
    // The scope is declared before the host and the job, so it is destroyed last and the directory
    // changes back only after both are gone.
    const CurrentDirectoryScope scope(Copy());
    if (!scope.entered()) {
      problems_.push_back({"work-folder-unwritable", Copy(), "cannot be entered"});
      return false;
    }
    StagingHost host(work_ + "/records");
    // The description path is relative, so it resolves inside the copy that the scope has entered.
    MonitorFileJob job(host, kToolDescriptionPath, 1);
    // The && skips staging when reading the package info fails; both steps report success with a
    // nonzero value.
    const bool staged = job.ReadPackageInfo() != 0 && job.StageProfiles() != 0;
    // The last word of the steps is the failure's own; the check tells it
    // in full.
    if (!staged && !host.explained().empty()) {
      // Only the last explanation is reported, with its code and text folded into one problem.
      const Problem& last = host.explained().back();
      problems_.push_back({last.code, last.object,
                           "the tool's own steps fail here (" + last.code +
                               (last.text.empty() ? "" : " " + last.text) +
                               "); the check tells why"});
    }
    return staged;
  }

  bool BuildSource(TreeNode& source) {
    // The problem count is taken first, so the method refuses after any problem added here or in
    // TakeModels, while still collecting every one of them.
    const std::size_t before = problems_.size();
    SourceDescription description;
    std::map<std::string, TreeNode> profiles;
    for (const ToolProfile& profile : description_.profiles) {
      if (!job::IsSingleFolderName(profile.name)) {
        problems_.push_back(
            {"profile-nested", profile.name,
             "is staged inside the folder of another profile, which a source cannot hold: give "
             "the profile a name of its own and stage it beside the others"});
        continue;
      }
      // A later profile element with a name already read is passed over, and the first one's
      // folder is kept.
      if (profiles.count(profile.name) != 0) continue;
      std::string cause;
      std::optional<TreeNode> staged =
          ReadFolderTree(Copy() + "/" + profile.name, archive_detail::kMaxUnpackedBytes, cause);
      if (!staged) {
        problems_.push_back(
            {"profile-not-staged", profile.name, "its staging folder cannot be read: " + cause});
        continue;
      }
      // The tool's copy of the archive, beside what it unpacked.
      RemoveBelow(*staged, PathNames(profile.src + ".zip"));
      staged->name = profile.name;
      profiles.emplace(profile.name, std::move(*staged));
      // A profile "a" with src "a.lmf" gives false in the third field; any other src, such as
      // "b.lmf", gives true.
      const bool ownName = profile.src == profile.name + ".lmf";
      description.profiles.push_back({profile.name, profile.src, !ownName, 0});
    }
    TakeModels(profiles, description);
    // A single problem refuses the whole source, so no partial source is built.
    if (problems_.size() != before) return false;

    const std::string text = SourceDescriptionText(description);
    // The source description goes in as a file node whose size is the length of its text.
    source.children.push_back(
        {kSourceDescriptionName, TreeNode::Kind::kFile, text, text.size(), false, {}});
    for (auto& [name, profile] : profiles) source.children.push_back(std::move(profile));
    // Sorting by name places the description file among the profile folders and gives the same
    // order whatever order the description used.
    std::sort(source.children.begin(), source.children.end(),
              [](const TreeNode& a, const TreeNode& b) { return a.name < b.name; });
    return true;
  }

  // Keeps in each profile's staging folder the model folders the tool
  // installs from it, and says what else it held.
  void TakeModels(std::map<std::string, TreeNode>& profiles, SourceDescription& description) {
    std::map<std::string, std::set<std::string>> kept;  // profile → its models
    std::set<std::string> seen;
    for (const ToolModel& model : description_.models) {
      // Only the first model element of a given name is taken; each later one is reported.
      if (!seen.insert(model.name).second) {
        problems_.push_back(
            {"model-duplicate", model.name,
             "is described twice, and the tool installs it once for each: keep one model element"});
        continue;
      }
      const auto profile = profiles.find(model.profile);
      if (profile == profiles.end()) {
        problems_.push_back(
            {"model-profile-unknown", model.name,
             "names the profile \"" + model.profile +
                 "\", which the package does not stage: the tool fails when it installs it"});
        continue;
      }
      const auto folder =
          std::find_if(profile->second.children.begin(), profile->second.children.end(),
                       [&](const TreeNode& node) { return node.name == model.name; });
      // The model must be a folder directly at the top of its profile's staging folder; a file of
      // that name does not count.
      if (folder == profile->second.children.end() || folder->kind != TreeNode::Kind::kFolder) {
        problems_.push_back({"model-not-staged", model.name,
                             "has no folder at the top of the monitor file of the profile " +
                                 model.profile + ": the tool fails when it installs it"});
        continue;
      }
      // A version difference only adds a note; it never refuses the source.
      NoteVersion(model, *folder);
      kept[model.profile].insert(model.name);
      description.models.push_back({model.name, "", model.ranges, 0});
    }
    for (auto& [name, profile] : profiles) {
      // kept[name] makes an empty set for a profile without models, so every top-level entry of
      // that profile is removed and noted.
      const std::set<std::string>& models = kept[name];
      // Every top-level entry other than a kept model folder is removed and noted, folders with a
      // trailing slash.
      std::erase_if(profile.children, [&](const TreeNode& node) {
        if (node.kind == TreeNode::Kind::kFolder && models.count(node.name) != 0) return false;
        taken_.notes.push_back(
            "profile " + name + ": its monitor file holds " + node.name +
            (node.kind == TreeNode::Kind::kFolder ? "/" : "") +
            " at its top, which the tool installs as no model; the source leaves it out");
        return true;
      });
    }
    // A profile the tool installs no model from has nothing to take over.
    std::erase_if(description.profiles, [&](const DescribedProfile& profile) {
      if (kept[profile.name].empty()) {
        taken_.notes.push_back("profile " + profile.name +
                               ": the tool installs no model from it; the source leaves it out");
        profiles.erase(profile.name);
        return true;
      }
      return false;
    });
  }

  void NoteVersion(const ToolModel& model, const TreeNode& folder) {
    const auto monitorType =
        std::find_if(folder.children.begin(), folder.children.end(),
                     [](const TreeNode& node) { return node.name == "montype.xml"; });
    if (monitorType == folder.children.end()) return;  // the source's check says so
    const std::variant<int, VersionRefusal> version = ReadModelVersion(monitorType->bytes);
    // A version that ReadModelVersion refuses gives no note; only a readable, different version
    // does. For example, package version 3 and ProfileVersion 4 give a note that names 4.
    if (const int* profileVersion = std::get_if<int>(&version);
        profileVersion != nullptr && *profileVersion != model.version) {
      taken_.notes.push_back(
          "model " + model.name + ": the package gives it the version " +
          std::to_string(model.version) + ", its montype.xml the ProfileVersion " +
          std::to_string(*profileVersion) + ", which the package made from the source gives it");
    }
  }

  std::string package_;
  std::string work_;
  TakenSource& taken_;
  Problems& problems_;
  ToolDescription description_;
};

}  // namespace

TakeOverOutcome TakeOverPackage(const std::string& package, const std::string& workFolder,
                                TakenSource& taken, Problems& problems) {
  // Each call builds its own builder, so no state is carried from one package to the next.
  return TakeOverBuilder(package, workFolder, taken, problems).Run();
}

}  // namespace pack
