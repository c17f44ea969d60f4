/*
 * Turns the paths callers give into real disk files below a list of data roots, and reads, creates
 * and removes files there. A lookup first reduces the path to one relative to a root, then walks
 * the roots in the order they were added, matching names without regard to case and checking
 * through the real path that no link leads out. Reading takes the first root that has the file;
 * creating takes the first writable root and opens its folders one by one before a stream is made
 * in the last. Lookup answers are kept only while a LookupCacheScope lives and only off worker
 * threads, so whatever changes the roots or the files has to forget them.
 */
#include "Base/VFileAccessManager.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "Base/VBaseLog.h"
#include "Base/VDiskFileInStream.h"
#include "Base/VDiskFileOutStream.h"
#include "Base/VPathHelper.h"
#include "Base/VThreadedTask.h"

namespace {
// Empty parts are dropped, so leading, doubled and trailing slashes do no harm: "/a//b/" gives "a"
// and "b". OpenCreateFolder() and OpenBelowRoot() rely on this when they cut the root off a path
// and a slash is left in front.
std::vector<std::string> SplitComponents(const std::string& rel) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < rel.size()) {
    size_t j = rel.find('/', i);
    if (j == std::string::npos) j = rel.size();
    if (j > i) parts.push_back(rel.substr(i, j - i));
    i = j + 1;
  }
  return parts;
}

bool IsDir(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Follows links, so a link whose target is missing counts as not existing.
bool ExistsOnDisk(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

// A case-insensitive match for name in dir; the alphabetically first one when several.
bool FindNoCase(const std::string& dir, const std::string& name, std::string& found) {
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  std::vector<std::string> matches;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, name.c_str()) == 0) matches.push_back(e->d_name);
  }
  closedir(d);
  if (matches.empty()) return false;
  // readdir() promises no order, so sorting makes the choice repeatable. The comparison is by
  // bytes: of "readme" and "Readme" the second wins, as capitals come first in ASCII.
  std::sort(matches.begin(), matches.end());
  found = matches.front();
  return true;
}

// Needs the whole path to exist. On failure out keeps its earlier value, which RemoveDataRoot()
// depends on.
bool RealPath(const std::string& p, std::string& out) {
  char buf[PATH_MAX];
  if (!realpath(p.c_str(), buf)) return false;
  out = buf;
  return true;
}

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Opens a folder given by its real path below the root, one folder at a time from the
// root with no link followed; -1 when any of them is missing or is a link.
int OpenBelowRoot(const std::string& root, const std::string& real) {
  // The caller has already checked that real lies inside root, so cutting off root.size()
  // characters leaves the part below it. A real path equal to the root gives the root's own
  // descriptor. The caller closes the result.
  int fd = open(root.c_str(), kDirFlags | O_NOFOLLOW);
  if (fd < 0 || real.size() <= root.size()) return fd;
  for (const std::string& part : SplitComponents(real.substr(root.size()))) {
    const int next = openat(fd, part.c_str(), kDirFlags | O_NOFOLLOW);
    // Each parent is closed as soon as its child has been tried, so one descriptor at most is left
    // open, and none on failure.
    close(fd);
    if (next < 0) return -1;
    fd = next;
  }
  return fd;
}
}  // namespace

VFileAccessManager& VFileAccessManager::GetInstance() {
  static VFileAccessManager s_instance;
  return s_instance;
}

bool VFileAccessManager::AddDataRoot(const char* diskDir, bool bWritable) {
  std::string real;
  // The root is stored as its real path. The prefix comparisons in MapToRelative() and
  // StaysInside() work on text and would fail against a root spelled through a link.
  if (!diskDir || !*diskDir || !RealPath(diskDir, real) || !IsDir(real)) {
    VBaseLog::Warning("Data root '%s' is not a directory", diskDir ? diskDir : "");
    return false;
  }
  for (Root& r : m_Roots)
    if (r.m_sPath == real.c_str()) {
      // Adding a root again changes only its writable flag and keeps its place in the search
      // order. Kept lookups stay valid, since they do not depend on that flag.
      r.m_bWritable = bWritable;
      return true;
    }
  m_Roots.push_back({VString(real), bWritable});
  ForgetLookups();
  return true;
}

bool VFileAccessManager::RemoveDataRoot(const char* diskDir) {
  std::string real = diskDir ? diskDir : "";
  // When the folder has gone from disk meanwhile, RealPath() fails and the given text itself is
  // compared, so such a root can still be removed.
  if (diskDir) RealPath(diskDir, real);
  for (auto it = m_Roots.begin(); it != m_Roots.end(); ++it)
    if (it->m_sPath == real.c_str() || it->m_sPath == diskDir) {
      m_Roots.erase(it);
      ForgetLookups();
      return true;
    }
  return false;
}

