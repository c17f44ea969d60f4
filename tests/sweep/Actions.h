// The one table of the sweep's actions (Actions.cpp).
#pragma once

#include <string>
#include <vector>

#include "Sweep.h"

namespace sweep {

struct Action {
  const char* name;
  // Whether docs/call-outs.md allows the action at this call out, and the scenario has
  // what it acts on.
  bool (*applies)(const CallOut&, Scenario&);
  void (*run)(const CallOut&, Scenario&);
};

const std::vector<Action>& Actions();
const Action* FindAction(const std::string& name);

}  // namespace sweep
