#pragma once

// The one seam between the tool's logic and the machine it runs on. Every
// service of the host (files, folders, the product records, message boxes,
// the console) goes through this interface, so that the logic builds and runs
// without the real system and tests can record calls and force failures.
//
// Paths are passed as the logic forms them, with "\" or "/" as separators;
// the implementation maps them to the system's form right before each call.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A file open for reading as a buffered binary stream.
class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads up to `size` bytes. Returns the count read, 0 at the end of the
  // file, or -1 on a read error.
  virtual std::ptrdiff_t Read(void* buffer, std::size_t size) = 0;
  // Moves the reading position to `offset` bytes from the start.
  virtual bool Seek(std::uint64_t offset) = 0;
  // The file's length in bytes.
  virtual bool Size(std::uint64_t& size) = 0;
};

// A file open for writing. Closing happens on destruction as well; Close()
// reports whether everything written reached the file.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // Writes up to `size` bytes. On success returns true and sets `written` to
  // the count actually written, which may be less than `size`.
  virtual bool Write(const void* data, std::size_t size, std::size_t& written) = 0;
  virtual bool Close() = 0;
};

// An advisory lock held on a folder until destroyed.
class FolderLock {
 public:
  virtual ~FolderLock() = default;
};

enum class MessageIcon { kInformation, kError };

// What the Linux forms of a message box add after the message's own text: a
// pointer to the check after a failure, and a word when nothing was done.
enum class MessageNote {
  kNone,
  kSeeTheCheck,        // run lumora-monitor-file-check to learn why
  kNothingInstalled,   // no host product found in the records: nothing installed
  kOnlyUnpacked,       // an extract-only run: nothing installed, the staging folders stay
};

// The file in a locked folder that the lock is held on.
inline constexpr const char* kLockFileName = ".lumora-monitor-file-setting.lock";

// What a rename or an exchange of names did.
enum class MoveResult {
  kMoved,
  kUnsupported,  // the file system cannot exchange names (an exchange only)
  kImmovable,    // the file system cannot move that folder (a lower layer of an overlay)
  kFailed,       // anything else
};

// Why a step is about to fail, or what it decided: for a check that explains
// what a run would do. `code` is a stable name of the case, `object` the
// path, profile, entry or model it concerns, `detail` what else tells the
// cause (a system error text, the versions compared).
struct Explanation {
  std::string_view code;
  std::string object;
  std::string detail;
};

// The most one folder copy takes in: as much as one archive may unpack, and
// far beyond any profile.
inline constexpr std::uint64_t kCopyLimitBytes = std::uint64_t{16} << 20;

// Result code of a product-record query: 0 is success, anything else failure.
using QueryResult = unsigned;
inline constexpr QueryResult kQuerySuccess = 0;
inline constexpr QueryResult kQueryFailure = 1;

class Host {
 public:
  virtual ~Host() = default;

  // --- Start-up and console -------------------------------------------------
  // Sets the locale and opens the text converters. False when the tool
  // cannot start.
  virtual bool InitializeFramework() = 0;
  // Writes raw bytes to standard output (only the start-up failure text).
  virtual void WriteToStandardOutput(std::string_view text) = 0;
  // The user's language setting: the first non-empty of LC_ALL, LC_MESSAGES
  // and LANG, or "".
  virtual std::string LanguageSetting() = 0;

  // --- Product records ------------------------------------------------------
  // Asks the records of `productCode` for `property`. With `value` null only
  // tells whether the property can be answered. With a value buffer, the
  // answer must fit `capacity` characters including a terminator.
  virtual QueryResult QueryProductInfo(const std::string& productCode, const std::string& property,
                                       std::string* value, std::size_t capacity) = 0;

  // --- Files ----------------------------------------------------------------
  // Opens an existing regular file for reading; null when it cannot be
  // opened. Below the package folder and in a store, a file with more than
  // one name (a hard link) is refused as well.
  virtual std::unique_ptr<InputFile> OpenForReading(const std::string& path) = 0;
  // Creates a file for writing, replacing an existing one with an empty file
  // (never writing through a link, and below the package folder only over a
  // regular file with one name). A path that ends in a separator fails.
  // `buffered` selects a buffered stream (for many small writes) over direct
  // writes. Null when it cannot be created.
  virtual std::unique_ptr<OutputFile> CreateFile(const std::string& path, bool buffered) = 0;

