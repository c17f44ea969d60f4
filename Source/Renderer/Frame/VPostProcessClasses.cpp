// The engine-visible classes of the screen effects, registered with the library's
// module when the library loads in this order, and taken back in the reverse order
// when it unloads: the type records of the post-processors (their base
// VPostProcessingBaseComponent), the pre-pass render loop of the outline, the
// heat-haze shader pass; then the editor property lists of the post-processors
// (title the class name, short name the display name). Each list's builder lives in
// the class's own source file. Keeping them in one file fixes that order, which the
// run-time does not fix across files.

#include "Base/VArchive.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Renderer/ShaderPasses/HeatHazeShader.h"
#include "Renderer/EntityEffects/VBossDeathPostProcess.h"
#include "Renderer/Frame/VCopyPostProcess.h"
#include "Renderer/ScreenEffects/VCriticalShotedBlur.h"
#include "Renderer/EntityEffects/VFakeGlowPostProcess.h"
#include "Renderer/ShaderPasses/VFakeHDRShader.h"
#include "Renderer/EntityEffects/VMovementPostProcess.h"
#include "Renderer/ScreenEffects/VNormalRenderLoop_cl.h"
#include "Renderer/ScreenEffects/VPostProcessDebug.h"
#include "Renderer/ScreenEffects/VPostProcessOutline.h"
#include "Renderer/ScreenEffects/VPostProcessScreenFilter.h"
#include "Renderer/EntityEffects/VPostProcessScreenFocusing.h"
#include "Renderer/ScreenEffects/VRadialBlur.h"
#include "Renderer/ScreenEffects/VScreenBlur.h"
#include "Renderer/ScreenEffects/VScreenTextureAnimation.h"
#include "Vision/VisTypedEngineObject_cl.h"

// 1. The post-processors with a property list, in the order of the lists below.
V_IMPLEMENT_SERIAL(VPostProcessScreenFilter, VPostProcessingBaseComponent, 0, &g_DawnReaverGameModule)
V_IMPLEMENT_SERIAL(VCopyPostProcess, VPostProcessingBaseComponent, 0, &g_DawnReaverGameModule)
V_IMPLEMENT_SERIAL(VCriticalShotedBlur, VPostProcessingBaseComponent, 0, &g_DawnReaverGameModule)
V_IMPLEMENT_SERIAL(VPostProcessDebug, VPostProcessingBaseComponent, 0, &g_DawnReaverGameModule)
V_IMPLEMENT_SERIAL(VPostProcessOutline, VPostProcessingBaseComponent, 0, &g_DawnReaverGameModule)
V_IMPLEMENT_SERIAL(VPostProcessScreenFocusing, VPostProcessingBaseComponent, 0, &g_DawnReaverGameModule)
V_IMPLEMENT_SERIAL(VRadialBlur, VPostProcessingBaseComponent, 0, &g_DawnReaverGameModule)
V_IMPLEMENT_SERIAL(VScreenBlur, VPostProcessingBaseComponent, 0, &g_DawnReaverGameModule)
V_IMPLEMENT_SERIAL(VScreenTextureAnimation, VPostProcessingBaseComponent, 0, &g_DawnReaverGameModule)
V_IMPLEMENT_SERIAL(VFakeGlowPostProcess, VPostProcessingBaseComponent, 0, &g_DawnReaverGameModule)

// 2. The post-processors without a property list.
V_IMPLEMENT_DYNCREATE(VMovementPostProcess, VPostProcessingBaseComponent, &g_DawnReaverGameModule)
V_IMPLEMENT_DYNCREATE(VBossDeathPostProcess, VPostProcessingBaseComponent, &g_DawnReaverGameModule)

// 3. The outline's pre-pass loop and the heat-haze pass.
V_IMPLEMENT_DYNAMIC(VNormalRenderLoop_cl, VisTypedEngineObject_cl, &g_DawnReaverGameModule)
V_IMPLEMENT_DYNCREATE(HeatHazeShader, VCompiledShaderPass, &g_DawnReaverGameModule)
V_IMPLEMENT_DYNCREATE(VFakeHDRShader, VCompiledShaderPass, &g_DawnReaverGameModule)

// 4. The property lists: title (the class name), flags and short name (the display name).
V_REGISTER_VAR_TABLE(VPostProcessScreenFilter, "VPostProcessScreenFilter", 0, "VPostProcessScreenFilter")
V_REGISTER_VAR_TABLE(VCopyPostProcess, "VCopyPostProcess", 0, "TextureCopy")
V_REGISTER_VAR_TABLE(VCriticalShotedBlur, "VCriticalShotedBlur", 0, "CriticalShotedBlur")
V_REGISTER_VAR_TABLE(VPostProcessDebug, "VPostProcessDebug", 0, "PostProcessDebug")
V_REGISTER_VAR_TABLE(VPostProcessOutline, "VPostProcessOutline", 0, "OutlinePostProcessing")
V_REGISTER_VAR_TABLE(VPostProcessScreenFocusing, "VPostProcessScreenFocusing", 0, "PostProcessScreenFocusing")
V_REGISTER_VAR_TABLE(VRadialBlur, "VRadialBlur", 0, "RadialBlur")
V_REGISTER_VAR_TABLE(VScreenBlur, "VScreenBlur", 0, "ScreenBlur")
V_REGISTER_VAR_TABLE(VScreenTextureAnimation, "VScreenTextureAnimation", 0, "ScreenTextureAnimation")
V_REGISTER_VAR_TABLE(VFakeGlowPostProcess, "VFakeGlowPostProcess", 0, "FakeGlow")
