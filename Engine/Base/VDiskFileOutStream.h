// A disk file opened for writing: the one way the engine and the library create
// files on disk.
//
// A new file is never written where it will end up: its bytes go to a temporary file
// made next to it, created exclusively (a fresh name for each file, no link followed:
// a name planted in the folder is never opened), and Close() moves that file under
// its name. A plain file of the name is so replaced whole, a failed write leaves
// whatever was there untouched, and nothing half written stays behind. A link of the
// name is never written through: the stream itself replaces the link (so the log files,
// named by their path on disk); a file of the data roots is created through
// VFileAccessManager, which refuses a path whose link leads out of its root before a
// stream is made, so there only a link that stays inside the root is replaced. A
// plain file of the name that the user could not open for writing (no write bit in its
// mode, or the system refuses it to the effective user) is refused and left as it is,
// also for root; so are a directory, device or other special file of the name. A stream
// given up without Close() takes its temporary file away.
//
// Appending (logs) opens an existing plain file in place, creating it when missing. It
// never waits on what has the name: the file is opened without blocking and checked
// before anything is written; a link of the name, a FIFO, device or other special file,
// and a read-only file are refused.
#pragma once

#include <cstdio>

struct stat;

#include "Base/IVFileOutStream.h"
#include "Base/VString.h"

class VBASE_IMPEXP VDiskFileOutStream : public IVFileOutStream {
 public:
  // A new file at a disk path (its folder must exist); null on failure.
  static VDiskFileOutStream* Create(const char* diskPath);
  // A new file named szName in an open folder (the folder is not taken over);
  // szDiskPath is the name the stream answers. Null on failure, and when the name is a
  // read-only file, a folder or a special file.
  static VDiskFileOutStream* CreateIn(int iDirFd, const char* szName, const char* szDiskPath);
  // An existing file opened for appending, created when missing; null on failure or
  // when the name is a link, not a regular file or a read-only file (never waited on).
  static VDiskFileOutStream* Append(const char* diskPath);

  ~VDiskFileOutStream() override;

  size_t Write(const void* pBuffer, size_t size) override;
  bool Flush() override;
  bool IsOk() const override { return m_bOk; }
  const char* GetFileName() const override { return m_sPath.AsChar(); }
  // Flushes and closes; a new file then takes its name. False when any write, the
  // close or the move failed, or the earlier file of the name became read-only or
  // special meanwhile (the earlier file of the name is then untouched).
  bool Close() override;

  // The temporary name the bytes of a new file go to while it is written (empty for
  // an appending stream).
  const char* GetTemporaryName() const { return m_sTempName.AsChar(); }

 private:
  VDiskFileOutStream(FILE* f, const char* path) : m_pFile(f), m_sPath(path) {}
  // Whether the temporary name still holds the file this stream made (mine).
  bool TemporaryIs(const struct stat& mine) const;
  // Takes the temporary file away when it is still the one this stream made.
  void DropTemporary(const struct stat& mine);

  FILE* m_pFile;
  VString m_sPath;
  bool m_bOk = true;
  int m_iDirFd = -1;     // the folder of a new file (owned)
  VString m_sTempName;   // the temporary name in that folder
  VString m_sName;       // the final name in that folder
};
