// A file opened for reading. Streams come from the file layer (VFileAccessManager)
// and are given back with Close(), which also frees the stream object.
#pragma once

#include "Base/VBase.h"

class VBASE_IMPEXP IVFileInStream {
 public:
  virtual ~IVFileInStream() = default;
  // Reads up to size bytes; returns the number read (fewer only at the end of the file or on error).
  virtual size_t Read(void* pBuffer, size_t size) = 0;
  // Positions from the start of the file; false when the position lies outside it.
  virtual bool SetPos(int64_t pos) = 0;
  virtual int64_t GetPos() const = 0;
  virtual int64_t GetSize() const = 0;
  bool IsEOF() const { return GetPos() >= GetSize(); }
  // Path of the file on disk (after mapping onto its data root).
  virtual const char* GetFileName() const = 0;
  // Closes the file and frees this object.
  virtual void Close() { delete this; }
};
