/*
 * Turns a source tree into a PackagePlan, or refuses it with problems. Planner::Plan reads the
 * layout and parses package.xml, then PlanProfiles and PlanModels match the description against
 * the folders both ways, filling plan_ and shares_ as they go. If any problem was added since the
 * start, it stops there. Otherwise FinishArchives sorts each archive and holds it to the
 * per-archive entry and byte limits, and then CheckRunBound holds the whole package to what one
 * run may write. ReadSource reads the folder tree with the per-archive byte limit as its cap per
 * file.
 */
#include "tools/pack/SourcePlan.h"

#include <algorithm>
#include <map>
#include <set>
#include <variant>

#include "archive/UnpackBudget.h"
#include "archive/UnpackLimits.h"
#include "job/ModelFolderReplacement.h"
#include "platform/Host.h"
#include "tools/pack/ModelVersion.h"
#include "tools/pack/NameClashes.h"
#include "tools/pack/NameRules.h"
#include "tools/pack/PackageDescriptionText.h"
#include "tools/pack/SourceLayout.h"
#include "tools/pack/SplitAdvice.h"

namespace pack {
namespace {

constexpr const char* kMonitorType = "montype.xml";

std::string Line(long line) {
  return std::string(kSourceDescriptionName) + ":" + std::to_string(line);
}

// Names at the top of a package folder besides the profiles' staging
// folders and monitor files.
bool IsReservedInPackageFolder(const std::string& name) {
  // Both sides are case-folded, so the description's name or the lock file name in any case counts
  // as reserved.
  return CaseFoldKey(name) == CaseFoldKey(kPackageDescriptionName) ||
         CaseFoldKey(name) == CaseFoldKey(platform::kLockFileName);
}

// The match is exact, byte for byte; the first child with that name is returned.
const TreeNode* FindChild(const TreeNode& folder, const std::string& name) {
  for (const TreeNode& child : folder.children) {
    if (child.name == name) return &child;
  }
  return nullptr;
}

// The entries of one model folder's archive part, named from the archive's
// top: its files, and its empty folders (which only an entry of their own
// keeps).
void CollectItems(const TreeNode& model, std::vector<ArchiveItem>& items) {
  // Paths from ForEachBelow are relative to the model folder, so they are prefixed with its name.
  // For example, files icc/a.icm and an empty folder old in HQ270P give "HQ270P/icc/a.icm" and
  // "HQ270P/old/". A folder with contents gets no entry of its own, and links and special files
  // give none.
  ForEachBelow(model, [&](const TreeNode& node, const std::string& path) {
    if (node.kind == TreeNode::Kind::kFile) {
      items.push_back({model.name + "/" + path, node.bytes, false});
    } else if (node.kind == TreeNode::Kind::kFolder && node.children.empty()) {
      items.push_back({model.name + "/" + path + "/", "", true});
    }
  });
}

std::uint64_t FileBytes(const TreeNode& model) {
  std::uint64_t bytes = 0;
  ForEachBelow(model, [&](const TreeNode& node, const std::string&) {
    // Uses the recorded size rather than the bytes held, so a file whose bytes were not kept still
    // counts in full.
    if (node.kind == TreeNode::Kind::kFile) bytes += node.size;
  });
  return bytes;
}

class Planner {
 public:
  Planner(const TreeNode& source, Problems& problems) : source_(source), problems_(problems) {}

  std::optional<PackagePlan> Plan() {
    // Only problems added during this call decide the outcome; `problems_` may already hold
    // others.
    const std::size_t before = problems_.size();
    const SourceLayout layout = ReadLayout(source_, problems_);
    // Without package.xml nothing can be matched, so planning stops after the layout's own
    // problems.
    if (layout.description == nullptr) {
      problems_.push_back(
          {"description-missing", kSourceDescriptionName,
           "is missing: the source describes its profiles and models and the product versions "
           "each supports in package.xml at its top"});
      return std::nullopt;
    }
    const std::optional<SourceDescription> description =
        ParseSourceDescription(layout.description->bytes, problems_);
    if (!description) return std::nullopt;
    PlanProfiles(*description, layout);
    PlanModels(*description, layout);
    // The size checks run only over a plan with no problem so far, and each check stops the plan
    // before the next.
    if (problems_.size() != before) return std::nullopt;
    FinishArchives();
    if (problems_.size() != before) return std::nullopt;
    CheckRunBound();
    if (problems_.size() != before) return std::nullopt;
    return std::move(plan_);
  }

 private:
  void Add(std::string code, std::string object, std::string text) {
    problems_.push_back({std::move(code), std::move(object), std::move(text)});
  }

