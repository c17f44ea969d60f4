/*
 * Turns values and typed objects into a little-endian byte buffer and back, for memory or a file
 * stream. Saving appends to the buffer, and a stream gets it in one piece at Close; loading copies
 * the whole input in first, then moves a position up to a limit. Numbers and strings go through
 * PutLE and GetLE, which rest on Write and Read, where mode and range are checked. Objects are
 * numbered in order of appearance on both sides, so the reader must ask for values in the order
 * they were written. The first error is kept until the archive is opened again.
 */
#include "Base/VArchive.h"

#include <cstring>

#include "Base/IVFileInStream.h"
#include "Base/IVFileOutStream.h"
#include "Base/VBaseLog.h"
#include "Base/VDispatch.h"
#include "Base/VFileAccessManager.h"
#include "Base/VOnExit.h"
#include "Base/VRefCounter.h"
#include "Base/VTypedObject.h"

namespace {
// These tags are stored in the data, so changing a value makes existing archives unreadable.
const uint32_t kTagNull = 0;
const uint32_t kTagNew = 1;
const uint32_t kTagReference = 2;
// Bounds the recursion of ReadObject through Serialize: 256 objects may be open inside each other,
// and the next level fails.
const int kMaxObjectDepth = 256;
}  // namespace

// The result of Close is dropped here; a caller who must know whether the stream was written calls
// Close itself.
VArchive::~VArchive() {
  if (IsOpen()) Close();
}

// Ends a running archive first, which writes out a pending stream. Null data gives an empty
// archive, whose first read fails.
bool VArchive::OpenForReading(const void* pData, size_t size) {
  if (IsOpen()) Close();
  m_Buffer.assign((const uint8_t*)pData, (const uint8_t*)pData + (pData ? size : 0));
  m_eMode = Mode::Loading;
  m_iPos = 0;
  m_iLimit = m_Buffer.size();
  m_bError = false;
  m_sLastError.Reset();
  m_ReadObjects.clear();
  return true;
}

// Takes over the stream and closes it whether or not the reading worked. When it fails, an archive
// that was already open stays as it was.
bool VArchive::OpenForReading(IVFileInStream* pIn) {
  if (!pIn) return false;
  // At most VFileAccessManager::MAX_FILE_READ_SIZE bytes (a larger file is refused).
  std::vector<uint8_t> bytes;
  const bool ok = VFileAccessManager::ReadWhole(pIn, bytes);
  // The name is copied because Close frees the stream, and the warning below still needs it.
  VString name(pIn->GetFileName());
  pIn->Close();
  if (!ok) {
    VBaseLog::Warning("Archive: cannot read '%s'", name.AsChar());
    return false;
  }
  return OpenForReading(bytes.data(), bytes.size());
}

bool VArchive::OpenForWriting(IVFileOutStream* pOut) {
  if (IsOpen()) Close();
  m_Buffer.clear();
  m_eMode = Mode::Saving;
  m_iPos = 0;
  m_iLimit = 0;
  m_bError = false;
  m_sLastError.Reset();
  m_pOut = pOut;
  m_WrittenObjects.clear();
  return true;
}

// The buffer goes to the stream even in the error state; only the result tells the caller. Buffer,
// error flag and error text outlive the call, so GetBuffer and GetLastError still answer until the
// next open.
bool VArchive::Close() {
  bool ok = !m_bError;
  if (m_eMode == Mode::Saving && m_pOut) {
    bool written = m_Buffer.empty() || m_pOut->Write(m_Buffer.data(), m_Buffer.size()) == m_Buffer.size();
    VString name(m_pOut->GetFileName());
    // Called even after a short write, since this also frees the stream.
    if (!m_pOut->Close()) written = false;
    if (!written) {
      VBaseLog::Warning("Archive: cannot write '%s'", name.AsChar());
      ok = false;
    }
    m_pOut = nullptr;
  }
  m_eMode = Mode::Closed;
  m_WrittenObjects.clear();
  m_ReadObjects.clear();
  return ok;
}

// Only the first failure is logged and kept as the text, because later ones usually follow from
// it.
void VArchive::Fail(const char* what) {
  if (!m_bError) {
    m_sLastError = what;
    VBaseLog::Warning("Archive: %s (at byte %zu of %zu)", what, m_iPos, m_Buffer.size());
  }
  m_bError = true;
}

