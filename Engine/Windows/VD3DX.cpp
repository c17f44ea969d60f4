#include "Windows/VD3DX.h"

#include <png.h>
#include <sys/stat.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "Vision/Renderer/VTextureObject.h"

namespace {

bool LittleEndian() {
  const uint32_t one = 1;
  return *reinterpret_cast<const uint8_t*>(&one) == 1;
}

// Writes the rows; false on any libpng error (the stream is left to the caller).
bool WritePng(FILE* f, const VTextureObject& t, int x0, int y0, int w, int h) {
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
  png_init_io(png, f);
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
  FILE* f = std::fopen(pDestFile, "wb");
  if (!f) return E_FAIL;
  bool ok = WritePng(f, *t, x0, y0, w, h);
  ok = std::fflush(f) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    // What was written is taken away (only a plain file: a device stays as it is).
    struct stat st;
    if (stat(pDestFile, &st) == 0 && S_ISREG(st.st_mode)) std::remove(pDestFile);
    return E_FAIL;
  }
  return D3D_OK;
}
