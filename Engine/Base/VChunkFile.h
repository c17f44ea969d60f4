// The engine's chunk file: a file made of chunks, each a 32-bit four-character
// identifier, a 32-bit byte count and that many bytes of data, which may hold
// further chunks. All values are little-endian. docs/formats/chunk-file.md
// describes the layout.
//
// Writing: Create (a path, a stream or memory), then StartChunk/EndChunk around
// the data of each chunk; lengths are filled in when a chunk ends; the file is
// written at Close.
// Reading: Open (a path, a stream or memory); OpenChunk enters the next chunk,
// EndChunk leaves it (skipping what was not read), SkipChunk passes over the next
// chunk without entering it. Reads stay inside the open chunk: reading past its
// end, a chunk longer than its parent or the file, or a truncated header sets the
// error state, writes one warning naming the file and yields zeros. In the error
// state every read fails and IsEOF is true.
#pragma once

#include <vector>

#include "Base/VBase.h"
#include "Base/VString.h"
#include "Base/hkvMath.h"

class IVFileInStream;
class IVFileOutStream;

typedef uint32_t CHUNKIDTYPE;
// OpenChunk with this identifier takes the next chunk whatever its identifier.
#define V_CHUNKID_ANY ((CHUNKIDTYPE)0xFFFFFFFFu)

class VBASE_IMPEXP VChunkFile {
 public:
  VChunkFile() = default;
  ~VChunkFile();
  VChunkFile(const VChunkFile&) = delete;
  VChunkFile& operator=(const VChunkFile&) = delete;

  // Writing. The path goes through the file layer (VFileAccessManager).
  bool Create(const char* path);
  bool Create(IVFileOutStream* pOut);  // the chunk file closes the stream
  bool CreateInMemory();
  // Reading. The whole file is read at once.
  bool Open(const char* path);
  bool Open(IVFileInStream* pIn);  // the chunk file closes the stream
  bool OpenFromMemory(const void* pData, size_t size);
  // Ends reading or writing. When writing: ends chunks still open (a warning and
  // the result false) and writes the file. False on any error.
  bool Close();

  bool IsOpen() const { return m_eMode != Mode::Closed; }
  bool IsLoading() const { return m_eMode == Mode::Loading; }
  bool IsSaving() const { return m_eMode == Mode::Saving; }
  bool IsInErrorState() const { return m_bError; }
  const char* GetLastError() const { return m_sLastError.AsChar(); }
  const char* GetFileName() const { return m_sName.AsChar(); }
  // Written bytes (memory or before Close), or the bytes being read.
  const std::vector<uint8_t>& GetBuffer() const { return m_Buffer; }

  // Writing chunks.
  bool StartChunk(CHUNKIDTYPE id);
  // Ends the innermost open chunk (both modes).
  bool EndChunk();

  // Reading chunks: enters the next chunk of the current level. With an
  // identifier other than V_CHUNKID_ANY, chunks of other identifiers are skipped.
  // False at the end of the level (no error) or on damaged data (error state).
  bool OpenChunk(CHUNKIDTYPE* pId, int* pLen, CHUNKIDTYPE requested = V_CHUNKID_ANY);
  // Passes over the next chunk of the current level without entering it.
  bool SkipChunk();
  int GetChunkDepth() const { return (int)m_Chunks.size(); }
  CHUNKIDTYPE GetCurrentChunkID() const { return m_Chunks.empty() ? 0 : m_Chunks.back().m_iId; }
  // Bytes left to read in the open chunk (or the file at the top level).
  int GetChunkBytesLeft() const;
  // True at the end of the open chunk (or the file), and in the error state.
  bool IsEOF() const;

  // Raw data. Read returns how many bytes were available; the rest is zeroed.
  size_t Read(void* pBuffer, size_t size);
  size_t Write(const void* pBuffer, size_t size);

  bool ReadByte(uint8_t& v);
  bool ReadChar(char& v);
  bool ReadBool(bool& v);  // 1 byte
  bool ReadWord(uint16_t& v);
  bool ReadShort(int16_t& v);
  bool ReadDWord(DWORD& v);
  bool ReadInt(int& v);
  bool ReadInt64(int64_t& v);
  bool ReadFloat(float& v);
  bool ReadDouble(double& v);
  bool ReadVec3(hkvVec3& v);
  bool ReadColor(VColorRef& v);  // 4 bytes r g b a
  bool ReadDWords(DWORD* p, int count);
  bool ReadInts(int* p, int count);
  bool ReadFloats(float* p, int count);
  // The chunk file's string: a 32-bit byte count, then the bytes (no terminator).
  bool ReadString(VString& v);
  // Into a buffer: at most bufferSize - 1 bytes are kept, the rest skipped.
  bool ReadString(char* pBuffer, int bufferSize);

  bool WriteByte(uint8_t v) { return WriteLE(v, 1); }
  bool WriteChar(char v) { return WriteLE((uint8_t)v, 1); }
  bool WriteBool(bool v) { return WriteLE(v ? 1u : 0u, 1); }
  bool WriteWord(uint16_t v) { return WriteLE(v, 2); }
  bool WriteShort(int16_t v) { return WriteLE((uint16_t)v, 2); }
  bool WriteDWord(DWORD v) { return WriteLE(v, 4); }
  bool WriteInt(int v) { return WriteLE((uint32_t)v, 4); }
  bool WriteInt64(int64_t v) { return WriteLE((uint64_t)v, 8); }
  bool WriteFloat(float v);
  bool WriteDouble(double v);
  bool WriteVec3(const hkvVec3& v) { return WriteFloat(v.x) && WriteFloat(v.y) && WriteFloat(v.z); }
  bool WriteColor(const VColorRef& v) { return WriteDWord(v.GetRGBA()); }
  bool WriteDWords(const DWORD* p, int count);
  bool WriteInts(const int* p, int count);
  bool WriteFloats(const float* p, int count);
  bool WriteString(const char* s);

  // "CMFC" for 0x43464D43; non-printable bytes as '?'.
  static VString ChunkIdToString(CHUNKIDTYPE id);

 private:
  enum class Mode { Closed, Loading, Saving };
  struct Chunk {
    CHUNKIDTYPE m_iId;
    size_t m_iStart;  // offset of the header
    size_t m_iEnd;    // loading: end of the data
  };
  void Reset();
  void Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
  size_t RegionEnd() const { return m_Chunks.empty() || m_eMode != Mode::Loading ? m_Buffer.size() : m_Chunks.back().m_iEnd; }
  bool WriteLE(uint64_t v, int bytes);
  bool ReadLE(uint64_t& v, int bytes);
  // Reads the next chunk header of the current level; false at its end or on damage.
  bool ReadHeader(CHUNKIDTYPE& id, size_t& dataStart, size_t& dataEnd);

  Mode m_eMode = Mode::Closed;
  VString m_sName;
  std::vector<uint8_t> m_Buffer;
  size_t m_iPos = 0;
  std::vector<Chunk> m_Chunks;
  bool m_bError = false;
  VString m_sLastError;
  IVFileOutStream* m_pOut = nullptr;
};
