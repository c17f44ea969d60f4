/*
 * Lets a text property decide which screen effect an entity takes part in. A change of that
 * property takes the entity off the effect lists and puts it on at most one of them, through the
 * scene manager. Separately, loading from an archive and the editor's property message both end in
 * InitFunction, which sets a flag on the mesh.
 */
#include "Renderer/EntityEffects/VIncludingShaderObject_cl.h"

#include <strings.h>

#include <cstring>

#include "Base/VArchive.h"
#include "Base/VisVariable_cl.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Vision.h"

V_IMPLEMENT_SERIAL(VIncludingShaderObject_cl, VisBaseEntity_cl, 0, &g_DawnReaverGameModule)

START_VAR_TABLE(VIncludingShaderObject_cl, VisBaseEntity_cl, "animated entity", 0, "animated entity")
  DEFINE_VAR_ENUM_AND_NAME(VIncludingShaderObject_cl, m_shaderType, "ShaderType", "none",
                           "none,fakehdr,customrimlighting,motionblur,bossdepthdirection,screenfocusing", 0, 0, "ShaderType")
END_VAR_TABLE

VIncludingShaderObject_cl::VIncludingShaderObject_cl() { Vision::Callbacks.OnSceneLoadFinished.RegisterCallback(this); }

// Undoes the constructor's registration, so that the callback does not go on pointing at a
// destroyed object.
VIncludingShaderObject_cl::~VIncludingShaderObject_cl() { Vision::Callbacks.OnSceneLoadFinished.DeregisterCallback(this); }

void VIncludingShaderObject_cl::Serialize(VArchive& ar) {
  VisBaseEntity_cl::Serialize(ar);
  if (ar.IsLoading()) {
    // The byte must be read although its value is not used: saving writes it after the base data,
    // and whatever follows in the archive would otherwise be read one byte off. After a failed
    // read InitFunction is not run.
    uint8_t version = 0;
    ar >> version;  // read and ignored
    if (ar.IsInErrorState()) return;
    InitFunction();
  } else {
    ar << ARCHIVE_VERSION;
  }
}

// Does nothing while there is no mesh, so it is run again on each property message, when a model
// may have been set.
void VIncludingShaderObject_cl::InitFunction() {
  if (VDynamicMesh* mesh = GetMesh()) mesh->SetRenderingFlag(1);
}

void VIncludingShaderObject_cl::MessageFunction(int iID, intptr_t iParamA, intptr_t iParamB) {
  if (iID != MSG_PROPERTY_CHANGED) {
    VisBaseEntity_cl::MessageFunction(iID, iParamA, iParamB);
    return;
  }
  const char* name = reinterpret_cast<const char*>(iParamA);
  // The name is compared without regard to case. Other properties, and a null name, go straight to
  // InitFunction.
  if (name && strcasecmp(name, "ModelFile") == 0 && Vision::Editor.IsInEditor() && VQuenvarelSceneManager::Exists())
    VQuenvarelSceneManager::GetInstance()->AddFakeHDREntity(this);
  InitFunction();
}

namespace {
// The value texts of "ShaderType", by shader type.
constexpr const char* kShaderTypeNames[] = {"none", "fakehdr", "customrimlighting", "motionblur", "bossdepthdirection", "screenfocusing"};
}  // namespace

void VIncludingShaderObject_cl::OnVariableValueChanged(VisVariable_cl* pVar, const char* value) {
  if (!pVar || strcmp(pVar->GetName(), "m_shaderType") != 0 || !VQuenvarelSceneManager::Exists()) return;
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  // Out of every list first.
  sm->DeleteFakeHDREntity(this);
  sm->DeletePostProcessCustomRimLightingEntity(this);
  sm->DeleteMotionBlurEntity(*this);
  sm->DeleteBossDepthDirection(static_cast<VisBaseEntity_cl&>(*this));
  sm->DeleteScreenFocusing(static_cast<VisBaseEntity_cl*>(this));
  int type = -1;
  // The index found is used as the eShaderType value, so the array must keep the order of the
  // enum: "motionblur" stands at index 3, which is SHADERTYPE_MOTIONBLUR. A null value skips the
  // loop and leaves -1.
  for (int i = 0; value && i < (int)(sizeof(kShaderTypeNames) / sizeof(kShaderTypeNames[0])); ++i)
    if (strcmp(value, kShaderTypeNames[i]) == 0) type = i;
  if (type < 0) return;  // an unknown text: the entity stays off every list
  // Reached only with a known text; after an unknown one m_shaderType keeps its earlier value.
  m_shaderType = type;
  switch (type) {
    case SHADERTYPE_FAKEHDR: sm->AddFakeHDREntity(this); break;
    case SHADERTYPE_CUSTOMRIMLIGHTING: sm->AddPostProcessCustomRimLightingEntity(this); break;
    case SHADERTYPE_MOTIONBLUR: sm->AddMotionBlurEntity(*this, 1.0f, 0.5f); break;
    case SHADERTYPE_BOSSDEPTHDIRECTION: sm->AddBossDepthDirection(static_cast<VisBaseEntity_cl&>(*this)); break;
    case SHADERTYPE_SCREENFOCUSING: sm->AddScreenFocusing(static_cast<VisBaseEntity_cl*>(this), 1.0f, VColorRef(255, 255, 255, 255)); break;
    // "none" ends here: the removals above have been made and nothing is added.
    default: break;
  }
}
