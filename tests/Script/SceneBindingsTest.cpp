// The bindings of the scene manager's screen effects and of the graphics options,
// driven from Lua, on an engine with a forward renderer.
#include <lua.hpp>

#include <string>
#include <vector>

#include "EnginePlugin/VForwardRenderingSystem.h"
#include "EnginePlugin/VPostProcessDepthOfField.h"
#include "EnginePlugin/VPostProcessToneMapping.h"
#include "Plugin/SystemOption.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/ScreenEffects/VCriticalShotedBlur.h"
#include "Renderer/EntityEffects/VPostProcessScreenFocusing.h"
#include "Renderer/ScreenEffects/VRadialBlur.h"
#include "Renderer/ScreenEffects/VScreenBlur.h"
#include "Renderer/EntityEffects/VScreenFocusingManager.h"
#include "Renderer/EntityEffects/VScreenFocusingObject.h"
#include "Renderer/ScreenEffects/VScreenTextureAnimation.h"
#include "Renderer/ScreenEffects/VWindowEffectManager.h"
#include "Script/QuenvarelLuaModule.h"
#include "Script/ScriptTestSupport.h"
#include "Support/TestSupport.h"
#include "Base/VFileAccessManager.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisRenderContext_cl.h"

namespace {
// Both accessors hand out one shared instance, so a value a script sets through sm or o can be
// read here at once, and it outlives the test unless TearDown puts it back.
VQuenvarelSceneManager* SM() { return VQuenvarelSceneManager::GetInstance(); }
SystemOption* Opt() { return SystemOption::GetInstance(); }

// The engine with a forward renderer (and its tone mapper) on node 0, the scene manager
// initialised; the options are put back as they were afterwards.
class SceneBindings : public QuenvarelModule {
 protected:
  void SetUp() override {
    QuenvarelModule::SetUp();
    VFileAccessManager::GetInstance().AddDataRoot(SampleDataPath("").c_str(), false);
    Vision::Video.Initialize(1280, 720);
    frs = new VForwardRenderingSystem();
    frs->InitializeRenderer();
    tone = new VPostProcessToneMapping(frs);
    frs->AddComponent(tone);
    Vision::Renderer.SetRendererNode(0, frs);
    VisRenderContext_cl::SetMainRenderContext(frs->GetReferenceContext());
    // Init comes after the renderer node and the main render context are in place. TearDown goes
    // the other way and destroys the scene manager while both still exist.
    SM()->Init();
    // The tests' chunks reach the two singletons through the globals sm and o. If this fails,
    // GoogleTest skips the test body but still runs TearDown, so TearDown has to cope with a
    // half-finished set-up.
    ASSERT_EQ(Run("sm = Quenvarel.GetPlugInManager() o = Quenvarel.GetSystemOption()"), "");
    Vision::Error.ClearRecords();
  }
  void TearDown() override {
    // The forced option goes first because a value in range hides the stored visibilities from
    // their getters; -1 forces nothing.
    Opt()->SetForceOption(-1);
    Opt()->SetSelectLevel(1);
    Opt()->SetSelectScreenMode(SCREENMODE_WINDOW);
    Opt()->SetShadowExpression(SHADOWEXPRESSION_NONE);
    Opt()->SetShadowQuality(SHADOWQUALITY_LOW);
    Opt()->SetVisibility(0);
    Opt()->SetObjectVisibility(1);
    Opt()->InitTerrainVisibility(0);
    Opt()->InitBrightness(50);
    Opt()->InitContrast(14);
    Opt()->SetRadialBlur(true);
    Opt()->SetScreenBlur(true);
    Opt()->InitDepthOfField(true);
    Opt()->InitDestructionPhysics(true);
    Opt()->SetAntiAliasing(VVIDEO_MULTISAMPLE_OFF);
    // A state the set-up made (a host's exception at the engine's start leaves none).
    if (L) {
      // Clearing the stack makes values left there collectable, and the full collection then
      // finalizes unreachable handles while the scene manager and the entities still exist.
      // Globals such as sm and o are still reachable and are not collected by this step.
      lua_settop(L, 0);
      lua_gc(L, LUA_GCCOLLECT, 0);
    }
    SM()->Destroy();
    VisRenderContext_cl::SetMainRenderContext(nullptr);
    Vision::Game.DisposeAllEntities();
    Vision::Renderer.Reset();
    // The tone mapper was built on the rendering system, so its reference is dropped first. Both
    // go only after the renderer has been reset and no longer needs them as its node.
    tone = nullptr;
    frs = nullptr;
    QuenvarelModule::TearDown();
  }
  // A value of a plain type in a handle of its own, in a global.
  void GlobalPlain(const char* name, int32_t value, int type) {
    // The type argument is an index into QuenvarelLua::Types, and the entry found there decides
    // which parameters accept the handle, whatever the integer inside. The push leaves the handle
    // on the stack and lua_setglobal pops it, so the stack ends as it began.
    VLua::PushPlainCopy(L, &value, sizeof(value), QuenvarelLua::Types[type]);
    lua_setglobal(L, name);
  }
  VSmartPtr<VForwardRenderingSystem> frs;
  VSmartPtr<VPostProcessToneMapping> tone;  // held from its making (a host's exception as it joins)
};
}  // namespace

