// Every kind of mistake an author can make in a source: refused, named with
// its reason, and before anything is written (no output, and not even a
// temporary folder).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "tests/pack/AuthorSource.h"
#include "tests/support/TempFolder.h"
#include "tools/check/JsonText.h"

namespace pack_testing {
namespace {

namespace fs = std::filesystem;

// Feeds each kind of authoring mistake through the pack tool and expects a refusal with exit
// status 1, a named code and object, and nothing written. A Mistake is one case. `name` names the
// generated test. `edit` changes a copy of GoodSource() in memory before it is written. `code` and
// `object` are what the --json report must name. `after` runs on the written folder for things a
// tree of strings cannot express. Describe, Put, Remove and Both build edits as closures. The test
// packs twice, once as plain text into a missing output and once with --json into an existing
// empty folder, so both ways of failing are covered. PackUsageTest covers argument errors, which
// exit with status 2 instead.
struct Mistake {
  std::string name;
  std::function<void(Tree&)> edit;
  std::string code;
  std::string object;
  // Done on the written source, for what a map of files cannot hold.
  std::function<void(const fs::path&)> after = nullptr;
};

// gtest finds this overload by argument-dependent lookup when it prints a parameter; printing only
// the name keeps failure messages readable instead of dumping the std::function members.
void PrintTo(const Mistake& mistake, std::ostream* out) { *out << mistake.name; }

// package.xml with `models` (model elements) and the profiles P and Q.
std::string Description(const std::string& profiles, const std::string& models) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LumoraMonitorFileInfo>\n" + profiles +
         models + "</LumoraMonitorFileInfo>\n";
}
const std::string kProfiles = "<profile name=\"P\"/><profile name=\"Q\"/>\n";
const std::string kModels = "<model name=\"A\"/><model name=\"Z\"/><model name=\"B\"/>\n";

std::function<void(Tree&)> Describe(const std::string& profiles, const std::string& models) {
  // Captures both strings by value, because the closure is stored in a Mistake and runs long after
  // Describe has returned.
  return [=](Tree& tree) { tree["package.xml"] = Description(profiles, models); };
}
std::function<void(Tree&)> Put(const std::string& path, const std::string& bytes) {
  // Adds the path or replaces its bytes; ProfileWithoutModels puts "R/" with no bytes to give R an
  // entry and no models.
  return [=](Tree& tree) { tree[path] = bytes; };
}
std::function<void(Tree&)> Remove(const std::string& path) {
  // Takes one path out of the good source, for the cases where montype.xml or package.xml is
  // missing.
  return [=](Tree& tree) { tree.erase(path); };
}
std::function<void(Tree&)> Both(std::function<void(Tree&)> first,
                                std::function<void(Tree&)> second) {
  // Runs `first` and then `second` on the same tree, so if both touch one key the second wins; the
  // cases pair a new folder's file with a description that names it.
  return [=](Tree& tree) {
    first(tree);
    second(tree);
  };
}

// Two of these plus "P/A/", two separators and a 60-byte file name make a path of 4 + 100 + 1 +
// 100 + 1 + 60 = 266 bytes, the case EntryNameTooLong.
const std::string kLongFolder(100, 'f');

// Joins `text` count times; a count of zero or less gives an empty string. Repeating a 2-byte
// sequence 100 times gives the 200-byte file name NameLongerInGb18030 uses.
std::string Repeated(const std::string& text, int count) {
  std::string repeated;
  for (int i = 0; i < count; ++i) repeated += text;
  return repeated;
}

// Parameterised over Mistake, so each case shows up as its own named test and fails on its own.
class PackRefusalTest : public testing::TestWithParam<Mistake> {};

// Both runs share one source and one temporary folder, so a leftover from the first run also fails
// the checks of the second.
TEST_P(PackRefusalTest, IsRefusedWithItsReasonBeforeAnythingIsWritten) {
  const Mistake& mistake = GetParam();
  const testing_support::TempFolder root;
  // Each case starts from the same good source, so the refusal can only come from the one edit.
  Tree tree = GoodSource();
  // The edit runs before writing, so a removed path is simply never created on disk.
  mistake.edit(tree);
  WriteTree(root / "source", tree);
  // Most cases leave `after` null; only links and named pipes need the written folder.
  if (mistake.after) mistake.after(root / "source");
  // Pack is given this separate, empty temporary folder, so any file or folder found in it
  // afterwards means the tool began staging before it refused.
  const fs::path temporary = root / "tmp";
  fs::create_directories(temporary);

  // Here the output operand does not exist yet, so its existence afterwards would mean something
  // was written.
  const app_testing::ToolRun text = Pack({"source", "out"}, root.path(), temporary);
  // Status 1 means a refused source, as against 2 for bad usage in PackUsageTest; standard error
  // goes into the message so a wrong status shows why.
  EXPECT_EQ(text.status, 1) << text.standardError;
  EXPECT_NE(text.standardError, "");
  // The output folder must not have been created at all, not even empty.
  EXPECT_FALSE(fs::exists(root / "out"));
  EXPECT_TRUE(fs::is_empty(temporary)) << "a temporary folder was made";

  // The second run gives an output folder that already exists and is empty, so a refusal must also
  // leave such a folder untouched.
  fs::create_directories(root / "empty-out");
  const app_testing::ToolRun json = Pack({"--json", "source", "empty-out"}, root.path(), temporary);
  EXPECT_EQ(json.status, 1);
  // The check is a substring search, not a parse, so it depends on the exact spacing ": " the tool
  // writes after a key.
  EXPECT_NE(json.standardOutput.find("\"outcome\": \"refused\""), std::string::npos)
      << json.standardOutput;
  // check::Json quotes and escapes the object, so objects with a backslash, a tab or bytes outside
  // ASCII are matched in their escaped JSON form, and code must come right before object.
  EXPECT_NE(json.standardOutput.find("{\"code\": \"" + mistake.code +
                                     "\", \"object\": " + check::Json(mistake.object)),
            std::string::npos)
      << json.standardOutput;
  EXPECT_TRUE(fs::is_empty(root / "empty-out"));
  EXPECT_TRUE(fs::is_empty(temporary));
}

// Objects name either a source path, a profile or model folder such as "P" or "Q/A", or
// "package.xml:N" for the line of the description; the last lambda names each test after its
// Mistake, so names must be unique and made of letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, PackRefusalTest,
    testing::Values(
        // Models and their versions.
        Mistake{"ModelWithoutMontype", Remove("P/A/montype.xml"), "model-without-montype",
                "P/A/montype.xml"},
        Mistake{"MontypeWithoutProfileVersion", Put("P/A/montype.xml", "<MonitorType/>"),
                "profile-version-missing", "P/A/montype.xml"},
        Mistake{"ProfileVersionNotANumber",
                Put("P/A/montype.xml",
                    "<MonitorType><ProfileVersion>2a</ProfileVersion></MonitorType>"),
                "profile-version-not-numeric", "P/A/montype.xml"},
        Mistake{"ProfileVersionBeyondTheRange",
                Put("P/A/montype.xml",
                    "<MonitorType><ProfileVersion>2147483648</ProfileVersion></MonitorType>"),
                "profile-version-not-numeric", "P/A/montype.xml"},
        Mistake{"MontypeNotXml", Put("P/A/montype.xml", "<MonitorType>"), "montype-not-well-formed",
                "P/A/montype.xml"},
        Mistake{"ModelWithTransientName",
                Both(Put("P/.A.lmfs-new/montype.xml", MonitorType(1)),
                     Describe(kProfiles, kModels + "<model name=\".A.lmfs-new\"/>")),
                "model-name-refused", "P/.A.lmfs-new"},
        Mistake{"ModelNamedAsTheArchiveCopy",
                Both(Put("P/P.lmf.zip/montype.xml", MonitorType(1)),
                     Describe(kProfiles, kModels + "<model name=\"P.lmf.zip\"/>")),
                "model-name-refused", "P/P.lmf.zip"},
        // Names that some system cannot serve.
        Mistake{"Backslash", Put("P/A/a\\b.xml", "x"), "name-backslash", "P/A/a\\b.xml"},
        Mistake{"EndsInLeadByte", Put("P/A/x\x95", "x"), "name-ends-in-lead-byte", "P/A/x\x95"},
        Mistake{"NotUtf8", Put("P/A/\xFFx", "x"), "name-not-utf8", "P/A/\xFFx"},
        Mistake{"ControlCharacter", Put("P/A/x\ty", "x"), "name-control-character", "P/A/x\ty"},
        Mistake{"C1ControlCharacter", Put("P/A/x\xC2\x85y", "x"), "name-control-character",
                "P/A/x\xC2\x85y"},
        Mistake{"CharacterFatRefuses", Put("P/A/a:b", "x"), "name-refused-by-fat", "P/A/a:b"},
        // 200 bytes in UTF-8, 400 in GB18030.
        Mistake{"NameLongerInGb18030", Put("P/A/" + Repeated("\xC3\xA4", 100), "x"),
                "name-too-long", "P/A/" + Repeated("\xC3\xA4", 100)},
        Mistake{"EntryNameTooLong",
                Put("P/A/" + kLongFolder + "/" + kLongFolder + "/" + std::string(60, 'n'), "x"),
                "entry-name-too-long",
                "P/A/" + kLongFolder + "/" + kLongFolder + "/" + std::string(60, 'n')},
        Mistake{"NamesDifferingInCase", Put("P/A/cap.xml", "x"), "name-case-clash", "P/A/cap.xml"},
        // "Ä" and "Ö" are both "?" in Shift_JIS.
        Mistake{"NamesOneUnderALocale",
                Both(Put("P/A/\xC3\x84.xml", "x"), Put("P/A/\xC3\x96.xml", "y")),
                "name-locale-clash", "P/A/\xC3\x96.xml"},
        Mistake{"ModelsDifferingInCase",
                Both(Put("Q/a/montype.xml", MonitorType(1)),
                     Describe(kProfiles, kModels + "<model name=\"a\"/>")),
                "model-duplicate", "Q/a"},
        // The description and the folders.
        Mistake{"DescriptionMissing", Remove("package.xml"), "description-missing", "package.xml"},
        Mistake{"DescriptionNotXml", Put("package.xml", "<LumoraMonitorFileInfo>"),
                "description-not-well-formed", "package.xml"},
        Mistake{
            "VersionGiven",
            Describe(kProfiles,
                     "<model name=\"A\" version=\"2\"/><model name=\"Z\"/><model name=\"B\"/>\n"),
            "description-version-given", "package.xml:4"},
        Mistake{"UnknownElement", Describe(kProfiles, kModels + "<models/>\n"),
                "description-unknown-element", "package.xml:5"},
        Mistake{
            "UnknownAttribute",
            Describe(kProfiles,
                     "<model name=\"A\" colour=\"red\"/><model name=\"Z\"/><model name=\"B\"/>\n"),
            "description-unknown-attribute", "package.xml:4"},
        Mistake{
            "UnknownProduct",
            Describe(
                kProfiles,
                "<model name=\"A\">\n<supportversion software=\"lumora\" min=\"8.0.0\"/></model>"
                "<model name=\"Z\"/><model name=\"B\"/>\n"),
            "supportversion-software-unknown", "package.xml:5"},
        Mistake{
            "BoundNotAVersion",
            Describe(kProfiles,
                     "<model name=\"A\">\n<supportversion software=\"Lumora\" min=\"8.x\"/></model>"
                     "<model name=\"Z\"/><model name=\"B\"/>\n"),
            "supportversion-bound-malformed", "package.xml:5"},
        Mistake{
            "RangeEmpty",
            Describe(
                kProfiles,
                "<model name=\"A\">\n<supportversion software=\"Lumora\" min=\"9\" max=\"8.9.9\"/>"
                "</model><model name=\"Z\"/><model name=\"B\"/>\n"),
            "supportversion-range-empty", "package.xml:5"},
        Mistake{"SecondRangeForAProduct",
                Describe(kProfiles,
                         "<model name=\"A\"><supportversion software=\"Lumora\"/>\n"
                         "<supportversion software=\"Lumora\" min=\"9\"/></model><model "
                         "name=\"Z\"/><model name=\"B\"/>\n"),
                "supportversion-duplicate", "package.xml:5"},
        Mistake{"ProfileNamedTwice", Describe(kProfiles + "<profile name=\"p\"/>\n", kModels),
                "profile-duplicate", "package.xml:4"},
        Mistake{"ProfileWithoutFolder", Describe(kProfiles + "<profile name=\"R\"/>\n", kModels),
                "profile-without-folder", "package.xml:4"},
        Mistake{"ProfileFolderUndescribed", Put("R/C/montype.xml", MonitorType(1)),
                "profile-folder-undescribed", "R"},
        Mistake{"ProfileWithoutModels",
                Both(Put("R/", ""), Describe(kProfiles + "<profile name=\"R\"/>\n", kModels)),
                "profile-empty", "R"},
        Mistake{"ProfileNamedAsTheDescription",
                Both(Put("LumoraMonitorFileInfo.xml/C/montype.xml", MonitorType(1)),
                     Describe(kProfiles + "<profile name=\"LumoraMonitorFileInfo.xml\"/>\n",
                              kModels + "<model name=\"C\"/>")),
                "profile-name-reserved", "package.xml:4"},
        Mistake{"MonitorFileNamedAsAProfile",
                Describe("<profile name=\"P\" src=\"Q\"/><profile name=\"Q\"/>\n", kModels),
                "monitor-file-name-clash", "package.xml:3"},
        Mistake{"ModelFolderInTwoProfiles", Put("Q/A/montype.xml", MonitorType(2)),
                "model-duplicate", "Q/A"},
        Mistake{"ModelDescribedTwice", Describe(kProfiles, kModels + "<model name=\"A\"/>\n"),
                "model-duplicate", "package.xml:5"},
        Mistake{"ModelWithoutFolder", Describe(kProfiles, kModels + "<model name=\"C\"/>\n"),
                "model-without-folder", "package.xml:5"},
        Mistake{"ModelFolderUndescribed", Put("Q/C/montype.xml", MonitorType(1)),
                "model-folder-undescribed", "Q/C"},
        Mistake{
            "ModelInAnotherProfile",
            Describe(kProfiles,
                     "<model name=\"A\" profile=\"Q\"/><model name=\"Z\"/><model name=\"B\"/>\n"),
            "model-profile-mismatch", "package.xml:4"},
        Mistake{"FileInAProfileFolder", Put("P/notes.txt", "x"), "profile-stray-file",
                "P/notes.txt"},
        Mistake{"FileAtTheTop", Put("notes.txt", "x"), "source-stray-file", "notes.txt"},
        // What a package cannot hold.
        Mistake{"SymbolicLink", [](Tree&) {}, "source-link", "P/A/link",
                [](const fs::path& source) { fs::create_symlink("CAP.xml", source / "P/A/link"); }},
        Mistake{"NamedPipe", [](Tree&) {}, "source-special-file", "P/A/pipe",
                [](const fs::path& source) { ::mkfifo((source / "P/A/pipe").c_str(), 0600); }},
        // Beyond what one archive may hold or unpack.
        Mistake{"ArchiveLongerThanTheLengthField", Put("P/A/noise.bin", Incompressible(70000, 2)),
                "archive-too-long", "P"},
        Mistake{"ArchiveUnpackingTooMuch",
                Put("P/A/zeros.bin", std::string((std::size_t{16} << 20) + 1, '\0')),
                "archive-unpacks-too-much", "P"},
        Mistake{"PackageWritingTooMuchInOneRun",
                Both(Put("P/A/zeros.bin", std::string((std::size_t{16} << 20) - 10000, '\0')),
                     Put("Q/B/zeros.bin", std::string((std::size_t{16} << 20) - 10000, '\0'))),
                "package-unpacks-too-much", "Q"},
        Mistake{"ArchiveWithTooManyEntries",
                [](Tree& tree) {
                  // 900 empty files in one model folder of profile P, which the report is expected
                  // to name with archive-too-many-entries.
                  for (int i = 0; i < 900; ++i) tree["P/A/many/" + std::to_string(i)] = "";
                },
                "archive-too-many-entries", "P"}),
    [](const auto& info) { return info.param.name; });

