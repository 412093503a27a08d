// Archives written by other zip programs, each wrapped in a monitor file and
// unpacked by the built tool with /ec: the staged files equal what went into
// the archive, or the run fails. No damaged, truncated or encrypted archive
// may end with exit status 0.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/app/ToolWorkspace.h"
#include "tools/MonitorFileFormat.h"

namespace app_testing {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;  // relative path -> content

enum class Outcome {
  kSameFiles,   // staged exactly as the profile folder holds them
  kStdinEntry,  // one entry "-" holding what the producer read from its input
  kFails,       // exit status 255
};

struct ForeignCase {
  const char* name;
  std::vector<std::string> programs;  // that the command needs
  std::string command;                // run in the profile folder, writes out.zip
  Outcome outcome;
};

std::string Pseudorandom(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t state = 12345;
  for (char& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

// The model folder the archives are made of: text that deflates well, data
// that does not, an empty file, a subfolder and a name beyond ASCII.
const Files kProfileFolder = {
    {"A/montype.xml", "<M><ProfileVersion>1</ProfileVersion></M>"},
    {"A/CALDEF.xml", "<CalDef>" + std::string(3000, 'c') + "</CalDef>"},
    {"A/CAP.xml", "<Cap/>"},
    {"A/data.bin", Pseudorandom(6000)},
    {"A/empty.txt", ""},
    {"A/sub/deep.txt", "deep"},
    {"A/\xe3\x83\xa2\xe3\x83\x87\xe3\x83\xab.icc", "icc"},
};

// Sizes and hashes stand for the contents, to keep a failure's report short.
Files Digest(const Files& files) {
  Files digest;
  for (const auto& [path, content] : files) {
    digest[path] = std::to_string(content.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(content));
  }
  return digest;
}

Files FilesWithContent(const fs::path& folder) {
  Files files;
  for (const std::string& path : FilesBelow(folder)) files[path] = testing_support::ReadFile(folder / path);
  return files;
}

// A monitor file holding `archive`: its checksum covers the archive's first
// 65535 bytes at most, and the extraction reads the whole file.
std::string MonitorFileAround(const std::string& archive) {
  if (const auto wrapped = WrapInMonitorFile(archive)) return *wrapped;
  const std::string checked = archive.substr(0, 65535);
  std::uint16_t sum = 0;
  for (const char byte : checked) sum = static_cast<std::uint16_t>(sum + static_cast<unsigned char>(byte));
  std::string file(21, '\0');
  for (const std::uint16_t field : {std::uint16_t{65535}, sum}) {
    file.push_back(static_cast<char>(field & 0xFF));
    file.push_back(static_cast<char>(field >> 8));
  }
  return file + archive;
}

const char* const kFlipFirstDirectorySignature =
    "python3 -c \"d=bytearray(open('out.zip','rb').read()); i=d.find(b'PK\\x01\\x02'); "
    "d[i+3]^=0xff; open('out.zip','wb').write(d)\"";

const char* const kPythonZip =
    "python3 -c \"import zipfile,os,sys\n"
    "out = open('out.zip','wb') if len(sys.argv) < 2 else sys.stdout.buffer\n"
    "with zipfile.ZipFile(out,'w',zipfile.ZIP_DEFLATED) as z:\n"
    "  for folder,_,names in sorted(os.walk('A')):\n"
    "    for n in sorted(names): z.write(os.path.join(folder,n))\n\"";

// Every central record in its zip64 form, as some writers make them: sizes
// and local header offsets saturated and kept in a zip64 block, zip64 end
// records, and the classic end record saturated throughout. The local
// headers either keep their sizes in a zip64 block too (`local64 = 1`) or
// hold the real sizes, as Go's writer does.
std::string PythonZip64Records(bool zip64LocalHeaders) {
  return std::string("python3 -c \"local64 = ") + (zip64LocalHeaders ? "1" : "0") + "\n"
         "import os,struct,zlib\n"
         "files, local, central = [], b'', b''\n"
         "for folder,_,names in sorted(os.walk('A')):\n"
         "  for n in sorted(names): files.append(os.path.join(folder,n))\n"
         "for name in files:\n"
         "  data = open(name,'rb').read(); c = zlib.compressobj(6, zlib.DEFLATED, -15)\n"
         "  packed = c.compress(data) + c.flush(); crc = zlib.crc32(data); n = name.encode()\n"
         "  ext = struct.pack('<HHQQ', 1, 16, len(data), len(packed)) if local64 else b''\n"
         "  sizes = (0xFFFFFFFF, 0xFFFFFFFF) if local64 else (len(packed), len(data))\n"
         "  offset = len(local)\n"
         "  local += struct.pack('<IHHHHHIIIHH', 0x04034b50, 45, 0, 8, 0, 33, crc, *sizes, len(n),"
         " len(ext)) + n + ext + packed\n"
         "  cext = struct.pack('<HHQQQ', 1, 24, len(data), len(packed), offset)\n"
         "  central += struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 45, 45, 0, 8, 0, 33, crc, 0xFFFFFFFF,"
         " 0xFFFFFFFF, len(n), len(cext), 0, 0, 0, 0, 0xFFFFFFFF) + n + cext\n"
         "end64 = len(local) + len(central)\n"
         "tail = struct.pack('<IQHHIIQQQQ', 0x06064b50, 44, 45, 45, 0, 0, len(files), len(files), len(central),"
         " len(local))\n"
         "tail += struct.pack('<IIQI', 0x07064b50, 0, end64, 1)\n"
         "tail += struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0)\n"
         "open('out.zip','wb').write(local + central + tail)\"";
}

// The longest archive comment the end record can announce.
const char* const kLongestComment =
    "python3 -c \"d=bytearray(open('out.zip','rb').read()); d[-2:]=(65535).to_bytes(2,'little'); "
    "d+=b'c'*65535; open('out.zip','wb').write(d)\"";

// A file whose name ends in "\\": on the original platform no file can be
// made under such a name, so the run fails.
const char* const kPythonNameEndingInABackslash =
    "python3 -c \"import zipfile\n"
    "with zipfile.ZipFile('out.zip','w') as z:\n"
    "  z.write('A/CAP.xml'); z.writestr('A/sub' + chr(92), 'data')\"";

const std::vector<ForeignCase>& Cases() {
  static const std::vector<ForeignCase> cases = {
      {"ZipDeflated", {"zip"}, "zip -qr out.zip A", Outcome::kSameFiles},
      {"ZipStored", {"zip"}, "zip -qr0 out.zip A", Outcome::kSameFiles},
      {"ZipStreamedWithDataDescriptors", {"zip"}, "zip -qr - A | cat > out.zip", Outcome::kSameFiles},
      {"ZipForcedZip64", {"zip"}, "zip -qr -fz out.zip A", Outcome::kSameFiles},
      {"ZipFromAPipeWritesZip64", {"zip"}, "cat A/data.bin | zip -q - - > out.zip", Outcome::kStdinEntry},
      {"ZipWithAnArchiveComment", {"zip"}, "zip -qr out.zip A && echo 'made by hand' | zip -qz out.zip",
       Outcome::kSameFiles},
      {"ZipNamesFlaggedUtf8", {"zip"}, "zip -qr -UN=UTF8 out.zip A", Outcome::kSameFiles},
      {"ZipNamesWithAUnicodePathField", {"zip"}, "zip -qr -UN=ignore out.zip A", Outcome::kSameFiles},
      {"ZipEncrypted", {"zip"}, "zip -qr -P secret out.zip A", Outcome::kFails},
      {"ZipTruncated", {"zip"}, "zip -qr out.zip A && head -c 3000 out.zip > t && mv t out.zip", Outcome::kFails},
      {"ZipCentralDirectoryDamaged", {"zip", "python3"},
       std::string("zip -qr out.zip A && ") + kFlipFirstDirectorySignature, Outcome::kFails},
      {"SevenZipDeflated", {"7z"}, "7z a -tzip -bd out.zip A > /dev/null", Outcome::kSameFiles},
      {"SevenZipStored", {"7z"}, "7z a -tzip -mx0 -bd out.zip A > /dev/null", Outcome::kSameFiles},
      {"SevenZipEncrypted", {"7z"}, "7z a -tzip -psecret -bd out.zip A > /dev/null", Outcome::kFails},
      {"BsdtarDeflated", {"bsdtar"}, "bsdtar --format zip -cf out.zip A", Outcome::kSameFiles},
      {"BsdtarStored", {"bsdtar"}, "bsdtar --format zip --options zip:compression=store -cf out.zip A",
       Outcome::kSameFiles},
      {"BsdtarStreamed", {"bsdtar"}, "bsdtar --format zip -cf - A | cat > out.zip", Outcome::kSameFiles},
      {"PythonZipfile", {"python3"}, kPythonZip, Outcome::kSameFiles},
      {"PythonZipfileStreamed", {"python3"}, std::string(kPythonZip) + " - | cat > out.zip", Outcome::kSameFiles},
      {"Zip64RecordsEverywhere", {"python3"}, PythonZip64Records(true), Outcome::kSameFiles},
      {"Zip64CentralRecordsRealLocalSizes", {"python3"}, PythonZip64Records(false), Outcome::kSameFiles},
      {"ZipWithTheLongestComment", {"zip", "python3"}, std::string("zip -qr out.zip A && ") + kLongestComment,
       Outcome::kSameFiles},
      {"FileNameEndingInABackslash", {"python3"}, kPythonNameEndingInABackslash, Outcome::kFails},
      {"FileNameEndingInABackslashInAUnicodePathField", {"zip"},
       "printf x > 'A/\xc3\xa4\\' && zip -qr -UN=ignore out.zip A", Outcome::kFails},
  };
  return cases;
}

bool HasProgram(const std::string& program) {
  return fs::exists("/usr/bin/" + program) || fs::exists("/bin/" + program);
}

void PrintTo(const ForeignCase& c, std::ostream* out) { *out << c.name; }

class ForeignArchive : public testing::TestWithParam<ForeignCase> {};

TEST_P(ForeignArchive, UnpacksAsMadeOrFails) {
  const ForeignCase& c = GetParam();
  for (const std::string& program : c.programs) {
    if (!HasProgram(program)) GTEST_SKIP() << program << " is not installed (make test installs it)";
  }
  ToolWorkspace workspace;
  const fs::path source = workspace.root() / "source";
  for (const auto& [path, content] : kProfileFolder) testing_support::WriteFile(source / path, content);
  const ToolRun made =
      RunProgram("/bin/sh", {"-c", c.command}, source, {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8", "HOME=/nonexistent"});
  ASSERT_EQ(made.status, 0) << made.standardError;
  testing_support::WriteFile(workspace.package() / "P.lmf", MonitorFileAround(testing_support::ReadFile(source / "out.zip")));
  workspace.WritePackageInfo(R"(<r><profile name="P" src="P.lmf"/><model name="A" version="1" profile="P"/></r>)");

  const ToolRun run = workspace.CheckThenRun({"/ec", "/q"});
  Files staged = FilesWithContent(workspace.package() / "P");
  staged.erase("P.lmf.zip");
  switch (c.outcome) {
    case Outcome::kSameFiles:
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(Digest(staged), Digest(kProfileFolder));
      break;
    case Outcome::kStdinEntry:
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(Digest(staged), Digest({{"-", kProfileFolder.at("A/data.bin")}}));
      break;
    case Outcome::kFails:
      EXPECT_EQ(run.status, 255);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Producers, ForeignArchive, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<ForeignCase>& info) { return info.param.name; });

}  // namespace
}  // namespace app_testing
