/*
 * Turns typed values and nested chunks into a byte buffer and back. A stream's whole content is
 * loaded when it is opened for reading, and a saved one is written out in one piece at Close. Both
 * directions share m_Buffer and the stack m_Chunks: saving appends at the buffer's end and patches
 * a chunk's length when the chunk ends, while loading moves m_iPos forward, bounded by the
 * innermost open chunk. Numbers pass through WriteLE and ReadLE to Write and Read, which check the
 * mode. An error stays set until the next Create or Open resets it, so a caller can read a whole
 * structure and check once at the end.
 */
#include "Base/VChunkFile.h"

#include <cctype>
#include <cstdarg>
#include <cstring>

#include "Base/IVFileInStream.h"
#include "Base/IVFileOutStream.h"
#include "Base/VBaseLog.h"
#include "Base/VFileAccessManager.h"

VChunkFile::~VChunkFile() {
  // A file still being saved is written here too, but the result of Close is lost; a caller that
  // must know calls Close first.
  if (IsOpen()) Close();
}

void VChunkFile::Reset() {
  m_Buffer.clear();
  m_iPos = 0;
  m_Chunks.clear();
  m_bError = false;
  m_sLastError.Reset();
  m_pOut = nullptr;
  m_eMode = Mode::Closed;
}

// Only the first error is kept and logged, because later ones are usually consequences of it. The
// flag makes the reads that follow return zeros.
void VChunkFile::Fail(const char* format, ...) {
  VString text;
  va_list args;
  va_start(args, format);
  text.FormatArgs(format, args);
  va_end(args);
  if (!m_bError) {
    m_sLastError = text;
    VBaseLog::Warning("Chunk file '%s': %s", m_sName.AsChar(), text.AsChar());
  }
  m_bError = true;
}

VString VChunkFile::ChunkIdToString(CHUNKIDTYPE id) {
  std::string s;
  for (int i = 0; i < 4; ++i) {
    // The lowest byte comes first, which is also its order in the file. The unsigned type matters:
    // isprint is undefined for negative values other than EOF.
    unsigned char c = (unsigned char)(id >> (8 * i));
    s += isprint(c) ? (char)c : '?';
  }
  return VString(s);
}

bool VChunkFile::Create(const char* path) {
  // The earlier file is finished before the new one is created, so it is closed even when the
  // creation then fails.
  if (IsOpen()) Close();
  IVFileOutStream* out = VFileAccessManager::GetInstance().Create(path);
  if (!out) {
    VBaseLog::Warning("Chunk file '%s': cannot be created", path ? path : "");
    return false;
  }
  bool ok = Create(out);
  // Set after the call, which has put the stream's own name there; later warnings show the path as
  // the caller gave it.
  m_sName = path;
  return ok;
}

bool VChunkFile::Create(IVFileOutStream* pOut) {
  // Tested before Close, so a null stream leaves a file already open as it was.
  if (!pOut) return false;
  if (IsOpen()) Close();
  Reset();
  m_eMode = Mode::Saving;
  m_pOut = pOut;
  m_sName = pOut->GetFileName();
  return true;
}

bool VChunkFile::CreateInMemory() {
  if (IsOpen()) Close();
  Reset();
  m_eMode = Mode::Saving;
  m_sName = "<memory>";
  return true;
}

bool VChunkFile::Open(const char* path) {
  if (IsOpen()) Close();
  IVFileInStream* in = VFileAccessManager::GetInstance().Open(path);
  if (!in) {
    VBaseLog::Warning("Chunk file '%s': file not found", path ? path : "");
    return false;
  }
  bool ok = Open(in);
  m_sName = path;
  return ok;
}

bool VChunkFile::Open(IVFileInStream* pIn) {
  if (!pIn) return false;
  if (IsOpen()) Close();
  Reset();
  m_sName = pIn->GetFileName();
  // At most VFileAccessManager::MAX_FILE_READ_SIZE bytes (a larger file is refused).
  const bool ok = VFileAccessManager::ReadWhole(pIn, m_Buffer);
  pIn->Close();
  if (!ok) {
    VBaseLog::Warning("Chunk file '%s': cannot be read", m_sName.AsChar());
    m_Buffer.clear();
    // The mode is still Closed from Reset, so a failed load leaves nothing open.
    return false;
  }
  m_eMode = Mode::Loading;
  return true;
}

