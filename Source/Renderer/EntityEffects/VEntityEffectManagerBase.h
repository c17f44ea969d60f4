// Base of the managers of the per-entity effects: an engine callback handler that
// keeps one record per affected entity (the container is the effect's own) and
// owns the effect's post-processor on the forward renderer. The base creates and
// drops the post-processor, switches it off when no record is left, and reacts to
// scene unload (records deleted) and world de-initialisation (post-processor taken
// off the node and released, records deleted), each optionally with a log line.
#pragma once

#include <vector>

#include "Base/VCallback.h"
#include "Base/VRefCounter.h"

class IVRendererNode;
class VEntityEffectPostProcessBase;

// What a manager's CreatePostProcess answers.
enum eCreatePostProcessAnswer : int {
  CREATEPOSTPROCESS_WHETHERMADE = 0,  // true when this call made the post-processor
  CREATEPOSTPROCESS_ALWAYSTRUE = 1,
  CREATEPOSTPROCESS_ALWAYSFALSE = 2,
};

struct VEntityEffectManagerDesc_t {
  bool bWorldDeInitFirst = false;          // hooks on OnWorldDeInit before OnBeforeSceneLoaded (and leaves in that order)
  bool bSwitchOffOnlyWhenActive = false;   // an empty manager switches only an active post-processor off
  const char* szSceneUnloadLog = nullptr;  // level-1 line after the records were deleted on scene unload (null: none)
  const char* szWorldDeInitLog = nullptr;  // the same on world de-initialisation
  eCreatePostProcessAnswer eCreateAnswer = CREATEPOSTPROCESS_WHETHERMADE;
};

class VEntityEffectManagerBase : public IVisCallbackHandler_cl {
 public:
  ~VEntityEffectManagerBase() override;
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;

  // Stores the node and, when there is none yet, creates and initialises the post-processor
  // and puts it on the node (a manager keeps one post-processor). The answer is the
  // manager's own (its description): whether this call made one, or always true or false.
  bool CreatePostProcess(IVRendererNode* node);
  // Advances the records (a frame time that is not finite or below 0 counts as 0); with
  // none left the post-processor is switched off.
  void Tick(float frameTime);
  // Deletes every record.
  virtual void RemoveAll() = 0;
  virtual int GetRecordCount() const = 0;

  IVRendererNode* GetRendererNode() const { return m_pRendererNode; }
  // The post-processors that point back at this manager (its own and any given it later);
  // the manager clears their pointer when it goes first.
  void RememberPostProcess(VEntityEffectPostProcessBase* pPostProcess);
  void ForgetPostProcess(VEntityEffectPostProcessBase* pPostProcess);
  VEntityEffectPostProcessBase* GetPostProcessBase() const;
  // How many managers have gone so far: a pre-pass that reads a manager it did not get from
  // its post-processor stops its walk once this changed during a draw (a call out).
  static uint32_t GetDestroyedCount() { return ms_iDestroyed; }

 protected:
  // Hooks the manager on the engine callbacks.
  explicit VEntityEffectManagerBase(const VEntityEffectManagerDesc_t& desc);

  // Every manager's destructor calls this while its records still exist: leaves
  // the callbacks, drops the post-processor, deletes the records.
  void ShutDown();
  // Takes the post-processor off its node, de-initialises and releases it.
  void ReleasePostProcess();

  // A new post-processor of the effect for this manager (null: the effect has none of its own).
  virtual VEntityEffectPostProcessBase* _NewPostProcess(IVRendererNode* node) = 0;
  // Called once a new post-processor is on its node and initialised.
  virtual void _OnPostProcessCreated() {}
  // The node that CreatePostProcess stores (by default the one given).
  virtual IVRendererNode* _ResolveRendererNode(IVRendererNode* node) { return node; }
  // Advances the records' timing and deletes the finished ones.
  virtual void _TickRecords(float frameTime) {}
  // With no record left after a tick: both contexts off and the post-processor inactive.
  virtual void _SwitchOffWhenEmpty();
  virtual void _OnSceneUnload();
  virtual void _OnWorldDeInit();

  IVRendererNode* m_pRendererNode = nullptr;
  VSmartPtr<VEntityEffectPostProcessBase> m_spPostProcess;
  static uint32_t ms_iDestroyed;

 private:
  void Unhook();
  // CreatePostProcess's work: true when it made the post-processor.
  bool MakePostProcess(IVRendererNode* node);

  VEntityEffectManagerDesc_t m_Desc;
  std::vector<VEntityEffectPostProcessBase*> m_BackReferences;
};
