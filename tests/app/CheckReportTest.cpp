// What the check says about each way a run fails: a line that names the
// object and the cause (its code), and the exit status the run would have.
// Each case runs the check and then the tool on the same world, which must
// agree; the cases marked so run both as an ordinary user (nobody), for the
// folders that user may not write.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/CheckAgreement.h"
#include "tests/app/ToolWorkspace.h"
#include "tests/support/FileAttributes.h"
#include "tools/MonitorFileFormat.h"

namespace app_testing {
namespace {

namespace fs = std::filesystem;
using testing_support::BuildZip;
using testing_support::ZipEntry;

struct ReportCase {
  std::string name;
  std::function<void(ToolWorkspace&)> make;  // after the standard package and Lumora
  std::string code;                          // the line that must be there
  std::string object;
  std::string cause;  // a part of the line's cause or detail, where it has one
  int checkStatus;    // 0: the run would succeed, 1: it would fail
  bool asNobody = false;
  bool inWorkspaceRoot = false;  // started one folder above the package folder
};

void PrintTo(const ReportCase& c, std::ostream* out) { *out << c.name; }

const std::string kDescription = R"(<r><profile name="P" src="P.lmf"/><model name="A" version="2" profile="P"/></r>)";
const std::vector<ZipEntry> kEntries = {{"A/montype.xml", "<M><ProfileVersion>2</ProfileVersion></M>"},
                                        {"A/CAP.xml", "<Cap/>", 0}};

void WriteArchive(ToolWorkspace& w, const std::string& archive) {
  testing_support::WriteFile(w.package() / "P.lmf", WrapInMonitorFile(archive).value());
}

std::function<void(ToolWorkspace&)> Described(const std::string& xml) {
  return [xml](ToolWorkspace& w) { w.WritePackageInfo(xml); };
}

std::function<void(ToolWorkspace&)> Archived(const std::vector<ZipEntry>& entries) {
  return [entries](ToolWorkspace& w) { w.WriteMonitorFile("P.lmf", entries); };
}

std::function<void(ToolWorkspace&)> Changed(const std::function<void(std::string&)>& change) {
  return [change](ToolWorkspace& w) {
    std::string archive = BuildZip(kEntries);
    change(archive);
    WriteArchive(w, archive);
  };
}

std::function<void(ToolWorkspace&)> Record(const std::string& fileName, const std::string& text) {
  return [fileName, text](ToolWorkspace& w) {
    fs::remove_all(w.records());
    testing_support::WriteFile(w.records() / fileName, text);
  };
}

const std::string kMainRecord = "{5B2C7D90-3E41-4A8F-9C06-71D4E2A8B3F5}.record";

const std::vector<ReportCase>& Cases() {
  static const std::vector<ReportCase> cases = {
      {"StagingFolderLeftByAnEarlierRun", [](ToolWorkspace& w) { fs::create_directory(w.package() / "P"); },
       "staging-folder-left", "P", "earlier run", 1},
      {"StartedOutsideThePackageFolder", [](ToolWorkspace&) {}, "description-missing", "LumoraMonitorFileInfo.xml",
       "", 1, false, true},
      {"DescriptionNotWellFormed", Described("<r><profile name=\"P\" src=\"P.lmf\"></r>"),
       "description-not-well-formed", "LumoraMonitorFileInfo.xml", "line 1", 1},
      {"DescriptionInShiftJisWithoutDeclaration",
       Described("<r>\x83\x82\x83\x6a\x83\x5e<profile name=\"P\" src=\"P.lmf\"/><model name=\"A\" version=\"2\" "
                 "profile=\"P\"/></r>"),
       "description-not-utf8", "LumoraMonitorFileInfo.xml", "Shift_JIS", 1},
      {"ProfileNameAbsolute",
       Described(R"(<r><profile name="/abs" src="P.lmf"/><model name="A" version="2" profile="/abs"/></r>)"),
       "profile-name-refused", "/abs", "", 1},
      {"MonitorFilePathLeavesThePackage",
       [](ToolWorkspace& w) {
         fs::rename(w.package() / "P.lmf", w.root() / "P.lmf");
         w.WritePackageInfo(R"(<r><profile name="P" src="../P.lmf"/><model name="A" version="2" profile="P"/></r>)");
       },
       "monitor-file-path-refused", "../P.lmf", "", 1},
      {"MonitorFileMissing", [](ToolWorkspace& w) { fs::rename(w.package() / "P.lmf", w.root() / "P.lmf"); },
       "monitor-file-missing", "P.lmf", "", 1},
      {"MonitorFileIsALink",
       [](ToolWorkspace& w) {
         fs::rename(w.package() / "P.lmf", w.root() / "P.lmf");
         fs::create_symlink(w.root() / "P.lmf", w.package() / "P.lmf");
       },
       "monitor-file-unreadable", "P.lmf", "symbolic link", 1},
      {"MonitorFileChecksumWrong",
       [](ToolWorkspace& w) {
         std::string file = testing_support::ReadFile(w.package() / "P.lmf");
         file[23] = static_cast<char>(file[23] ^ 1);
         testing_support::WriteFile(w.package() / "P.lmf", file);
       },
       "monitor-file-checksum-wrong", "P.lmf", "", 1},
      {"MonitorFileHeaderShort", [](ToolWorkspace& w) { testing_support::WriteFile(w.package() / "P.lmf", "short"); },
       "monitor-file-header-short", "P.lmf", "", 1},
      {"MonitorFileCutShort",
       [](ToolWorkspace& w) {
         const std::string file = testing_support::ReadFile(w.package() / "P.lmf");
         testing_support::WriteFile(w.package() / "P.lmf", file.substr(0, file.size() - 10));
       },
       "monitor-file-shorter-than-stated", "P.lmf", "", 1},
      {"TextFileNamedAsMonitorFile",
       [](ToolWorkspace& w) {
         testing_support::WriteFile(w.package() / "notes.txt", "These are the notes of the package, not a monitor file.");
         w.WritePackageInfo(R"(<r><profile name="P" src="notes.txt"/><model name="A" version="2" profile="P"/></r>)");
       },
       "monitor-file-not-a-monitor-file", "notes.txt", "", 1},
      {"EntryEncrypted",
       [](ToolWorkspace& w) {
         ZipEntry entry{"A/CAP.xml", "<Cap/>"};
         entry.flags = 0x1;
         w.WriteMonitorFile("P.lmf", {kEntries[0], entry});
       },
       "entry-encrypted", "A/CAP.xml", "", 1},
      {"EntryNameLeavesTheStagingFolder", Archived({kEntries[0], {"../escaped.txt", "x"}}), "entry-name-refused",
       "../escaped.txt", "", 1},
      {"EntryMethodUnsupported", Archived({kEntries[0], {"A/CAP.xml", "raw", 12}}), "entry-method-unsupported",
       "A/CAP.xml", "12", 1},
      {"EntryDamaged",
       Changed([](std::string& archive) {
         const std::size_t at = archive.find("<Cap/>");
         archive[at + 1] = 'X';
       }),
       "entry-damaged", "A/CAP.xml", "", 1},
      {"CentralDirectoryDamaged",
       Changed([](std::string& archive) { archive[archive.find("PK\x01\x02") + 3] = 'X'; }),
       "archive-unreadable", "P.lmf", "", 1},
      {"ArchiveMadeFromTheProfileFolder",
       Archived({{"P/A/montype.xml", "<M><ProfileVersion>2</ProfileVersion></M>"}}), "model-not-staged", "A", "P", 1},
      {"ModelNameRefused", Described(R"(<r><profile name="P" src="P.lmf"/><model name=".." version="2" profile="P"/></r>)"),
       "model-name-refused", "..", "", 1},
      {"ModelProfileNotAStagingFolder",
       Described(R"(<r><profile name="P" src="P.lmf"/><model name="A" version="2" profile="Q"/></r>)"),
       "model-profile-refused", "A", "Q", 1},
      // Every line spaced: removing the blanks alone is the remedy.
      {"RecordWithBlanksAroundTheEquals",
       [](ToolWorkspace& w) {
         testing_support::WriteFile(w.records() / kMainRecord,
                                    "InstalledProductName = Lumora\nInstallLocation = " +
                                        (w.root() / "lumora").string() + "/\nVersionString = 8.2.1\n");
       },
       "record-spaced", "", "InstalledProductName = Lumora", 0},
      {"RecordNamedInLowerCase",
       Record("{5b2c7d90-3e41-4a8f-9c06-71d4e2a8b3f5}.record", "InstalledProductName=Lumora\n"), "record-near-miss",
       "", "{5B2C7D90-3E41-4A8F-9C06-71D4E2A8B3F5}.record", 0},
      {"RecordWithoutTheProductLine", Record(kMainRecord, "InstallLocation=/opt/lumora/\n"), "record-not-taken",
       kMainRecord, "Lumora", 0},
      {"NoProductInstalled", [](ToolWorkspace& w) { fs::remove_all(w.records()); }, "no-product", "", "", 0},
      {"RecordWithoutInstallLocation",
       Record(kMainRecord, "InstalledProductName=Lumora\nVersionString=8.2.1\n"), "install-location-missing", "Lumora",
       "", 1},
      {"InstallLocationMistyped",
       [](ToolWorkspace& w) {
         w.Register(kMainProductCode, "InstallLocation=" + (w.root() / "lumra").string() + "/\nVersionString=8.2.1\n");
       },
       "store-location-missing", "lumra", "Lumora", 1},
      {"ProfileVersionBelowTheCatalogue",
       Archived({{"A/montype.xml", "<M><ProfileVersion>1</ProfileVersion></M>"}, {"A/CAP.xml", "<Cap/>"}}),
       "model-reinstalled-every-run", "A", "2 1", 0},
      {"ModelOutsideItsRange",
       Described(R"(<r><profile name="P" src="P.lmf"/><model name="A" version="2" profile="P">)"
                 R"(<supportversion software="Lumora" min="9.0.0"/></model></r>)"),
       "model-incompatible", "A", "9.0.0-* 8.2.1", 0},
      {"LeftoverInTheStore",
       [](ToolWorkspace& w) { fs::create_directories(w.mainStore() / ".A.lmfs-new"); }, "leftover-found", "", "A", 0},
      {"FileWhereTheModelFolderBelongs",
       [](ToolWorkspace& w) { testing_support::WriteFile(w.mainStore() / "A", "not a folder"); },
       "model-folder-not-a-folder", "", "", 1},
      // The attribute refuses even root: the check looks at it before the
      // run would meet it in the exchange.
      {"ModelFolderImmutable",
       [](ToolWorkspace& w) {
         testing_support::WriteFile(w.mainStore() / "A" / "montype.xml", "<M><ProfileVersion>1</ProfileVersion></M>");
         if (!testing_support::SetFileAttribute(w.mainStore() / "A", testing_support::FileAttribute::kImmutable, true)) {
           GTEST_SKIP() << "the temporary folder's file system or this user cannot set attributes";
         }
       },
       "attribute-refuses", "HALVOR ONA/A", "immutable", 1},
      {"PackageFolderReadOnly", [](ToolWorkspace&) {}, "staging-folder-not-made", "P", "Permission denied", 1, true},
      {"StoreNotWritable",
       [](ToolWorkspace& w) {
         fs::create_directories(w.mainStore());
         // The package folder is the user's own; the store is root's.
         EXPECT_EQ(::chown(w.package().c_str(), 65534, 65534), 0);
         for (const auto& entry : fs::recursive_directory_iterator(w.package())) {
           EXPECT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0);
         }
       },
       "model-not-copied", "HALVOR ONA", "Permission denied", 1, true},
  };
  return cases;
}

// The value of the string field `field` of one JSON line of the report.
std::string JsonField(const std::string& line, const std::string& field) {
  const std::string key = "\"" + field + "\": \"";
  std::size_t at = line.find(key);
  if (at == std::string::npos) return "";
  std::string value;
  for (at += key.size(); at < line.size() && line[at] != '"'; ++at) {
    if (line[at] != '\\' || at + 1 >= line.size()) {
      value += line[at];
      continue;
    }
    const char escaped = line[++at];
    if (escaped == 'u' && at + 4 < line.size()) {
      value += static_cast<char>(std::stoi(line.substr(at + 1, 4), nullptr, 16));
      at += 4;
    } else {
      value += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
    }
  }
  return value;
}

// The report line with `code` whose object contains `object`, or "". With no
// code, the first problem.
std::string FindLine(const std::string& json, const std::string& code, const std::string& object) {
  std::istringstream lines(json);
  for (std::string line; std::getline(lines, line);) {
    if (code.empty() ? JsonField(line, "kind") != "problem"
                     : line.find("\"code\": \"" + code + "\"") == std::string::npos) {
      continue;
    }
    if (JsonField(line, "object").find(object) != std::string::npos) return line;
  }
  return "";
}

// Where and as whom the check and the tool run; what a remedy changes.
struct World {
  ToolWorkspace& workspace;
  fs::path folder;
  bool asNobody;
  std::string tool = ToolPath();
  std::string check = CheckPath();
};

// Copies of the tool and the check (with the check's catalogues beside it)
// that another user can reach wherever the checkout lies: in /root, or in a
// folder made by mktemp -d, only its owner may enter.
class ReachablePrograms {
 public:
  ReachablePrograms() {
    const fs::path check(CheckPath());
    fs::copy_file(ToolPath(), folder_ / "LumoraMonitorFileSetting");
    fs::copy_file(check, folder_ / check.filename());
    if (fs::exists(check.parent_path() / "locale")) {
      fs::copy(check.parent_path() / "locale", folder_ / "locale", fs::copy_options::recursive);
    }
    for (const auto& entry : fs::recursive_directory_iterator(folder_.path())) {
      fs::permissions(entry.path(), fs::perms::group_read | fs::perms::others_read | fs::perms::group_exec |
                                        fs::perms::others_exec, fs::perm_options::add);
    }
    fs::permissions(folder_.path(), fs::perms::group_exec | fs::perms::others_exec | fs::perms::group_read |
                                        fs::perms::others_read, fs::perm_options::add);
  }
  std::string tool() const { return (folder_ / "LumoraMonitorFileSetting").string(); }
  std::string check() const { return (folder_ / fs::path(CheckPath()).filename()).string(); }

