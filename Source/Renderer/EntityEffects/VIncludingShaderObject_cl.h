// An entity the level designers place to show a model with one of the game's
// per-entity screen effects: its "ShaderType" property puts it on the list of the
// fake-HDR, custom rim-lighting, object motion-blur, boss-death or screen-focusing
// effect, through the scene manager. It listens to OnSceneLoadFinished from
// construction to destruction and does nothing there.
#pragma once

#include "Base/VCallback.h"
#include "Base/VVarTableRegistrar.h"
#include "Vision/VisBaseEntity_cl.h"

class V_EXPORT VIncludingShaderObject_cl : public VisBaseEntity_cl, public IVisCallbackHandler_cl {
 public:
  enum eShaderType : int {
    SHADERTYPE_NONE = 0,
    SHADERTYPE_FAKEHDR = 1,
    SHADERTYPE_CUSTOMRIMLIGHTING = 2,
    SHADERTYPE_MOTIONBLUR = 3,
    SHADERTYPE_BOSSDEPTHDIRECTION = 4,
    SHADERTYPE_SCREENFOCUSING = 5,
  };
  // The archive data version written after the engine entity's own data.
  static constexpr uint8_t ARCHIVE_VERSION = 1;
  // The editor's message: a property changed (the first parameter names it).
  static constexpr int MSG_PROPERTY_CHANGED = 11001;

  VIncludingShaderObject_cl();
  ~VIncludingShaderObject_cl() override;

  // The engine entity's data, then the version byte (read and ignored; InitFunction follows).
  void Serialize(VArchive& ar) override;
  // With a mesh: the mesh's rendering flag set to 1.
  void InitFunction() override;
  // 11001 for "ModelFile" (in the editor): the entity joins the fake-HDR list; then
  // InitFunction. Other messages go to the engine entity.
  void MessageFunction(int iID, intptr_t iParamA, intptr_t iParamB) override;
  // "m_shaderType": out of every effect list, then onto the one the value names.
  void OnVariableValueChanged(VisVariable_cl* pVar, const char* value) override;
  void OnHandleCallback(IVisCallbackDataObject_cl*) override {}

  int GetShaderType() const { return m_shaderType; }

  V_DECLARE_SERIAL(VIncludingShaderObject_cl, V_EXPORT)
  V_DECLARE_VARTABLE(VIncludingShaderObject_cl)

  int m_shaderType = SHADERTYPE_NONE;
};
