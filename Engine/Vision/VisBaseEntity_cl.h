// The engine entity: an object of the scene that the engine initialises, lets
// think every frame, sends messages to and disposes of.
#pragma once

#include <map>
#include <string>

#include "Vision/VisObject3D_cl.h"

class VISION_APIFUNC VisBaseEntity_cl : public VisObject3D_cl {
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

  // Entity key: the object key by which the game searches entities.
  void SetEntityKey(const char* key) { SetObjectKey(key); }
  const char* GetEntityKey() const { return GetObjectKey(); }

  // Model, by file name. The mesh object itself comes with the animation layer;
  // here the entity keeps the file it was given. SetMesh(null or "") clears it.
  virtual void SetMesh(const char* szModelFile) { m_sMeshFile = szModelFile ? szModelFile : ""; }
  const char* GetMeshFileName() const { return m_sMeshFile.AsChar(); }
  bool HasMesh() const { return !m_sMeshFile.IsEmpty(); }

  // Custom properties given at creation ("name=value;name=value"), kept by name.
  void SetEntityProperty(const char* name, const char* value);
  const char* GetEntityProperty(const char* name) const;  // null when absent
  const std::map<std::string, std::string>& GetEntityProperties() const { return m_Properties; }
  // Parses a property string; pairs without '=' are ignored. Returns the pairs taken.
  int ApplyPropertyString(const char* properties);

  void SetScaling(const hkvVec3& s) { m_vScaling = s; }
  void SetScaling(float s) { m_vScaling.set(s, s, s); }
  const hkvVec3& GetScaling() const { return m_vScaling; }
  void SetTraceAccuracy(int accuracy) { m_iTraceAccuracy = accuracy; }
  int GetTraceAccuracy() const { return m_iTraceAccuracy; }
  void SetCastShadows(BOOL cast) { m_bCastShadows = cast != FALSE; }
  BOOL GetCastShadows() const { return m_bCastShadows ? TRUE : FALSE; }
  bool IsVisible() const { return GetVisibleBitmask() != 0; }
  void SetVisible(bool visible) { SetVisibleBitmask(visible ? 0xFFFFFFFFu : 0u); }

  V_DECLARE_DYNCREATE(VisBaseEntity_cl)

 private:
  bool m_bThinkFunctionStatus = true;
  bool m_bPreThinkFunctionStatus = true;
  VString m_sMeshFile;
  std::map<std::string, std::string> m_Properties;
  hkvVec3 m_vScaling{1.0f, 1.0f, 1.0f};
  int m_iTraceAccuracy = 1;
  bool m_bCastShadows = false;
};

typedef VSmartPtr<VisBaseEntity_cl> VisBaseEntityPtr;
