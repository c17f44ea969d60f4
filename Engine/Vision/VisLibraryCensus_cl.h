// What of one shared library is still hooked into the engine: its handlers on the
// engine's callbacks, its components and render contexts on renderer nodes, its
// resource managers and module records, and entities of its classes. A library
// that has shut down cleanly leaves a census of zero; hosts and tests check it
// after a plug-in's de-initialisation and unload.
//
// An object counts as the library's when its class's virtual table lies in the
// library's image (a module record: when the record itself does).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Base/VCallback.h"

class VisTypedEngineObject_cl;
class VRefCounter;
class VTypedObject;

class VISION_APIFUNC VisLibraryCensus_cl {
 public:
  // Counts what belongs to the library that holds the given address: an object the
  // library made or one of its functions. (Not the address of a variable the library
  // exports: the program that links the library may use a copy of it in its own image.)
  // Besides the engine's callbacks, the callbacks given are searched too (a plug-in's
  // own callbacks that the host answers, say).
  static VisLibraryCensus_cl Take(const void* pAddressInLibrary,
                                  const std::vector<std::pair<const char*, VisCallback_cl*>>& extraCallbacks = {});

  int m_iCallbackHandlers = 0;   // handler registrations (one per callback and handler)
  int m_iNodeComponents = 0;     // components of renderer nodes (post-processors)
  int m_iRenderContexts = 0;     // contexts in the nodes' containers drawn by the library's render loops or post-processors,
                                 // and contexts of post-processors that are no longer on their node
  int m_iResourceManagers = 0;   // registered resource managers
  int m_iModules = 0;            // registered module records
  int m_iEntities = 0;           // entities in the game
  int m_iObjectComponents = 0;   // components on every other live object that carries components
  // One line per finding, such as "callback OnWorldDeInit: VMotionBlurManager".
  std::vector<std::string> m_Items;

  int GetTotal() const {
    return m_iCallbackHandlers + m_iNodeComponents + m_iRenderContexts + m_iResourceManagers + m_iModules + m_iEntities + m_iObjectComponents;
  }
  // The findings as one text, a line each ("" when there are none).
  std::string Describe() const;

  // Calls the function with every live object that carries components (every live
  // VisTypedEngineObject_cl, Base/VLiveObjects.h), the renderer's nodes set on it only when
  // asked. On the engine's thread, once the worker's tasks were waited for; the function only
  // reads: it must not call out, nor make or destroy an engine object.
  static void ForEachObjectWithComponents(const std::function<void(VisTypedEngineObject_cl*)>& f, bool bRendererNodes = true);
  // Where the library that holds an address is loaded (null for no library).
  static const void* GetImageOf(const void* address);
  // Where the library loaded at an image lies in memory, found once for a walk over many
  // objects: its code, its classes' virtual tables and its static storage.
  struct VISION_APIFUNC Span {
    uintptr_t m_iBegin = 0, m_iEnd = 0;  // empty for no library
    static Span Of(const void* pImage);
    bool Holds(const void* address) const {
      const auto at = reinterpret_cast<uintptr_t>(address);
      return at >= m_iBegin && at < m_iEnd;
    }
    // Whether the object's class is one of the library's (its virtual table lies there).
    template <class T>
    bool HoldsClassOf(const T* object) const {
      return object && Holds(*reinterpret_cast<void* const*>(dynamic_cast<const void*>(object)));
    }
  };
  // The name of an object's class: its type record's for a typed object, else its C++ name.
  static std::string GetClassNameOf(const VTypedObject* object);
  static std::string GetClassNameOf(const VRefCounter* object);
  // Where the library that holds the virtual table of an object's class is loaded.
  template <class T>
  static const void* GetClassImageOf(const T* object) {
    return object ? GetImageOf(*reinterpret_cast<void* const*>(dynamic_cast<const void*>(object))) : nullptr;
  }
};
