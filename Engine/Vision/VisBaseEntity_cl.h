// The engine entity: an object of the scene that the engine initialises, lets
// think every frame, sends messages to and disposes of.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Base/hkvMat4.h"
#include "Vision/Animation/IVisAnimEventListener_cl.h"
#include "Vision/Renderer/VisObject3DVisData_cl.h"
#include "Vision/Renderer/VisSurface_cl.h"
#include "Vision/VWeakRef.h"
#include "Vision/VisObject3D_cl.h"

class VDynamicMesh;
class VisAnimConfig_cl;
class VisShaderSet_cl;
class VisSurfaceTextureSet_cl;
class VisAnimFinalSkeletalResult_cl;
class VisVariableList_cl;
class VEntityMakerLife;

// An entity listens to the animation controls it is given to: each event they
// cross arrives through OnAnimationEvent, which by default sends the entity the
// engine message VIS_MSG_EVENT with the event id and the control
// (Vision/Animation/VisAnimEvent_cl.h).
class VISION_APIFUNC VisBaseEntity_cl : public VisObject3D_cl, public IVisAnimEventListener_cl {
 public:
  VisBaseEntity_cl();
  ~VisBaseEntity_cl() override;

  // Engine entry points. InitFunction runs when the entity enters the game (after
  // its position, model and properties are set); DeInitFunction when it is
  // disposed. Every frame PreThinkFunction and then ThinkFunction run while the
  // think function is switched on. The defaults of the two think functions switch
  // themselves off at their first call, so an entity that does not think costs nothing.
  virtual void InitFunction() {}
  virtual void DeInitFunction() {}
  virtual void PreThinkFunction() { m_bPreThinkFunctionStatus = false; }
  virtual void ThinkFunction() { m_bThinkFunctionStatus = false; }

  void SetThinkFunctionStatus(BOOL status) { m_bThinkFunctionStatus = status != FALSE; }
  BOOL GetThinkFunctionStatus() const { return m_bThinkFunctionStatus ? TRUE : FALSE; }
  void SetPreThinkFunctionStatus(BOOL status) { m_bPreThinkFunctionStatus = status != FALSE; }
  BOOL GetPreThinkFunctionStatus() const { return m_bPreThinkFunctionStatus ? TRUE : FALSE; }

  // Removes the entity from the game: it is marked as disposing at once (searches
  // and the frame's think loop skip it from then on) and disposed at the end of the
  // frame, or at the next frame end, scene unload or engine shut-down when no frame runs.
  void Remove();
  void DisposeObject() { Remove(); }
  bool IsDisposing() const { return IsObjectFlagSet(VIS_OBJECTFLAG_DISPOSING | VIS_OBJECTFLAG_DISPOSED); }
  // The object that made this entity for itself and is to remove it before it goes (the
  // library's link meshes, items' entities, particles' prefab objects...), held weakly
  // (Vision/VEntityMaker.h). Where every entity is disposed of at once, an entity whose
  // maker was already gone and that nobody had removed counts as left behind
  // (VisGame_cl::GetEntitiesLeftByMakers). A maker already disposed of counts as gone.
  void SetMaker(VisTypedEngineObject_cl* pMaker);
  void SetMaker(const VEntityMakerLife& maker);
  bool HasMaker() const { return m_Maker.m_pLink || m_Maker.m_bGone; }
  bool IsMakerGone() const;
  // Where the entity stands for a call-out scope (Base/VDispatch.h): itself until it is
  // removed. An operation that calls out ends once the entity is being disposed of (one
  // that began while it was being disposed of goes on).
  const void* GetCallOutPlace() const { return IsDisposing() ? nullptr : this; }

  // Entity key: the object key by which the game searches entities.
  void SetEntityKey(const char* key) { SetObjectKey(key); }
  const char* GetEntityKey() const { return GetObjectKey(); }

