/*
 * Maps each line code to its kind, an English text and a remedy, then turns a report line into
 * words a person reads. The texts sit in one lazily built table that every function here reads:
 * KindOf, which ReportBuilder uses to sort lines into info, note or problem; LineText and
 * LineRemedy, which fill a line's fields into the translated pattern; and AllTexts, which lists
 * every English string that may be handed to gettext. Filling wraps each value and each backquoted
 * span in the keep-together marks, and the `marked` argument decides whether those marks stay in
 * the result or the text goes through Unmarked.
 */
#include "tools/check/Texts.h"

#include "tools/check/Wrap.h"

#include <libintl.h>

#include <iterator>
#include <map>
#include <string_view>

namespace check {
namespace {

// One row of the table: the kind, text and remedy for a single code.
struct CodeText {
  // The kind a line with this code starts with; ReportBuilder can still turn a problem into a note
  // when its step ends with success.
  LineKind kind;
  // Fill also knows {profile}, {monitorFile} and {package}; a placeholder with any other name is
  // copied as it stands, braces included.
  const char* text;    // {object}, {detail}, {0} {1} {2} (the detail's words) are filled in
  // When this is nullptr, LineRemedy returns an empty string, so the line gets no remedy.
  const char* remedy;  // nullptr where there is nothing to do
};

// Equal to nullptr, so LineRemedy gives nothing for the codes that use it, just as for codes that
// have no remedy at all.
const char* const kSeeAbove = nullptr;
// Shared by several store failures. Each table row that uses it adds it to AllTexts again, so the
// list holds it more than once.
const char* const kStoreAccess =
    "Run it as a user who may write the store, usually with sudo; check what the store folder belongs to with `ls -ld`.";
// Needs {profile}, {package} and {monitorFile}. ReportBuilder::Add fills the profile and monitor
// file only for entry-, archive- and monitor-file- codes, or by looking up the line's profile, so
// for other codes these can come out empty. Values inside the backquoted span are not marked a
// second time.
const char* const kMakeArchiveAgain = "Make the archive of {profile} again and wrap it into its monitor file: in the folder that holds the model folders of {profile}, `rm -f ../new-archive.zip && zip -r ../new-archive.zip .`, then `wrap-monitor-file ../new-archive.zip '{package}/{monitorFile}'`.";

// A function-local static, so it is built once on first use and that first build is thread-safe.
// std::less<> lets find take a std::string_view, which is how KindOf looks a code up without
// building a string.
const std::map<std::string, CodeText, std::less<>>& Table() {
  // Each code appears once as a key. A code missing from the table still renders: KindOf gives
  // kInfo and LineText falls back to the bare code.
  static const std::map<std::string, CodeText, std::less<>> table = {
      // The package description and the staging folders.
      {"description-unreadable",
       {LineKind::kProblem, "The package description {object} cannot be read.",
        "Make {object} a plain file of the package folder that this user may read."}},
      {"profile-name-refused",
       {LineKind::kProblem, "The profile name \"{object}\" is absolute or has a \"..\" part.",
        "Give each profile the name of a folder inside the package folder."}},
      {"staging-folder-made", {LineKind::kInfo, "Makes the staging folder {object}.", nullptr}},
      {"staging-folder-not-made",
       {LineKind::kProblem, "The staging folder {object} cannot be made.",
        "The run makes its staging folders in the package folder: let this user write it, or copy the package to a folder of your own and run it there."}},
      {"staging-folder-not-removed",
       {LineKind::kProblem, "The staging folder {object} cannot be removed.", "Remove it by hand before the next run."}},
      {"current-directory-unknown",
       {LineKind::kProblem, "The current folder cannot be told.", "Run it from a folder that exists and that you may enter."}},
      // The monitor files.
      {"monitor-file-path-refused",
       {LineKind::kProblem, "The monitor file path \"{object}\" is absolute or has a \"..\" part.",
        "Keep the monitor files in the package folder and name them by paths relative to it."}},
      {"monitor-file-unreadable",
       {LineKind::kProblem, "The monitor file {object} cannot be read.",
        "Make {object} a plain file in the package folder itself that this user may read: not a symbolic link, not a second name (hard link) of another file."}},
      {"monitor-file-header-short",
       {LineKind::kProblem, "The monitor file {object} is shorter than its 25-byte header.",
        "Make it again with wrap-monitor-file."}},
      {"monitor-file-shorter-than-stated",
       {LineKind::kProblem, "The monitor file {object} states an archive of {0} bytes but holds only {1}.",
        "The file was cut short: copy or download it again."}},
      {"monitor-file-checksum-wrong",
       {LineKind::kProblem, "The checksum of the monitor file {object} does not match: stored {1}, computed {2}.",
        "The file changed after it was made: copy it again, or make it again with wrap-monitor-file."}},
      {"profile-staging", {LineKind::kInfo, "Stages the profile {detail} from its monitor file {object}.", nullptr}},
      {"monitor-file-checked",
       {LineKind::kInfo, "Monitor file {object}: an archive of {0} bytes, checksum {1} as stored.", nullptr}},
      {"archive-copy-not-made",
       {LineKind::kProblem, "The archive copy {object} cannot be written.",
        "A monitor file in a subfolder needs a profile that makes that subfolder in its staging folder "
        "first; otherwise keep it at the top of the package folder."}},
      {"archive-copy-not-written",
       {LineKind::kProblem, "The archive copy {object} cannot be written completely.",
        "Make room on the package folder's file system."}},
      {"archive-not-unpacked", {LineKind::kProblem, "The archive of {object} cannot be unpacked into {detail}.", kSeeAbove}},
      // The archives.
      {"archive-unreadable",
       {LineKind::kProblem, "The monitor file {object} does not hold a zip archive that can be read.", kMakeArchiveAgain}},
      {"unpack-bound-reached",
       {LineKind::kProblem,
        "The run stops at {object}: it would write more than the 32 MiB a run may write into its staging folders "
        "(each file and folder counted as 4 KiB at least, each copy of an archive as 64 KiB).",
        "A package holds a few profiles, each with a few small files: leave out what does not belong."}},
      {"archive-empty", {LineKind::kNote, "The archive in {object} has no entries.", nullptr}},
      {"archive-entries-unreachable",
       {LineKind::kProblem, "The archive in {object} announces entries that cannot be reached: its central directory is damaged.",
        kMakeArchiveAgain}},
      {"archive-too-large",
       {LineKind::kProblem, "The archive in {object} announces more than 862 entries or more than 16 MiB of unpacked data, or more than is left of the 32 MiB a run may write into its staging folders.",
        "A monitor file holds a few small files per model: leave out what does not belong."}},
      {"entry-record-unreadable", {LineKind::kProblem, "An entry record of {object} cannot be read.", kMakeArchiveAgain}},
      {"entry-encrypted",
       {LineKind::kProblem, "The entry {object} is encrypted.", "Zip the model folders of {profile} again without a password and wrap them into its monitor file: in the folder that holds them, `rm -f ../new-archive.zip && zip -r ../new-archive.zip .`, then `wrap-monitor-file ../new-archive.zip '{package}/{monitorFile}'`."}},
      {"entry-unreadable", {LineKind::kProblem, "The entry {object} cannot be opened.", kMakeArchiveAgain}},
      {"entry-local-header-damaged",
       {LineKind::kProblem,
        "The entry {object} cannot be opened: its local header does not match its central directory record.",
        kMakeArchiveAgain}},
      {"entry-method-unsupported",
       {LineKind::kProblem, "The entry {object} is compressed with method {detail}, neither stored (0) nor deflated (8).",
        "Zip it with deflate or without compression (`zip -Z deflate`, `7z -mm=Deflate`)."}},
      {"entry-name-too-long",
       {LineKind::kProblem, "The entry name {object} is 260 bytes or longer.", "Shorten the folder and file names."}},
      {"entry-name-refused",
       {LineKind::kProblem, "The entry name {object} is absolute or has a \"..\" part.",
        "Zip the model folders from inside the profile folder, with relative names."}},
      {"entry-unpacked", {LineKind::kInfo, "Unpacks {object}.", nullptr}},
      {"entry-filtered-out",
       {LineKind::kInfo, "Leaves out {object}: for Tessaro Hub only CALDEF.xml and CAP.xml are unpacked.", nullptr}},
      {"entry-file-not-made",
       {LineKind::kProblem, "The file for the entry {object} cannot be made.",
        "Another entry may stand where its folder belongs: check the entry names (`unzip -l`)."}},
      {"entry-read-failed", {LineKind::kProblem, "The data of the entry {object} cannot be read.", kMakeArchiveAgain}},
      {"entry-write-failed",
       {LineKind::kProblem, "Writing the entry {object} failed.", "Make room on the package folder's file system."}},
      {"entry-damaged",
       {LineKind::kProblem, "The entry {object} is damaged: its data do not match their checksum or their recorded size of {0} "
        "bytes ({1} bytes read).",
        kMakeArchiveAgain}},
      // Selection.
      {"model-selected", {LineKind::kInfo, "Model {object}: catalogue version {0}, installed version {1}: selected.", nullptr}},
      {"model-up-to-date",
       {LineKind::kInfo, "Model {object}: catalogue version {0}, installed version {1}: up to date, left alone.", nullptr}},
      {"model-reinstalled-every-run",
       {LineKind::kNote, "Model {object}: its montype.xml gives ProfileVersion {1}, below the catalogue version {0}, so every "
        "later run installs it again.",
        "Raise ProfileVersion to {0} in the package's own {object}/montype.xml (the one in the monitor file of "
        "{profile}, not the installed copy in the store), then make that monitor file again: in the folder that "
        "holds the model folders of {profile}, `rm -f ../new-archive.zip && zip -r ../new-archive.zip .`, then "
        "`wrap-monitor-file ../new-archive.zip '{package}/{monitorFile}'`."}},
      {"model-reinstalled-every-run-second",
       {LineKind::kNote,
        "Model {object}: the Tessaro Hub run installs only its CALDEF.xml and CAP.xml, so its store holds no "
        "montype.xml and every run installs the model again, with the same files.",
        nullptr}},
      // Installation.
      {"model-incompatible",
       {LineKind::kNote, "Model {object}: supports {0}, the installed product is {1}: listed as incompatible, not installed.",
        nullptr}},
      {"install-location-missing",
       {LineKind::kProblem, "The records of {object} give no install location.",
        "Repair the product's record file: it needs a line InstallLocation=<folder>."}},
      {"model-name-refused",
       {LineKind::kProblem, "The model name \"{object}\" is not a single folder name, or has the form of the tool's transient "
        "names.",
        "Name each model by its folder name."}},
      {"model-profile-refused",
       {LineKind::kProblem, "The model {object} names the profile \"{detail}\", which is not one of the package's staging folders.",
        "Give the model the name of a profile element of the package description."}},
      {"model-not-staged",
       {LineKind::kProblem, "The monitor file of the profile {detail} has no folder {object} at its top.",
        "Zip the model folders of {detail} from inside the folder that holds them, so that every entry name "
        "begins with a model name (HQ270P/CAP.xml, not HQ-Pro/HQ270P/CAP.xml), and wrap them into its monitor file: "
        "in that folder, `rm -f ../new-archive.zip && zip -r ../new-archive.zip .`, then "
        "`wrap-monitor-file ../new-archive.zip '{package}/{monitorFile}'`."}},
      {"model-not-installed", {LineKind::kProblem, "The model {object} cannot be installed.", kSeeAbove}},
      {"store-lock-not-taken", {LineKind::kProblem, "Another run holds the store {object}.", "Wait for it to end."}},
      {"store-folder-not-made", {LineKind::kProblem, "The store folder {object} cannot be made.", kStoreAccess}},
      {"leftover-found",
       {LineKind::kNote, "A leftover of an interrupted run is in the store: {object}. The run clears it first.", nullptr}},
      {"leftover-stays", {LineKind::kProblem, "The leftover {object} cannot be cleared.", kStoreAccess}},
      {"model-folder-not-a-folder",
       {LineKind::kProblem, "{object} stands in the store but is not a folder.", "Remove it or move it away."}},
      {"model-not-copied",
       {LineKind::kProblem, "The model {detail} cannot be copied into the store {object}.",
        "Run it as a user who may write {object}, usually with sudo (`ls -ld` shows whose it is)."}},
      {"model-not-swapped", {LineKind::kProblem, "The new copy cannot be put in the place of {object}.", kStoreAccess}},
      {"store-not-synced",
       {LineKind::kProblem, "The store folder {object} cannot be flushed to disk.", "Check the store's file system."}},
      {"old-folder-stays",
       {LineKind::kNote, "The replaced folder {object} cannot be removed; the next run clears it.", nullptr}},
      {"model-installed-new", {LineKind::kInfo, "Installs the model {detail} as the new folder {object}.", nullptr}},
      {"model-replaced", {LineKind::kInfo, "Replaces {object} with the package's model {detail}.", nullptr}},
      {"model-replaced-by-renames",
       {LineKind::kInfo,
        "The store's file system cannot exchange two names: {object} is moved aside, then the new copy in.",
        nullptr}},
      {"model-replaced-by-content",
       {LineKind::kNote,
        "The store's file system cannot move {object} (it lies in a lower layer of an overlay, or the file "
        "system empties a folder it renames): its contents are replaced instead, once the complete new copy stands "
        "ready beside it.",
        nullptr}},
      {"model-placed-by-content",
       {LineKind::kNote,
        "The store's file system cannot move the new copy of {object} into place: the folder is made there and "
        "filled file by file, once the complete new copy stands ready beside it.",
        nullptr}},
      {"leftover-mark-foreign",
       {LineKind::kProblem,
        "{object} has the name of a mark of an interrupted replacement, but neither this user nor root made it: "
        "it is left alone, and model {detail} is not installed while it stands.",
        "Find out who put it there (`ls -l`), then remove it by hand: `rm -r -- '{object}'`"}},
      {"run-in-progress",
       {LineKind::kProblem,
        "A run of the tool was working in {object} while the check looked, and kept on past the check's waits.",
        "Run the check again once that run has ended."}},
      {"attribute-refuses",
       {LineKind::kProblem,
        "{object} is marked {detail} (a file attribute): the system refuses to change or remove it, even for root.",
        "If the run is to change it, take the attribute away as root: `chattr -i -a '{object}'` (`lsattr -d` shows "
        "it; `chattr -R -i -a` for a model folder whose contents are marked too); set it again afterwards where it "
        "was meant."}},
      {"mount-point",
       {LineKind::kProblem, "{object} is a mount point: the system neither moves nor removes it.",
        "Unmount it (`umount '{object}'`) and mount what it holds elsewhere, or leave this host out."}},
      {"read-only-mount",
       {LineKind::kProblem, "{object} lies on a file system mounted read-only.",
        "Mount that file system for writing (`findmnt -T '{object}'` names it; `mount -o remount,rw` on its mount "
        "point), or leave this host out."}},
      {"store-link-refused",
       {LineKind::kProblem,
        "{object} is reached through a symbolic link that someone other than this user or root may have put "
        "there: the run does not follow it.",
        "Replace the link with the folder itself, or make it a link of root's in a folder only root may change."}},
      {"description-missing",
       {LineKind::kProblem, "There is no package description {object} here.",
        "Run it in the package folder: the folder that holds LumoraMonitorFileInfo.xml and the monitor files."}},
      {"description-not-well-formed",
       {LineKind::kProblem, "The package description {object} is not well-formed XML ({detail}).",
        "Correct the XML of {object} at the line the parser's words name, closing the element they name "
        "where it was left open."}},
      {"description-not-utf8",
       {LineKind::kProblem, "The package description {object} is not UTF-8 and declares no other encoding; it reads as {detail}.",
        "Declare the encoding in its first line: `<?xml version=\"1.0\" encoding=\"{detail}\"?>` (or save it as UTF-8)."}},
      {"staging-folder-left",
       {LineKind::kProblem, "The staging folder {object} is left from an earlier run (one that was interrupted, or one with /ec or /ep).",
        "Remove it in the package folder: `rm -r -- '{object}'`"}},
      {"monitor-file-missing",
       {LineKind::kProblem, "The monitor file {object} is not in the package folder.",
        "Put {object} into the package folder, or correct the src attribute of its profile in LumoraMonitorFileInfo.xml."}},
      {"monitor-file-not-a-monitor-file",
       {LineKind::kProblem, "{object} is not a monitor file: no zip archive follows its first 25 bytes.",
        "Name in the profile's src attribute a monitor file that wrap-monitor-file made from the profile's zip archive."}},
      {"records-folder-absent",
       {LineKind::kNote, "The records folder {object} does not exist: no host product has registered itself there.",
        "Install the host product, or, if its records are kept elsewhere, set LUMORA_PRODUCT_RECORDS to that folder."}},
      {"record-not-taken",
       {LineKind::kNote, "{object} is not read as the record of {detail}: it has no line InstalledProductName=...",
        "Add the line `InstalledProductName=<product name>` to it, as the product's installer writes it."}},
      {"record-not-a-file",
       {LineKind::kNote, "{object} is not read as the record of {detail}: it is not a regular file of at most 64 KiB.",
        "Put the record file that the product's installer writes in its place."}},
      {"install-location-absent",
       {LineKind::kNote, "The install location {object} of {detail} does not exist: a run installs nothing there.",
        "Correct InstallLocation in the record of {detail} to the folder the product is installed in."}},
      {"store-location-missing",
       {LineKind::kProblem,
        "The install location {object} of {detail} does not exist: the run makes no store there, and fails at the "
        "first model it would install.",
        "Correct InstallLocation in the record of {detail} to the folder the product is installed in."}},
      {"access-store-to-make",
       {LineKind::kInfo, "The store {object} does not exist yet; this user may make it in {detail}.",
        nullptr}},
      {"access-store-to-make-denied",
       {LineKind::kNote, "The store {object} does not exist yet, and this user may not make it in {detail}.",
        "Run it as a user who may write {detail}, usually with sudo."}},
      {"model-profile-after",
       {LineKind::kInfo, "Model {object}: the store holds ProfileVersion {detail} afterwards.",
        nullptr}},
      // Around the runs.
      {"lock-held",
       {LineKind::kProblem, "Another run held {object} for the whole wait of ten minutes.",
        "Let the other run end (or end it), then run again."}},
      {"no-product",
       {LineKind::kNote, "No host product is installed as far as the tool can tell: a run would do nothing and report success.",
        "Check the records folder and the record files named in this section."}},
      {"records-folder-missing",
       {LineKind::kNote, "LUMORA_PRODUCT_RECORDS names the records folder {object}, which does not exist.",
        "Set LUMORA_PRODUCT_RECORDS to the folder that holds the product records, or unset it to use /var/lib/lumora/product-records."}},
      {"record-read", {LineKind::kInfo, "{detail}: record {object}.", nullptr}},
      {"record-missing", {LineKind::kInfo, "{detail} is not installed: there is no record file {object}.", nullptr}},
      {"record-near-miss",
       {LineKind::kNote, "{object} looks like a product record, but the tool reads only {detail}.",
        "Rename it to that name: the product code in upper case, as written there."}},
      {"record-spaced",
       {LineKind::kNote, "{object}: the line \"{detail}\" has blanks around \"=\", so the tool does not read it.",
        "Write each line as Property=Value, without blanks around \"=\"."}},
      {"record-without-location",
       {LineKind::kNote, "{object}: the record gives no InstallLocation.",
        "Add a line InstallLocation=<folder> to the record."}},
      {"access-package", {LineKind::kInfo, "This user may write the package folder {object}.", nullptr}},
      {"access-package-denied",
       {LineKind::kNote, "This user may not write the package folder {object}: {detail}.",
        "The run makes its staging folders there: copy the package to a folder of your own, or run it as "
        "the folder's owner."}},
      {"access-store", {LineKind::kInfo, "This user may write the store {object}.", nullptr}},
      {"access-store-denied",
       {LineKind::kNote, "This user may not write the store {object}: {detail}.", kStoreAccess}},
      {"access-refused-by-system",
       {LineKind::kNote, "The system refuses changes in {object}: {detail}.",
        "Neither sudo nor the folder's owner changes that: a read-only mount does (`findmnt -T '{object}'`), or an "
        "immutable or append-only attribute (`lsattr -d '{object}'`)."}},
      {"startup-failed",
       {LineKind::kProblem, "The tool could not start: the text converters of the locale cannot be opened.",
        "Run it under a locale whose character set the system can convert (for example C.UTF-8)."}},
  };
  return table;
}

// Splits the detail at each single space and keeps the empty words that runs of spaces leave.
// Example: "12 34" gives "12" and "34"; "" gives one empty word; "a " gives "a" and "". The result
// therefore always holds at least one word.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  // Using <= keeps a trailing empty word. The loop stops once start has moved past the last
  // separator, to size plus one.
  while (start <= text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    // When end is npos, end is set to text.size() first, so the last word runs to the end of the
    // text.
    words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// `pattern` with its placeholders filled in; each value, and each span the
// pattern sets in backquotes, between the marks of a span not to fold.
std::string Fill(const std::string& pattern, const Line& line) {
  // These are the words that {0} to {9} pick, counted from zero.
  const std::vector<std::string> words = Words(line.detail);
  std::string out;
  // True between a pattern's opening and closing backquote.
  bool quoted = false;
  // Outside a span, a value gets its own pair of marks. Inside a span, the marks already written
  // around the span cover it, so marks are never nested.
  const auto value = [&out, &quoted](const std::string& text) {
    out += quoted ? text : std::string(1, kKeepTogether) + text + kKeepTogetherEnd;
  };
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // The backquote itself is never copied: it becomes an opening or closing mark. A pattern with
    // an odd number of backquotes leaves its last span open to the end of the text.
    if (pattern[i] == '`') {
      quoted = !quoted;
      out += quoted ? kKeepTogether : kKeepTogetherEnd;
      continue;
    }
    // A '{' with no '}' after it is not a placeholder and is copied as a plain character further
    // down.
    if (pattern[i] == '{') {
      const std::size_t close = pattern.find('}', i);
      if (close != std::string::npos) {
        const std::string name = pattern.substr(i + 1, close - i - 1);
        if (name == "object") {
          value(line.object);
        } else if (name == "profile") {
          value(line.profile);
        } else if (name == "monitorFile") {
          value(line.monitorFile);
        } else if (name == "package") {
          value(line.packageFolder);
        } else if (name == "detail") {
          value(line.detail);
        } else if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
          const std::size_t index = static_cast<std::size_t>(name[0] - '0');
          // An index past the last word gives an empty value, which is still wrapped in marks.
          const std::string word = index < words.size() ? words[index] : "";
          // A word of "-" stands for none and is replaced by the translated word::kNone. Example:
          // model-selected with detail "3 -" gives {0} = "3" and {1} = the translated none word.
          value(word == "-" ? Translated(word::kNone) : word);
        } else {
          // An unknown name is copied with its braces, so a translation that uses a name Fill does
          // not know shows it unchanged.
          out += pattern.substr(i, close - i + 1);
        }
        // The loop's ++i then steps past the closing brace.
        i = close;
        continue;
      }
    }
    // Every other byte is copied one by one, so multi-byte UTF-8 sequences in translated patterns
    // pass through intact.
    out += pattern[i];
  }
  return out;
}

}  // namespace