  void PlanProfiles(const SourceDescription& description, const SourceLayout& layout) {
    std::set<std::string> described;
    for (const DescribedProfile& profile : description.profiles) {
      // Names are compared case-folded, so "HQ-Pro" and "hq-pro" count as one profile. Every name
      // that reaches this set, even a refused one, keeps its folder from being reported as
      // undescribed below.
      if (!described.insert(CaseFoldKey(profile.name)).second) {
        Add("profile-duplicate", Line(profile.line),
            "the profile " + profile.name +
                " is named twice (or in another case): each profile is one folder");
        continue;
      }
      if (IsReservedInPackageFolder(profile.name)) {
        Add("profile-name-reserved", Line(profile.line),
            "the profile " + profile.name +
                " would be staged under a name the package folder needs itself");
        continue;
      }
      // The folder lookup is exact. A description saying "hq-pro" for a folder HQ-Pro gets
      // profile-without-folder here, while the case-folded check below does not also report the
      // folder.
      const TreeNode* folder = FindChild(source_, profile.name);
      if (folder == nullptr || folder->kind != TreeNode::Kind::kFolder) {
        Add("profile-without-folder", Line(profile.line),
            "the profile " + profile.name + " has no folder " + profile.name +
                " at the top of the source");
        continue;
      }
      if (std::none_of(folder->children.begin(), folder->children.end(), [](const TreeNode& child) {
            return child.kind == TreeNode::Kind::kFolder;
          })) {
        // This problem names the folder, not the description's line.
        Add("profile-empty", profile.name, "holds no model folder");
        continue;
      }
      // A refused monitor file name only adds a problem; the profile is still planned, and the
      // problem count stops Plan later.
      CheckMonitorFileName(profile, description);
      plan_.profiles.push_back({profile.name, profile.monitorFile, {}, {}});
    }
    for (const ProfileFolder& folder : layout.profiles) {
      if (described.count(CaseFoldKey(folder.node->name)) == 0) {
        Add("profile-folder-undescribed", folder.node->name,
            "is a folder at the top of the source that package.xml names as no profile: add "
            "<profile name=\"" +
                folder.node->name + "\"/>, or remove the folder");
      }
    }
  }

  // A monitor file lies beside the staging folders of every profile, the
  // description and the other monitor files.
  void CheckMonitorFileName(const DescribedProfile& profile, const SourceDescription& description) {
    const std::string& name = profile.monitorFile;
    std::optional<NameRefusal> refusal = CheckName(name);
    // CheckName runs first. "." and ".." and anything containing "/" are refused after it, since a
    // monitor file must be one file at the top of the package folder.
    if (!refusal && (name == "." || name == ".." || name.find('/') != std::string::npos)) {
      refusal = NameRefusal{"monitor-file-name-refused",
                            "is not the name of one file in the package folder"};
    }
    if (refusal) {
      Add(refusal->code, Line(profile.line),
          "the monitor file name " + name + " " + refusal->reason);
      return;
    }
    // The name is compared with every profile's name, this profile's own included, so a profile X
    // with src="X" clashes with its own staging folder. It is also compared with every other
    // profile's monitor file. `&other != &profile` works because `profile` is an element of
    // description.profiles.
    bool clash = IsReservedInPackageFolder(name);
    for (const DescribedProfile& other : description.profiles) {
      clash = clash || CaseFoldKey(other.name) == CaseFoldKey(name) ||
              (&other != &profile && CaseFoldKey(other.monitorFile) == CaseFoldKey(name));
    }
    if (clash) {
      Add("monitor-file-name-clash", Line(profile.line),
          "the monitor file name " + name +
              " is also the name of a profile, of another monitor file or of the package "
              "description");
    }
  }

