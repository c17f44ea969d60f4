// Binary archive: values and typed objects written to, or read from, a memory
// buffer or a file. Every value is little-endian with a fixed size:
//   bool 1 byte (0/1), char/int8 1, int16 2, int32 4, int64 8, float 4, double 8,
//   VString: uint32 byte count + bytes (no terminator),
//   hkvVec3 3 floats, hkvVec4 4 floats, hkvQuat x y z w floats, VColorRef r g b a bytes.
// Typed objects (WriteObject / ReadObject): uint32 tag, 0 = null, 1 = new object
// followed by its class name (a VString), a uint32 byte count and the object's own
// data (Serialize), 2 = an object already in this archive followed by its uint32
// index (order of first appearance). docs/formats/archive.md has the details.
//
// Reading never goes past the data: a read past the end (or past the data of the
// object being read) sets the error state, writes one warning and yields zeros.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "Base/VBase.h"
#include "Base/VString.h"
#include "Base/hkvMath.h"

class IVFileInStream;
class IVFileOutStream;
class VTypedObject;
class VType;

class VBASE_IMPEXP VArchive {
 public:
  VArchive() = default;
  ~VArchive();
  VArchive(const VArchive&) = delete;
  VArchive& operator=(const VArchive&) = delete;

  // Loading from a copy of the given bytes.
  bool OpenForReading(const void* pData, size_t size);
  // Loading from a file stream: the whole file is read at once; the archive closes the stream.
  bool OpenForReading(IVFileInStream* pIn);
  // Saving into memory (GetBuffer), and, when a stream is given, into it at Close.
  // The archive closes the stream.
  bool OpenForWriting(IVFileOutStream* pOut = nullptr);
  // Ends the archive; when saving to a stream writes it. False when the archive is
  // in its error state or the stream could not be written.
  bool Close();
  bool IsOpen() const { return m_eMode != Mode::Closed; }

  bool IsLoading() const { return m_eMode == Mode::Loading; }
  bool IsSaving() const { return m_eMode == Mode::Saving; }
  bool IsInErrorState() const { return m_bError; }
  const char* GetLastError() const { return m_sLastError.AsChar(); }
  // A reader that meets data it cannot take puts the archive in its error state
  // (one warning with the reason); later reads yield zeros.
  void SetErrorState(const char* szWhat) { Fail(szWhat); }

  // The written bytes (saving), or the bytes being read (loading).
  const std::vector<uint8_t>& GetBuffer() const { return m_Buffer; }
  size_t GetPos() const { return m_iPos; }
  size_t GetBytesLeft() const { return m_iLimit > m_iPos ? m_iLimit - m_iPos : 0; }

  // Raw bytes. Read returns how many were available; the rest of the buffer is zeroed.
  size_t Read(void* pBuffer, size_t size);
  void Write(const void* pBuffer, size_t size);

  VArchive& operator<<(bool v);
  VArchive& operator<<(char v) { return *this << (int8_t)v; }
  VArchive& operator<<(int8_t v);
  VArchive& operator<<(uint8_t v);
  VArchive& operator<<(int16_t v);
  VArchive& operator<<(uint16_t v);
  VArchive& operator<<(int32_t v);
  VArchive& operator<<(uint32_t v);
  VArchive& operator<<(int64_t v);
  VArchive& operator<<(uint64_t v);
  VArchive& operator<<(float v);
  VArchive& operator<<(double v);
  VArchive& operator<<(const VString& v);
  VArchive& operator<<(const char* v);
  VArchive& operator<<(const hkvVec3& v);
  VArchive& operator<<(const hkvVec4& v);
  VArchive& operator<<(const hkvQuat& v);
  VArchive& operator<<(const VColorRef& v);
  VArchive& operator<<(const VTypedObject* pObj) { WriteObject(pObj); return *this; }

  VArchive& operator>>(bool& v);
  VArchive& operator>>(char& v);
  VArchive& operator>>(int8_t& v);
  VArchive& operator>>(uint8_t& v);
  VArchive& operator>>(int16_t& v);
  VArchive& operator>>(uint16_t& v);
  VArchive& operator>>(int32_t& v);
  VArchive& operator>>(uint32_t& v);
  VArchive& operator>>(int64_t& v);
  VArchive& operator>>(uint64_t& v);
  VArchive& operator>>(float& v);
  VArchive& operator>>(double& v);
  VArchive& operator>>(VString& v);
  VArchive& operator>>(hkvVec3& v);
  VArchive& operator>>(hkvVec4& v);
  VArchive& operator>>(hkvQuat& v);
  VArchive& operator>>(VColorRef& v);

  // The engine's binary string: same form as a VString.
  void WriteStringBinary(const char* s) { *this << s; }
  // Reads a string into a buffer: at most bufferSize - 1 bytes are kept (the rest
  // is skipped), always terminated. Returns the stored length, or -1 on error.
  int ReadStringBinary(char* pBuffer, int bufferSize);

  // Writes an object (or null) with its class name and its Serialize data. An
  // object written twice is stored once; the second time as a reference.
  void WriteObject(const VTypedObject* pObj);
  // Reads an object written by WriteObject: looks its class up in the type
  // registry, creates it and lets it Serialize itself. Null for a null entry, and
  // (with a warning, the data skipped) for a class that is unknown, cannot be
  // created or is not of the expected type. The caller owns new objects; an object
  // read again by reference is the same pointer.
  VTypedObject* ReadObject(const VType* pExpected = nullptr);

 private:
  enum class Mode { Closed, Loading, Saving };
  void Fail(const char* what);
  template <class T> void PutLE(T v);
  template <class T> T GetLE();

  Mode m_eMode = Mode::Closed;
  std::vector<uint8_t> m_Buffer;
  size_t m_iPos = 0;
  size_t m_iLimit = 0;  // loading: end of the region that may be read
  bool m_bError = false;
  VString m_sLastError;
  IVFileOutStream* m_pOut = nullptr;
  int m_iObjectDepth = 0;
  std::unordered_map<const VTypedObject*, uint32_t> m_WrittenObjects;
  std::vector<VTypedObject*> m_ReadObjects;
};
