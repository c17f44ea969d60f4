#include "Vision/Renderer/VisFrameRecord_cl.h"

#include "Vision/Renderer/VTextureObject.h"

#include <algorithm>
#include <cstring>
#include <iterator>

const VisDrawConstant_t* VisDrawRecord_t::FindConstant(const char* name) const {
  if (!name) return nullptr;
  for (const VisDrawConstant_t& c : m_Constants)
    if (c.m_sName == name) return &c;
  return nullptr;
}

const VisDrawTexture_t& VisDrawRecord_t::GetSampler(int i) const {
  static const VisDrawTexture_t s_none;
  return (i >= 0 && (size_t)i < m_Samplers.size()) ? m_Samplers[(size_t)i] : s_none;
}

// The elements go to the spare lists with their strings' and vectors' storage, the last
// first: the next frame takes them back in the order they had, so that a frame like the
// one before finds every element's storage already the size it needs.
template <class T>
static void KeepForNextFrame(std::vector<T>& used, std::vector<T>& spare) {
  for (auto it = used.rbegin(); it != used.rend(); ++it) spare.push_back(std::move(*it));
  used.clear();
}

// A new element at the end of used: taken back from the spare list when it has one, else
// made. made counts the elements of the kind that exist; the spare list keeps room for
// all of them, so that giving them back at the next Clear allocates nothing either.
template <class T>
static T& TakeElement(std::vector<T>& used, std::vector<T>& spare, size_t& made) {
  if (spare.empty()) {
    used.emplace_back();
    ++made;
    if (spare.capacity() < made) spare.reserve(std::max(made, spare.capacity() * 2));
  } else {
    used.push_back(std::move(spare.back()));
    spare.pop_back();
  }
  return used.back();
}

void VisFrameRecord_cl::Clear() {
  KeepForNextFrame(m_Entries, m_SpareEntries);
  // Each draw's samplers and constants too, the last draw's first, so that the first
  // draw taken back finds its own on top.
  for (auto it = m_Draws.rbegin(); it != m_Draws.rend(); ++it) {
    KeepForNextFrame(it->m_Samplers, m_SpareSamplers);
    KeepForNextFrame(it->m_Constants, m_SpareConstants);
  }
  KeepForNextFrame(m_Draws, m_SpareDraws);
}

void VisFrameRecord_cl::CopyRecordFrom(const VisFrameRecord_cl& other) {
  if (&other == this) return;
  // Element by element into this record's kept storage (never a whole-vector copy, which
  // would drop the elements beyond a shorter frame and build new ones for a longer one):
  // a frame of as many draws and constants as seen before copies without allocating.
  Clear();
  for (const VisFrameRecordEntry_t& e : other.m_Entries) {
    VisFrameRecordEntry_t& mine = TakeEntry();
    mine.m_sKind.assign(e.m_sKind);
    mine.m_sContext.assign(e.m_sContext);
    mine.m_sText.assign(e.m_sText);
    std::copy(std::begin(e.m_fValues), std::end(e.m_fValues), mine.m_fValues);
  }
  for (const VisDrawRecord_t& d : other.m_Draws) {
    VisDrawRecord_t& mine = AddDraw();
    mine.m_sKind.assign(d.m_sKind);
    mine.m_sContext.assign(d.m_sContext);
    mine.m_sPass.assign(d.m_sPass);
    mine.m_sObject.assign(d.m_sObject);
    for (const VisDrawTexture_t& t : d.m_Samplers) AddSampler(mine).CopyFrom(t);
    for (const VisDrawConstant_t& c : d.m_Constants) {
      VisDrawConstant_t& k = AddConstant(mine);
      k.m_sName.assign(c.m_sName);
      k.m_iStage = c.m_iStage;
      k.m_iRegister = c.m_iRegister;
      k.m_Values.assign(c.m_Values.begin(), c.m_Values.end());
    }
    mine.m_Texture.CopyFrom(d.m_Texture);
    mine.m_iVertexCount = d.m_iVertexCount;
    mine.m_fFarCornerX = d.m_fFarCornerX;
    mine.m_fFarCornerY = d.m_fFarCornerY;
    mine.m_iSurface = d.m_iSurface;
    mine.m_iPrimitiveCount = d.m_iPrimitiveCount;
    std::copy(std::begin(d.m_fTranslation), std::end(d.m_fTranslation), mine.m_fTranslation);
  }
}