// A null buffer skips the bytes. With 3 bytes left, a read of 4 copies 3, zeroes the fourth, moves
// to the limit, sets the error state and returns 3.
size_t VArchive::Read(void* pBuffer, size_t size) {
  if (size == 0) return 0;
  uint8_t* dst = (uint8_t*)pBuffer;
  if (m_eMode != Mode::Loading) {
    if (dst) memset(dst, 0, size);
    Fail("read from an archive that is not loading");
    return 0;
  }
  size_t avail = GetBytesLeft();
  size_t n = size <= avail ? size : avail;
  if (dst) {
    if (n) memcpy(dst, m_Buffer.data() + m_iPos, n);
    if (n < size) memset(dst + n, 0, size - n);
  }
  m_iPos += n;
  if (n < size) {
    // Stay at the end of the region: later reads keep failing.
    Fail("read past the end of the data");
  }
  return n;
}

void VArchive::Write(const void* pBuffer, size_t size) {
  if (m_eMode != Mode::Saving) {
    Fail("write to an archive that is not saving");
    return;
  }
  if (!size || !pBuffer) return;
  const uint8_t* src = (const uint8_t*)pBuffer;
  m_Buffer.insert(m_Buffer.end(), src, src + size);
  // While saving, the position is the number of bytes written so far.
  m_iPos = m_Buffer.size();
}

template <class T>
void VArchive::PutLE(T v) {
  uint8_t b[sizeof(T)];
  // Shifting makes the byte order independent of the machine: a uint32_t 258 (0x0102) is stored as
  // 02 01 00 00.
  for (size_t i = 0; i < sizeof(T); ++i) b[i] = (uint8_t)((uint64_t)v >> (8 * i));
  Write(b, sizeof(T));
}

template <class T>
T VArchive::GetLE() {
  uint8_t b[sizeof(T)];
  // A value cut by the end of the data reads as zero, not as its first bytes.
  if (Read(b, sizeof(T)) != sizeof(T)) return (T)0;
  uint64_t v = 0;
  for (size_t i = 0; i < sizeof(T); ++i) v |= (uint64_t)b[i] << (8 * i);
  return (T)v;
}

VArchive& VArchive::operator<<(bool v) { PutLE<uint8_t>(v ? 1 : 0); return *this; }
VArchive& VArchive::operator<<(int8_t v) { PutLE<uint8_t>((uint8_t)v); return *this; }
VArchive& VArchive::operator<<(uint8_t v) { PutLE<uint8_t>(v); return *this; }
VArchive& VArchive::operator<<(int16_t v) { PutLE<uint16_t>((uint16_t)v); return *this; }
VArchive& VArchive::operator<<(uint16_t v) { PutLE<uint16_t>(v); return *this; }
VArchive& VArchive::operator<<(int32_t v) { PutLE<uint32_t>((uint32_t)v); return *this; }
VArchive& VArchive::operator<<(uint32_t v) { PutLE<uint32_t>(v); return *this; }
VArchive& VArchive::operator<<(int64_t v) { PutLE<uint64_t>((uint64_t)v); return *this; }
VArchive& VArchive::operator<<(uint64_t v) { PutLE<uint64_t>(v); return *this; }
VArchive& VArchive::operator<<(float v) {
  uint32_t u;
  // The bit pattern is copied, not converted, so every float value, NaN and negative zero
  // included, is stored exactly.
  memcpy(&u, &v, 4);
  PutLE<uint32_t>(u);
  return *this;
}
VArchive& VArchive::operator<<(double v) {
  uint64_t u;
  memcpy(&u, &v, 8);
  PutLE<uint64_t>(u);
  return *this;
}
VArchive& VArchive::operator<<(const char* v) {
  // A null pointer is stored as an empty string, so it reads back as empty, not as null.
  size_t n = v ? strlen(v) : 0;
  PutLE<uint32_t>((uint32_t)n);
  Write(v, n);
  return *this;
}
VArchive& VArchive::operator<<(const VString& v) {
  PutLE<uint32_t>((uint32_t)v.str().size());
  Write(v.str().data(), v.str().size());
  return *this;
}
VArchive& VArchive::operator<<(const hkvVec3& v) { return *this << v.x << v.y << v.z; }
VArchive& VArchive::operator<<(const hkvVec4& v) { return *this << v.x << v.y << v.z << v.w; }
VArchive& VArchive::operator<<(const hkvQuat& v) { return *this << v.x << v.y << v.z << v.w; }
VArchive& VArchive::operator<<(const VColorRef& v) { return *this << v.r << v.g << v.b << v.a; }

