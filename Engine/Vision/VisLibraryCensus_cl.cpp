/*
 * Decides which engine hooks belong to one shared library by comparing load addresses: Take
 * resolves the given address to an image base, then walks callbacks, renderer nodes, resource
 * managers, modules, entities and live objects and looks up the image of each one's class. A match
 * raises one counter and adds one text line, which Describe later joins. The walk over live
 * objects goes through ForEachObjectWithComponents, which first waits for the worker's tasks. Span
 * answers the same question by an address range, so that a caller testing many objects needs the
 * loader only once.
 */
#include "Vision/VisLibraryCensus_cl.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <typeinfo>

#include "Base/VLiveObjects.h"
#include "Base/VModule.h"
#include "Base/VResourceManager.h"
#include "Base/VResourceSystem.h"
#include "Base/VThreadedTask.h"
#include "EnginePlugin/PostProcessRenderLoop_cl.h"
#include "Vision/IVObjectComponent.h"
#include "EnginePlugin/VPostProcessingBaseComponent.h"
#include "Vision/IVScriptManager.h"
#include "Vision/Renderer/IVRendererNode.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisRenderer_cl.h"
#include "Vision/Vision.h"

namespace {
template <class T>
std::string ClassName(const T* object) {
  // The demangler allocates its result with malloc, hence std::free as deleter. If it fails, the
  // mangled name is used. The object must not be null, because typeid dereferences it to reach the
  // dynamic type.
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(*object).name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? name.get() : typeid(*object).name();
}
}  // namespace

VisLibraryCensus_cl VisLibraryCensus_cl::Take(const void* pAddressInLibrary,
                                              const std::vector<std::pair<const char*, VisCallback_cl*>>& extraCallbacks) {
  VisLibraryCensus_cl census;
  const void* image = GetImageOf(pAddressInLibrary);
  // Without this return a null image would equal the null that GetClassImageOf gives for a null
  // object, and such objects would count as findings.
  if (!image) return census;
  // Counter and line change together, so GetTotal equals the number of items.
  auto add = [&](int& counter, std::string line) {
    ++counter;
    census.m_Items.push_back(std::move(line));
  };

  std::vector<std::pair<const char*, VisCallback_cl*>> callbacks = Vision::Callbacks.GetAll();
  callbacks.emplace_back("IVScriptManager::OnRegisterScriptFunctions", &IVScriptManager::OnRegisterScriptFunctions);
  callbacks.emplace_back("IVScriptManager::OnScriptProxyCreation", &IVScriptManager::OnScriptProxyCreation);
  callbacks.insert(callbacks.end(), extraCallbacks.begin(), extraCallbacks.end());
  // A handler registered on two callbacks gives two findings, and a callback passed as an extra
  // although GetAll already lists it is searched twice.
  for (const auto& [name, cb] : callbacks)
    for (int i = 0; i < cb->GetCallbackCount(); ++i) {
      IVisCallbackHandler_cl* h = cb->GetCallback(i);
      if (GetClassImageOf(h) == image) add(census.m_iCallbackHandlers, std::string("callback ") + name + ": " + ClassName(h));
    }

  for (int n = 0; n < V_MAX_RENDERER_NODES; ++n) {
    IVRendererNode* node = Vision::Renderer.GetRendererNode(n);
    if (!node) continue;
    const std::string where = "renderer node " + std::to_string(n);
    for (int i = 0; i < node->GetComponentCount(); ++i) {
      IVObjectComponent* c = node->GetComponent(i);
      if (GetClassImageOf(c) == image) add(census.m_iNodeComponents, where + " component: " + ClassName(c));
    }
    IVRenderContextContainer* contexts = node->GetContextContainer();
    for (int i = 0; i < contexts->GetLength(); ++i) {
      VisRenderContext_cl* ctx = contexts->GetContext(i);
      IVisRenderLoop_cl* loop = ctx ? ctx->GetRenderLoop() : nullptr;
      if (!loop) continue;
      const std::string line = where + " context \"" + ctx->GetName() + "\"";
      if (GetClassImageOf(loop) == image) {
        // The loop's own class is tested first, so a context is counted at most once even when its
        // loop and its post-processor both come from the library.
        add(census.m_iRenderContexts, line + ": " + ClassName(loop));
      } else if (auto* ppLoop = dynamic_cast<PostProcessRenderLoop_cl*>(loop)) {
        // A post-processor taken off its node must have taken its contexts along;
        // one that is off the node is not looked at (it may be gone).
        VPostProcessingBaseComponent* pp = ppLoop->GetPostProcessor();
        // This case is counted whichever library was asked about, since the owner can no longer be
        // read from the pointer. HasComponent has to come before any use of pp's class.
        if (!node->HasComponent(pp))
          add(census.m_iRenderContexts, line + ": post-processor no longer on the node");
        else if (GetClassImageOf(pp) == image)
          add(census.m_iRenderContexts, line + ": " + ClassName(pp));
      }
    }
  }

  for (int i = 0; i < VResourceSystem::GetManagerCount(); ++i) {
    VResourceManager* m = VResourceSystem::GetManager(i);
    if (GetClassImageOf(m) == image) add(census.m_iResourceManagers, "resource manager: " + ClassName(m));
  }
  for (VModule* m : VModuleManager::GetModules()) {
    // A module record may be a copy in the program that links the library; its plug-in's class tells.
    const void* where = m->m_pPlugin ? GetClassImageOf(m->m_pPlugin) : GetImageOf(m);
    if (where == image) add(census.m_iModules, std::string("module: ") + m->GetName());
  }
  // Entities removed but not yet disposed are still in this list, so they count until the disposal
  // pass has run.
  for (VisBaseEntity_cl* e : Vision::Game.GetEntities())
    if (GetClassImageOf(e) == image) add(census.m_iEntities, "entity: " + ClassName(e));
  // The components of the nodes on the renderer are counted with the nodes above.
  ForEachObjectWithComponents(
      [&](VisTypedEngineObject_cl* o) {
        for (const IVObjectComponentPtr& c : o->Components())
          if (GetClassImageOf(c.GetPtr()) == image) add(census.m_iObjectComponents, "component on " + ClassName(o) + ": " + ClassName(c.GetPtr()));
      },
      false);
  return census;
}

