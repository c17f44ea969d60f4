#include "HostCharacterPasses.h"

#include <cstdio>
#include <string>

#include "Characters/CMover.h"
#include "HostTimeline.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Renderer/VCompiledTechnique.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisShaderProvider_cl.h"
#include "Vision/Vision.h"

namespace {
const char* const kTechniques[] = {"DefaultToon", "Hair", "Body", "Eye", "CorruptSkin", "DestructionToon", "Discard", "StaticMesh"};

// The constants the pass wrote since the buffers were last cleared, in table order
// (vertex stage first), as "name x y z w" separated by "; ".
std::string Written(VCompiledShaderPass* pass) {
  std::string text;
  for (int stage = 0; stage < 2; ++stage) {
    VShaderConstantBuffer* b = pass->GetConstantBuffer(stage);
    for (int i = 0; b && i < b->m_Table.GetCount(); ++i) {
      const VShaderConstantTableEntry_t& e = b->m_Table.Get(i);
      const int reg = b->m_iFirstRegister + e.m_iRegisterIndex;
      if (e.m_iRegisterIndex < 0 || !b->WasWrittenSinceDraw(reg)) continue;
      const hkvVec4 v = b->GetRegister(reg);
      char part[160];
      snprintf(part, sizeof part, "%s%s %.3f %.3f %.3f %.3f", text.empty() ? "" : "; ", e.m_sName.c_str(), v.x, v.y, v.z, v.w);
      text += part;
    }
  }
  return text.empty() ? "nothing" : text;
}

void ClearWrites(VCompiledShaderPass* pass) {
  for (int stage = 0; stage < 2; ++stage)
    if (VShaderConstantBuffer* b = pass->GetConstantBuffer(stage)) b->ClearWritesSinceDraw();
}
}  // namespace

bool HostCharacterPasses::Run(CMover* pPlayer) {
  if (!pPlayer) return false;
  // The library and the player's model are held for the run: each technique's making and
  // each pass's callback call out, and what they take away is not the run's to lose.
  const VShaderEffectLibPtr lib = Vision::Shaders.LoadShaderLibrary("shaders\\CharacterPasses.ShaderLib");
  if (!lib) return false;
  const VSmartPtr<VDynamicMesh> mesh = pPlayer->GetMesh();
  VisRenderItem_t item;
  item.m_pObject = pPlayer;
  item.m_iKind = VIS_RENDERITEM_ENTITYSUBMESH;
  item.m_iSubmesh = 0;
  item.m_pSurface = mesh && mesh->GetSurfaceCount() > 0 ? mesh->GetSurface(0) : nullptr;
  bool ok = true;
  for (const char* name : kTechniques) {
    VTechniqueConfig cfg;
    VCompiledTechniquePtr technique = Vision::Shaders.CreateTechnique(name, nullptr, &cfg, 0, lib);
    if (!technique) {
      ok = false;
      continue;
    }
    for (int p = 0; p < technique->GetShaderCount(); ++p) {
      VCompiledShaderPass* pass = technique->GetShader(p);
      ClearWrites(pass);
      const int answer = pass->RunConstantsCallback(VSCS_PER_DRAW, &item);
      HostTimeline::Event("pass %s (%s) on %s sub-mesh 0: %s; %s", pass->GetTypeId()->m_lpszClassName, pass->GetName(),
                          pPlayer->GetMeshFileName(), answer == VIS_CONSTANTSCALLBACK_SKIPOBJECT ? "skipped" : "drawn",
                          Written(pass).c_str());
      ClearWrites(pass);
    }
  }
  return ok;
}