  // Model, by file name: the entity keeps the file it was given and, when a
  // ".model" file of that name exists, the dynamic mesh loaded from it (a file
  // that is missing leaves the entity without a mesh object, silently).
  // SetMesh(null or "") clears both. Changing the mesh drops the animation config.
  virtual void SetMesh(const char* szModelFile);
  // Model as a mesh object (its file name becomes the entity's model file).
  void SetMesh(VDynamicMesh* pMesh);
  const char* GetMeshFileName() const { return m_spMeshFile ? m_spMeshFile->m_sText.AsChar() : ""; }
  bool HasMesh() const { return m_spMeshFile || m_spMesh; }
  VDynamicMesh* GetMesh() const { return m_spMesh.GetPtr(); }

  // The entity's own shader set (null: the mesh's is used). Changing the mesh drops it.
  void SetShaderSet(VisShaderSet_cl* pSet);
  VisShaderSet_cl* GetShaderSet() const { return m_spShaderSet.GetPtr(); }
  // The set the entity is drawn with: its own (meshes of the headless engine carry
  // no default set, so null without one).
  VisShaderSet_cl* GetActiveShaderSet() const { return m_spShaderSet.GetPtr(); }

  // The entity's own surfaces instead of its mesh's (null: the mesh's). Changing
  // the mesh drops the set; a set made for another mesh is refused (false).
  bool SetCustomTextureSet(VisSurfaceTextureSet_cl* pSet);
  VisSurfaceTextureSet_cl* GetCustomTextureSet() const;
  // A new set for the entity's mesh (copies of its surfaces when bCopy); null without a mesh.
  // The entity does not take it: SetCustomTextureSet does.
  VisSurfaceTextureSet_cl* CreateCustomTextureSet(bool bCopy) const;
  // The surfaces the entity is drawn with, by index: its custom set's (when it has a
  // surface list), else its mesh's; null without a mesh.
  const std::vector<VisSurfacePtr>* GetSurfaceArray() const;
  // A foreground object (a weapon held before the camera) is drawn with a projection
  // matrix of its own; null makes it an ordinary object again.
  void SetCustomProjectionMatrixForForegroundObject(const hkvMat4* pMatrix);
  const hkvMat4* GetCustomProjectionMatrixForForegroundObject() const { return m_bForegroundObject ? &m_ForegroundProjection : nullptr; }
  bool IsForegroundObject() const { return m_bForegroundObject; }
  // Whether the submesh of a surface is drawn (all are by default; bad indices: nothing, true).
  void SetSubmeshVisibleState(int iSurface, bool bVisible);
  bool GetSubmeshVisibleState(int iSurface) const;

  // Animation config of the mesh: the engine advances it every frame (after the
  // think functions). False, and nothing changed, for a config made for another
  // mesh than the entity's; null removes the config.
  BOOL SetAnimConfig(VisAnimConfig_cl* pConfig);
  VisAnimConfig_cl* GetAnimConfig() const { return m_spAnimConfig.GetPtr(); }
  // Advances the animation config by dt (the frame driver calls it).
  virtual void UpdateAnimation(float dt);
  // Skinning on the graphics hardware (true) or the processor (false).
  void SetHardwareSkinning(BOOL hardware) { m_bHardwareSkinning = hardware != FALSE; }
  BOOL GetHardwareSkinning() const { return m_bHardwareSkinning ? TRUE : FALSE; }

  // World position and rotation of a bone of the current pose: the bone's
  // object-space transformation in the final result of the animation config,
  // scaled, turned and moved by the entity's placement. False without a config,
  // a final result or for a bad bone index (outputs unchanged).
  bool GetBoneCurrentWorldSpaceTransformation(int bone, hkvVec3& position, hkvQuat& rotation) const;

  // The box collisions take for the entity: its mesh's bounding box in the entity's
  // own space, scaled. False (out unchanged) without a mesh or bounds. The flag asks
  // the engine to bring the box up to date first; the headless engine's is always current.
  bool GetCollisionBoundingBox(hkvAlignedBBox& out, bool bForceUpdate = false) const;
  // A collision box of the entity's own (in its own space, before scaling), answered in
  // place of the mesh's; null (or an invalid box) goes back to the mesh's.
  void SetCollisionBoundingBox(const hkvAlignedBBox* pBox);

