#include "Base/VDiskFileOutStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace {

constexpr int kOpenDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
constexpr int kNewFileFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
// How many fresh temporary names are tried before giving up (each taken one is a
// leftover of an earlier run or another writer).
constexpr int kTempAttempts = 64;
// The part of a long file name kept in its temporary name, so that it stays a valid name.
constexpr size_t kTempNameKeep = 160;

std::atomic<unsigned> s_iTempCounter{0};

std::string TemporaryName(const std::string& name) {
  const std::string base = name.size() > kTempNameKeep ? name.substr(0, kTempNameKeep) : name;
  return "." + base + ".tmp-" + std::to_string((long)getpid()) + "-" + std::to_string(s_iTempCounter.fetch_add(1) + 1);
}

bool ValidName(const char* name) {
  if (!name || !*name) return false;
  const std::string n = name;
  return n != "." && n != ".." && n.find('/') == std::string::npos;
}

// Whether the writing user could open a plain file for writing: the system grants it
// (faccessat with the effective ids, which also sees access lists and read-only file
// systems), and its mode has a write bit at all. The second rule holds a user who may
// override permissions (root) to the read-only mark the owner set, as the system
// itself does with the execute bits.
bool MayWrite(int dirFd, const char* name, const struct stat& st) {
  return (st.st_mode & 0222) != 0 && faccessat(dirFd, name, W_OK, AT_EACCESS) == 0;
}

}  // namespace

VDiskFileOutStream* VDiskFileOutStream::Create(const char* diskPath) {
  if (!diskPath || !*diskPath) return nullptr;
  const std::string path = diskPath;
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const int dirFd = open(dir.c_str(), kOpenDirFlags);
  if (dirFd < 0) return nullptr;
  VDiskFileOutStream* out = CreateIn(dirFd, name.c_str(), diskPath);
  close(dirFd);
  return out;
}

VDiskFileOutStream* VDiskFileOutStream::CreateIn(int iDirFd, const char* szName, const char* szDiskPath) {
  if (iDirFd < 0 || !ValidName(szName)) return nullptr;
  // What has the name now: nothing, a plain file the user may write or a link is
  // replaced; a read-only file and anything else are refused.
  struct stat existing;
  const bool exists = fstatat(iDirFd, szName, &existing, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists && !S_ISLNK(existing.st_mode) && (!S_ISREG(existing.st_mode) || !MayWrite(iDirFd, szName, existing)))
    return nullptr;
  const int dirFd = fcntl(iDirFd, F_DUPFD_CLOEXEC, 0);
  if (dirFd < 0) return nullptr;
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < kTempAttempts && fd < 0; ++attempt) {
    temp = TemporaryName(szName);
    fd = openat(dirFd, temp.c_str(), kNewFileFlags, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    close(dirFd);
    return nullptr;
  }
  // A file that replaces a plain file keeps its permissions.
  if (exists && S_ISREG(existing.st_mode)) (void)fchmod(fd, existing.st_mode & 07777);
  FILE* f = fdopen(fd, "wb");
  if (!f) {
    close(fd);
    unlinkat(dirFd, temp.c_str(), 0);
    close(dirFd);
    return nullptr;
  }
  VDiskFileOutStream* out = new VDiskFileOutStream(f, szDiskPath ? szDiskPath : szName);
  out->m_iDirFd = dirFd;
  out->m_sTempName = temp.c_str();
  out->m_sName = szName;
  return out;
}

VDiskFileOutStream* VDiskFileOutStream::Append(const char* diskPath) {
  if (!diskPath || !*diskPath) return nullptr;
  // Opened without waiting (a FIFO of the name has no reader to wait for) and checked to
  // be a plain file the user may write before a byte goes out; writing then waits as usual.
  const int fd = open(diskPath, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  struct stat st;
  const int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0 || flags < 0 ||
      fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return nullptr;
  }
  FILE* f = fdopen(fd, "ab");
  if (!f) {
    close(fd);
    return nullptr;
  }
  return new VDiskFileOutStream(f, diskPath);
}

VDiskFileOutStream::~VDiskFileOutStream() {
  // Given up without Close(): nothing of a new file stays behind.
  if (m_pFile) {
    struct stat mine;
    const bool known = m_iDirFd >= 0 && fstat(fileno(m_pFile), &mine) == 0;
    fclose(m_pFile);
    if (known) DropTemporary(mine);
  }
  if (m_iDirFd >= 0) close(m_iDirFd);
}

bool VDiskFileOutStream::TemporaryIs(const struct stat& mine) const {
  struct stat named;
  return fstatat(m_iDirFd, m_sTempName.AsChar(), &named, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(named.st_mode) &&
         named.st_dev == mine.st_dev && named.st_ino == mine.st_ino;
}

void VDiskFileOutStream::DropTemporary(const struct stat& mine) {
  if (TemporaryIs(mine)) unlinkat(m_iDirFd, m_sTempName.AsChar(), 0);
}

size_t VDiskFileOutStream::Write(const void* pBuffer, size_t size) {
  if (!pBuffer || size == 0) return 0;
  size_t n = fwrite(pBuffer, 1, size, m_pFile);
  if (n != size) m_bOk = false;
  return n;
}

bool VDiskFileOutStream::Flush() {
  if (fflush(m_pFile) != 0) m_bOk = false;
  return m_bOk;
}

bool VDiskFileOutStream::Close() {
  bool ok = Flush();
  struct stat mine;
  const bool known = m_iDirFd >= 0 && fstat(fileno(m_pFile), &mine) == 0;
  if (fclose(m_pFile) != 0) ok = false;
  m_pFile = nullptr;
  if (m_iDirFd >= 0) {
    // Only the file this stream made takes the name, only when it is whole, and only
    // over nothing, a plain file the user may write or a link.
    const bool ours = known && TemporaryIs(mine);
    if (ok && ours) {
      struct stat named;
      const bool exists = fstatat(m_iDirFd, m_sName.AsChar(), &named, AT_SYMLINK_NOFOLLOW) == 0;
      ok = (!exists || S_ISLNK(named.st_mode) || (S_ISREG(named.st_mode) && MayWrite(m_iDirFd, m_sName.AsChar(), named))) &&
           renameat(m_iDirFd, m_sTempName.AsChar(), m_iDirFd, m_sName.AsChar()) == 0;
    } else {
      ok = false;
    }
    if (!ok && ours) DropTemporary(mine);
  }
  ok = ok && m_bOk;
  delete this;
  return ok;
}
