/*
 * Redraws the scene texture through one shader pass whose look depends on a mode number and six
 * colour and level registers. Creating the technique binds the registers by name; each Execute
 * then writes the presets of the current mode, if it has any, sends the mode as "eType" and draws
 * a full-screen quad. The mode can come from SetType, an archive or an editor variable, and all
 * three only change m_eType, which the next Execute picks up.
 */
#include "Renderer/ScreenEffects/VPostProcessScreenFilter.h"

#include <cstring>

#include "Base/VArchive.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/Frame/VShaderConstantHelper.h"
#include "Vision/Renderer/VisApiRenderer.h"

START_VAR_TABLE_BUILDER(VPostProcessScreenFilter, VPostProcessingBaseComponent)
  DEFINE_VAR_ENUM(VPostProcessScreenFilter, m_bShow, "Show", "Hide", "Hide,Show", 0, 0)
  DEFINE_VAR_ENUM(VPostProcessScreenFilter, m_eType, "ScreenFilter Rendering PostProcess Type", "None",
                  "None,Vintage,Anaglyph,Sepia,Limiter,Noise,PostSharpen,ScanLines", 0, 0)
END_VAR_TABLE

namespace {
// Indexed by eRegister, so the order must match that enumeration; a swapped pair would send a
// colour to a level register.
const char* const kRegisterNames[VPostProcessScreenFilter::REG_COUNT] = {"sourceColor",   "sourceLevel",   "BlendColor1st",
                                                                         "BlendLevel1st", "BlendColor2nd", "BlendLevel2nd"};
}  // namespace

VPostProcessScreenFilter::VPostProcessScreenFilter(IVRendererNode* node)
    : VFullScreenPostProcessBase(node, 10002080.0f, "ScreenFilterContext", "VPostProcessScreenFilter", "ScreenFilterEffect") {
  if (node) InitializePostProcessor();
}

VPostProcessScreenFilter::~VPostProcessScreenFilter() { DeInitializePostProcessor(); }

void VPostProcessScreenFilter::InitializePostProcessor() {
  // Both the constructor and Serialize can lead here, so a repeated call has to do nothing.
  if (m_bIsInitialized) return;
  // Made known once its set-up is over: one that a callee ended by throwing (as it is
  // constructed, nobody holding it yet) is held by no one.
  VFullScreenPostProcessBase::InitializePostProcessor();
  if (VQuenvarelSceneManager::Exists()) VQuenvarelSceneManager::GetInstance()->SetPostProcessScreenFilter(this);
}

void VPostProcessScreenFilter::_ForgetInSceneManager() {
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  // Another filter may have taken the place since; only this object's own entry is withdrawn.
  if (sm->GetPostProcessScreenFilter() == this) sm->SetPostProcessScreenFilter(nullptr);
}

bool VPostProcessScreenFilter::_CreateTechniques(VShaderEffectLib* lib) {
  // The base call has to succeed first, as it provides the technique whose pass the registers are
  // bound to.
  if (!VFullScreenPostProcessBase::_CreateTechniques(lib)) return false;
  VCompiledShaderPass* pass = m_spTechnique->GetShader(0);
  for (int i = 0; i < REG_COUNT; ++i) m_Registers[i].Init(pass, kRegisterNames[i]);
  return true;
}

void VPostProcessScreenFilter::SetNone(VCompiledShaderPass* pPass) {
  const float zero[4] = {0, 0, 0, 0};
  // Zeroes levels as well as colours, which also wipes whatever an earlier mode left behind.
  for (const VConstantBufferRegister& r : m_Registers) r.SetRegisterValueF(pPass, zero);
}

void VPostProcessScreenFilter::SetVintage(VCompiledShaderPass* pPass) {
  // One row per register in eRegister order, colour and level alternating: source colour (1, 1, 0)
  // at level 0.2, then (1, 0, 1) at 0.1 and (0, 1, 1) at 0.15. A level uses only the first float
  // of its row.
  const float values[REG_COUNT][4] = {{1, 1, 0, 1}, {0.2f, 0, 0, 0}, {1, 0, 1, 1}, {0.1f, 0, 0, 0}, {0, 1, 1, 1}, {0.15f, 0, 0, 0}};
  for (int i = 0; i < REG_COUNT; ++i) m_Registers[i].SetRegisterValueF(pPass, values[i]);
}