  // Removes the entity's physics objects: its rigid bodies and character
  // controllers (the components that say they are physics objects).
  void DeletePhysicsObject();

  // An animation event of a control this entity listens to.
  void OnAnimationEvent(VisSkeletalAnimControl_cl* control, const VisAnimEvent_cl& event) override;

  // Custom properties given at creation ("name=value;name=value"), kept by name.
  void SetEntityProperty(const char* name, const char* value);
  const char* GetEntityProperty(const char* name) const;  // null when absent
  const std::map<std::string, std::string>& GetEntityProperties() const { return m_Properties; }
  // Parses a property string; pairs without '=' are ignored. Returns the pairs taken.
  int ApplyPropertyString(const char* properties);

  // A transparency for the whole entity, 0 (invisible) to 1 (opaque). Recorded: the
  // headless renderer keeps the value.
  virtual void SetAlpha(float fAlpha) { m_fAlpha = fAlpha; }
  virtual float GetAlpha() { return m_fAlpha; }

  // Tells the engine that the entity's placement changed. The headless engine keeps
  // every placement current as it is set, so there is nothing left to do.
  void UpdateEntityChangedStatus() {}

  void SetScaling(const hkvVec3& s) { m_vScaling = s; }
  void SetScaling(float s) { m_vScaling.set(s, s, s); }
  const hkvVec3& GetScaling() const { return m_vScaling; }
  void SetTraceAccuracy(int accuracy) { m_iTraceAccuracy = accuracy; }
  int GetTraceAccuracy() const { return m_iTraceAccuracy; }
  // The box that entity line traces meet, in the entity's own space (scaled, turned and
  // moved with it). Without a custom box a trace meets the mesh's bounding box; null
  // takes the custom box away. An entity whose trace accuracy is 0 is never met.
  void SetCustomTraceBBox(const hkvAlignedBBox* pBox);
  const hkvAlignedBBox* GetCustomTraceBBox() const { return m_bHasCustomTraceBox ? &m_CustomTraceBox : nullptr; }
  // The box traces meet: the custom box, else the mesh's box; false when there is none.
  bool GetTraceBBox(hkvAlignedBBox& box) const;
  void SetCastShadows(BOOL cast) { m_bCastShadows = cast != FALSE; }
  BOOL GetCastShadows() const { return m_bCastShadows ? TRUE : FALSE; }
  // Recorded: the light sources whose influence mask shares a bit with it light the entity.
  void SetLightInfluenceBitMask(unsigned int mask) { m_iLightInfluenceBitMask = mask; }
  unsigned int GetLightInfluenceBitMask() const { return m_iLightInfluenceBitMask; }
  // An entity that updates its animations also while it is not seen (the headless
  // engine updates every entity's animations, so the flag is only kept).
  void SetAlwaysUpdateAnimations(bool always) { m_bAlwaysUpdateAnimations = always; }
  bool GetAlwaysUpdateAnimations() const { return m_bAlwaysUpdateAnimations; }
  bool IsVisible() const { return GetVisibleBitmask() != 0; }
  void SetVisible(bool visible) { SetVisibleBitmask(visible ? 0xFFFFFFFFu : 0u); }
  // Whether the renderer showed the entity in any of the last frames (recorded: the
  // headless renderer shows an entity while its visible bitmask is not 0, so the
  // answer is that test, once a frame has run since the entity entered the game).
  bool WasVisibleInAnyLastFrame() const;
  // Drawn in front of the scene's other geometry (recorded).
  void SetAlwaysInForeGround(bool b) { m_bAlwaysInForeGround = b; }
  bool IsAlwaysInForeGround() const { return m_bAlwaysInForeGround; }

  // The entity's visibility data (its position is the entity's). The engine's scene
  // finds the entity's visibility zone from it (VisSceneVisibility_cl::FindVisibilityZone).
  VisObject3DVisData_cl* GetVisData() {
    m_VisData.m_vPosition = GetPosition();
    m_VisData.m_bHasMesh = HasMesh();
    return &m_VisData;
  }

