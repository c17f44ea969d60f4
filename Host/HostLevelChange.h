// A testing handler of the sample host (--level-change-at, --count-notices): it hears
// every notice of the callback hub's 35 members, of the engine's callbacks, of the scene
// manager's event-box contacts and of the script manager, and at the N-th one asks for a
// level change, as a game does from a notice ("the player died, reload"). The engine
// carries out a level change asked for inside a call out at the next safe point; the run
// must go on to its end all the same, skipping what is gone.
#pragma once

#include <string>
#include <vector>

#include "Base/VCallback.h"
#include "Vision/VWeakRef.h"
#include "Vision/VisBaseEntity_cl.h"

class HostLevelChange : public IVisCallbackHandler_cl {
 public:
  enum class Action { NONE, LOAD, UNLOAD, DISPOSE_ALL, REMOVE };
  // "N:ACTION[:before]" with N >= 1 and ACTION one of load, unload, dispose-all, remove;
  // false when the text is not of that form.
  static bool Parse(const char* szText, int& iNotice, Action& action, bool& bBefore);
  static const char* GetActionName(Action action);

  // Acts at notice iNotice (never with Action::NONE: then it only counts), and prints its
  // line unless the run is quiet. The scene is the one a load asks for. Where a notice
  // raises further notices, the order of the handlers decides which of them it hears
  // first: the notices of a run are numbered for one order.
  HostLevelChange(int iNotice, Action action, bool bBefore, const char* szSceneFile, bool bQuiet);
  ~HostLevelChange() override;
  HostLevelChange(const HostLevelChange&) = delete;
  HostLevelChange& operator=(const HostLevelChange&) = delete;

  // Registers on every callback it hears, before or after the other handlers; Disconnect
  // takes it off them all again.
  void Connect();
  void Disconnect();
  // The player, removed at a notice about no entity.
  void SetPlayer(VisBaseEntity_cl* pPlayer) { m_Player = pPlayer; }
  // Whether it has asked for its level change (at notice GetNotice()).
  bool HasActed() const { return m_bActed; }
  int GetNotice() const { return m_iNotice; }

  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;
  int64_t GetCallbackSortingKey(VCallback* pCallback) override;

  // "notices: <count>", then per callback heard "notices of <name>: <count>, first <n>,
  // last <n>" in the order the callbacks were first heard.
  void PrintCounts() const;
  // "notice <n>: <name>" for every notice heard, in order (after EnableList before the run).
  void EnableList() { m_bList = true; }
  void PrintList() const;

 private:
  struct Heard {
    VCallback* pCallback;
    int iCount;
    int iFirst;
    int iLast;
  };
  void Act(IVisCallbackDataObject_cl* pData);
  // The entity a notice is about (its mover, object, owner, parent), when there is one.
  VisBaseEntity_cl* EntityOf(IVisCallbackDataObject_cl* pData) const;

  int m_iNotice;
  Action m_Action;
  bool m_bBefore;
  std::string m_sSceneFile;
  bool m_bQuiet;
  int m_iHeard = 0;
  bool m_bActed = false;
  std::vector<VCallback*> m_Callbacks;  // those it registered on
  std::vector<Heard> m_Kinds;
  bool m_bList = false;
  std::vector<VCallback*> m_List;  // the callback of each notice, with EnableList
  VWeakRef<VisBaseEntity_cl> m_Player;
};
