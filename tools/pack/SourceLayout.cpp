/*
 * Checks the shape of a source tree and maps its top level. ReadLayout first reports every node
 * below the source that is unreadable, a link, a special file or badly named, and then names that
 * clash within one folder. After that it sorts the top level: folders become profile folders,
 * their subfolders become models, and package.xml is taken as the description, while other files
 * at either level are reported. It goes on past every problem. The layout it returns points into
 * `source`, which must outlive it.
 */
#include "tools/pack/SourceLayout.h"

#include "tools/pack/NameClashes.h"
#include "tools/pack/NameRules.h"
#include "tools/pack/SourceDescription.h"

namespace pack {
namespace {

// Links, special files, what cannot be read, and names, everywhere below.
void CheckEveryNode(const TreeNode& source, Problems& problems) {
  // The name check below runs on every node, whatever its kind, so a link with a refused name gets
  // two problems.
  ForEachBelow(source, [&](const TreeNode& node, const std::string& path) {
    if (node.unreadable) {
      problems.push_back({"source-unreadable", path, "cannot be read"});
    } else if (node.kind == TreeNode::Kind::kLink) {
      problems.push_back(
          {"source-link", path,
           "is a symbolic link: a package holds files and folders only; put what it points to in "
           "its place"});
    } else if (node.kind == TreeNode::Kind::kOther) {
      problems.push_back(
          {"source-special-file", path,
           "is neither a file nor a folder (a named pipe, socket or device): a package holds files "
           "and folders only"});
    }
    if (const std::optional<NameRefusal> refusal = CheckName(node.name)) {
      problems.push_back({refusal->code, path, "the name " + refusal->reason});
    }
  });
}

// Names in one folder that a file system or a locale takes for one.
void CheckNameClashes(const TreeNode& source, Problems& problems) {
  // A fresh NameClashes for each folder, because only names that share a folder can clash. The
  // clash is reported at the later child, as a case clash when its character set is UTF-8 and as a
  // locale clash otherwise.
  auto check = [&](const TreeNode& folder, const std::string& path) {
    NameClashes names;
    for (const TreeNode& child : folder.children) {
      const std::optional<NameClash> clash = names.Add(child.name);
      if (!clash) continue;
      problems.push_back({clash->characterSet == "UTF-8" ? "name-case-clash" : "name-locale-clash",
                          path + child.name, ClashText(*clash)});
    }
  };
  // The top folder's path is "", so the clashes there are reported under the bare child names.
  check(source, "");
  ForEachBelow(source, [&](const TreeNode& node, const std::string& path) {
    if (node.kind == TreeNode::Kind::kFolder) check(node, path + "/");
  });
}

}  // namespace

SourceLayout ReadLayout(const TreeNode& source, Problems& problems) {
  CheckEveryNode(source, problems);
  CheckNameClashes(source, problems);
  SourceLayout layout;
  for (const TreeNode& top : source.children) {
    // Links and special files at the top are skipped here; CheckEveryNode has already reported
    // them.
    if (top.kind == TreeNode::Kind::kFolder) {
      ProfileFolder profile{&top, {}};
      for (const TreeNode& inside : top.children) {
        if (inside.kind == TreeNode::Kind::kFolder) {
          profile.models.push_back(&inside);
        } else if (inside.kind == TreeNode::Kind::kFile) {
          problems.push_back(
              {"profile-stray-file", top.name + "/" + inside.name,
               "is a file in a profile folder, which holds model folders only: move it into a "
               "model folder, or remove it"});
        }
      }
      layout.profiles.push_back(std::move(profile));
    } else if (top.kind == TreeNode::Kind::kFile) {
      // The match is exact, so a "Package.xml" at the top is reported as a stray file.
      if (top.name == kSourceDescriptionName) {
        layout.description = &top;
      } else {
        problems.push_back(
            {"source-stray-file", top.name,
             "is a file at the top of the source, which holds package.xml and the profile folders "
             "only: move it into a model folder, or remove it"});
      }
    }
  }
  return layout;
}

}  // namespace pack
