// A disk file opened for writing (made by VFileAccessManager).
#pragma once

#include <cstdio>

#include "Base/IVFileOutStream.h"
#include "Base/VString.h"

class VBASE_IMPEXP VDiskFileOutStream : public IVFileOutStream {
 public:
  // Creates or truncates the file at an already mapped disk path; null on failure.
  static VDiskFileOutStream* Create(const char* diskPath);
  ~VDiskFileOutStream() override;

  size_t Write(const void* pBuffer, size_t size) override;
  bool Flush() override;
  bool IsOk() const override { return m_bOk; }
  const char* GetFileName() const override { return m_sPath.AsChar(); }
  bool Close() override;

 private:
  VDiskFileOutStream(FILE* f, const char* path) : m_pFile(f), m_sPath(path) {}
  FILE* m_pFile;
  VString m_sPath;
  bool m_bOk = true;
};
