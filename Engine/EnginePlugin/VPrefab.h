// Prefabs: a file (an XML stand-in, see docs/formats/prefab.md) that lists engine
// entities and particle effects with their places relative to the prefab's origin.
// VPrefabManager loads and caches them (resource manager "PrefabManager");
// VPrefab::Instantiate creates the listed objects at a place given by a
// VPrefabInstanceInfo and answers them in a record of the call's own
// (VPrefabInstances), or lists them in the info on request.
#pragma once

#include <mutex>
#include <vector>

#include "Base/VManagedResource.h"
#include "Base/VResourceManager.h"
#include "Base/VString.h"
#include "Base/hkvMath.h"
#include "Vision/VWeakRef.h"

class VisObject3D_cl;
class VisTypedEngineObject_cl;

// What one instantiation made (VPrefab::Instantiate(placement)), a record of the call's
// own that the caller takes into its VPrefabInstanceInfo when it still wants it.
struct VISION_APIFUNC VPrefabInstances {
  // False when the prefab was not loaded: nothing was made.
  bool m_bInstantiated = false;
  // The objects made, in creation order. Held weakly: an object the engine disposed of
  // answers null.
  std::vector<VWeakRef<VisTypedEngineObject_cl>> m_Objects;
};

// Where and how a prefab is instantiated, and what came of it.
struct VISION_APIFUNC VPrefabInstanceInfo {
  // Placement of the prefab's origin: position and Euler orientation (yaw, pitch,
  // roll in degrees, as VisObject3D_cl::SetOrientation).
  hkvVec3 m_vInstancePos;
  hkvVec3 m_vInstanceEuler;
  // The objects are attached to it (placement hierarchy) when set; only for the call.
  VisObject3D_cl* m_pParentObject = nullptr;
  // The objects recorded here, in creation order: those of Instantiate(info, true), and
  // those its owner took in with Record. Held weakly: an object the engine disposed of
  // answers null.
  int m_iInstanceCount = 0;
  std::vector<VWeakRef<VisTypedEngineObject_cl>> m_Instances;

  // Lists what an instantiation made after what is listed already, and counts it.
  void Record(const VPrefabInstances& made);
};

class VISION_APIFUNC VPrefab : public VManagedResource {
 public:
  explicit VPrefab(const char* szFileName = nullptr, VResourceManager* pManager = nullptr);
  ~VPrefab() override;

  // One object of the prefab.
  struct ObjectDesc_t {
    enum Kind_e { ENTITY = 0, EFFECT = 1, LIGHT = 2 };
    Kind_e m_eKind = ENTITY;
    VString m_sClass;       // entities: the class the engine's factory builds
    VString m_sFile;        // entities: the model; effects: the particle effect file
    VString m_sKey;         // entities and lights: the object key
    VString m_sProperties;  // entities: "name=value;..."
    VString m_sAnimation;   // entities: the animation of a simple animation component ("": none)
    int m_iLightType = 0;   // lights: VisLightSourceType_e
    float m_fRadius = 0.0f;  // lights
    hkvVec3 m_vPosition;    // relative to the prefab's origin
    hkvVec3 m_vOrientation;  // yaw, pitch, roll (degrees) added to the instance's
  };
  int GetObjectCount() const { return (int)m_Objects.size(); }
  const ObjectDesc_t* GetObjectDesc(int i) const { return i >= 0 && i < GetObjectCount() ? &m_Objects[(size_t)i] : nullptr; }

  // Creates the prefab's objects in file order at the placement (positions turned by its
  // orientation), attached to its parent object when one is set (lights are kept by the
  // game, Vision::Game.AddLightSource), and answers them. Objects that cannot be made
  // (an unknown class, an effect file that does not load) are skipped with the engine's
  // warning, and so is an entity that its own InitFunction disposed of; one that disposed
  // of the parent leaves the objects made after it unattached (the parent is held weakly).
  //
  // A made entity's InitFunction runs host code, which may take away the caller and any
  // record of it (a component taken off its owner, an entity removed, an object released
  // or deleted). So the placement is read before the first object is made, nothing of the
  // caller is read or written afterwards, and the answer is a record of the call's own:
  // the caller takes it into its VPrefabInstanceInfo (Record) only once it knows that it
  // still lives. The answer's m_bInstantiated is false when the prefab is not loaded.
  // A callee that throws (a made entity's setters or InitFunction, a component joining, an
  // effect file's load) takes what the call made so far out of the world before the exception
  // goes on to the caller, who never had it (EnginePlugin/VMadeInWorld.h).
  VPrefabInstances Instantiate(const VPrefabInstanceInfo& placement);
  // The same, and with bStoreInstances the objects made join the info's list and count
  // when the call returns: the info must outlive the call (a caller's local). False
  // when the prefab is not loaded.
  bool Instantiate(VPrefabInstanceInfo& info, bool bStoreInstances);

  // Reads the file's XML; false (a warning, nothing kept) when it is malformed.
  bool ParseText(const char* szText, size_t iLength);

 protected:
  bool Reload() override;
  bool Unload() override;

 private:
  std::vector<ObjectDesc_t> m_Objects;
};

typedef VSmartPtr<VPrefab> VPrefabPtr;

class VISION_APIFUNC VPrefabManager : public VResourceManager {
 public:
  static VPrefabManager& GlobalManager();
  // The prefab of that file, loaded when needed; null (with a warning) when it does not load.
  // May be called on the worker thread (a load task): the call holds the manager's lock,
  // so loads on the two threads take turns. The manager's other operations are the
  // main thread's, while no task loads.
  VPrefab* LoadPrefab(const char* szFileName);
  VManagedResource* CreateResource(const char* szFileName) override;

  VPrefabManager();
  ~VPrefabManager() override;

 private:
  std::recursive_mutex m_Lock;
};
