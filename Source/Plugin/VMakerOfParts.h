// What every maker of parts on request shares (docs/call-outs.md, "On its way out: nothing
// new"): the library's objects that make parts when asked (effects, meshes, entities, lights,
// components, a render context...) make none while they are on their way out, since what
// their going calls out to may ask them for parts again, and a part made then would outlive
// its maker. An object is on its way out
// - removed: an entity being disposed of (IsDisposing());
// - while a de-init of it runs, however it was started (by the engine's disposal, or by its
//   holder or a script by hand): counted, so a de-init run from inside another (a callee of
//   the first runs it again) ends the way out only with the outer one, and put back however
//   the de-init ends, a callee's exception included;
// - once its destruction began, for good.
// Once a de-init run by hand is over, the object that stays in the game makes parts again
// (and lets go of them at its next de-init, its disposal or its destruction).
//
// A maker derives from VMakerOfParts<itself>, which gives it its public IsOnItsWayOut(); its
// de-init (and a clean-up of the same kind, such as a manager letting go of its rows) begins
// with the one call
//   const auto deInit = BeginDeInit();
// which opens the object's call-out scope for the whole de-init (the class's own public
// CallOut where it has one, else VCallOutScope<T>: the level changes a callee asks for wait
// for the next safe point, and the object is held, so a callee that removes it and asks for
// its disposal, or lets go of it, never frees it under the de-init) and, inside that scope,
// sets the object on its way out; the way out ends before the hold goes. No other road sets
// it out. Its destructor begins with SetOutForGood().
#pragma once

#include <type_traits>

#include "Base/VDispatch.h"

template <class Self>
class VMakerOfParts {
 public:
  // Removed (an entity), a de-init under way, or its destruction under way.
  bool IsOnItsWayOut() const {
    if (m_iDeInits > 0 || m_bForGood) return true;
    if constexpr (requires(const Self& self) { self.IsDisposing(); }) return static_cast<const Self*>(this)->IsDisposing();
    else return false;
  }

 protected:
  VMakerOfParts() = default;
  ~VMakerOfParts() = default;
  VMakerOfParts(const VMakerOfParts&) = delete;
  VMakerOfParts& operator=(const VMakerOfParts&) = delete;

 private:
  // The object's call-out scope: its class's own (a public CallOut, such as one that keeps
  // its own count of holds), else VCallOutScope of the class.
  static auto ScopeType() {
    if constexpr (requires { typename Self::CallOut; }) return std::type_identity<typename Self::CallOut>{};
    else return std::type_identity<VCallOutScope<Self>>{};
  }

 protected:
  // One de-init under way, from its start to the end of the variable that keeps it, however
  // that ends: the object's call-out scope, and inside it the object on its way out.
  class DeInitUnderWay {
   public:
    ~DeInitUnderWay() {
      if (m_pCount) --*m_pCount;
    }  // the scope lets go of the object after this: one let go of meanwhile goes here
    DeInitUnderWay(const DeInitUnderWay&) = delete;
    DeInitUnderWay& operator=(const DeInitUnderWay&) = delete;

   private:
    friend class VMakerOfParts;
    using Scope = typename decltype(VMakerOfParts::ScopeType())::type;
#ifdef QV_CALL_OUT_SWEEP
    DeInitUnderWay(Self* pSelf, int* pCount, const char* file, unsigned line, const char* function)
        : m_Scope(pSelf, file, line, function), m_pCount(pCount) {
      if (m_pCount) ++*m_pCount;
    }
#else
    DeInitUnderWay(Self* pSelf, int* pCount) : m_Scope(pSelf), m_pCount(pCount) {
      if (m_pCount) ++*m_pCount;
    }
#endif
    const Scope m_Scope;  // opened first, let go of last
    int* m_pCount;
  };

  // A de-init (or a clean-up of the same kind) begins: the object is held and the dispatch
  // marked until the result goes, and the object is on its way out as long. Given false, the
  // scope is opened all the same and the way out counts for nothing (an operation that is a
  // de-init only in one of its cases). The sweeps hear the scope at the caller's place.
#ifdef QV_CALL_OUT_SWEEP
  [[nodiscard]] DeInitUnderWay BeginDeInit(bool bSetsOut = true, const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                                           const char* function = __builtin_FUNCTION()) {
    return DeInitUnderWay(static_cast<Self*>(this), bSetsOut ? &m_iDeInits : nullptr, file, line, function);
  }
#else
  [[nodiscard]] DeInitUnderWay BeginDeInit(bool bSetsOut = true) {
    return DeInitUnderWay(static_cast<Self*>(this), bSetsOut ? &m_iDeInits : nullptr);
  }
#endif
  // The destruction begins: the object is on its way out for good.
  void SetOutForGood() { m_bForGood = true; }
  bool IsOutForGood() const { return m_bForGood; }

 private:
  int m_iDeInits = 0;
  bool m_bForGood = false;
};
