// The file layer: maps the data paths the game writes (backslashes, any letter
// case, relative to the data directories) onto the data roots on disk.
//
// - Roots are searched in the order they were added; the first root holding the
//   file wins. Writing always goes to the first writable root.
// - "\" becomes "/"; a path component that does not exist with its exact case is
//   matched case-insensitively against the directory's entries.
// - No path leaves its root: ".." that climbs above the root, and absolute paths
//   that lie outside every root, are refused with a warning (VBaseLog).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Base/VString.h"

class IVFileInStream;
class IVFileOutStream;

class VBASE_IMPEXP VFileAccessManager {
 public:
  static VFileAccessManager& GetInstance();

  // Adds a root (a directory on disk, made absolute); false when it does not exist.
  bool AddDataRoot(const char* diskDir, bool bWritable = true);
  bool RemoveDataRoot(const char* diskDir);
  void ClearDataRoots();
  int GetDataRootCount() const { return (int)m_Roots.size(); }
  const char* GetDataRoot(int i) const { return m_Roots[(size_t)i].m_sPath.AsChar(); }

  // Disk path of an existing file (or directory) for a data path; false when no
  // root holds it or the path is refused.
  bool ResolvePath(const char* path, VString& diskPath);
  bool Exists(const char* path);

  // Opens an existing file; null when it is missing or the path is refused. Only a
  // plain file is opened: a FIFO, device or folder of the name is never waited on.
  IVFileInStream* Open(const char* path);

  // The largest file that is read whole: 256 MiB. Every read of a whole file (the
  // ReadAll and ReadWhole functions, ReadDiskFile, the chunk file, the archive, the XML
  // loaders, scene files, shader libraries) refuses a larger file, with the warning
  // "File '<name>' is not read: its <size> bytes are more than the <bound> a file read
  // whole may have"; a buffer that cannot be had gives "File '<name>' is not read: no
  // memory for its <size> bytes". No exception leaves a reader.
  static constexpr int64_t MAX_FILE_READ_SIZE = (int64_t)256 << 20;

  // Reads a whole file; false when it is missing, unreadable, too large or refused.
  bool ReadAll(const char* path, std::vector<uint8_t>& bytes);
  // The same into a text (terminated after the last byte read).
  bool ReadAll(const char* path, std::string& text);
  // The same into a buffer of size + 1 bytes, terminated after the last byte read and
  // not filled before the read (a large file is written once); empty on failure.
  bool ReadAll(const char* path, std::unique_ptr<char[]>& data, size_t& size);
  // Reads the whole file of a stream that was just opened (its GetSize bytes), with the
  // bound above; the stream stays open. Empty on failure.
  static bool ReadWhole(IVFileInStream* pIn, std::vector<uint8_t>& bytes);
  static bool ReadWhole(IVFileInStream* pIn, std::string& text);
  // Reads a whole file named by its path on disk, outside the data roots (for a file
  // a host names itself): a plain file only, opened without waiting, with the bound
  // above. False when it is missing, not a plain file, too large or unreadable.
  static bool ReadDiskFile(const char* diskPath, std::string& text);

  // Creates a file in the first writable root, creating missing directories below the
  // root; an existing file or directory whose name differs only in letter case is
  // reused. The file is written as VDiskFileOutStream writes new files: under a fresh
  // temporary name, taking its name (and replacing an earlier file) at Close(). Null on
  // failure (warning "Cannot create '<path>'"), also when the earlier file of the name
  // is read-only (VDiskFileOutStream::CreateIn).
  IVFileOutStream* Create(const char* path);
  // Where Create would write the file on disk, with the missing directories below the
  // root made (the file itself is not touched); false (warning written) when the path
  // is refused or no writable root holds it. The path is checked before any folder is
  // made, and the folders are made one by one from the root without following a link
  // (a linked folder that stays inside the root is taken where it leads). A file whose
  // path on disk would be PATH_MAX bytes or longer could not be found again by its
  // path: it is refused ("Cannot create '<path>': its path on disk is longer than ...").
  bool ResolveCreatePath(const char* path, VString& diskPath);
  bool WriteAll(const char* path, const void* data, size_t size);

  // Deletes a file found through the roots (only regular files).
  bool Remove(const char* path);

  // While a scope is open, the answers of ResolvePath, Exists and Open's lookup
  // are kept by path text: a loader that looks up the same file thousands of
  // times (every entity of a batch names the same model) asks the disk once.
  // The answers are dropped when the last scope closes and whenever the roots
  // change or a file is created or removed through the manager. Refusals are
  // never kept: each is logged again.
  class VBASE_IMPEXP LookupCacheScope {
   public:
    LookupCacheScope();
    ~LookupCacheScope();
    LookupCacheScope(const LookupCacheScope&) = delete;
    LookupCacheScope& operator=(const LookupCacheScope&) = delete;
  };

 private:
  VFileAccessManager() = default;

  struct Root {
    VString m_sPath;  // absolute, normalised, no trailing separator
    bool m_bWritable;
  };

  // The path below the root: "" on refusal (warning written). For absolute input
  // the matching root is returned in *pOnlyRoot, else -1 (any root).
  bool MapToRelative(const char* path, VString& rel, int* pOnlyRoot);
  // Walks rel below root, fixing the letter case of existing components. Returns
  // how many leading components exist; 'out' holds the fixed path (the rest as given).
  static size_t FixCase(const VString& root, const VString& rel, VString& out, bool* pComplete);
  static bool StaysInside(const VString& root, const VString& diskPath);
  // Whether the part of the path that exists already stays inside the root.
  static bool ExistingPartStaysInside(const VString& root, const VString& diskPath);
  // The size of a stream's file when it may be read whole (warning written when not).
  static bool WholeFileSize(IVFileInStream* pIn, size_t& size);
  // Checks a path to create, makes its missing folders and opens the last one (dirFd,
  // to be closed by the caller); name is the file's name in it, diskPath the whole path.
  bool OpenCreateFolder(const char* path, int& dirFd, std::string& name, VString& diskPath);
  void ForgetLookups() {
    m_LookupCache.clear();
    m_pLastKept = nullptr;
  }

  struct Lookup {
    bool m_bFound;
    VString m_sDiskPath;
  };

  // Kept answers are found by the caller's text itself (no copy of it for the look-up).
  struct PathHash {
    typedef void is_transparent;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  // The kept answer for a path while a scope is open; null when there is none.
  const Lookup* FindKeptLookup(const char* path) const;

  std::vector<Root> m_Roots;
  int m_iLookupScopes = 0;
  std::unordered_map<std::string, Lookup, PathHash, std::equal_to<>> m_LookupCache;
  // The kept answer found last (loaders ask for one path many times in a row); entries
  // stay where they are until the answers are dropped.
  mutable const std::pair<const std::string, Lookup>* m_pLastKept = nullptr;
};
