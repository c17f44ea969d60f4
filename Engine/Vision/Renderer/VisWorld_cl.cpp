/*
 * Holds the single VisWorld_cl instance, constructed on the first GetInstance call.
 */
#include "Vision/Renderer/VisWorld_cl.h"

VisWorld_cl& VisWorld_cl::GetInstance() {
  static VisWorld_cl s;
  return s;
}