// Codes missing from the table count as kInfo. ReportBuilder::Add calls this again after Refine
// has renamed a code, so the new code's kind applies.
LineKind KindOf(std::string_view code) {
  const auto found = Table().find(code);
  // Table() returns the same static map each time, so comparing against its end() is valid.
  return found == Table().end() ? LineKind::kInfo : found->second.kind;
}

// dgettext returns the English text itself when the domain has no translation for it, so an
// untranslated run shows the table's own words. The result is copied into a std::string.
std::string Translated(const char* english) { return dgettext(kTextDomain, english); }

// Looks up the code, fills the translated text and appends the host's cause. The result keeps or
// drops the keep-together marks depending on `marked`.
std::string LineText(const Line& line, bool marked) {
  const auto found = Table().find(line.code);
  // Fallback for a code with no table entry: "code: object" plus " detail" when there is one. It
  // has no marks, so `marked` does not affect it.
  if (found == Table().end()) return line.code + ": " + line.object + (line.detail.empty() ? "" : " " + line.detail);
  std::string text = Fill(Translated(found->second.text), line);
  // The cause is appended after filling, as it stands and outside any marks. Refine clears the
  // cause for codes whose text already says why.
  if (!line.cause.empty()) text += " (" + line.cause + ")";
  // With marked false, the filled text goes through Unmarked before it is returned.
  return marked ? text : Unmarked(text);
}