void VisLibraryCensus_cl::ForEachObjectWithComponents(const std::function<void(VisTypedEngineObject_cl*)>& f, bool bRendererNodes) {
  // The worker's tasks may make and destroy objects of their own: none is half made or half
  // destroyed while the walk reads them.
  VThreadManager::GetManager().WaitForAllTasks();
  // Stays all null when the nodes are wanted, so the search below then excludes nothing; a null
  // entry cannot match because o is tested first.
  const IVRendererNode* onRenderer[V_MAX_RENDERER_NODES] = {};
  if (!bRendererNodes)
    for (int n = 0; n < V_MAX_RENDERER_NODES; ++n) onRenderer[n] = Vision::Renderer.GetRendererNode(n);
  VLiveObjects::ForEach<VTypedObject>([&](VTypedObject* typed) {
    auto* o = dynamic_cast<VisTypedEngineObject_cl*>(typed);
    if (!o || std::find(std::begin(onRenderer), std::end(onRenderer), o) != std::end(onRenderer)) return;
    f(o);
  });
}

const void* VisLibraryCensus_cl::GetImageOf(const void* address) {
  // Every address inside one image yields the same base, which makes the results comparable with
  // ==. An address in no loaded image, such as one on the heap, makes dladdr return 0 and gives
  // null.
  Dl_info info;
  return address && dladdr(address, &info) ? info.dli_fbase : nullptr;
}

VisLibraryCensus_cl::Span VisLibraryCensus_cl::Span::Of(const void* pImage) {
  // The loader reserves the whole stretch from the first loaded segment to the end of the last
  // one for the library (the gaps between them included).
  struct Search {
    uintptr_t image;
    Span found;
  } search{reinterpret_cast<uintptr_t>(pImage), {}};
  // The empty span runs from 0 to 0, so Holds is false for every address.
  if (!pImage) return search.found;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* context) {
        auto* s = static_cast<Search*>(context);
        // Starting values that any loadable segment replaces; an image without one keeps them and
        // fails the range test below.
        uintptr_t begin = UINTPTR_MAX, end = 0;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& p = info->dlpi_phdr[i];
          if (p.p_type != PT_LOAD) continue;
          begin = std::min<uintptr_t>(begin, info->dlpi_addr + p.p_vaddr);
          // The size in memory is used, not the size in the file, so zero-initialised statics are
          // included. With a load address of 0x10000 and segments at 0x0 (size 0x1000) and 0x3000
          // (size 0x500), the span is 0x10000 to 0x13500, and 0x12000 in the gap is inside.
          end = std::max<uintptr_t>(end, info->dlpi_addr + p.p_vaddr + p.p_memsz);
        }
        if (s->image < begin || s->image >= end) return 0;
        s->found.m_iBegin = begin;
        s->found.m_iEnd = end;
        // A non-zero result ends the iteration.
        return 1;
      },
      &search);
  return search.found;
}

std::string VisLibraryCensus_cl::GetClassNameOf(const VTypedObject* object) {
  return object->GetTypeId()->GetName();
}

std::string VisLibraryCensus_cl::GetClassNameOf(const VRefCounter* object) {
  // The cast reaches the typed side of an object known only by its reference counter; one without
  // that side falls back to its C++ name.
  if (const auto* typed = dynamic_cast<const VTypedObject*>(object)) return GetClassNameOf(typed);
  return ClassName(object);
}

std::string VisLibraryCensus_cl::Describe() const {
  std::string text;
  for (const std::string& line : m_Items) text += line + "\n";
  return text;
}