 private:
  testing_support::TempFolder folder_;
};

// A good copy of the standard package's archive and monitor file, as its
// author has them, for the remedies that make them again.
std::string GoodArchive() { return BuildZip(kEntries); }
void MakeMonitorFileAgain(World& w, const std::string& name) {
  fs::remove(w.workspace.package() / name);
  testing_support::WriteFile(w.workspace.package() / name, WrapInMonitorFile(GoodArchive()).value());
}

// `text` in double quotes (built step by step: std::string's operator+ here
// trips a false -Wrestrict warning of g++ 12).
std::string Quoted(const std::string& text) {
  std::string quoted(1, '"');
  quoted += text;
  quoted += '"';
  return quoted;
}

// `text` with every `from` replaced by `to`.
std::string ReplacedAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

void EditDescription(World& w, const std::function<std::string(std::string)>& edit) {
  const fs::path description = w.workspace.package() / "LumoraMonitorFileInfo.xml";
  testing_support::WriteFile(description, edit(testing_support::ReadFile(description)));
}

// What a user does who follows the remedy the report gives for `code`, as
// its text says, with the line's object and detail: a script step, one for
// each remedy the report gives.
using Remedy = std::function<void(World&, const std::string& object, const std::string& detail)>;
const std::map<std::string, Remedy>& Remedies() {
  static const std::map<std::string, Remedy> remedies = {
      // "Remove it in the package folder: rm -r -- '{object}'"
      {"staging-folder-left", [](World& w, const std::string& object, const std::string&) {
         fs::remove_all(w.workspace.package() / object);
       }},
      // "Run it in the package folder: the folder that holds LumoraMonitorFileInfo.xml ..."
      {"description-missing", [](World& w, const std::string& object, const std::string&) {
         for (const auto& entry : fs::recursive_directory_iterator(w.folder)) {
           if (entry.path().filename() == fs::path(object).filename()) w.folder = entry.path().parent_path();
         }
       }},
      // "Correct the XML of {object} where the parser's words point": line
      // 1 closes the profile element that was left open.
      {"description-not-well-formed", [](World& w, const std::string&, const std::string& detail) {
         ASSERT_NE(detail.find("line 1"), std::string::npos) << detail;
         EditDescription(w, [](std::string xml) { return ReplacedAll(xml, "src=\"P.lmf\">", "src=\"P.lmf\"/>"); });
       }},
      // "Declare the encoding in its first line: <?xml version="1.0" encoding="{detail}"?>"
      {"description-not-utf8", [](World& w, const std::string&, const std::string& detail) {
         EditDescription(w, [&detail](std::string xml) {
           return "<?xml version=\"1.0\" encoding=\"" + detail + "\"?>\n" + xml;
         });
       }},
      // "If the run is to replace it, take the attribute away as root: chattr -R -i -a '{object}'"
      {"attribute-refuses", [](World&, const std::string& object, const std::string&) {
         testing_support::ClearFileAttributes(object);
       }},
      // "Give each profile the name of a folder inside the package folder."
      {"profile-name-refused", [](World& w, const std::string& object, const std::string&) {
         EditDescription(w, [&object](std::string xml) {
           return ReplacedAll(xml, Quoted(object), Quoted(fs::path(object).filename().string()));
         });
       }},
      // "Keep the monitor files in the package folder and name them by paths relative to it."
      {"monitor-file-path-refused", [](World& w, const std::string& object, const std::string&) {
         const std::string name = fs::path(object).filename().string();
         fs::copy_file(w.workspace.package() / object, w.workspace.package() / name);
         EditDescription(w, [&](std::string xml) { return ReplacedAll(xml, Quoted(object), Quoted(name)); });
       }},
      // "Put {object} into the package folder, or correct the src attribute ..."
      {"monitor-file-missing", [](World& w, const std::string& object, const std::string&) {
         fs::copy_file(w.workspace.root() / object, w.workspace.package() / object);
       }},
      // "Make {object} a plain file in the package folder itself ..."
      {"monitor-file-unreadable", [](World& w, const std::string& object, const std::string&) {
         const fs::path file = w.workspace.package() / object;
         const fs::path target = fs::read_symlink(file);
         fs::remove(file);
         fs::copy_file(target, file);
       }},
      // "... make it again with wrap-monitor-file."
      {"monitor-file-checksum-wrong", [](World& w, const std::string& object, const std::string&) {
         MakeMonitorFileAgain(w, object);
       }},
      {"monitor-file-header-short", [](World& w, const std::string& object, const std::string&) {
         MakeMonitorFileAgain(w, object);
       }},
      {"monitor-file-shorter-than-stated", [](World& w, const std::string& object, const std::string&) {
         MakeMonitorFileAgain(w, object);
       }},
      // "Name in the profile's src attribute a monitor file that
      // wrap-monitor-file made from the profile's zip archive."
      {"monitor-file-not-a-monitor-file", [](World& w, const std::string& object, const std::string&) {
         MakeMonitorFileAgain(w, "P.lmf");
         EditDescription(w, [&object](std::string xml) { return ReplacedAll(xml, Quoted(object), "\"P.lmf\""); });
       }},
      // Make the archive again: without a password, with relative names,
      // deflated, from inside the profile folder.
      {"entry-encrypted", [](World& w, const std::string&, const std::string&) { MakeMonitorFileAgain(w, "P.lmf"); }},
      {"entry-name-refused", [](World& w, const std::string&, const std::string&) { MakeMonitorFileAgain(w, "P.lmf"); }},
      {"entry-method-unsupported",
       [](World& w, const std::string&, const std::string&) { MakeMonitorFileAgain(w, "P.lmf"); }},
      {"entry-damaged", [](World& w, const std::string&, const std::string&) { MakeMonitorFileAgain(w, "P.lmf"); }},
      {"archive-unreadable", [](World& w, const std::string& object, const std::string&) {
         MakeMonitorFileAgain(w, object);
       }},
      {"model-not-staged", [](World& w, const std::string&, const std::string&) { MakeMonitorFileAgain(w, "P.lmf"); }},
      // "Name each model by its folder name."
      {"model-name-refused", [](World& w, const std::string& object, const std::string&) {
         EditDescription(w, [&object](std::string xml) { return ReplacedAll(xml, "name=\"" + object + "\"", "name=\"A\""); });
       }},
      // "Give the model the name of a profile element of the package description."
      {"model-profile-refused", [](World& w, const std::string&, const std::string& detail) {
         EditDescription(w, [&detail](std::string xml) {
           return ReplacedAll(xml, "profile=\"" + detail + "\"", "profile=\"P\"");
         });
       }},
      // "Add a line InstallLocation=<folder> to the record."
      {"install-location-missing", [](World& w, const std::string&, const std::string&) {
         const fs::path record = w.workspace.records() / kMainRecord;
         testing_support::WriteFile(record, testing_support::ReadFile(record) + "InstallLocation=" +
                                                (w.workspace.root() / "lumora").string() + "/\n");
       }},
      // "Correct InstallLocation in the record of {detail} to the folder the
      // product is installed in."
      {"store-location-missing", [](World& w, const std::string& object, const std::string&) {
         const fs::path record = w.workspace.records() / kMainRecord;
         testing_support::WriteFile(record, ReplacedAll(testing_support::ReadFile(record), object,
                                                        (w.workspace.root() / "lumora").string() + "/"));
       }},
      // "Remove it or move it away."
      {"model-folder-not-a-folder", [](World&, const std::string& object, const std::string&) {
         fs::remove(object);
       }},
      // "... copy the package to a folder of your own and run it there."
      {"staging-folder-not-made", [](World& w, const std::string&, const std::string&) {
         const fs::path own = w.workspace.root() / "own";
         fs::create_directory(own);
         ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
         for (const auto& entry : fs::directory_iterator(w.folder)) {
           fs::copy(entry.path(), own / entry.path().filename());
           ASSERT_EQ(::chown((own / entry.path().filename()).c_str(), 65534, 65534), 0);
         }
         w.folder = own;
       }},
      // "Run it as a user who may write {object}, usually with sudo."
      {"model-not-copied", [](World& w, const std::string&, const std::string&) { w.asNobody = false; }},
      {"store-folder-not-made", [](World& w, const std::string&, const std::string&) { w.asNobody = false; }},
      // The notes about records: "Write each line as Property=Value, without
      // blanks around "="", "Rename it to that name", "Add the line
      // InstalledProductName=<product name> to it".
      {"record-spaced", [](World&, const std::string& object, const std::string&) {
         std::string text = testing_support::ReadFile(object);
         text = ReplacedAll(ReplacedAll(text, " =", "="), "= ", "=");
         testing_support::WriteFile(object, text);
       }},
      {"record-near-miss", [](World&, const std::string& object, const std::string& detail) {
         fs::rename(object, fs::path(object).parent_path() / detail);
       }},
      {"record-not-taken", [](World&, const std::string& object, const std::string& detail) {
         testing_support::WriteFile(object, "InstalledProductName=" + detail + "\n" + testing_support::ReadFile(object));
       }},
      // "Make ProfileVersion in the model's montype.xml equal to its version
      // in the package description."
      {"model-reinstalled-every-run",
       [](World& w, const std::string&, const std::string&) { MakeMonitorFileAgain(w, "P.lmf"); }},
  };
  return remedies;
}

// Runs `program` in the world's folder, as nobody where the world says so.
ToolRun RunIn(const World& w, const std::string& program, std::vector<std::string> arguments,
              const std::vector<std::string>& environment) {
  if (!w.asNobody) return RunProgram(program, arguments, w.folder, environment);
  arguments.insert(arguments.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", program});
  return RunProgram("/usr/bin/setpriv", arguments, w.folder, environment);
}

// What a JSON report says whatever its language: every line's kind, code
// and object (details may hold the system's error texts, in the language).
std::vector<std::string> Substance(const std::string& json) {
  std::vector<std::string> lines;
  std::istringstream report(json);
  for (std::string line; std::getline(report, line);) {
    if (line.find("\"code\": ") == std::string::npos) continue;
    lines.push_back(JsonField(line, "kind") + " " + JsonField(line, "code") + " " + JsonField(line, "object"));
  }
  return lines;
}

class CheckReport : public testing::TestWithParam<ReportCase> {};

// The check names the object and the cause, agrees with the tool, and says
// the same in Japanese; and its remedy, followed as written, makes the next
// run succeed (for a note, takes the note away).
TEST_P(CheckReport, NamesTheCauseAgreesWithTheToolAndItsRemedyWorks) {
  const ReportCase& c = GetParam();
  if (c.asNobody && geteuid() != 0) GTEST_SKIP() << "runs the tool as another user, which takes root";
  ToolWorkspace workspace;
  workspace.InstallMain();
  workspace.WritePackageInfo(kDescription);
  workspace.WriteMonitorFile("P.lmf", kEntries);
  c.make(workspace);
  if (IsSkipped()) return;
  if (c.asNobody) {
    // Everyone may read and enter the workspace (it lies in the temporary
    // folder, which everyone may enter); only its owners may write it.
    ASSERT_EQ(::chmod(workspace.root().c_str(), 0755), 0);
    for (const auto& entry : fs::recursive_directory_iterator(workspace.root())) {
      if (entry.is_directory()) {
        ASSERT_EQ(::chmod(entry.path().c_str(), 0755), 0);
      }
    }
  }
  World world{workspace, c.inWorkspaceRoot ? workspace.root() : workspace.package(), c.asNobody};
  std::optional<ReachablePrograms> reachable;
  if (c.asNobody) {
    reachable.emplace();
    world.tool = reachable->tool();
    world.check = reachable->check();
  }
  const std::vector<std::string> environment = BaseEnvironment(workspace.records());
  std::vector<std::string> japanese = environment;
  japanese.push_back("LANG=ja_JP.UTF-8");

  const std::string before = WorldSnapshot(workspace.root());
  const ToolRun report = RunIn(world, world.check, {"--json"}, environment);
  EXPECT_EQ(WorldSnapshot(workspace.root()), before) << "the check changed the world";
  EXPECT_EQ(report.status, c.checkStatus) << report.standardOutput << report.standardError;
  const std::string line = FindLine(report.standardOutput, c.code, c.object);
  ASSERT_NE(line, "") << "no " << c.code << " line about " << c.object << " in\n" << report.standardOutput;
  EXPECT_NE(line.find(c.cause), std::string::npos) << line;
  const ToolRun inJapanese = RunIn(world, world.check, {"--json"}, japanese);
  EXPECT_EQ(Substance(inJapanese.standardOutput), Substance(report.standardOutput));
  const std::string japaneseLine = FindLine(inJapanese.standardOutput, c.code, c.object);
  if (!JsonField(line, "remedy").empty()) {
    EXPECT_NE(JsonField(japaneseLine, "remedy"), JsonField(line, "remedy"));
  }

  const ToolRun run = RunIn(world, world.tool, {"/q"}, environment);
  EXPECT_EQ(run.status, c.checkStatus == 0 ? 0 : 255);

  const auto remedy = Remedies().find(c.code);
  if (remedy == Remedies().end()) {
    EXPECT_EQ(c.checkStatus, 0) << "a failure without a remedy to follow: " << c.code;
    return;
  }
  // Followed as written: the remedy of this line, then, as long as the check
  // still finds the run would fail, the remedy of the first problem it names
  // (a run that failed may have left its staging folder, say).
  remedy->second(world, JsonField(line, "object"), JsonField(line, "detail"));
  ToolRun again = RunIn(world, world.check, {"--json"}, environment);
  EXPECT_EQ(FindLine(again.standardOutput, c.code, c.object), "") << "still there after its remedy";
  for (int step = 0; step < 3 && again.status != 0; ++step) {
    const std::string problem = FindLine(again.standardOutput, "", "");
    const auto next = Remedies().find(JsonField(problem, "code"));
    ASSERT_NE(next, Remedies().end()) << "no remedy to follow for: " << problem;
    next->second(world, JsonField(problem, "object"), JsonField(problem, "detail"));
    again = RunIn(world, world.check, {"--json"}, environment);
  }
  EXPECT_EQ(again.status, 0) << "after the remedies for " << c.code << ":\n" << again.standardOutput;
  EXPECT_EQ(RunIn(world, world.tool, {"/q"}, environment).status, 0) << "after the remedies for " << c.code;
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckReport, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<ReportCase>& info) { return info.param.name; });

}  // namespace
}  // namespace app_testing