VArchive& VArchive::operator>>(bool& v) { v = GetLE<uint8_t>() != 0; return *this; }
VArchive& VArchive::operator>>(char& v) { v = (char)GetLE<uint8_t>(); return *this; }
VArchive& VArchive::operator>>(int8_t& v) { v = (int8_t)GetLE<uint8_t>(); return *this; }
VArchive& VArchive::operator>>(uint8_t& v) { v = GetLE<uint8_t>(); return *this; }
VArchive& VArchive::operator>>(int16_t& v) { v = (int16_t)GetLE<uint16_t>(); return *this; }
VArchive& VArchive::operator>>(uint16_t& v) { v = GetLE<uint16_t>(); return *this; }
VArchive& VArchive::operator>>(int32_t& v) { v = (int32_t)GetLE<uint32_t>(); return *this; }
VArchive& VArchive::operator>>(uint32_t& v) { v = GetLE<uint32_t>(); return *this; }
VArchive& VArchive::operator>>(int64_t& v) { v = (int64_t)GetLE<uint64_t>(); return *this; }
VArchive& VArchive::operator>>(uint64_t& v) { v = GetLE<uint64_t>(); return *this; }
VArchive& VArchive::operator>>(float& v) {
  uint32_t u = GetLE<uint32_t>();
  memcpy(&v, &u, 4);
  return *this;
}
VArchive& VArchive::operator>>(double& v) {
  uint64_t u = GetLE<uint64_t>();
  memcpy(&v, &u, 8);
  return *this;
}
VArchive& VArchive::operator>>(VString& v) {
  uint32_t n = GetLE<uint32_t>();
  // Checked before the string is built, so a damaged count cannot ask for a huge allocation.
  // Moving to the limit makes further reads fail instead of taking string bytes for values.
  if (n > GetBytesLeft()) {
    Fail("string longer than the data left");
    m_iPos = m_iLimit;
    v.Reset();
    return *this;
  }
  v = VString(std::string((const char*)m_Buffer.data() + m_iPos, n));
  m_iPos += n;
  return *this;
}
VArchive& VArchive::operator>>(hkvVec3& v) { return *this >> v.x >> v.y >> v.z; }
VArchive& VArchive::operator>>(hkvVec4& v) { return *this >> v.x >> v.y >> v.z >> v.w; }
VArchive& VArchive::operator>>(hkvQuat& v) { return *this >> v.x >> v.y >> v.z >> v.w; }
VArchive& VArchive::operator>>(VColorRef& v) { return *this >> v.r >> v.g >> v.b >> v.a; }

int VArchive::ReadStringBinary(char* pBuffer, int bufferSize) {
  if (pBuffer && bufferSize > 0) pBuffer[0] = '\0';
  uint32_t n = GetLE<uint32_t>();
  if (m_bError) return -1;
  if (n > GetBytesLeft()) {
    Fail("string longer than the data left");
    m_iPos = m_iLimit;
    return -1;
  }
  size_t keep = 0;
  if (pBuffer && bufferSize > 0) {
    // With a buffer of 8 and a stored string of 10 bytes, 7 are kept plus the terminator, the
    // position moves on by all 10, and 7 is returned.
    keep = n < (uint32_t)(bufferSize - 1) ? n : (size_t)(bufferSize - 1);
    memcpy(pBuffer, m_Buffer.data() + m_iPos, keep);
    pBuffer[keep] = '\0';
  }
  m_iPos += n;
  return (int)keep;
}

// Objects are recognised by address, so each must stay alive until the archive is closed.
void VArchive::WriteObject(const VTypedObject* pObj) {
  if (!pObj) {
    PutLE<uint32_t>(kTagNull);
    return;
  }
  auto it = m_WrittenObjects.find(pObj);
  if (it != m_WrittenObjects.end()) {
    PutLE<uint32_t>(kTagReference);
    PutLE<uint32_t>(it->second);
    return;
  }
  uint32_t index = (uint32_t)m_WrittenObjects.size();
  // Numbered before Serialize runs, so an object that refers back to itself, directly or through
  // others, is written as a reference instead of recursing forever.
  m_WrittenObjects.emplace(pObj, index);
  PutLE<uint32_t>(kTagNew);
  *this << pObj->GetTypeId()->GetName();
  size_t sizePos = m_Buffer.size();
  // Holds the place of the byte count, which is known only after Serialize.
  PutLE<uint32_t>(0);
  if (m_eMode != Mode::Saving) return;
  // Serialize is not const in the engine's interface; saving does not change the object.
  {
    // The object's own code: the sweeps hear it as that code ends (nobody holds the object
    // for the call, and its code cannot take it away before it runs).
    VDispatchScope call(VDispatchScope::HeardLater{});
    const_cast<VTypedObject*>(pObj)->Serialize(*this);
    call.Hear();
  }
  // The 4 bytes of the count itself are left out: if Serialize wrote 10 bytes, the buffer grew by
  // 14 from sizePos and 10 is stored.
  size_t size = m_Buffer.size() - sizePos - 4;
  for (int i = 0; i < 4; ++i) m_Buffer[sizePos + (size_t)i] = (uint8_t)((uint32_t)size >> (8 * i));
}

