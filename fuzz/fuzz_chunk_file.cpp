// Reads arbitrary bytes as a chunk file: walks every chunk at every depth and
// reads values of every kind from each.
#include <cstddef>
#include <cstdint>

#include "Base/VBaseLog.h"
#include "Base/VChunkFile.h"

namespace {
void Quiet(const char*) {}

void Walk(VChunkFile& f, int depth) {
  CHUNKIDTYPE id;
  int len;
  int guard = 0;
  while (f.OpenChunk(&id, &len) && ++guard < 1000) {
    if (len >= 4 && depth < 16 && (id & 1)) {
      Walk(f, depth + 1);  // treat the body as nested chunks
    } else {
      int i;
      float fl;
      DWORD d;
      VString s;
      char buf[16];
      bool b;
      hkvVec3 v;
      VColorRef c;
      f.ReadInt(i);
      f.ReadBool(b);
      f.ReadString(s);
      f.ReadFloat(fl);
      f.ReadString(buf, sizeof(buf));
      f.ReadVec3(v);
      f.ReadColor(c);
      f.ReadDWord(d);
    }
    f.EndChunk();
  }
  f.SkipChunk();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VBaseLog::SetHandler(&Quiet);
  VChunkFile f;
  f.OpenFromMemory(data, size);
  Walk(f, 0);
  f.IsEOF();
  f.Close();
  // The same bytes with the first chunk requested by identifier.
  if (size >= 4) {
    CHUNKIDTYPE id = (CHUNKIDTYPE)data[0] | ((CHUNKIDTYPE)data[1] << 8) | ((CHUNKIDTYPE)data[2] << 16) | ((CHUNKIDTYPE)data[3] << 24);
    f.OpenFromMemory(data, size);
    int len;
    if (f.OpenChunk(nullptr, &len, id ^ 0x01010101u)) f.EndChunk();
    f.Close();
  }
  return 0;
}