// Writes the two blend colours and no level. After Vintage, for example, the blend levels are
// still 0.1 and 0.15; after None they are 0.
void VPostProcessScreenFilter::SetLimiter(VCompiledShaderPass* pPass) {
  const float black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
  m_Registers[REG_BLEND_COLOR_1ST].SetRegisterValueF(pPass, black);
  m_Registers[REG_BLEND_COLOR_2ND].SetRegisterValueF(pPass, white);
}

void VPostProcessScreenFilter::Execute() {
  IVRendererNode* node = GetOwner();
  VCompiledShaderPass* pass = m_bIsInitialized && node && m_spTechnique ? m_spTechnique->GetShader(0) : nullptr;
  if (!pass) return;
  ActivateContext(m_spTargetContext);
  VTextureObject* scene = node->GetRendererNodeTexture(0);
  pass->SetSamplerTexture(0, scene);
  switch (m_eType) {
    case SCREENFILTER_NONE: SetNone(pass); break;
    case SCREENFILTER_VINTAGE: SetVintage(pass); break;
    case SCREENFILTER_ANAGLYPH: SetAnaglyph(pass); break;
    case SCREENFILTER_SEPIA: SetSepia(pass); break;
    case SCREENFILTER_LIMITER: SetLimiter(pass); break;
    case SCREENFILTER_NOISE: SetNoise(pass); break;
    case SCREENFILTER_POSTSHARPEN: SetPostSharpen(pass); break;
    case SCREENFILTER_SCANLINES: SetScanLines(pass); break;
    // A number outside 0 to 7 presets nothing, yet it is still sent as "eType" and the quad is
    // still drawn.
    default: break;
  }
  if (VShaderConstantBuffer* buffer = pass->GetConstantBuffer(1)) {
    const float type = (float)m_eType;
    VShaderConstantHelper::SetNamedConstant(buffer, "eType", &type, 1);
  }
  // Drawn also without a pixel-stage buffer: the mode then comes from nowhere.
  pass->SetModified();
  DrawScreenQuad(*pass, scene);
}

void VPostProcessScreenFilter::Serialize(VArchive& ar) {
  if (ar.IsSaving()) {
    ar << m_bShow << (int32_t)m_eType;
    WriteRendererNode(ar);
    return;
  }
  // An archive with nothing left skips the reading, keeps the current settings and still
  // initialises. One that is refused below returns before that and changes no setting.
  if (ar.GetBytesLeft() > 0) {
    bool show = false;
    int32_t type = 0;
    IVRendererNode* node = nullptr;
    ar >> show >> type >> node;
    if (!ArchiveCanBeTaken(ar, "VPostProcessScreenFilter", {}, node)) return;
    m_bShow = show;
    m_eType = (ePostProcessScreenFilterType)type;
    TakeRendererNode(node, false);
  }
  InitializePostProcessor();
}

void VPostProcessScreenFilter::OnVariableValueChanged(VisVariable_cl* pVar, const char* szValue) {
  if (pVar) OnVariableValueChanged(pVar->GetName(), szValue);
}

void VPostProcessScreenFilter::OnVariableValueChanged(const char* szName, const char* szValue) {
  if (!szName || !szValue || HandleShowVariable(szName, szValue) || strcmp(szName, "m_eType") != 0) return;
  const char* const kNames[] = {"None", "Vintage", "Anaglyph", "Sepia", "Limiter", "Noise", "PostSharpen", "ScanLines"};
  // The position in the table is the enumeration value, so "Sepia" at index 3 selects
  // SCREENFILTER_SEPIA. An unknown name leaves the mode as it was.
  for (int i = 0; i < 8; ++i)
    if (strcmp(szValue, kNames[i]) == 0) m_eType = (ePostProcessScreenFilterType)i;
}
