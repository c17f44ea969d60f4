// Common definitions of the engine base library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

typedef int BOOL;
typedef uint32_t DWORD;
typedef uint16_t WORD;
typedef uint8_t BYTE;
typedef uint32_t UINT;
typedef int64_t __int64;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define V_EXPORT __attribute__((visibility("default")))
#define VBASE_IMPEXP V_EXPORT
#define VISION_APIFUNC V_EXPORT

// The argument is evaluated twice, so it must be a plain variable without side effects.
#define V_SAFE_DELETE(p) do { delete (p); (p) = nullptr; } while (0)
#define V_SAFE_DELETE_ARRAY(p) do { delete[] (p); (p) = nullptr; } while (0)
// Works on true arrays only; a pointer would give a wrong count.
#define V_ARRAY_SIZE(a) (sizeof(a) / sizeof((a)[0]))

// The condition is dropped unevaluated, so it must not contain work the program needs.
#define VASSERT(x) ((void)0)
#define VASSERT_MSG(x, msg) ((void)0)

// Four-character chunk identifiers as the engine writes them.
#define V_MAKE_FOURCC(a, b, c, d) \
  ((uint32_t)(uint8_t)(a) | ((uint32_t)(uint8_t)(b) << 8) | ((uint32_t)(uint8_t)(c) << 16) | ((uint32_t)(uint8_t)(d) << 24))