TEST_F(SceneBindings, ScreenBlurAndFocusing) {
  // The blur: the time is 1.0 when left out.
  ASSERT_EQ(Run("sm:ShowScreenBlur(Quenvarel.eScreenBlurAnimationType_AniLoop)"), "");
  // This has to be an ASSERT because the next lines dereference the pointer; a failing EXPECT
  // would carry on into a null access.
  ASSERT_NE(SM()->GetScreenBlur(), nullptr);
  EXPECT_EQ(SM()->GetScreenBlur()->GetAniType(), SCREENBLUR_LOOP);
  EXPECT_EQ(SM()->GetScreenBlur()->m_fSpeed, 1.0f);
  // The second call must change both the animation type and the speed of a blur that is already
  // showing. Exact comparison works for 0.5, as for 0.25, 0.75 and 2.5 further down, because a
  // float holds these values without rounding.
  ASSERT_EQ(Run("sm:ShowScreenBlur(Quenvarel.eScreenBlurAnimationType_AniPlus, 0.5)"), "");
  EXPECT_EQ(SM()->GetScreenBlur()->GetAniType(), SCREENBLUR_ADDBLUR);
  EXPECT_EQ(SM()->GetScreenBlur()->m_fSpeed, 0.5f);
  // Focusing: state and time.
  ASSERT_EQ(Run("sm:ShowScreenFocusing(Quenvarel.eScreenFocusingState_AniPlus)"), "");
  ASSERT_NE(SM()->GetScreenFocusingManager(), nullptr);
  // This pointer is fetched once and read again after the second ShowScreenFocusing, so the test
  // relies on that call updating the existing post-process and not replacing it.
  VPostProcessScreenFocusing* focusing = SM()->GetScreenFocusingManager()->GetPostProcess();
  ASSERT_NE(focusing, nullptr);
  EXPECT_EQ(focusing->GetState(), SCREENFOCUSING_ANIPLUS);
  EXPECT_EQ(focusing->GetSpeed(), 1.0f);
  // The state may also be given as a bare Lua number; compare SetAntiAliasing in OptionValues,
  // which takes only a handle of its enum type.
  ASSERT_EQ(Run("sm:ShowScreenFocusing(2, 0.25)"), "");
  EXPECT_EQ((int)focusing->GetState(), 2);
  EXPECT_EQ(focusing->GetSpeed(), 0.25f);

  // Objects to focus: a character takes the character form (every entity of it, 1.0 and
  // white when left out), a plain entity the entity form.
  LuaMover* m = Mover(hkvVec3(0, 0, 0));
  VisBaseEntity_cl* e = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(50, 0, 0));
  VisBaseEntity_cl* f = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(60, 0, 0));
  Global("mover", m);
  Global("entity", e);
  Global("other", f);
  VScreenFocusingManager* manager = SM()->GetScreenFocusingManager();
  // The cast yields a handle typed CMover, which selects the character overload, while the
  // entities below are passed as they are. The manager is then searched by the C++ pointer, which
  // shows that the handle led to the same object.
  ASSERT_EQ(Run("sm:AddScreenFocusing(Quenvarel.CMover_Cast(mover))"), "");
  ASSERT_NE(manager->Find(m), nullptr);
  EXPECT_EQ(manager->Find(m)->m_fBlurValue, 1.0f);
  EXPECT_EQ(manager->Find(m)->m_Colour, VColorRef(255, 255, 255, 255));
  ASSERT_EQ(Run("sm:AddScreenFocusing(entity, 0.5, Quenvarel.V_RGBA_RED)"), "");
  ASSERT_NE(manager->Find(e), nullptr);
  EXPECT_EQ(manager->Find(e)->m_fBlurValue, 0.5f);
  EXPECT_EQ(manager->Find(e)->m_Colour, VColorRef(255, 0, 0, 255));
  ASSERT_EQ(Run("sm:AddScreenFocusing(other, 0.75)"), "");
  ASSERT_NE(manager->Find(f), nullptr);
  EXPECT_EQ(manager->Find(f)->m_fBlurValue, 0.75f);
  EXPECT_EQ(manager->Find(f)->m_Colour, VColorRef(255, 255, 255, 255));
  // The third object, f, is left in on purpose: finding it afterwards shows that a deletion
  // removes just the object it was given and does not empty the list.
  ASSERT_EQ(Run("sm:DeleteScreenFocusing(Quenvarel.CMover_Cast(mover)) sm:DeleteScreenFocusing(entity)"), "");
  EXPECT_EQ(manager->Find(m), nullptr);
  EXPECT_EQ(manager->Find(e), nullptr);
  EXPECT_NE(manager->Find(f), nullptr);
  // nil reaches the first form as nothing; a handle of no form's class raises the text.
  ASSERT_EQ(Run("sm:AddScreenFocusing(nil) sm:DeleteScreenFocusing(nil)"), "");
  // pcall returns false and then the message, so select(2, ...) picks the message. Its first 40
  // characters end with the space after "function", which keeps the check independent of the
  // quoted name and the list of prototypes.
  EXPECT_EQ(Eval("select(2, pcall(sm.AddScreenFocusing, sm, Quenvarel.V_RGBA_RED)):sub(1, 40)"),
            "Wrong arguments for overloaded function ");
  // The two refusals of self differ in form: a value that is no handle, such as 5, is reported
  // under the bare method name, while a handle of another class is reported under the name with
  // its class prefix. For tostring only the 10 characters of "userdata: " are compared, since the
  // address after them varies.
  Check({{"sm:ShowScreenBlur('x')",
          "error: Wrong arguments for overloaded function 'VQuenvarelSceneManager_ShowScreenBlur'\n  Possible C/C++ prototypes are:\n"
          "    ShowScreenBlur(VQuenvarelSceneManager *,eScreenBlurAnimationType,float)\n"
          "    ShowScreenBlur(VQuenvarelSceneManager *,eScreenBlurAnimationType)\n"},
         {"tostring(sm):sub(1, 10)", "userdata: "},
         {"sm.ShowRadialBlur(5)", "error: Error in ShowRadialBlur (arg 1), expected 'VQuenvarelSceneManager *' got 'number'"},
         {"sm.ShowRadialBlur(o)",
          "error: Error in VQuenvarelSceneManager_ShowRadialBlur (arg 1), expected 'VQuenvarelSceneManager *' got 'SystemOption *'"}});
}