// Mirrors LineText for the remedy, but with no fallback for unknown codes.
std::string LineRemedy(const Line& line, bool marked) {
  const auto found = Table().find(line.code);
  // Empty for an unknown code, for a nullptr remedy, or when ReportBuilder set causedAbove because
  // an attribute, read-only mount or mount-point problem came earlier in the same list. Such a
  // line defers to that problem's remedy.
  if (found == Table().end() || found->second.remedy == nullptr || line.causedAbove) return "";
  // The remedy is filled from the same line as its text, so both use the same profile, monitor
  // file and package folder.
  const std::string remedy = Fill(Translated(found->second.remedy), line);
  return marked ? remedy : Unmarked(remedy);
}

// Every English string that Translated may be asked for, in this order: the words, the step names,
// the causes the host and the parser give, then each table row's text and remedy in key order.
// Duplicates are kept.
std::vector<std::string> AllTexts() {
  // The causes the host and the parser give.
  static const char* const kCauses[] = {
      "already exists", "the folder it belongs in does not exist", "not a regular file",
      "the file has more than one name (a hard link)", "exists and is not a plain file with one name",
      "exists and is not a folder", "not a folder",
      "a \"..\" part leads above the package folder", "cannot be opened", "larger than 16 MiB",
      "the file cannot be read", "its text does not convert from the encoding it declares",
      "an attribute value grows beyond the limit through its entities", "not well-formed XML",
      "not a copy the tool makes", "not a file below the package folder",
      "not UTF-8, and it declares no other encoding", "a file name cannot end in a separator"};
  // Built from the whole range of each array, so a word added to word::kAll or word::kSteps is
  // listed with no change here.
  std::vector<std::string> texts(std::begin(word::kAll), std::end(word::kAll));
  texts.insert(texts.end(), std::begin(word::kSteps), std::end(word::kSteps));
  texts.insert(texts.end(), std::begin(kCauses), std::end(kCauses));
  // Rows with a nullptr remedy add only their text.
  for (const auto& [code, text] : Table()) {
    texts.emplace_back(text.text);
    if (text.remedy != nullptr) texts.emplace_back(text.remedy);
  }
  return texts;
}

}  // namespace check