  void PlanModels(const SourceDescription& description, const SourceLayout& layout) {
    // Every model folder, wherever it lies: one store folder per model.
    std::map<std::string, std::pair<const ProfileFolder*, const TreeNode*>> folders;
    // One NameClashes covers all profile folders, since every model gets a folder in the same
    // store. The first folder seen under a name is kept, and each later clash is reported where it
    // lies.
    NameClashes storeNames;
    for (const ProfileFolder& profile : layout.profiles) {
      for (const TreeNode* model : profile.models) {
        const std::optional<NameClash> clash = storeNames.Add(model->name);
        if (!clash) {
          folders.emplace(model->name, std::pair{&profile, model});
          continue;
        }
        const ProfileFolder& other = *folders.at(clash->other).first;
        // If the names are equal, the same folder lies in two profiles. Otherwise the names differ
        // only in ways a file system or locale ignores, and ClashText says how.
        Add("model-duplicate", profile.node->name + "/" + model->name,
            clash->other == model->name ? "is a model folder in " + other.node->name +
                                              " too: a store holds one folder per model"
                                        : "is one store folder with the model " + other.node->name +
                                              "/" + clash->other + ": it " + ClashText(*clash));
      }
    }
    std::set<std::string> described;
    for (const DescribedModel& model : description.models) {
      if (!described.insert(CaseFoldKey(model.name)).second) {
        Add("model-duplicate", Line(model.line), "the model " + model.name + " is described twice");
        continue;
      }
      // As with profiles, the lookup is exact while `described` is case-folded. A description's
      // "hq270p" for a folder HQ270P is reported here, and the folder is not then reported as
      // undescribed.
      const auto found = folders.find(model.name);
      if (found == folders.end()) {
        Add("model-without-folder", Line(model.line),
            "the model " + model.name + " has no folder " + model.name + " in a profile folder");
        continue;
      }
      const ProfileFolder& profile = *found->second.first;
      const TreeNode& folder = *found->second.second;
      // A profile attribute, when one is given, must equal the folder's profile exactly.
      if (!model.profile.empty() && model.profile != profile.node->name) {
        Add("model-profile-mismatch", Line(model.line),
            "the model " + model.name + " names the profile " + model.profile +
                ", but its folder lies in " + profile.node->name);
        continue;
      }
      if (job::IsTransientName(model.name)) {
        Add("model-name-refused", profile.node->name + "/" + model.name,
            "has the form the tool gives its own transient folders in a store (.NAME.lmfs-new, "
            ".NAME.lmfs-old)");
        continue;
      }
      PlanModel(model, profile, folder);
    }
    // The map iterates in byte order of folder names, so undescribed folders are reported in that
    // order.
    for (const auto& [name, where] : folders) {
      if (described.count(CaseFoldKey(name)) == 0) {
        Add("model-folder-undescribed", where.first->node->name + "/" + where.second->name,
            "is a model folder that package.xml describes as no model: add a model element for "
            "it, or remove the folder");
      }
    }
  }

  void PlanModel(const DescribedModel& model, const ProfileFolder& profile,
                 const TreeNode& folder) {
    const std::string path = profile.node->name + "/" + model.name;
    // The lookup is exact, so a Montype.xml does not count.
    const TreeNode* monitorType = FindChild(folder, kMonitorType);
    if (monitorType == nullptr || monitorType->kind != TreeNode::Kind::kFile) {
      Add("model-without-montype", path + "/" + kMonitorType,
          "is missing: every model folder holds its montype.xml, whose ProfileVersion is the "
          "model's version");
      return;
    }
    const std::variant<int, VersionRefusal> version = ReadModelVersion(monitorType->bytes);
    if (const auto* refusal = std::get_if<VersionRefusal>(&version)) {
      Add(refusal->code, path + "/" + kMonitorType, refusal->reason);
      return;
    }
    // The model is joined to the planned profile whose name equals its folder's.
    auto planned =
        std::find_if(plan_.profiles.begin(), plan_.profiles.end(),
                     [&](const PlannedProfile& p) { return p.name == profile.node->name; });
    if (planned == plan_.profiles.end()) return;  // its profile is refused already
    // The tool copies the profile's archive into the staging folder first.
    if (CaseFoldKey(model.name) == CaseFoldKey(planned->monitorFile + ".zip")) {
      Add("model-name-refused", path,
          "is the name under which the tool copies the archive of " + planned->monitorFile +
              " into the staging folder before it unpacks it: rename the model");
      return;
    }
    std::vector<ArchiveItem> items;
    CollectItems(folder, items);
    // Every entry path is checked. A refused one only adds a problem, and the model is still
    // planned below.
    for (const ArchiveItem& item : items) {
      if (const std::optional<NameRefusal> refusal = CheckEntryName(item.name)) {
        Add(refusal->code, profile.node->name + "/" + item.name, "the path " + refusal->reason);
      }
    }
    planned->models.push_back(model.name);
    planned->items.insert(planned->items.end(), items.begin(), items.end());
    plan_.models.push_back({model.name, profile.node->name, std::get<int>(version), model.ranges});
    // Each profile's shares, one per planned model in planning order, give SplitAdvice the model's
    // entry count and file bytes.
    shares_[profile.node->name].push_back({model.name, items.size(), FileBytes(folder)});
  }

