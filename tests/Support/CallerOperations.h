// The sweeps' action `callers` (tests/Support/TestSweep.h, tests/sweep): at a call out, a
// callee calls back into the objects whose operations are in progress, with one of the
// public operations docs/call-outs.md allows it there. The objects in progress are those
// the engine records on the calling thread in the sanitizer tree (Base/VDispatch.h,
// VCallOutSweep::GetInProgress): the object of every VCallOutScope under way, the talk
// group of its operations, the cut scene of its walks, the owner whose components hear,
// the published object manager of a walk and the capture manager of a capture.
//
// The operations are one table per class (CallerOperations.cpp), each row citing the docs'
// row that allows it. An object its operation does not hold (nobody held it: its maker's)
// gets only the operations that let go of nothing (an entity's Remove(), which only marks
// it); one whose destruction began meanwhile gets none. The objects that are not reference
// counted (the talk group, the cut scene, the managers) belong to the host: no operation
// destroys them, they are ended, stopped, cleared or emptied.
#pragma once

#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

namespace CallerOperations {

struct Operation {
  const std::type_info* m_pClass;  // the class the operation in progress was opened on
  const char* m_szClass;
  const char* m_szName;
  const char* m_szAllowedBy;  // the docs' row that allows it
  bool m_bUnheld;             // may run on an object its operation does not hold
  bool (*m_pfnApplies)(void* pObject);
  void (*m_pfnRun)(void* pObject);
};

// The table, class by class.
const std::vector<Operation>& Table();

// The operations that apply now to the objects in progress on this thread, innermost
// object first (empty outside the sanitizer tree).
struct Candidate {
  const Operation* m_pOperation;
  void* m_pObject;
};
std::vector<Candidate> Candidates();

// The candidate the seed picks; false when there is none. `picked` tells what it is:
// "<Class>::<operation> on <object>". Run it with Run().
bool Pick(uint64_t seed, Candidate& picked, std::string& text);
void Run(const Candidate& candidate);

// A run's seed: from a text (the test's or scenario's name), the call out N and a base
// (--sweep-seed), so that a run picks the same again.
uint64_t Seed(const std::string& text, int n, uint64_t base);

}  // namespace CallerOperations
