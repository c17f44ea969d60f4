// The headless renderer's frame record: every drawing call of a frame lands here
// as one entry, so tests and the sample host can see what was drawn. Draws with a
// shader pass are also kept whole, one draw record each (VisDrawRecord_t): the
// pass, the textures on its samplers, the named constants written since the
// pass's last draw and the geometry, so that several draws of one frame can be
// told apart.
//
// A record keeps its storage from frame to frame: once the frames are warm,
// recording allocates nothing.
#pragma once

#include <string>
#include <vector>

#include "Base/VBase.h"

class VTextureObject;

struct VisFrameRecordEntry_t {
  std::string m_sKind;     // "context", "loop", "hook", "quad", "entity", "line", "message", "constant", "copy", ...
  std::string m_sContext;  // name of the render context active when the call was made
  std::string m_sText;     // what was drawn (technique, entity, message text, hook entry)
  float m_fValues[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};

// A texture as a draw saw it (the pointer only tells textures apart; never follow it).
struct VisDrawTexture_t {
  std::string m_sName;  // the texture's file name ("" for none)
  int m_iWidth = 0, m_iHeight = 0;
  const void* m_pTexture = nullptr;

  // Takes the texture's name and size (none when null).
  void Describe(const VTextureObject* pTexture);
  // Takes another's fields into this one's storage.
  void CopyFrom(const VisDrawTexture_t& other);
};

// A named constant a draw wrote: its stage (0 vertex, 1 pixel), its first register
// and the values of its registers (4 floats each, every register of the constant).
struct VisDrawConstant_t {
  std::string m_sName;
  int m_iStage = 1;
  int m_iRegister = 0;
  std::vector<float> m_Values;
};

struct VisDrawRecord_t {
  std::string m_sKind;     // "quad" (overlay), "entity", "mesh", "particles", "meshbuffer"
  std::string m_sContext;  // the render context active when drawn
  std::string m_sPass;     // the shader pass's name
  std::string m_sObject;   // what was drawn: an entity's model, a particle group, a mesh-buffer object ("" for a quad)
  std::vector<VisDrawTexture_t> m_Samplers;     // by sampler index
  std::vector<VisDrawConstant_t> m_Constants;   // written since the pass's previous draw, in the pass's table order
  VisDrawTexture_t m_Texture;                   // the texture given to the draw call itself (quads)
  int m_iVertexCount = 0;
  float m_fFarCornerX = 0.0f, m_fFarCornerY = 0.0f;  // a quad's far corner (its vertex 5), in pixels
  int m_iSurface = -1;                               // an entity draw's surface (-1: the whole entity)
  int m_iPrimitiveCount = 0;                         // a mesh draw's primitives
  float m_fTranslation[3] = {0, 0, 0};               // a mesh draw's transformation: its translation

  // The constant of that name, or null when the draw did not write it.
  VISION_APIFUNC const VisDrawConstant_t* FindConstant(const char* name) const;
  // The texture on a sampler (an empty one beyond the pass's samplers).
  VISION_APIFUNC const VisDrawTexture_t& GetSampler(int i) const;
};

class VISION_APIFUNC VisFrameRecord_cl {
 public:
  // Empties the record; its storage is kept for the next frame.
  void Clear();
  // The entries and draws of another record, copied into this one's storage (no
  // allocation once this record has held a frame as large).
  void CopyRecordFrom(const VisFrameRecord_cl& other);
  void Add(const char* kind, const char* context, const char* text, const float* values = nullptr, int count = 0);
  const std::vector<VisFrameRecordEntry_t>& GetEntries() const { return m_Entries; }
  // Entries of one kind, in order.
  std::vector<VisFrameRecordEntry_t> GetEntries(const char* kind) const;
  int Count(const char* kind) const;
  int Count(const char* kind, const char* text) const;

  // A new draw record, its fields empty, to be filled by the caller (valid until the next one).
  VisDrawRecord_t& AddDraw();
  // A new, empty sampler or constant of a draw record (taken from the record's kept storage).
  VisDrawTexture_t& AddSampler(VisDrawRecord_t& draw);
  VisDrawConstant_t& AddConstant(VisDrawRecord_t& draw);
  const std::vector<VisDrawRecord_t>& GetDraws() const { return m_Draws; }
  // Draws with a pass of that name, in order.
  std::vector<const VisDrawRecord_t*> GetDraws(const char* pass) const;
  // Draws made while a context of that name was active, in order.
  std::vector<const VisDrawRecord_t*> GetDrawsInContext(const char* context) const;

 private:
  // A new entry at the end, taken from the kept storage when there is some (fields as left).
  VisFrameRecordEntry_t& TakeEntry();

  std::vector<VisFrameRecordEntry_t> m_Entries, m_SpareEntries;
  std::vector<VisDrawRecord_t> m_Draws, m_SpareDraws;
  std::vector<VisDrawTexture_t> m_SpareSamplers;
  std::vector<VisDrawConstant_t> m_SpareConstants;
  // How many elements of each kind exist (in use or spare).
  size_t m_iEntriesMade = 0, m_iDrawsMade = 0, m_iSamplersMade = 0, m_iConstantsMade = 0;
};