bool VChunkFile::OpenFromMemory(const void* pData, size_t size) {
  if (IsOpen()) Close();
  Reset();
  m_sName = "<memory>";
  // The bytes are copied, so the caller's memory need not outlive the call. Null or zero size
  // gives an empty file, at its end from the start.
  if (pData && size) m_Buffer.assign((const uint8_t*)pData, (const uint8_t*)pData + size);
  m_eMode = Mode::Loading;
  return true;
}

// m_Buffer and the error state outlast the call, so written bytes and the last error can still be
// fetched. An earlier error makes the result false but does not keep the bytes from being written.
bool VChunkFile::Close() {
  if (m_eMode == Mode::Closed) return false;
  bool ok = !m_bError;
  if (m_eMode == Mode::Saving) {
    if (!m_Chunks.empty()) {
      VBaseLog::Warning("Chunk file '%s': closed with %d chunk(s) still open", m_sName.AsChar(), (int)m_Chunks.size());
      while (!m_Chunks.empty()) EndChunk();
      ok = false;
    }
    if (m_pOut) {
      bool written = m_Buffer.empty() || m_pOut->Write(m_Buffer.data(), m_Buffer.size()) == m_Buffer.size();
      if (!m_pOut->Close()) written = false;
      m_pOut = nullptr;
      if (!written) {
        VBaseLog::Warning("Chunk file '%s': cannot be written", m_sName.AsChar());
        ok = false;
      }
    }
  }
  m_Chunks.clear();
  m_eMode = Mode::Closed;
  return ok;
}

bool VChunkFile::StartChunk(CHUNKIDTYPE id) {
  if (m_eMode != Mode::Saving) {
    Fail("StartChunk while not writing");
    return false;
  }
  // The start is noted before the header is appended, so it is the header's offset. The zero count
  // holds the place that EndChunk fills in.
  m_Chunks.push_back({id, m_Buffer.size(), 0});
  return WriteLE(id, 4) && WriteLE(0, 4);
}

bool VChunkFile::EndChunk() {
  if (m_Chunks.empty()) {
    Fail("EndChunk without an open chunk");
    return false;
  }
  Chunk c = m_Chunks.back();
  m_Chunks.pop_back();
  if (m_eMode == Mode::Saving) {
    // The 8 header bytes are not counted, those of nested chunks are. A chunk started at offset 0
    // with 5 bytes of data leaves a buffer of 13 bytes: 13 - 0 - 8 = 5, stored in bytes 4 to 7.
    size_t len = m_Buffer.size() - c.m_iStart - 8;
    if (len > 0xFFFFFFFFull) {
      Fail("chunk '%s' is larger than 4 GB", ChunkIdToString(c.m_iId).AsChar());
      return false;
    }
    for (int i = 0; i < 4; ++i) m_Buffer[c.m_iStart + 4 + (size_t)i] = (uint8_t)((uint32_t)len >> (8 * i));
    return true;
  }
  if (m_eMode == Mode::Loading) {
    // Whatever was not read of the chunk is skipped.
    if (m_iPos < c.m_iEnd) m_iPos = c.m_iEnd;
    return !m_bError;
  }
  return false;
}

bool VChunkFile::ReadHeader(CHUNKIDTYPE& id, size_t& dataStart, size_t& dataEnd) {
  if (m_eMode != Mode::Loading || m_bError) return false;
  size_t end = RegionEnd();
  size_t left = end > m_iPos ? end - m_iPos : 0;
  // No bytes left is the normal end of a level and sets no error; 1 to 7 bytes cannot hold a
  // header and do.
  if (left == 0) return false;  // end of this level
  size_t headerAt = m_iPos;
  if (left < 8) {
    Fail("truncated chunk header at byte %zu (%zu byte(s) left)", headerAt, left);
    m_iPos = end;
    return false;
  }
  uint64_t v = 0;
  ReadLE(v, 4);
  id = (CHUNKIDTYPE)v;
  ReadLE(v, 4);
  size_t len = (size_t)v;
  left -= 8;
  // With 20 bytes left and a count of 16, only 12 remain behind the header, so the chunk is
  // refused. The position then goes to the end of the level.
  if (len > left) {
    Fail("chunk '%s' at byte %zu claims %zu bytes but only %zu are left%s", ChunkIdToString(id).AsChar(), headerAt, len, left,
         m_Chunks.empty() ? " in the file" : " in its parent chunk");
    m_iPos = end;
    return false;
  }
  dataStart = m_iPos;
  dataEnd = m_iPos + len;
  return true;
}