namespace app_testing {
namespace {

// The report as a script reads it (valid JSON, also for names that are not
// UTF-8) and as a person does (the language of the setting, no colour off a
// terminal), and usage errors.
TEST(CheckOutput, JsonIsValidTextFollowsTheLanguageAndBadUsageIsTwo) {
  ToolWorkspace workspace;
  workspace.InstallMain();
  workspace.WritePackageInfo(kDescription);
  workspace.WriteMonitorFile("P.lmf", {kEntries[0], {"A/\xff\xfe.icc", "x"}, {"A/\xe3\x83\xa2.icc", "y"}});
  const std::vector<std::string> environment = BaseEnvironment(workspace.records());

  const ToolRun json = RunProgram(CheckPath(), {"--json"}, workspace.package(), environment);
  EXPECT_EQ(json.status, 0);
  testing_support::WriteFile(workspace.root() / "report.json", json.standardOutput);
  const ToolRun parsed = RunProgram("/usr/bin/python3",
                                    {"-c", "import json,sys; d=json.load(open(sys.argv[1])); "
                                           "assert d['schema'] == 1 and d['verdict']['exitStatus'] == 0",
                                     (workspace.root() / "report.json").string()},
                                    workspace.root(), {"PATH=/usr/bin:/bin"});
  if (parsed.status == 127) GTEST_SKIP() << "needs python3";
  EXPECT_EQ(parsed.status, 0) << parsed.standardError;

  std::vector<std::string> japanese = environment;
  japanese.push_back("LANG=ja_JP.UTF-8");
  const ToolRun text = RunProgram(CheckPath(), {}, workspace.package(), japanese);
  EXPECT_EQ(text.status, 0);
  EXPECT_NE(text.standardOutput.find("判定: 実行は終了ステータス 0 で終わります。"), std::string::npos)
      << text.standardOutput;
  EXPECT_EQ(text.standardOutput.find('\x1b'), std::string::npos);

  const ToolRun bad = RunProgram(CheckPath(), {"/q"}, workspace.package(), environment);
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.standardError.find("Usage: lumora-monitor-file-check"), std::string::npos);
}

// A temporary folder where others could swap the check's private folder for
// a link is not used: the check says it cannot check, and why.
TEST(CheckOutput, ATemporaryFolderOthersCanWriteIsNotUsed) {
  ToolWorkspace workspace;
  workspace.InstallMain();
  workspace.WritePackageInfo(kDescription);
  workspace.WriteMonitorFile("P.lmf", kEntries);
  const fs::path shared = workspace.root() / "shared";
  fs::create_directories(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
  std::vector<std::string> environment = BaseEnvironment(workspace.records());
  environment.push_back("TMPDIR=" + shared.string());
  const ToolRun check = RunProgram(CheckPath(), {}, workspace.package(), environment);
  EXPECT_EQ(check.status, 2);
  EXPECT_NE(check.standardError.find("others may write it and it is not sticky"), std::string::npos)
      << check.standardError;
  EXPECT_TRUE(fs::is_empty(shared));
}

}  // namespace
}  // namespace app_testing