VTypedObject* VArchive::ReadObject(const VType* pExpected) {
  uint32_t tag = GetLE<uint32_t>();
  if (m_bError) return nullptr;
  if (tag == kTagNull) return nullptr;
  if (tag == kTagReference) {
    uint32_t index = GetLE<uint32_t>();
    if (m_bError) return nullptr;
    if (index >= m_ReadObjects.size()) {
      Fail("object reference to an object not read yet");
      return nullptr;
    }
    VTypedObject* obj = m_ReadObjects[index];
    // A reference is checked against the type expected here, which may differ from the one at the
    // first reading. A mismatch only warns; the archive stays usable.
    if (obj && pExpected && !obj->IsOfType(pExpected)) {
      VBaseLog::Warning("Archive: object of class '%s' where '%s' was expected", obj->GetTypeId()->GetName(), pExpected->GetName());
      return nullptr;
    }
    return obj;
  }
  if (tag != kTagNew) {
    Fail("invalid object tag");
    return nullptr;
  }
  VString className;
  *this >> className;
  uint32_t size = GetLE<uint32_t>();
  if (m_bError) return nullptr;
  if (size > GetBytesLeft()) {
    Fail("object data longer than the data left");
    m_iPos = m_iLimit;
    return nullptr;
  }
  size_t end = m_iPos + size;
  size_t slot = m_ReadObjects.size();
  // The slot is taken before anything nested is read, matching the order in which WriteObject
  // numbers. It stays null when the object cannot be made, and a later reference to it then gives
  // null.
  m_ReadObjects.push_back(nullptr);

  VType* type = VType::FindType(className);
  VTypedObject* obj = nullptr;
  if (!type) {
    VBaseLog::Warning("Archive: unknown class '%s'", className.AsChar());
  } else if (pExpected && !type->IsDerivedFrom(pExpected)) {
    VBaseLog::Warning("Archive: object of class '%s' where '%s' was expected", className.AsChar(), pExpected->GetName());
  } else if (m_iObjectDepth >= kMaxObjectDepth) {
    // Unlike the other refusals here, which warn and skip the object, this one puts the whole
    // archive in its error state.
    Fail("objects nested too deeply");
  } else if (!(obj = type->CreateInstance())) {
    VBaseLog::Warning("Archive: class '%s' cannot be created", className.AsChar());
  }
  if (obj) {
    // Entered before Serialize, so nested data can refer back to this object; such a reader gets a
    // pointer to an object that is still being read.
    m_ReadObjects[slot] = obj;
    // The object may only read its own data.
    const VPutBack limit(m_iLimit, end);
    ++m_iObjectDepth;
    // However its reading ends, the archive reads on at its own level, after the object's
    // data; an object whose reading threw is nobody's yet (the exception goes on to the
    // caller, who never gets it) and goes, unless its code handed it to someone who holds it.
    bool read = false;
    const VOnExit endOfObject([&] {
      --m_iObjectDepth;
      if (read) return;
      m_iPos = end;
      // Cleared so that a later reference cannot return the deleted object.
      m_ReadObjects[slot] = nullptr;
      const VRefCounter* counted = dynamic_cast<const VRefCounter*>(obj);
      if (!counted || counted->GetRefCount() == 0) delete obj;
    });
    {
      VDispatchScope call(VDispatchScope::HeardLater{});  // the object's own code, heard as it ends
      obj->Serialize(*this);
      call.Hear();
    }
    read = true;
  }
  // Skips what the object left unread: with 20 bytes stored and 12 read, the last 8 are passed
  // over and the next value starts in the right place.
  if (!m_bError || m_iPos < end) m_iPos = end;
  return obj;
}