// The search only moves forward: chunks passed over are not seen again, and an identifier that is
// not found leaves the position at the end of the level.
bool VChunkFile::OpenChunk(CHUNKIDTYPE* pId, int* pLen, CHUNKIDTYPE requested) {
  for (;;) {
    CHUNKIDTYPE id = 0;
    size_t start = 0, end = 0;
    if (!ReadHeader(id, start, end)) return false;
    if (requested != V_CHUNKID_ANY && id != requested) {
      m_iPos = end;
      continue;
    }
    m_Chunks.push_back({id, start - 8, end});
    if (pId) *pId = id;
    if (pLen) *pLen = (int)(end - start);
    return true;
  }
}

bool VChunkFile::SkipChunk() {
  CHUNKIDTYPE id = 0;
  size_t start = 0, end = 0;
  if (!ReadHeader(id, start, end)) return false;
  m_iPos = end;
  return true;
}

int VChunkFile::GetChunkBytesLeft() const {
  if (m_eMode != Mode::Loading) return 0;
  size_t end = RegionEnd();
  return end > m_iPos ? (int)(end - m_iPos) : 0;
}

bool VChunkFile::IsEOF() const { return m_bError || m_eMode != Mode::Loading || m_iPos >= RegionEnd(); }

// A short read still delivers and consumes what is there: asking 8 bytes with 3 left copies 3,
// zeroes 5, sets the error and returns 3. A null buffer skips the bytes instead.
size_t VChunkFile::Read(void* pBuffer, size_t size) {
  if (size == 0) return 0;
  uint8_t* dst = (uint8_t*)pBuffer;
  if (m_eMode != Mode::Loading || m_bError) {
    if (dst) memset(dst, 0, size);
    if (m_eMode != Mode::Loading) Fail("read while not reading");
    return 0;
  }
  size_t end = RegionEnd();
  size_t left = end > m_iPos ? end - m_iPos : 0;
  size_t n = size < left ? size : left;
  if (dst) {
    if (n) memcpy(dst, m_Buffer.data() + m_iPos, n);
    if (n < size) memset(dst + n, 0, size - n);
  }
  m_iPos += n;
  if (n < size) {
    if (m_Chunks.empty())
      Fail("read of %zu byte(s) past the end of the file", size - n);
    else
      Fail("read of %zu byte(s) past the end of chunk '%s'", size - n, ChunkIdToString(m_Chunks.back().m_iId).AsChar());
  }
  return n;
}

size_t VChunkFile::Write(const void* pBuffer, size_t size) {
  if (m_eMode != Mode::Saving) {
    Fail("write while not writing");
    return 0;
  }
  if (!pBuffer || !size) return 0;
  const uint8_t* src = (const uint8_t*)pBuffer;
  m_Buffer.insert(m_Buffer.end(), src, src + size);
  return size;
}

// The local array limits bytes to 8. Shifting makes the stored order independent of the machine's.
bool VChunkFile::WriteLE(uint64_t v, int bytes) {
  uint8_t b[8];
  for (int i = 0; i < bytes; ++i) b[i] = (uint8_t)(v >> (8 * i));
  return Write(b, (size_t)bytes) == (size_t)bytes;
}

bool VChunkFile::ReadLE(uint64_t& v, int bytes) {
  uint8_t b[8];
  bool ok = Read(b, (size_t)bytes) == (size_t)bytes;
  // The typed readers convert their uninitialised local whatever the result, so it must be set on
  // failure too.
  v = 0;
  // A value cut by the end of the chunk reads as zero, not as its first bytes.
  if (!ok) return false;
  for (int i = 0; i < bytes; ++i) v |= (uint64_t)b[i] << (8 * i);
  return ok;
}

