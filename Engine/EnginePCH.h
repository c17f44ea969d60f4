// The standard headers that nearly every file of the engine and the library reaches, compiled
// once per target (CMake's precompiled header; QV_PCH=OFF compiles without it). Only the
// standard library: a file still includes what it uses, so a build without the precompiled
// header (QV_PCH=OFF) compiles too.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>
