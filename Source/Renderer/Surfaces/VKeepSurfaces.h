// Keeps the earlier material state of engine surfaces while an effect has changed
// them (the alpha static entity makes surfaces transparent or takes their shader
// effect away), so that the user of a record can put it back: the effect's name,
// parameter text and creation flags, the three render-state bytes and the technique.
//
// The records are indexed by surface and by effect name, so every operation takes the
// same time however many surfaces are kept. A record's surface and effect name, which
// the indexes are built on, cannot be changed through the record.
#pragma once

#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Base/VString.h"
#include "Vision/Renderer/VisSurface_cl.h"

struct VSurfaceInfo {
  VSurfaceInfo(VisSurface_cl* pSurface, const char* szEffectName) : m_spSurface(pSurface), m_sEffectName(szEffectName) {}
  const VisSurfacePtr m_spSurface;  // held while kept
  const VString m_sEffectName;
  VString m_sEffectParams;
  int m_iEffectFlags = 0;
  int m_iDepthWrite = 0;     // the byte set to 1 in depth mode
  int m_iTransparency = 0;   // the transparency type
  int m_iLightingMode = 0;   // the byte set to 2 in depth mode
  VCompiledTechniquePtr m_spTechnique;
};

class VKeepSurfaces {
 public:
  static VKeepSurfaces* GetInstance();
  virtual ~VKeepSurfaces();

  // Saves the surface's state once; nothing when a record exists or the surface has no
  // effect with a source resource.
  void Set(VisSurface_cl* pSurface);
  VSurfaceInfo* Get(VisSurface_cl* pSurface) const;
  // Logs and deletes the record of the surface.
  void Remove(VisSurface_cl* pSurface);
  // The first record (in the order kept) whose effect name equals the name (exact), or null.
  VSurfaceInfo* IsEffect(const char* szName) const;
  int GetCount() const { return (int)m_Records.size(); }
  // Deletes every record: the one reset of the records and both indexes.
  void Cleanup();

 private:
  VKeepSurfaces() = default;

  // A kept record, chained to the other records of its effect name in the order kept.
  struct Node {
    Node(VisSurface_cl* pSurface, const char* szEffectName) : m_Info(pSurface, szEffectName) {}
    VSurfaceInfo m_Info;
    Node* m_pPrevSameName = nullptr;
    Node* m_pNextSameName = nullptr;
  };
  struct NameChain {
    Node* m_pFirst = nullptr;
    Node* m_pLast = nullptr;
  };
  struct NameHash {
    typedef void is_transparent;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };

  std::list<Node> m_Records;  // in the order kept
  std::unordered_map<const VisSurface_cl*, std::list<Node>::iterator> m_BySurface;
  std::unordered_map<std::string, NameChain, NameHash, std::equal_to<>> m_ByName;
};