// A profile's monitor file too long to pack is expected to come with advice on how to split its
// models over profiles, rather than just a refusal.
TEST(PackRefusal, SaysHowToSplitAProfileTooLongForOneMonitorFile) {
  const testing_support::TempFolder root;
  Tree tree = GoodSource();
  // Two 40000-byte incompressible files in models A and Z of profile P; together they pass the
  // 70000 bytes that already gave archive-too-long above.
  tree["P/A/noise.bin"] = Incompressible(40000, 3);
  tree["P/Z/noise.bin"] = Incompressible(40000, 4);
  WriteTree(root / "source", tree);
  fs::create_directories(root / "tmp");
  // Output "out" does not exist, and the same temporary folder is passed as in the other runs.
  const app_testing::ToolRun run = Pack({"--json", "source", "out"}, root.path(), root / "tmp");
  EXPECT_EQ(run.status, 1);
  // Only the start of the advice is matched; what follows "A (" is left open.
  EXPECT_NE(run.standardOutput.find("split its models over 2 profile folders: A ("),
            std::string::npos)
      << run.standardOutput;
}

// One bad-usage case: the operands and options given to Pack, and an optional step run on the
// test's root folder before the call.
struct Usage {
  std::string name;
  std::vector<std::string> arguments;
  std::function<void(const fs::path&)> prepare = nullptr;
};