TEST_F(SceneBindings, OtherScreenEffects) {
  // The radial blur's time before there is a radial blur: nothing, and no error.
  ASSERT_EQ(SM()->GetRadialBlur(), nullptr);
  ASSERT_EQ(Run("sm:SetRadialBlurMaxTime(3) sm:ShowRadialBlur()"), "");
  EXPECT_EQ(SM()->GetRadialBlur(), nullptr);
  // ShowRadialBlur did not create an effect above, unlike ShowScreenBlur in the previous test, so
  // one has to be installed before the time can be stored. The manager gets the bare pointer and
  // the test does not delete it.
  SM()->SetRadialBlur(new VRadialBlur());
  ASSERT_EQ(Run("sm:SetRadialBlurMaxTime(2.5)"), "");
  EXPECT_EQ(SM()->GetRadialBlur()->GetMaxTime(), 2.5f);
  // The critical-shot blur: type 0.
  EXPECT_EQ(Eval("sm:GetCriticalShotedBlurVisible()"), "false");
  ASSERT_EQ(Run("sm:ShowCriticalShotedBlur(true)"), "");
  EXPECT_EQ(Eval("sm:GetCriticalShotedBlurVisible()"), "true");
  EXPECT_EQ(SM()->GetCriticalShotedBlur()->GetEffectType(), 0);
  ASSERT_EQ(Run("sm:ShowCriticalShotedBlur(false)"), "");
  EXPECT_EQ(Eval("sm:GetCriticalShotedBlurVisible()"), "false");
  // Booleans are checked strictly: the number 1 is refused, although Lua itself would treat it as
  // true in a condition.
  EXPECT_EQ(Eval("sm:ShowCriticalShotedBlur(1)"), "error: Error in ShowCriticalShotedBlur (arg 2), expected 'bool' got 'number'");
  // The screen texture animation, the depth of field and its parameters, the window effect.
  ASSERT_EQ(Run("sm:ShowScreenTextureAnimation(true)"), "");
  ASSERT_NE(SM()->GetScreenTextureAnimation(), nullptr);
  EXPECT_TRUE(SM()->GetScreenTextureAnimation()->GetEffectVisible());
  // The three numbers land in order in focus distance, focus depth and blur radius; distinct
  // values would expose swapped arguments.
  ASSERT_EQ(Run("sm:ShowPostProcessDepthOfField(true) sm:SetParamPostProcessDepthOfField(100, 200, 2.5)"), "");
  ASSERT_NE(SM()->GetPostProcessDepthOfField(), nullptr);
  EXPECT_TRUE(SM()->GetPostProcessDepthOfField()->IsActive());
  EXPECT_EQ(SM()->GetPostProcessDepthOfField()->m_fFocusDistance, 100.0f);
  EXPECT_EQ(SM()->GetPostProcessDepthOfField()->m_fFocusDepth, 200.0f);
  EXPECT_EQ(SM()->GetPostProcessDepthOfField()->m_fBlurRadius, 2.5f);
  // The count includes self: sm, 1 and 2 make 3 arguments where 4 are needed.
  EXPECT_EQ(Eval("sm:SetParamPostProcessDepthOfField(1, 2)"), "error: Error in SetParamPostProcessDepthOfField expected 4..4 args, got 3");
  ASSERT_EQ(Run("sm:WindowEffectActive()"), "");
  EXPECT_NE(SM()->GetWindowEffectManager(), nullptr);
  // The extra parentheses cut the call to exactly one value, so a method that returns nothing
  // reads as nil.
  EXPECT_EQ(Eval("(sm:WindowEffectActive())"), "nil");
}