bool VChunkFile::ReadByte(uint8_t& v) { uint64_t x; bool ok = ReadLE(x, 1); v = (uint8_t)x; return ok; }
bool VChunkFile::ReadChar(char& v) { uint64_t x; bool ok = ReadLE(x, 1); v = (char)x; return ok; }
bool VChunkFile::ReadBool(bool& v) { uint64_t x; bool ok = ReadLE(x, 1); v = x != 0; return ok; }
bool VChunkFile::ReadWord(uint16_t& v) { uint64_t x; bool ok = ReadLE(x, 2); v = (uint16_t)x; return ok; }
bool VChunkFile::ReadShort(int16_t& v) { uint64_t x; bool ok = ReadLE(x, 2); v = (int16_t)x; return ok; }
bool VChunkFile::ReadDWord(DWORD& v) { uint64_t x; bool ok = ReadLE(x, 4); v = (DWORD)x; return ok; }
// Narrowed to 32 bits before the sign is applied: 0xFFFFFFFF becomes -1.
bool VChunkFile::ReadInt(int& v) { uint64_t x; bool ok = ReadLE(x, 4); v = (int)(uint32_t)x; return ok; }
bool VChunkFile::ReadInt64(int64_t& v) { uint64_t x; bool ok = ReadLE(x, 8); v = (int64_t)x; return ok; }
bool VChunkFile::ReadFloat(float& v) {
  uint64_t x;
  bool ok = ReadLE(x, 4);
  uint32_t u = (uint32_t)x;
  // Copies the bit pattern without converting the number: 0x3F800000 becomes 1.0f.
  memcpy(&v, &u, 4);
  return ok;
}
bool VChunkFile::ReadDouble(double& v) {
  uint64_t x;
  bool ok = ReadLE(x, 8);
  memcpy(&v, &x, 8);
  return ok;
}
bool VChunkFile::ReadVec3(hkvVec3& v) {
  // All three are read (zeros after a failure), so the vector is never half old.
  bool ok = ReadFloat(v.x);
  ok = ReadFloat(v.y) && ok;
  return ReadFloat(v.z) && ok;
}
bool VChunkFile::ReadColor(VColorRef& v) {
  DWORD d;
  bool ok = ReadDWord(d);
  v.SetRGBA(d);
  return ok;
}
bool VChunkFile::ReadDWords(DWORD* p, int count) {
  bool ok = true;
  // The read stands before ok, so && cannot skip it: after a failure the remaining elements still
  // become zero.
  for (int i = 0; i < count; ++i) ok = ReadDWord(p[i]) && ok;
  return ok;
}
bool VChunkFile::ReadInts(int* p, int count) {
  bool ok = true;
  for (int i = 0; i < count; ++i) ok = ReadInt(p[i]) && ok;
  return ok;
}
bool VChunkFile::ReadFloats(float* p, int count) {
  bool ok = true;
  for (int i = 0; i < count; ++i) ok = ReadFloat(p[i]) && ok;
  return ok;
}

bool VChunkFile::ReadString(VString& v) {
  v.Reset();
  DWORD n = 0;
  if (!ReadDWord(n)) return false;
  // Checked before the string is built, so a damaged count cannot cause a huge allocation or a
  // copy from beyond the chunk. The offset reported is that of the count, 4 bytes back.
  if ((size_t)n > (size_t)GetChunkBytesLeft()) {
    Fail("string of %u byte(s) at byte %zu is longer than the data left", n, m_iPos - 4);
    m_iPos = RegionEnd();
    return false;
  }
  v = VString(std::string((const char*)m_Buffer.data() + m_iPos, n));
  m_iPos += n;
  return true;
}

bool VChunkFile::ReadString(char* pBuffer, int bufferSize) {
  VString s;
  // Emptied first, so a failed read leaves an empty string and not the old text.
  if (pBuffer && bufferSize > 0) pBuffer[0] = '\0';
  if (!ReadString(s)) return false;
  if (pBuffer && bufferSize > 0) vstrncpy(pBuffer, s.AsChar(), (size_t)bufferSize);
  return true;
}

bool VChunkFile::WriteFloat(float v) {
  uint32_t u;
  memcpy(&u, &v, 4);
  return WriteLE(u, 4);
}
bool VChunkFile::WriteDouble(double v) {
  uint64_t u;
  memcpy(&u, &v, 8);
  return WriteLE(u, 8);
}
bool VChunkFile::WriteDWords(const DWORD* p, int count) {
  bool ok = true;
  for (int i = 0; i < count; ++i) ok = WriteDWord(p[i]) && ok;
  return ok;
}
bool VChunkFile::WriteInts(const int* p, int count) {
  bool ok = true;
  for (int i = 0; i < count; ++i) ok = WriteInt(p[i]) && ok;
  return ok;
}
bool VChunkFile::WriteFloats(const float* p, int count) {
  bool ok = true;
  for (int i = 0; i < count; ++i) ok = WriteFloat(p[i]) && ok;
  return ok;
}
// Null is written like an empty string, as a zero count alone, and the two read back alike. "abc"
// takes 7 bytes: the count 3 in four bytes, then the letters.
bool VChunkFile::WriteString(const char* s) {
  size_t n = s ? strlen(s) : 0;
  return WriteDWord((DWORD)n) && (n == 0 || Write(s, n) == n);
}