// Printed by name only, like Mistake, so failures name the case.
void PrintTo(const Usage& usage, std::ostream* out) { *out << usage.name; }

class PackUsageTest : public testing::TestWithParam<Usage> {};

// Every case starts with a good source at root/source, so only the arguments or the prepared
// output can make the usage bad.
TEST_P(PackUsageTest, IsBadUsage) {
  const testing_support::TempFolder root;
  WriteTree(root / "source", GoodSource());
  // `prepare` gets the root rather than the source, so it can make the output operand beforehand.
  if (GetParam().prepare) GetParam().prepare(root.path());
  // The root serves as both working and temporary folder here, unlike the refusal tests.
  const app_testing::ToolRun run = Pack(GetParam().arguments, root.path(), root.path());
  // Exit status 2 marks bad usage; without --json nothing may go to standard output.
  EXPECT_EQ(run.status, 2) << run.standardError;
  EXPECT_EQ(run.standardOutput, "");
  // With --json, a CI that reads standard output learns why as well.
  std::vector<std::string> json = {"--json"};
  // --json is put first, so the case's own arguments follow unchanged and UnknownOption still
  // hands -x to the tool.
  json.insert(json.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  const app_testing::ToolRun inJson = Pack(json, root.path(), root.path());
  EXPECT_EQ(inJson.status, 2);
  // A run with --json that fails on usage must still report the outcome on standard output, as
  // "bad-usage".
  EXPECT_NE(inJson.standardOutput.find("\"outcome\": \"bad-usage\""), std::string::npos) << inJson.standardOutput;
}

// OutputInAMissingFolder names an output whose parent does not exist; SourceOfTakeOverNotEmpty
// asks for a take-over into "source", which already holds the good source.
INSTANTIATE_TEST_SUITE_P(Arguments, PackUsageTest,
                         testing::Values(Usage{"NoOperands", {}}, Usage{"OneOperand", {"source"}},
                                         Usage{"ThreeOperands", {"source", "out", "more"}},
                                         Usage{"UnknownOption", {"-x", "source", "out"}},
                                         Usage{"OutputNotEmpty",
                                               {"source", "out"},
                                               [](const fs::path& root) {
                                                 // The output folder exists but holds a file, which
                                                 // counts as bad usage and not as a refusal.
                                                 testing_support::WriteFile(root / "out/file", "x");
                                               }},
                                         Usage{"OutputAFile",
                                               {"source", "out"},
                                               [](const fs::path& root) {
                                                 // The output operand is a regular file, not a
                                                 // folder.
                                                 testing_support::WriteFile(root / "out", "x");
                                               }},
                                         Usage{"OutputInAMissingFolder", {"source", "missing/out"}},
                                         // The next pack would take the package in with a model.
                                         Usage{"OutputInsideTheSource", {"source", "source/P/A/out"}},
                                         Usage{"SourceOfTakeOverNotEmpty",
                                               {"--from", "package", "source"}}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace pack_testing