// A script may pass any number an "int" takes: brightness and contrast take one outside 0
// to 100 as the nearest end before anything is computed with it.
TEST_F(SceneBindings, PictureSettingsTakeAnyNumberAScriptGives) {
  // The references are pinned so that the expected results can be worked out. Contrast fits 1.0 +
  // (value - 50) * 0.0096, so 70 gives 1.192 and 100 gives 1.48; brightness fits 0.1 + (value -
  // 50) * 0.003, so 0 gives -0.05.
  tone->m_fReferenceBrightness = 0.1f;
  tone->m_fReferenceContrast = 1.0f;
  // The rows depend on their order: each one sets a single option, and the other column repeats
  // what an earlier row left. Conversion to int comes before the limit to 0..100, so 2^32 + 70
  // arrives as 70 and is kept, not cut to 100, and 1e300 is expected to end at 0.
  struct Row {
    const char* call;
    const char* stored;
    float brightness, contrast;  // the tone mapper's afterwards
  } rows[] = {
      {"o:SetBrightness(2^31 - 1) return o:GetBrightness()", "100", 0.25f, 0.0f},
      {"o:SetContrast(2^31 - 1) return o:GetContrast()", "100", 0.25f, 1.48f},
      {"o:SetBrightness(-2^31) return o:GetBrightness()", "0", -0.05f, 1.48f},
      {"o:SetContrast(-2^31) return o:GetContrast()", "0", -0.05f, 0.52f},
      {"o:SetBrightness(1e300) return o:GetBrightness()", "0", -0.05f, 0.52f},
      {"o:SetContrast(2^32 + 70) return o:GetContrast()", "70", -0.05f, 1.192f},
  };
  for (const Row& r : rows) {
    // Wrapping the statements in a function called on the spot turns them into one expression,
    // which is the form Eval is given throughout.
    EXPECT_EQ(Eval(std::string("(function() ") + r.call + " end)()"), r.stored) << r.call;
    EXPECT_FLOAT_EQ(tone->GetBrightness(), r.brightness) << r.call;
    // A contrast of 0 marks the first row, where no contrast has been set yet and the tone
    // mapper's value is therefore left unchecked.
    if (r.contrast != 0.0f) {
      EXPECT_FLOAT_EQ(tone->GetContrast(), r.contrast) << r.call;
    }
  }
}