VisFrameRecordEntry_t& VisFrameRecord_cl::TakeEntry() { return TakeElement(m_Entries, m_SpareEntries, m_iEntriesMade); }

void VisFrameRecord_cl::Add(const char* kind, const char* context, const char* text, const float* values, int count) {
  VisFrameRecordEntry_t& e = TakeEntry();
  e.m_sKind.assign(kind ? kind : "");
  e.m_sContext.assign(context ? context : "");
  e.m_sText.assign(text ? text : "");
  for (int i = 0; i < 8; ++i) e.m_fValues[i] = (values && i < count) ? values[i] : 0.0f;
}

VisDrawRecord_t& VisFrameRecord_cl::AddDraw() {
  VisDrawRecord_t& d = TakeElement(m_Draws, m_SpareDraws, m_iDrawsMade);
  d.m_sKind.clear();
  d.m_sContext.clear();
  d.m_sPass.clear();
  d.m_sObject.clear();
  // A draw taken back had its samplers and constants taken out by Clear.
  KeepForNextFrame(d.m_Samplers, m_SpareSamplers);
  KeepForNextFrame(d.m_Constants, m_SpareConstants);
  d.m_Texture.m_sName.clear();
  d.m_Texture.m_iWidth = d.m_Texture.m_iHeight = 0;
  d.m_Texture.m_pTexture = nullptr;
  d.m_iVertexCount = 0;
  d.m_fFarCornerX = d.m_fFarCornerY = 0.0f;
  d.m_iSurface = -1;
  d.m_iPrimitiveCount = 0;
  d.m_fTranslation[0] = d.m_fTranslation[1] = d.m_fTranslation[2] = 0.0f;
  return d;
}

VisDrawTexture_t& VisFrameRecord_cl::AddSampler(VisDrawRecord_t& draw) {
  VisDrawTexture_t& t = TakeElement(draw.m_Samplers, m_SpareSamplers, m_iSamplersMade);
  t.m_sName.clear();
  t.m_iWidth = t.m_iHeight = 0;
  t.m_pTexture = nullptr;
  return t;
}

VisDrawConstant_t& VisFrameRecord_cl::AddConstant(VisDrawRecord_t& draw) {
  VisDrawConstant_t& c = TakeElement(draw.m_Constants, m_SpareConstants, m_iConstantsMade);
  c.m_sName.clear();
  c.m_iStage = 1;
  c.m_iRegister = 0;
  c.m_Values.clear();
  return c;
}

std::vector<const VisDrawRecord_t*> VisFrameRecord_cl::GetDraws(const char* pass) const {
  std::vector<const VisDrawRecord_t*> out;
  for (const auto& d : m_Draws)
    if (pass && d.m_sPass == pass) out.push_back(&d);
  return out;
}

std::vector<const VisDrawRecord_t*> VisFrameRecord_cl::GetDrawsInContext(const char* context) const {
  std::vector<const VisDrawRecord_t*> out;
  for (const auto& d : m_Draws)
    if (context && d.m_sContext == context) out.push_back(&d);
  return out;
}

std::vector<VisFrameRecordEntry_t> VisFrameRecord_cl::GetEntries(const char* kind) const {
  std::vector<VisFrameRecordEntry_t> out;
  for (const auto& e : m_Entries)
    if (e.m_sKind == kind) out.push_back(e);
  return out;
}

int VisFrameRecord_cl::Count(const char* kind) const {
  int n = 0;
  for (const auto& e : m_Entries) n += e.m_sKind == kind ? 1 : 0;
  return n;
}

int VisFrameRecord_cl::Count(const char* kind, const char* text) const {
  int n = 0;
  for (const auto& e : m_Entries) n += (e.m_sKind == kind && e.m_sText == text) ? 1 : 0;
  return n;
}

void VisDrawTexture_t::CopyFrom(const VisDrawTexture_t& other) {
  m_sName.assign(other.m_sName);
  m_iWidth = other.m_iWidth;
  m_iHeight = other.m_iHeight;
  m_pTexture = other.m_pTexture;
}

void VisDrawTexture_t::Describe(const VTextureObject* pTexture) {
  m_pTexture = pTexture;
  if (!pTexture) {
    m_sName.clear();
    m_iWidth = m_iHeight = 0;
    return;
  }
  m_sName.assign(pTexture->GetFilename());
  m_iWidth = pTexture->GetTextureWidth();
  m_iHeight = pTexture->GetTextureHeight();
}