void VFileAccessManager::ClearDataRoots() {
  m_Roots.clear();
  ForgetLookups();
}

VFileAccessManager::LookupCacheScope::LookupCacheScope() { ++GetInstance().m_iLookupScopes; }

VFileAccessManager::LookupCacheScope::~LookupCacheScope() {
  VFileAccessManager& manager = GetInstance();
  // Scopes may nest; only the end of the outermost one drops the kept answers.
  if (--manager.m_iLookupScopes == 0) manager.ForgetLookups();
}

// Gives the path relative to a root, and in *pOnlyRoot the index of the one root an absolute path
// belongs to, or -1 when every root may be searched. It works on text alone; links are checked
// later by StaysInside().
bool VFileAccessManager::MapToRelative(const char* path, VString& rel, int* pOnlyRoot) {
  *pOnlyRoot = -1;
  if (!path || !*path) return false;
  VString normal;
  if (VPathHelper::IsAbsolutePath(path)) {
    if (!VPathHelper::NormalizePath(path, normal) || normal.str().empty() || normal.str()[0] != '/') {
      VBaseLog::Warning("File access refused: '%s' is an absolute path outside the data roots", path);
      return false;
    }
    for (size_t i = 0; i < m_Roots.size(); ++i) {
      const std::string& root = m_Roots[i].m_sPath.str();
      const std::string& n = normal.str();
      if (n == root) {
        rel = "";
        *pOnlyRoot = (int)i;
        return true;
      }
      // The character after the prefix must be a slash. With the root "/data/game" (10
      // characters), "/data/game/Maps/a.txt" gives "Maps/a.txt" from position 11, while
      // "/data/game2/a.txt" has a '2' at position 10 and does not match. The root "/" already ends
      // in its slash, so just one character is cut.
      if (n.size() > root.size() && n.compare(0, root.size(), root) == 0 && (root == "/" || n[root.size()] == '/')) {
        rel = VString(n.substr(root == "/" ? 1 : root.size() + 1));
        *pOnlyRoot = (int)i;
        return true;
      }
    }
    VBaseLog::Warning("File access refused: '%s' is an absolute path outside the data roots", path);
    return false;
  }
  if (!VPathHelper::NormalizePath(path, normal)) {
    VBaseLog::Warning("File access refused: '%s' leaves its data root", path);
    return false;
  }
  rel = normal;
  return true;
}

// Builds the disk path part by part, preferring the exact name and then one that differs in case.
// After the first missing part the rest is appended as given, which is what a creation needs. For
// "Maps/New/a.txt" where only "maps" exists, the result ends in "maps/New/a.txt", 1 is returned
// and *pComplete is false. An empty rel is complete and gives the root.
size_t VFileAccessManager::FixCase(const VString& root, const VString& rel, VString& out, bool* pComplete) {
  std::vector<std::string> parts = SplitComponents(rel.str());
  std::string cur = root.str();
  size_t existing = 0;
  bool walking = true;
  for (const std::string& part : parts) {
    std::string next = cur + "/" + part;
    if (walking) {
      if (ExistsOnDisk(next)) {
        ++existing;
      } else {
        std::string found;
        if (IsDir(cur) && FindNoCase(cur, part, found)) {
          next = cur + "/" + found;
          ++existing;
        } else {
          walking = false;
        }
      }
    }
    cur = next;
  }
  out = VString(cur);
  if (pComplete) *pComplete = existing == parts.size();
  return existing;
}

bool VFileAccessManager::StaysInside(const VString& root, const VString& diskPath) {
  // Symbolic links may point anywhere: check where the path really ends up.
  std::string real;
  if (!RealPath(diskPath.str(), real)) {
    // Not existing yet: check its directory.
    std::string dir = VPathHelper::GetFileDir(diskPath).str();
    if (dir.empty() || !RealPath(dir, real)) return false;
  }
  const std::string& r = root.str();
  // Again the slash after the prefix is required, so that a sibling folder whose name merely
  // begins like the root's is not taken as inside.
  return real == r || (real.size() > r.size() && real.compare(0, r.size(), r) == 0 && (r == "/" || real[r.size()] == '/'));
}