  // The entity's own archive data (docs/formats/archive.md): a version byte, the key,
  // position, orientation, scaling and model file. Reading sets them (the model is
  // loaded); an archive in error changes nothing further.
  void Serialize(VArchive& ar) override;

  // The entity tag: a walk over entities advances the global counter once and tags
  // each entity it examines, so that an entity met twice is examined once.
  static int s_iEntityTagCtr;
  static void IncEntityTagCounter() { ++s_iEntityTagCtr; }
  void Tag() { m_iEntityTag = s_iEntityTagCtr; }
  bool IsTagged() const { return m_iEntityTag == s_iEntityTagCtr; }

  V_DECLARE_DYNCREATE(VisBaseEntity_cl)
  // The base entity's editor properties: "ObjectKey", the entity key. Entity classes
  // with property lists of their own start theirs with these.
  static void VisBaseEntity_cl_BuildVarList(VisVariableList_cl* pList);
  static void VisBaseEntity_cl_DeInitVarList(VisVariableList_cl* pList = nullptr);

 private:
  friend class VisGame_cl;
  unsigned int m_iEnteredFrame = 0;  // the frame count when the entity entered the game
  bool m_bAlwaysInForeGround = false;
  bool m_bThinkFunctionStatus = true;
  bool m_bPreThinkFunctionStatus = true;
  bool m_bHardwareSkinning = false;
  bool m_bCastShadows = false;
  bool m_bAlwaysUpdateAnimations = false;
  unsigned int m_iLightInfluenceBitMask = 0xFFFFFFFFu;
  int m_iTraceAccuracy = 1;
  bool m_bHasCustomTraceBox = false;
  hkvAlignedBBox m_CustomTraceBox;
  // What a bone query reads, together: the config, its final result (which a config
  // keeps for life) and the scaling.
  VSmartPtr<VisAnimConfig_cl> m_spAnimConfig;
  VisAnimFinalSkeletalResult_cl* m_pConfigFinalResult = nullptr;
  hkvVec3 m_vScaling{1.0f, 1.0f, 1.0f};
  VSmartPtr<VDynamicMesh> m_spMesh;
  // The model file name (none while it is empty). A name never changes once made, so
  // entities given the same text one after another share one (a level names one model
  // for thousands of entities).
  struct MeshFileName : public VRefCounter {
    explicit MeshFileName(const char* text) : m_sText(text) {}
    VString m_sText;
  };
  VSmartPtr<MeshFileName> m_spMeshFile;
  void SetMeshFileName(const char* text);
  VSmartPtr<VisShaderSet_cl> m_spShaderSet;
  hkvAlignedBBox m_OwnCollisionBox;
  bool m_bOwnCollisionBox = false;
  VSmartPtr<VisSurfaceTextureSet_cl> m_spCustomTextureSet;
  std::vector<bool> m_HiddenSubmeshes;  // by surface index; empty: all drawn
  float m_fAlpha = 1.0f;
  bool m_bForegroundObject = false;
  hkvMat4 m_ForegroundProjection;
  std::map<std::string, std::string> m_Properties;
  int m_iEntityTag = 0;
  // The maker's link (VEntityMaker.h). A copied or assigned entity has no maker of its own.
  struct MakerState {
    MakerState() = default;
    MakerState(const MakerState&) {}
    MakerState& operator=(const MakerState&) { return *this; }
    ~MakerState();
    void Set(VWeakRefLink* pLink);
    VWeakRefLink* m_pLink = nullptr;
    bool m_bGone = false;  // the maker had been disposed of when it was set
  };
  MakerState m_Maker;
  VisObject3DVisData_cl m_VisData{this, VisObject3DVisData_cl::OBJECT_ENTITY};
};

typedef VSmartPtr<VisBaseEntity_cl> VisBaseEntityPtr;
// Holds an entity across frames without keeping it: null once the entity is disposed.
typedef VWeakRef<VisBaseEntity_cl> VisBaseEntityWeakRef;
