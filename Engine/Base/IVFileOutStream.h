// A file opened for writing. Streams come from the file layer (VFileAccessManager)
// and are given back with Close(), which flushes, closes and frees the stream object.
#pragma once

#include "Base/VBase.h"

class VBASE_IMPEXP IVFileOutStream {
 public:
  virtual ~IVFileOutStream() = default;
  // Writes size bytes; returns the number written (fewer only on an error).
  virtual size_t Write(const void* pBuffer, size_t size) = 0;
  virtual bool Flush() = 0;
  // True when every write so far succeeded.
  virtual bool IsOk() const = 0;
  virtual const char* GetFileName() const = 0;
  // Flushes, closes the file and frees this object; false when any write or the close failed.
  virtual bool Close() {
    bool ok = Flush() && IsOk();
    delete this;
    return ok;
  }
};