// Shortens the path from its end until something exists, then checks that piece. With the root
// "/d" and only "/d/a" present, "/d/a/b/c.txt" is tried, then "/d/a/b", then "/d/a".
bool VFileAccessManager::ExistingPartStaysInside(const VString& root, const VString& diskPath) {
  // The longest leading part of the path that exists is where a creation would start.
  std::string p = diskPath.str();
  const std::string& r = root.str();
  while (p.size() > r.size()) {
    struct stat st;
    // lstat() also sees a link whose target is missing, so the link is checked itself instead of
    // being skipped for its parent folder.
    if (lstat(p.c_str(), &st) == 0) return StaysInside(root, VString(p));
    const size_t slash = p.rfind('/');
    if (slash == std::string::npos || slash < r.size()) break;
    p.resize(slash);
  }
  return true;  // the root itself
}

const VFileAccessManager::Lookup* VFileAccessManager::FindKeptLookup(const char* path) const {
  // The kept answers are the main thread's: a worker thread looks every path up itself.
  if (VThreadManager::IsWorkerThread() || m_iLookupScopes <= 0 || !path) return nullptr;
  // Asking for the same path several times in a row, as Exists() followed by Open() does, costs
  // one string comparison instead of a search. The pointer leads into m_LookupCache and must not
  // outlive the entry.
  if (m_pLastKept && strcmp(m_pLastKept->first.c_str(), path) == 0) return &m_pLastKept->second;
  auto it = m_LookupCache.find(std::string_view(path));
  if (it == m_LookupCache.end()) return nullptr;
  m_pLastKept = &*it;
  return &it->second;
}

// On failure diskPath is left as it was. Both found and not found are kept under the path exactly
// as the caller spelled it; a refused path is not kept, so it is examined and warned about each
// time.
bool VFileAccessManager::ResolvePath(const char* path, VString& diskPath) {
  const bool keep = !VThreadManager::IsWorkerThread() && m_iLookupScopes > 0 && path;
  if (const Lookup* kept = FindKeptLookup(path)) {
    if (kept->m_bFound) diskPath = kept->m_sDiskPath;
    return kept->m_bFound;
  }
  VString rel;
  int only;
  if (!MapToRelative(path, rel, &only)) return false;
  for (size_t i = 0; i < m_Roots.size(); ++i) {
    if (only >= 0 && (int)i != only) continue;
    VString fixed;
    bool complete = false;
    FixCase(m_Roots[i].m_sPath, rel, fixed, &complete);
    // Only a root that has every part of the path counts; a partial match moves on to the next
    // root.
    if (!complete) continue;
    if (!StaysInside(m_Roots[i].m_sPath, fixed)) {
      VBaseLog::Warning("File access refused: '%s' leaves its data root", path);
      // A link that leads out ends the search at once; later roots are not tried for the same
      // name.
      return false;
    }
    if (keep) m_LookupCache.emplace(path, Lookup{true, fixed});
    diskPath = fixed;
    return true;
  }
  if (keep) m_LookupCache.emplace(path, Lookup{false, VString()});
  return false;
}

bool VFileAccessManager::Exists(const char* path) {
  if (const Lookup* kept = FindKeptLookup(path)) return kept->m_bFound;
  VString disk;
  return ResolvePath(path, disk);
}

IVFileInStream* VFileAccessManager::Open(const char* path) {
  VString disk;
  if (!ResolvePath(path, disk)) return nullptr;
  return VDiskFileInStream::Open(disk);
}

// A null stream and a negative size both fail here, so the readers built on it need no null check
// of their own. The limit is checked before the conversion to size_t and before any memory is
// asked for.
bool VFileAccessManager::WholeFileSize(IVFileInStream* pIn, size_t& size) {
  size = 0;
  const int64_t length = pIn ? pIn->GetSize() : -1;
  if (length < 0) return false;
  if (length > MAX_FILE_READ_SIZE) {
    VBaseLog::Warning("File '%s' is not read: its %lld bytes are more than the %lld a file read whole may have",
                      pIn->GetFileName(), (long long)length, (long long)MAX_FILE_READ_SIZE);
    return false;
  }
  size = (size_t)length;
  return true;
}

namespace {
void WarnNoMemory(IVFileInStream* pIn, size_t size) {
  VBaseLog::Warning("File '%s' is not read: no memory for its %zu bytes", pIn->GetFileName(), size);
}

// Fills a buffer of the file's size from a stream just opened; empty on failure.
template <class Buffer>
bool ReadWholeInto(IVFileInStream* pIn, Buffer& buffer, bool (*wholeSize)(IVFileInStream*, size_t&)) {
  buffer.clear();
  size_t size;
  if (!wholeSize(pIn, size)) return false;
  try {
    buffer.resize(size);
  } catch (const std::bad_alloc&) {
    WarnNoMemory(pIn, size);
    return false;
  }
  // An empty file succeeds without a read, as an empty buffer may have no data pointer. A read
  // that comes up short fails as a whole, and the buffer is emptied so no partial content is
  // passed on.
  if (size == 0 || pIn->Read(buffer.data(), size) == size) return true;
  buffer.clear();
  return false;
}
}  // namespace