  // Puts each archive's entries in byte-wise order of their names, and
  // holds it to what the tool unpacks from one archive.
  void FinishArchives() {
    for (PlannedProfile& profile : plan_.profiles) {
      // std::string compares chars as unsigned bytes, so this is byte-wise order.
      std::sort(profile.items.begin(), profile.items.end(),
                [](const ArchiveItem& a, const ArchiveItem& b) { return a.name < b.name; });
      std::vector<ModelShare> entries;
      std::vector<ModelShare> bytes;
      std::uint64_t totalBytes = 0;
      // operator[] gives an empty list for a profile with no planned model.
      for (const Share& share : shares_[profile.name]) {
        entries.push_back({share.model, share.entries});
        bytes.push_back({share.model, share.bytes});
        totalBytes += share.bytes;
      }
      // Files and empty-folder entries both count toward the limit.
      if (profile.items.size() > archive_detail::kMaxEntries) {
        Add("archive-too-many-entries", profile.name,
            "would make an archive of " + std::to_string(profile.items.size()) +
                " entries (files and empty folders), but the tool unpacks at most " +
                std::to_string(archive_detail::kMaxEntries) + " from one: " +
                SplitAdvice(entries, archive_detail::kMaxEntries, "entries",
                            "the tool unpacks from one archive"));
      }
      // Only file sizes count here; empty folders add nothing.
      if (totalBytes > archive_detail::kMaxUnpackedBytes) {
        Add("archive-unpacks-too-much", profile.name,
            "would unpack to " + std::to_string(totalBytes) +
                " bytes, but the tool unpacks at most " +
                std::to_string(archive_detail::kMaxUnpackedBytes) + " from one archive: " +
                SplitAdvice(bytes, archive_detail::kMaxUnpackedBytes, "bytes",
                            "the tool unpacks from one archive"));
      }
    }
  }

  // Holds the package to what one run of the tool writes into its staging
  // folders in all: each profile's folder and archive copy, then the
  // profiles' entries in turn, each counted as a file or folder made besides
  // its data.
  void CheckRunBound() {
    // Starts with one kBytesPerMade per profile for its staging folder. Each profile then adds its
    // archive copy and kBytesPerMade plus the data size for each entry. With two profiles, the
    // first is checked against 2·kBytesPerMade + kBytesPerArchiveCopy + its entries' costs.
    std::uint64_t written = UnpackBudget::kBytesPerMade * plan_.profiles.size();
    for (const PlannedProfile& profile : plan_.profiles) {
      written += UnpackBudget::kBytesPerArchiveCopy;
      for (const ArchiveItem& item : profile.items) {
        // A file whose bytes were not kept is larger than kMaxUnpackedBytes, so FinishArchives has
        // already stopped the plan and every item here holds its full data.
        written += UnpackBudget::kBytesPerMade + item.bytes.size();
      }
      // Checked after each profile, so the first profile that takes the running total past the
      // bound is named, and it alone is reported.
      if (written > UnpackBudget::kRunBytes) {
        Add("package-unpacks-too-much", profile.name,
            "is where a run of the tool would pass the " + std::to_string(UnpackBudget::kRunBytes) +
                " bytes it writes into its staging folders in all (each file and folder counted "
                "as " +
                std::to_string(UnpackBudget::kBytesPerMade) + " at least, each archive copy as " +
                std::to_string(UnpackBudget::kBytesPerArchiveCopy) +
                "): make a package of its own of this profile and the ones after it");
        return;
      }
    }
  }

  // One planned model's part of its profile's archive: its entries, and its file bytes as
  // recorded.
  struct Share {
    std::string model;
    std::uint64_t entries = 0;
    std::uint64_t bytes = 0;
  };

  const TreeNode& source_;
  Problems& problems_;
  PackagePlan plan_;
  // Keyed by profile folder name, filled by PlanModel and read by FinishArchives.
  std::map<std::string, std::vector<Share>> shares_;
};

}  // namespace

std::optional<TreeNode> ReadSource(const std::string& path, Problems& problems) {
  std::string cause;
  // A file beyond what one archive may unpack is refused whole: its size is
  // all that is kept.
  std::optional<TreeNode> tree = ReadFolderTree(path, archive_detail::kMaxUnpackedBytes, cause);
  // On failure the problem is recorded and the empty result passed on, so callers stop before
  // planning.
  if (!tree) {
    problems.push_back({"source-unreadable", path, "cannot be read as a folder: " + cause});
  }
  return tree;
}

std::optional<PackagePlan> PlanPackage(const TreeNode& source, Problems& problems) {
  return Planner(source, problems).Plan();
}

}  // namespace pack
