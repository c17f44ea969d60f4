// The Direct3D extension library's surface saving, over the headless renderer's
// images: a surface is the image of a texture (a renderable texture's render-target
// surface). PNG files are written through libpng: 8 bits per channel, RGBA (colour
// type 6), not interlaced, libpng's default compression and filters.
#pragma once

#include <cstdint>

#include "Base/VBase.h"
#include "Windows/VWindows.h"

class VTextureObject;

typedef int32_t HRESULT;
#define D3D_OK ((HRESULT)0)
#define D3DERR_INVALIDCALL ((HRESULT)0x8876086C)
#define E_FAIL ((HRESULT)0x80004005)
#define FAILED(hr) ((HRESULT)(hr) < 0)
#define SUCCEEDED(hr) ((HRESULT)(hr) >= 0)

enum D3DXIMAGE_FILEFORMAT { D3DXIFF_BMP = 0, D3DXIFF_JPG = 1, D3DXIFF_TGA = 2, D3DXIFF_PNG = 3, D3DXIFF_DDS = 4 };

// A surface: the image of a texture (not owned).
class VISION_APIFUNC IDirect3DSurface9 {
 public:
  explicit IDirect3DSurface9(VTextureObject* pTexture = nullptr) : m_pTexture(pTexture) {}
  VTextureObject* GetTexture() const { return m_pTexture; }

 private:
  VTextureObject* m_pTexture;
};

struct PALETTEENTRY;

// Saves the surface (or the rectangle of it) to the file, a path on disk. Only PNG is
// written (other formats: D3DERR_INVALIDCALL). The file is made as every new file is
// (VDiskFileOutStream): written under a fresh temporary name and put in place whole, a
// link of the name replaced rather than followed. E_FAIL when the file cannot be
// created or written (an earlier file of the name is then untouched, and nothing half
// written stays) or when the name is a directory, device or other special file.
VISION_APIFUNC HRESULT D3DXSaveSurfaceToFileA(const char* pDestFile, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* pSrcSurface,
                                              const PALETTEENTRY* pSrcPalette, const RECT* pSrcRect);
