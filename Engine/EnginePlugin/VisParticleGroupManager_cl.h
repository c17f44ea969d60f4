// The engine's particle group manager: loads and caches particle effect files
// (resource manager "ParticleGroupManager") and holds every live particle
// effect instance. Instances live in the frame driver's time: every frame (late
// scene update) their groups age; an instance marked remove-when-finished is
// disposed once all its groups have finished. The world de-init disposes all.
// The manager is on the engine's callbacks while the engine runs: from the engine's
// start (or from its making, when the engine runs already) to the engine's stop.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "Base/VCallback.h"
#include "Base/VPointerMap.h"
#include "Base/VResourceManager.h"
#include "EnginePlugin/VisParticleEffect_cl.h"

class IVisVisibilityCollector_cl;
class VisParticleGroupCollection_cl;
class VisRenderContext_cl;

class VISION_APIFUNC VisParticleGroupManager_cl : public VResourceManager, public IVisCallbackHandler_cl {
 public:
  static VisParticleGroupManager_cl& GlobalManager();

  // The effect file of that name, loaded when needed; null (with a warning) when it cannot be read.
  VisParticleEffectFile_cl* LoadFromFile(const char* szFileName);
  VManagedResource* CreateResource(const char* szFileName) override;

  // Live instances, in the order they were listed.
  int GetEffectCount() const { return (int)(m_Effects.size() - m_iTaken); }
  VisParticleEffect_cl* GetEffect(int i) const { return i >= 0 && i < GetEffectCount() ? m_Effects[m_iTaken + (size_t)i].GetPtr() : nullptr; }
  bool IsLive(const VisParticleEffect_cl* e) const;
  // Adds an instance at the end of the list (the manager holds a reference); one listed
  // already, or disposed of, is not listed (again). Returns it.
  VisParticleEffect_cl* AddEffect(VisParticleEffect_cl* e);
  // Takes an instance out without disposing it.
  void RemoveEffect(VisParticleEffect_cl* e);
  // Takes an instance out and disposes it: its components are removed.
  void DisposeEffect(VisParticleEffect_cl* e);
  // Disposes every instance, in order, each taken off the list just before its disposal;
  // the others stay listed meanwhile (see the .cpp).
  void RemoveAll();
  // Particle groups of the live instances that have not finished.
  int GetParticleGroupCount() const;

  // Ages every live instance by dt and disposes the finished ones marked remove-when-finished.
  void Tick(float dt);

  // Lists the visible particle groups of the live instances with the collector, as
  // scene elements of kind 5 (ParticleGroupBase_cl*): groups not yet finished whose
  // instance lies in the context's view frustum and, when the group has visibility
  // data with a far clip distance, within that distance of the camera. The visible
  // bitmask does not matter here: it filters what the scene view draws. Done after
  // every visibility determination of the engine's collector.
  void CollectVisibleParticleGroups(IVisVisibilityCollector_cl* pCollector, VisRenderContext_cl* pContext) const;
  // Draws the groups in order with their techniques (first pass) into the current
  // context: one "particles" entry per group, "<descriptor name> / <pass name>", with
  // the render order and the instance's position.
  void RenderParticleGroups(const VisParticleGroupCollection_cl& groups) const;

  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;

  // The engine's start and stop (the frame driver calls them; neither makes the manager).
  // At the start a manager made earlier goes back on its callbacks. At the stop it
  // disposes every instance, lets go of its effect files (what a holder keeps lives on
  // without a manager) and leaves its callbacks, so a restarted engine meets none of it.
  static void OnEngineInit();
  static void OnEngineDeInit();

  VisParticleGroupManager_cl();
  ~VisParticleGroupManager_cl() override;

 private:
  // The live instances from m_iTaken on. Before it, while a removal of all runs, the
  // instances it took (held until the outermost removal is over).
  std::vector<VisParticleEffectPtr> m_Effects;
  size_t m_iTaken = 0;
  int m_iRemovals = 0;  // removals of all under way
  // The live instances by address, each with the number it was listed under (they rise along
  // the list): IsLive asks it without walking the list (and without touching an instance that
  // may be gone).
  VPointerMap<uint64_t> m_Live;
  uint64_t m_iLastListed = 0;
  std::span<const VisParticleEffectPtr> Listed() const { return std::span<const VisParticleEffectPtr>(m_Effects).subspan(m_iTaken); }
  // The list a tick walks (kept for the next frame's tick) and whether a tick runs.
  std::vector<VisParticleEffectPtr> m_TickList;
  bool m_bTicking = false;
  bool m_bHooked = false;
  void Hook(bool bOn);
  // The text of a group's draw entry, put together in storage kept from draw to draw.
  mutable std::string m_sRecordText;
};
