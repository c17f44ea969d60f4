#include "Windows/VD3DX.h"

#include <png.h>

#include <csetjmp>
#include <vector>

#include "Base/VDiskFileOutStream.h"
#include "Vision/Renderer/VTextureObject.h"

namespace {

bool LittleEndian() {
  const uint32_t one = 1;
  return *reinterpret_cast<const uint8_t*>(&one) == 1;
}

void WriteToStream(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<IVFileOutStream*>(png_get_io_ptr(png));
  if (out->Write(data, length) != length) png_error(png, "write failed");
}
void FlushStream(png_structp) {}

// Writes the rows; false on any libpng error (the stream is left to the caller).
bool WritePng(IVFileOutStream* f, const VTextureObject& t, int x0, int y0, int w, int h) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Rows as bytes R, G, B, A: the pixels are kept as R | G << 8 | B << 16 | A << 24, which
  // is that order in memory on a little-endian machine; elsewhere one row is converted.
  std::vector<png_byte> row;
  const bool direct = LittleEndian();
  if (!direct) row.resize((size_t)w * 4);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, f, &WriteToStream, &FlushStream);
  png_set_IHDR(png, info, (png_uint_32)w, (png_uint_32)h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const uint32_t* pixels = t.GetPixels().data();
  const size_t stride = (size_t)t.GetTextureWidth();
  for (int y = 0; y < h; ++y) {
    const uint32_t* src = pixels + (size_t)(y0 + y) * stride + (size_t)x0;
    if (direct) {
      png_write_row(png, reinterpret_cast<png_const_bytep>(src));
    } else {
      for (int x = 0; x < w; ++x) {
        row[(size_t)x * 4 + 0] = (png_byte)(src[x] & 0xFF);
        row[(size_t)x * 4 + 1] = (png_byte)((src[x] >> 8) & 0xFF);
        row[(size_t)x * 4 + 2] = (png_byte)((src[x] >> 16) & 0xFF);
        row[(size_t)x * 4 + 3] = (png_byte)(src[x] >> 24);
      }
      png_write_row(png, row.data());
    }
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

HRESULT D3DXSaveSurfaceToFileA(const char* pDestFile, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* pSrcSurface, const PALETTEENTRY*,
                               const RECT* pSrcRect) {
  const VTextureObject* t = pSrcSurface ? pSrcSurface->GetTexture() : nullptr;
  if (!pDestFile || !*pDestFile || !t || format != D3DXIFF_PNG) return D3DERR_INVALIDCALL;
  int x0 = 0, y0 = 0, w = t->GetTextureWidth(), h = t->GetTextureHeight();
  if (pSrcRect) {
    if (pSrcRect->left < 0 || pSrcRect->top < 0 || pSrcRect->right > w || pSrcRect->bottom > h || pSrcRect->right <= pSrcRect->left ||
        pSrcRect->bottom <= pSrcRect->top)
      return D3DERR_INVALIDCALL;
    x0 = pSrcRect->left;
    y0 = pSrcRect->top;
    w = pSrcRect->right - pSrcRect->left;
    h = pSrcRect->bottom - pSrcRect->top;
  }
  if (w <= 0 || h <= 0) return D3DERR_INVALIDCALL;
  // Written as every new file is: under a fresh name, taking its name when whole.
  IVFileOutStream* f = VDiskFileOutStream::Create(pDestFile);
  if (!f) return E_FAIL;
  if (!WritePng(f, *t, x0, y0, w, h)) {
    delete f;  // given up: the temporary file goes with it
    return E_FAIL;
  }
  return f->Close() ? D3D_OK : E_FAIL;
}
