#include "Base/VDiskFileOutStream.h"

VDiskFileOutStream* VDiskFileOutStream::Create(const char* diskPath) {
  if (!diskPath) return nullptr;
  FILE* f = fopen(diskPath, "wb");
  if (!f) return nullptr;
  return new VDiskFileOutStream(f, diskPath);
}

VDiskFileOutStream::~VDiskFileOutStream() {
  if (m_pFile) fclose(m_pFile);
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
  if (fclose(m_pFile) != 0) ok = false;
  m_pFile = nullptr;
  ok = ok && m_bOk;
  delete this;
  return ok;
}
