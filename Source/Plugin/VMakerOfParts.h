// What every maker of parts on request shares (docs/call-outs.md, "On its way out: nothing
// new"): the library's objects that make parts when asked (effects, meshes, entities, lights,
// components, a render context...) make none while they are on their way out, since what
// their going calls out to may ask them for parts again, and a part made then would outlive
// its maker. An object is on its way out
// - removed: an entity being disposed of (IsDisposing());
// - while a de-init of it runs, however it was started (by the engine's disposal, or by its
//   holder or a script by hand): counted, so a de-init run from inside another (a callee of
//   the first runs it again) ends the way out only with the outer one, and put back by a guard
//   however the de-init ends, a callee's exception included;
// - once its destruction began, for good.
// Once a de-init run by hand is over, the object that stays in the game makes parts again
// (and lets go of them at its next de-init, its disposal or its destruction).
//
// A maker derives from VMakerOfParts<itself>, which gives it its public IsOnItsWayOut(); its
// de-init (and a clean-up of the same kind, such as a manager letting go of its rows) begins
// with
//   const VCallOutScope<T> callsOut(this);  // where the de-init holds the object
//   const auto deInit = SetOutOnItsWay();    // after the hold: it ends before the hold goes
// and its destructor begins with SetOutForGood().
#pragma once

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

  // The stretch of one de-init: the object is on its way out from its start to the end of the
  // scope that keeps it, however that scope ends.
  class DeInitUnderWay {
   public:
    ~DeInitUnderWay() {
      if (m_pCount) --*m_pCount;
    }
    DeInitUnderWay(const DeInitUnderWay&) = delete;
    DeInitUnderWay& operator=(const DeInitUnderWay&) = delete;

   private:
    friend class VMakerOfParts;
    explicit DeInitUnderWay(int* pCount) : m_pCount(pCount) {
      if (m_pCount) ++*m_pCount;
    }
    int* m_pCount;
  };
  // A de-init (or a clean-up of the same kind) begins; given false, the stretch counts for
  // nothing (an operation that is a de-init only in one of its cases).
  [[nodiscard]] DeInitUnderWay SetOutOnItsWay(bool bSetsOut = true) { return DeInitUnderWay(bSetsOut ? &m_iDeInits : nullptr); }
  // The destruction begins: the object is on its way out for good.
  void SetOutForGood() { m_bForGood = true; }
  bool IsOutForGood() const { return m_bForGood; }

 private:
  int m_iDeInits = 0;
  bool m_bForGood = false;
};