TEST_F(SceneBindings, OptionValues) {
  GlobalPlain("fullScreen", SCREENMODE_FULLSCREEN, QuenvarelLua::T_graphicsScreenmode);
  GlobalPlain("blob", SHADOWEXPRESSION_BLOB, QuenvarelLua::T_graphicsShadowExpression);
  GlobalPlain("high", SHADOWQUALITY_HIGH, QuenvarelLua::T_graphicsShadowQuality);
  GlobalPlain("fourTimes", VVIDEO_MULTISAMPLE_4TIMES, QuenvarelLua::T_VVIDEO_Multisample);
  // InitBrightness stores -30 as it is, whereas SetBrightness limits its value to 0..100. The
  // fullScreen row first sets 0, so that the 1 it reads cannot be left over from the row before.
  // The handles high and fourTimes both hold 2, yet SetAntiAliasing refuses high: the type
  // decides, not the number.
  Check({
      // integers truncated toward zero
      {"(function() o:SetBrightness(62.7) return o:GetBrightness() end)()", "62"},
      {"(function() o:SetContrast(14.9) return o:GetContrast() end)()", "14"},
      {"(function() o:InitBrightness(-30.5) return o:GetBrightness() end)()", "-30"},
      {"(function() o:InitContrast(3) return o:GetContrast() end)()", "3"},
      {"(function() o:SetSelectLevel(2.9) return o:GetSelectLevel() end)()", "2"},
      {"(function() o:SetVisibility(2) return o:GetVisibility() end)()", "2"},
      // the number forms and the handle forms
      {"(function() o:SetSelectScreenMode(1) return o:GetSelectScreenMode() end)()", "1"},
      {"(function() o:SetSelectScreenMode(0) o:SetSelectScreenMode(fullScreen) return o:GetSelectScreenMode() end)()", "1"},
      {"(function() o:SetShadowExpression(blob) return o:GetShadowExpression() end)()", "0"},
      {"(function() o:SetShadowExpression(1) return o:GetShadowExpression() end)()", "1"},
      {"(function() o:SetShadowQuality(high) return o:GetShadowQuality() end)()", "2"},
      {"(function() o:SetShadowQuality(1) return o:GetShadowQuality() end)()", "1"},
      {"(function() o:SetAntiAliasing(fourTimes) return o:GetAntiAliasing() end)()", "2"},
      {"o:SetAntiAliasing(2)", "error: Error in SetAntiAliasing (arg 2), expected 'VVIDEO_Multisample' got 'number'"},
      {"o:SetAntiAliasing(high)",
       "error: Error in SystemOption_SetAntiAliasing (arg 2), expected 'VVIDEO_Multisample *' got 'graphicsShadowQuality *'"},
      // switches
      {"(function() o:SetRadialBlur(false) o:SetScreenBlur(false) return tostring(o:GetRadialBlur()) .. tostring(o:GetScreenBlur()) end)()",
       "falsefalse"},
      {"(function() o:InitDepthOfField(false) return o:GetDepthOfField() end)()", "false"},
      {"(function() o:SetDepthOfField(true) return o:GetDepthOfField() end)()", "true"},
      {"(function() o:InitDestructionPhysics(false) return o:GetDestructionPhysics() end)()", "false"},
      {"(function() o:SetDestructionPhysics(true) return o:GetDestructionPhysics() end)()", "true"},
      {"o:SetRadialBlur(0)", "error: Error in SetRadialBlur (arg 2), expected 'bool' got 'number'"},
      // the options object is an engine object
      {"o:GetComponentOfType('VDestructionComponent')", "nil"},
      {"o:GetType()", "VisTypedEngineObject_cl"},
  });
  // These read the singleton directly to confirm that the scripts changed the real options; -30 is
  // what the InitBrightness row left behind.
  EXPECT_EQ(Opt()->GetBrightness(), -30);
  EXPECT_EQ(Opt()->GetSelectScreenMode(), SCREENMODE_FULLSCREEN);

  // The visibilities with the forced option: object visibility forced in 0 to 2, terrain
  // visibility forced in 0 to 1.
  ASSERT_EQ(Run("o:SetObjectVisibility(1) o:InitTerrainVisibility(2)"), "");
  // The stored values differ, 1 for objects and 2 for terrain, so a fall back to storage can be
  // told from a forced value. Forcing 0 gives 0 for both, while 3 and -5 are out of range and show
  // 1 and 2 again. Forcing 2 reaches objects only; terrain reads 2 there because that is what it
  // has stored.
  struct Forced {
    int force;
    const char* object;
    const char* terrain;
  } rows[] = {{-1, "1", "2"}, {0, "0", "0"}, {1, "1", "1"}, {2, "2", "2"}, {3, "1", "2"}, {-5, "1", "2"}};
  for (const Forced& r : rows) {
    Opt()->SetForceOption(r.force);
    EXPECT_EQ(Eval("o:GetObjectVisibility()"), r.object) << r.force;
    EXPECT_EQ(Eval("o:GetTerrainVisibility()"), r.terrain) << r.force;
  }
  // A store made while an option is forced is hidden but not lost: the getter still answers 2 and
  // the value follows the forced level with 100000. Once the force is lifted, the stored 0 shows
  // through as 5000.
  Opt()->SetForceOption(2);
  ASSERT_EQ(Run("o:SetObjectVisibility(0)"), "");
  EXPECT_EQ(Eval("o:GetObjectVisibility()"), "2");
  EXPECT_EQ(Eval("o:GetObjectVisibilityValue()"), "100000");
  Opt()->SetForceOption(-1);
  EXPECT_EQ(Eval("o:GetObjectVisibilityValue()"), "5000");
  ASSERT_EQ(Run("o:SetTerrainVisibility(1)"), "");
  EXPECT_EQ(Eval("o:GetTerrainVisibility()"), "1");
  // An out-of-range terrain visibility is ignored, not limited to the nearest end as brightness
  // is: after 7 the earlier 1 remains.
  ASSERT_EQ(Run("o:SetTerrainVisibility(7)"), "");
  EXPECT_EQ(Eval("o:GetTerrainVisibility()"), "1");
  // The current resolution is not fixed by the set-up, so it is read first and the refused -1 is
  // checked against it.
  const int resolution = Opt()->GetSelectResolution();
  ASSERT_EQ(Run("o:SetSelectResolution(-1)"), "");
  EXPECT_EQ(Eval("o:GetSelectResolution()"), std::to_string(resolution));
}
