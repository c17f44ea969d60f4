#include "Vision/Renderer/VisFrameRecord_cl.h"

#include "Vision/Renderer/VTextureObject.h"

#include <cstring>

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
  m_Entries = other.m_Entries;
  m_Draws = other.m_Draws;
}

void VisFrameRecord_cl::Add(const char* kind, const char* context, const char* text, const float* values, int count) {
  if (m_SpareEntries.empty()) {
    m_Entries.emplace_back();
  } else {
    m_Entries.push_back(std::move(m_SpareEntries.back()));
    m_SpareEntries.pop_back();
  }
  VisFrameRecordEntry_t& e = m_Entries.back();
  e.m_sKind.assign(kind ? kind : "");
  e.m_sContext.assign(context ? context : "");
  e.m_sText.assign(text ? text : "");
  for (int i = 0; i < 8; ++i) e.m_fValues[i] = (values && i < count) ? values[i] : 0.0f;
}

VisDrawRecord_t& VisFrameRecord_cl::AddDraw() {
  if (m_SpareDraws.empty()) {
    m_Draws.emplace_back();
  } else {
    m_Draws.push_back(std::move(m_SpareDraws.back()));
    m_SpareDraws.pop_back();
  }
  VisDrawRecord_t& d = m_Draws.back();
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
  if (m_SpareSamplers.empty()) {
    draw.m_Samplers.emplace_back();
  } else {
    draw.m_Samplers.push_back(std::move(m_SpareSamplers.back()));
    m_SpareSamplers.pop_back();
  }
  VisDrawTexture_t& t = draw.m_Samplers.back();
  t.m_sName.clear();
  t.m_iWidth = t.m_iHeight = 0;
  t.m_pTexture = nullptr;
  return t;
}

VisDrawConstant_t& VisFrameRecord_cl::AddConstant(VisDrawRecord_t& draw) {
  if (m_SpareConstants.empty()) {
    draw.m_Constants.emplace_back();
  } else {
    draw.m_Constants.push_back(std::move(m_SpareConstants.back()));
    m_SpareConstants.pop_back();
  }
  VisDrawConstant_t& c = draw.m_Constants.back();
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
