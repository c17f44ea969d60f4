// What every test file reaches: the standard headers of the engine's precompiled header and
// GoogleTest, compiled once for all the test programs (tests/CMakeLists.txt).
#pragma once

#include "EnginePCH.h"

#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>
