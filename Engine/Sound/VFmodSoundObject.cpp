#include "Sound/VFmodSoundObject.h"

#include "Base/VOnExit.h"
#include "Sound/VFmodManager.h"
#include "Vision/Vision.h"

V_IMPLEMENT_DYNAMIC(VFmodSoundObject, VisObject3D_cl, nullptr)

VFmodSoundObject::VFmodSoundObject(const char* szFile, int iResourceFlags, int iInstanceFlags, int iPriority)
    : m_sFile(szFile), m_iResourceFlags(iResourceFlags), m_iInstanceFlags(iInstanceFlags), m_iPriority(iPriority) {}

VFmodSoundObject::~VFmodSoundObject() = default;

void VFmodSoundObject::Play(float fStartTime, bool bAlsoInEditor) {
  (void)bAlsoInEditor;
  if (IsDisposed()) return;
  m_bPlaying = true;
  m_fStartTime = fStartTime;
  ++m_iPlayCount;
}

void VFmodSoundObject::DisposeObject() {
  if (IsDisposed()) return;
  VFmodSoundObjectPtr keep = this;
  m_bPlaying = false;
  SetObjectFlag(VIS_OBJECTFLAG_DISPOSED);
  // However its components' leaving ends (a component that throws passes its exception on),
  // the object leaves the world: its weak references cleared, off the sound manager's list.
  const VOnExit leave([this] {
    ClearWeakReferences();
    VFmodManager::GlobalManager().RemoveSoundObject(this);
  });
  RemoveAllComponents();
}