bool VFileAccessManager::ReadWhole(IVFileInStream* pIn, std::vector<uint8_t>& bytes) {
  return ReadWholeInto(pIn, bytes, &WholeFileSize);
}

bool VFileAccessManager::ReadWhole(IVFileInStream* pIn, std::string& text) {
  return ReadWholeInto(pIn, text, &WholeFileSize);
}

bool VFileAccessManager::ReadDiskFile(const char* diskPath, std::string& text) {
  text.clear();
  IVFileInStream* in = VDiskFileInStream::Open(diskPath);
  if (!in) return false;
  const bool ok = ReadWhole(in, text);
  in->Close();
  return ok;
}

bool VFileAccessManager::ReadAll(const char* path, std::string& text) {
  text.clear();
  IVFileInStream* in = Open(path);
  if (!in) return false;
  const bool ok = ReadWhole(in, text);
  in->Close();
  return ok;
}

bool VFileAccessManager::ReadAll(const char* path, std::vector<uint8_t>& bytes) {
  bytes.clear();
  IVFileInStream* in = Open(path);
  if (!in) return false;
  const bool ok = ReadWhole(in, bytes);
  in->Close();
  return ok;
}

// The buffer gets one byte more than the file for a closing zero, which size does not count: a
// 5-byte file gives 6 bytes and a size of 5, an empty one a single zero byte and a size of 0. On
// failure data is null and size 0.
bool VFileAccessManager::ReadAll(const char* path, std::unique_ptr<char[]>& data, size_t& size) {
  data.reset();
  size = 0;
  IVFileInStream* in = Open(path);
  if (!in) return false;
  size_t length = 0;
  bool ok = WholeFileSize(in, length);
  if (ok) {
    // Default-initialised: the read fills it.
    data.reset(new (std::nothrow) char[length + 1]);
    if (!data) WarnNoMemory(in, length);
    ok = data && (length == 0 || in->Read(data.get(), length) == length);
    if (ok) data[length] = '\0';
  }
  in->Close();
  if (ok) size = length;
  else data.reset();
  return ok;
}