  // --- Folders --------------------------------------------------------------
  // True when a file or folder of that name exists (a link counts as itself).
  virtual bool Exists(const std::string& path) = 0;
  // True when the path names a folder (a link to a folder does not count).
  virtual bool IsFolder(const std::string& path) = 0;
  // Creates one folder; fails when the name exists or the parent is missing.
  virtual bool MakeFolder(const std::string& path) = 0;
  // Creates a folder and its missing parents; true when it exists afterwards
  // as a folder. Each folder made takes the owner, group and permission bits
  // of the folder it is made in, whatever the process's umask (ownership
  // where the process may set it).
  virtual bool MakeFolders(const std::string& path) = 0;
  // Removes a folder with everything below it (or a single file), never
  // following links. Fails when the name does not exist.
  virtual bool RemoveTree(const std::string& path) = 0;
  // Copies the folder `source` with everything below it to the new folder
  // `destination`, whose parent must exist and whose name must not. Every
  // file and folder written is flushed to disk before it returns true. Only
  // regular files and folders are copied; anything else fails the copy.
  // What is written takes the owner, group and permission bits of the folder
  // `attributesFrom` (files without execute bits), whatever the process's
  // umask (ownership where the process may set it). Each file is taken as
  // it is when opened (a regular file, below the package folder one with a
  // single name); one that changes meanwhile, or a tree of more than
  // kCopyLimitBytes, fails the copy.
  virtual bool CopyTree(const std::string& source, const std::string& destination,
                        const std::string& attributesFrom) = 0;
  // Renames `from` to `to` (which must not exist) on the same file system.
  virtual MoveResult Rename(const std::string& from, const std::string& to) = 0;
  // Swaps two existing names atomically, where the file system can.
  virtual MoveResult Exchange(const std::string& first, const std::string& second) = 0;
  // The names in a folder, "." and ".." left out, in no particular order.
  // False when the folder cannot be read.
  virtual bool ListFolder(const std::string& path, std::vector<std::string>& names) = 0;
  // Flushes a folder's entries to disk.
  virtual bool SyncFolder(const std::string& path) = 0;
  // Removes everything in the folder `path`, keeping the folder, then flushes
  // it. Its entries are listed once and each is removed from the folder as
  // it was when listed, whatever its name stands for meanwhile.
  virtual bool EmptyFolder(const std::string& path);
  // Moves every entry of the folder `from` into the folder `into`, file by
  // file: a folder is made anew in `into` (or taken where a move cut short
  // made it) with the attributes of `into`, filled, then removed from
  // `from`; a folder itself is never renamed, since some file systems lose
  // a folder's contents when they rename it. No name in `into` is replaced.
  // `from` is left empty and `into` flushed. Listed once, as EmptyFolder.
  virtual bool MoveContents(const std::string& from, const std::string& into);
  // Whether `path` is a mark that only a run can have made: a regular file
  // with one name, owned by this process's user or root (or on a file system
  // that keeps no owners, where nothing tells).
  virtual bool IsRunMark(const std::string& path);
  // The absolute current directory without a trailing separator.
  virtual bool CurrentDirectory(std::string& path) = 0;
  // Takes an exclusive advisory lock on the folder `path`, waiting while
  // another process holds one, up to the host's bound. Only those who may
  // write the folder can hold it: the lock is on the file kLockFileName in
  // it, made by the first run and left there. Null only when the wait ran
  // out; a folder or lock file that cannot be opened, or a file system that
  // cannot lock, gives a lock that holds nothing, so the run goes on as it
  // would without locks. Released when the lock is destroyed (and by the
  // system when the process ends). A wait is announced on standard error
  // when that is a terminal, unless the run is quiet.
  virtual std::unique_ptr<FolderLock> LockFolder(const std::string& path) = 0;

  // --- Time and user --------------------------------------------------------
  // Whether the run is quiet (/q): then the host shows nothing of its own.
  virtual void SetQuiet(bool quiet) { (void)quiet; }
  // The pause after each successful write during zip extraction.
  virtual void WritePause() = 0;
  // Shows a modal message and waits until the user has dismissed it. The
  // note's text follows the message's own (in the user's language).
  virtual void ShowMessage(const std::string& caption, const std::string& text, MessageIcon icon,
                           MessageNote note) = 0;

  // --- Explanations ---------------------------------------------------------
  // Takes what the logic says about its decisions. The tool says nothing, so
  // its hosts leave this empty; the check's host reports it.
  virtual void Explain(const Explanation& explanation) { (void)explanation; }

  // --- The run's own account -------------------------------------------------
  // Writes one record (a single line) to the system log under the tool's
  // name, as an error where `failure` is set. Never shown on the terminal,
  // and silently dropped where the system keeps no log. A host that only
  // judges a run (the dry run) writes nothing.
  virtual void WriteSystemLog(bool failure, std::string_view record) {
    (void)failure;
    (void)record;
  }
};

}  // namespace platform
