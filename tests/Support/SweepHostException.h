// The host's own exception that the sweeps' action `throw` throws at a call out
// (tests/Support/TestSweep.h, tests/sweep): a type of the test support, so that a test, the
// runner and the engine's reports can tell it from anything the engine or the library throws.
#pragma once

#include <exception>

class VSweepHostException : public std::exception {
 public:
  const char* what() const noexcept override { return "the host's exception, thrown at a call out by the sweep's action 'throw'"; }
};
