#include "Base/VDiskFileInStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FILE* VDiskFileInStream::OpenPlainFile(const char* diskPath, int64_t* pSize) {
  if (!diskPath || !*diskPath) return nullptr;
  // Opened without waiting (a FIFO of the name has no writer to wait for), then checked
  // to be a plain file before anything is read; reading then waits as usual.
  const int fd = open(diskPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  const int flags = fcntl(fd, F_GETFL);
  FILE* f = nullptr;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0)
    f = fdopen(fd, "rb");
  if (!f) {
    close(fd);
    return nullptr;
  }
  if (pSize) *pSize = (int64_t)st.st_size;
  return f;
}

VDiskFileInStream* VDiskFileInStream::Open(const char* diskPath) {
  int64_t size = 0;
  FILE* f = OpenPlainFile(diskPath, &size);
  return f ? new VDiskFileInStream(f, diskPath, size) : nullptr;
}

VDiskFileInStream::~VDiskFileInStream() {
  if (m_pFile) fclose(m_pFile);
}

size_t VDiskFileInStream::Read(void* pBuffer, size_t size) {
  if (!pBuffer || size == 0) return 0;
  // A first read that takes the whole file goes straight into the caller's
  // buffer: the stream allocates no buffer of its own.
  if (!m_bUsed && (int64_t)size >= m_iSize) setvbuf(m_pFile, nullptr, _IONBF, 0);
  m_bUsed = true;
  size_t n = fread(pBuffer, 1, size, m_pFile);
  m_iPos += (int64_t)n;
  return n;
}

bool VDiskFileInStream::SetPos(int64_t pos) {
  if (pos < 0 || pos > m_iSize) return false;
  m_bUsed = true;
  if (fseeko(m_pFile, (off_t)pos, SEEK_SET) != 0) return false;
  m_iPos = pos;
  return true;
}
