// A disk file opened for reading (made by VFileAccessManager).
#pragma once

#include <cstdio>

#include "Base/IVFileInStream.h"
#include "Base/VString.h"

class VBASE_IMPEXP VDiskFileInStream : public IVFileInStream {
 public:
  // Opens the file at an already mapped disk path; null when it cannot be opened or is
  // not a plain file (a FIFO or device of the name is refused without waiting on it).
  static VDiskFileInStream* Open(const char* diskPath);
  // The same opening for a reader that wants the C file itself (fclose it); its size in
  // *pSize when given.
  static FILE* OpenPlainFile(const char* diskPath, int64_t* pSize = nullptr);
  ~VDiskFileInStream() override;

  size_t Read(void* pBuffer, size_t size) override;
  bool SetPos(int64_t pos) override;
  int64_t GetPos() const override { return m_iPos; }
  int64_t GetSize() const override { return m_iSize; }
  const char* GetFileName() const override { return m_sPath.AsChar(); }

 private:
  VDiskFileInStream(FILE* f, const char* path, int64_t size) : m_pFile(f), m_sPath(path), m_iSize(size) {}
  FILE* m_pFile;
  VString m_sPath;
  int64_t m_iSize;
  int64_t m_iPos = 0;
  bool m_bUsed = false;  // read or positioned since it was opened
};
