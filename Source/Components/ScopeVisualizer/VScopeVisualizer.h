// A debug display of invisible game volumes: the attack scopes of characters'
// animations and the characters' own collision shapes. Records are registered
// under the hash of a key text; cylinders and sectors get line meshes that an
// engine mesh-buffer object renders, boxes and spheres are drawn in the render
// hook every frame. A removed character's records may linger for a while.
// One global instance; the plug-in hooks it on the engine at start-up.
#pragma once

#include <unordered_map>
#include <vector>

#include "Base/VCallback.h"
#include "Components/ScopeVisualizer/VScopeInfo_t.h"
#include "Vision/VWeakRef.h"

class VisMeshBuffer_cl;

// What the producers of records show: 1 and 3 the attack scopes, 4 the characters' traces.
enum eScopeVisualType {
  SCOPE_VISUAL_NONE = 0,
  SCOPE_VISUAL_ATTACK = 1,
  SCOPE_VISUAL_COLLISION = 2,
  SCOPE_VISUAL_ATTACK_AND_COLLISION = 3,
  SCOPE_VISUAL_TRACE = 4
};

class V_EXPORT VScopeVisualizer : public IVisCallbackHandler_cl {
 public:
  enum { SEGMENTS = 48, SPINDLE_SEGMENTS = 32, MIN_SEGMENTS = 8, MAX_SEGMENTS = 64 };
  // The packed render state of the meshes.
  static constexpr uint32_t MESH_RENDER_STATE = 0x830002u;
  // The object flag the display objects carry.
  static constexpr unsigned int DISPLAY_OBJECT_FLAG = 0x20u;
  // The render hook the boxes and spheres are drawn in.
  static constexpr unsigned int DRAW_HOOK = 0x20000u;

  static VScopeVisualizer& GlobalManager();
  VScopeVisualizer() = default;
  ~VScopeVisualizer() override;
  VScopeVisualizer(const VScopeVisualizer&) = delete;
  VScopeVisualizer& operator=(const VScopeVisualizer&) = delete;

  static void ToggleScopeVisualizer(bool enable) { s_bEnabled = enable; }
  static bool IsEnableScopeVisualizer() { return s_bEnabled; }
  static void SetScopeVisualType(eScopeVisualType type) { s_eVisualType = type; }
  static eScopeVisualType GetScopeVisualType() { return s_eVisualType; }
  // The engine callbacks the plug-in hooks the visualiser on, and takes it off again.
  void RegisterCallbacks();
  void DeregisterCallbacks();

  // Registers a copy of the record under the hash of the key and returns the hash;
  // a key whose hash is live already returns it and changes nothing.
  int RegisterScopeInfo(const VScopeInfo_t& record, const char* key);
  bool DeRegisterScopeInfo(int id);
  // The latest shape of a key: as DeRegisterScopeInfo of the key's hash followed by
  // RegisterScopeInfo (the record goes to the end of the live records), but a display
  // object whose mesh the new record would build again unchanged is kept with its mesh.
  // A character redraws its shapes this way every frame.
  int ReplaceScopeInfo(const VScopeInfo_t& record, const char* key);
  // The live record of the identifier, or the one empty record (shape 0); never null.
  VScopeInfo_t* GetScopeInfo(int id);
  // Adds the mesh of the extra record's shape to the display object of the live record.
  void AddExtraScopeInfo(const VScopeInfo_t& extra, int id);
  void RemoveAllScopeVisual();
  // Removes the character's live records; with a positive linger those not marked
  // "no linger" stay drawn, without owner, for that many seconds of timer time.
  void RemoveAllScopeVisualByEntity(CMover* pCharacter, float linger);

  int GetScopeCount() const { return (int)(m_Live.size() - m_iGone); }
  // Live record i in registration order.
  const VScopeInfo_t& GetScope(int i) const;
  int GetLingeringCount() const { return (int)m_Lingering.size(); }
  const VScopeInfo_t& GetLingering(int i) const { return m_Lingering[(size_t)i]; }

  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;

  // The meshes of the shapes (positions relative to the display object).
  static VisMeshBuffer_cl* CreateCylinderMesh(float radius, float height, uint32_t color, int segments);
  static VisMeshBuffer_cl* CreateSpindleMesh(const hkvVec3& centre, float radius, uint32_t color, int segments);
  static VisMeshBuffer_cl* CreateSolidBoxMesh(const hkvVec3& boxMin, const hkvVec3& boxMax, uint32_t color);
  // Null without an owner or with a half angle of 0.
  static VisMeshBuffer_cl* CreateSectorMesh(const VScopeInfo_t& record, uint32_t color, int segments);

 private:
  struct LiveRecord {
    VScopeInfo_t m_Info;
    VWeakRef<CMover> m_Owner;  // the owner as long as it lives
    bool m_bExtraMeshes = false;  // AddExtraScopeInfo added meshes to its display object
    bool m_bGone = false;         // removed; the entry goes at the next compaction
  };
  // Empties a record's display object.
  static void ClearMeshes(VScopeInfo_t& record);
  // Whether the display object of a live record holds just the mesh the record would build.
  static bool SameMesh(const LiveRecord& live, const VScopeInfo_t& record);
  LiveRecord* FindLive(int id);
  // Appends a live record of the key's hash; its display object is the one given, or
  // one over a new mesh of its shape.
  int AppendLive(const VScopeInfo_t& record, const char* key, int id, VisMeshBufferObject_cl* pReuse);
  // Takes a live record out (its entry stays, marked gone, until the compaction).
  void MarkGone(size_t i, bool bKeepIndex);
  // Drops the entries of removed records, keeping the order of the others.
  void Compact() const;
  void ExpireLingering();
  // Live records whose owner is gone leave with their meshes.
  void DropRecordsOfGoneOwners();
  void Draw();

  static bool s_bEnabled;
  static eScopeVisualType s_eVisualType;
  // The live records in registration order (with the entries of removed ones until the
  // next compaction) and where each identifier's record stands; both only grow while warm.
  mutable std::vector<LiveRecord> m_Live;
  mutable std::unordered_map<int, size_t> m_LiveIndex;
  mutable size_t m_iGone = 0;
  std::vector<VScopeInfo_t> m_Lingering;
};