// Does the work shared by Create() and ResolveCreatePath(). On success the caller owns dirFd and
// must close it; on failure dirFd is -1 and diskPath is untouched, though folders made on the way
// remain.
bool VFileAccessManager::OpenCreateFolder(const char* path, int& dirFd, std::string& name, VString& diskPath) {
  dirFd = -1;
  // A creation can make a kept "not found" answer wrong, so the answers go before anything is
  // made.
  ForgetLookups();
  VString rel;
  int only;
  if (!MapToRelative(path, rel, &only)) return false;
  int rootIndex = -1;
  // The first writable root is taken even when another root already has a file of this path; that
  // other file is not replaced.
  for (size_t i = 0; i < m_Roots.size(); ++i)
    if (m_Roots[i].m_bWritable && (only < 0 || (int)i == only)) {
      rootIndex = (int)i;
      break;
    }
  if (rootIndex < 0) {
    VBaseLog::Warning("Cannot create '%s': no writable data root", path);
    return false;
  }
  // The path names the root itself, which leaves no file name to create.
  if (rel.IsEmpty()) return false;
  const std::string root = m_Roots[(size_t)rootIndex].m_sPath.str();
  VString fixed;
  FixCase(VString(root), rel, fixed, nullptr);
  // Checked before anything is made: a refused path creates nothing anywhere.
  if (!ExistingPartStaysInside(VString(root), fixed)) {
    VBaseLog::Warning("File access refused: '%s' leaves its data root", path);
    return false;
  }
  // Files are found again by their path on disk: a file whose path would not fit could
  // be written through the open folders, but never be found or read back.
  const auto tooLong = [path](const std::string& disk) {
    // PATH_MAX counts the closing zero, so with 4096 a path of 4095 characters passes and one of
    // 4096 is refused.
    if (disk.size() < PATH_MAX) return false;
    VBaseLog::Warning("Cannot create '%s': its path on disk is longer than %d bytes", path, PATH_MAX - 1);
    return true;
  };
  if (tooLong(fixed.str())) return false;
  if (IsDir(fixed.str())) {
    VBaseLog::Warning("Cannot create '%s': it is a directory", path);
    return false;
  }
  // Then the folders are opened (and the missing ones made) one by one from the root,
  // without following a link: a link to a folder inside the root is taken to that
  // folder, one that leads out is refused.
  std::vector<std::string> parts = SplitComponents(fixed.str().substr(root.size()));
  if (parts.empty()) return false;
  name = parts.back();
  parts.pop_back();
  int fd = open(root.c_str(), kDirFlags | O_NOFOLLOW);
  if (fd < 0) {
    VBaseLog::Warning("Cannot create '%s': the data root cannot be opened", path);
    return false;
  }
  std::string cur = root;
  // At the start of each round fd is the open folder whose path is cur. Working from the
  // descriptor keeps the walk in the folder already reached, even if a name above it is changed
  // meanwhile.
  for (const std::string& part : parts) {
    int next = openat(fd, part.c_str(), kDirFlags | O_NOFOLLOW);
    if (next < 0 && errno == ENOENT) {
      // EEXIST means that another process or thread made the name first; the second openat() then
      // decides whether it is a folder that can be used.
      if (mkdirat(fd, part.c_str(), 0755) != 0 && errno != EEXIST) {
        VBaseLog::Warning("Cannot create directory '%s' for '%s'", (cur + "/" + part).c_str(), path);
        close(fd);
        return false;
      }
      next = openat(fd, part.c_str(), kDirFlags | O_NOFOLLOW);
    }
    std::string nextPath = cur + "/" + part;
    struct stat st;
    if (next < 0 && fstatat(fd, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
      // A linked folder: where it leads, walked from the root again with no link followed.
      std::string real;
      if (RealPath(nextPath, real) && StaysInside(VString(root), VString(real))) {
        next = OpenBelowRoot(root, real);
        // The path continues from the link's target: with "/d/x" leading to "/d/y/z", cur becomes
        // "/d/y/z", so diskPath names the place where the file really goes.
        nextPath = real;
      } else {
        close(fd);
        VBaseLog::Warning("File access refused: '%s' leaves its data root", path);
        return false;
      }
    }
    // The parent is closed before next is tested, so the failure branch below has nothing left to
    // release.
    close(fd);
    if (next < 0) {
      VBaseLog::Warning("Cannot create directory '%s' for '%s'", nextPath.c_str(), path);
      return false;
    }
    fd = next;
    cur = nextPath;
  }
  struct stat st;
  // Asked again through the opened folder, since the earlier test went by path before the walk.
  // Links are followed here, so a link to a folder is refused as well.
  if (fstatat(fd, name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    VBaseLog::Warning("Cannot create '%s': it is a directory", path);
    return false;
  }
  // A linked folder on the way may have made the path longer.
  if (tooLong(cur + "/" + name)) {
    close(fd);
    return false;
  }
  dirFd = fd;
  diskPath = VString(cur + "/" + name);
  return true;
}

// Makes the missing folders too, but not the file itself.
bool VFileAccessManager::ResolveCreatePath(const char* path, VString& diskPath) {
  int dirFd;
  std::string name;
  VString disk;
  if (!OpenCreateFolder(path, dirFd, name, disk)) return false;
  close(dirFd);
  diskPath = disk;
  return true;
}

IVFileOutStream* VFileAccessManager::Create(const char* path) {
  int dirFd;
  std::string name;
  VString disk;
  if (!OpenCreateFolder(path, dirFd, name, disk)) return nullptr;
  IVFileOutStream* out = VDiskFileOutStream::CreateIn(dirFd, name.c_str(), disk.AsChar());
  // The stream holds its own duplicate of the folder's descriptor, so this one can be closed
  // whether or not the stream was made.
  close(dirFd);
  if (!out) VBaseLog::Warning("Cannot create '%s'", path);
  return out;
}

bool VFileAccessManager::WriteAll(const char* path, const void* data, size_t size) {
  IVFileOutStream* out = Create(path);
  if (!out) return false;
  bool ok = size == 0 || out->Write(data, size) == size;
  // Close() stands first so that it runs even after a short write: it deletes the stream in either
  // case, and out must not be used afterwards.
  ok = out->Close() && ok;
  ForgetLookups();  // the file has its name only now
  return ok;
}

bool VFileAccessManager::Remove(const char* path) {
  VString disk;
  if (!ResolvePath(path, disk)) return false;
  struct stat st;
  // stat() follows links but unlink() does not: for a link to a plain file the link is removed and
  // its target stays. Folders and special files are left alone.
  if (stat(disk.AsChar(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  ForgetLookups();
  return unlink(disk.AsChar()) == 0;
}
