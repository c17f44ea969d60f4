// The player's graphics options, applied to the engine and logged, and a fixed
// table of 1,000,000 pseudo-random numbers that is the same on every machine.
#pragma once

#include <atomic>
#include <list>
#include <mutex>
#include <utility>

#include "Base/VCallback.h"
#include "Vision/Renderer/VVideo.h"
#include "Vision/VWeakRef.h"
#include "Vision/VisTypedEngineObject_cl.h"

class VisTypedEngineObject_cl;
class VisBaseEntity_cl;
class VForwardRenderingSystem;
class VPostProcessToneMapping;

enum graphicsScreenmode : int { SCREENMODE_WINDOW = 0, SCREENMODE_FULLSCREEN = 1 };
enum graphicsShadowExpression : int { SHADOWEXPRESSION_BLOB = 0, SHADOWEXPRESSION_NONE = 1 };
enum graphicsShadowQuality : int { SHADOWQUALITY_LOW = 0, SHADOWQUALITY_MIDDLE = 1, SHADOWQUALITY_HIGH = 2 };

// An engine object without a type record of its own (it answers as VisTypedEngineObject_cl).
class SystemOption : public VisTypedEngineObject_cl, public IVisCallbackHandler_cl {
 public:
  static SystemOption* GetInstance();
  ~SystemOption() override;
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override {}

  // Visibility levels run 0..2; far-clip classes 0..3.
  static constexpr int VISIBILITY_LEVEL_COUNT = 3;
  static constexpr int FARCLIP_CLASS_COUNT = 4;
  // The far-clip distance of a level and class; a level or class outside the table is
  // taken as the nearest one inside it.
  static float GetVisibilityDistance(int level, int farClipClass);
  // The visibility value of a level (5000, 10000, 100000), clamped the same way.
  static float GetVisibilityValue(int level);

  // Stored only; an owner that is disposed reads as null.
  void SetOwner(VisBaseEntity_cl* owner);
  VisBaseEntity_cl* GetOwner() const { return m_Owner.Get(); }

  void SetForceOption(int level) { m_iForceOption = level; }
  int GetForceOption() const { return m_iForceOption; }
  bool IsForceOption() const { return m_iForceOption >= 0 && m_iForceOption <= 2; }

  void SetSelectLevel(int level) { m_iSelectLevel = level; }
  int GetSelectLevel() const { return m_iSelectLevel; }
  void SetSelectScreenMode(graphicsScreenmode mode) { m_eSelectScreenMode = mode; }
  graphicsScreenmode GetSelectScreenMode() const { return m_eSelectScreenMode; }

  void SetShadowExpression(graphicsShadowExpression e) { if (m_eShadowExpression != e) m_eShadowExpression = e; }
  graphicsShadowExpression GetShadowExpression() const { return m_eShadowExpression; }
  void SetShadowQuality(graphicsShadowQuality q);
  void SetShadowQuality(int q) { SetShadowQuality((graphicsShadowQuality)q); }
  graphicsShadowQuality GetShadowQuality() const { return m_eShadowQuality; }
  // Applies a shadow quality to the first light with a shadow-map component.
  void _getShadowQuality(graphicsShadowQuality q);

  void SetSelectResolution(int i);
  int GetSelectResolution() const { return m_iSelectResolution; }
  const std::list<std::pair<int, int>*>& GetResolutionList() const { return m_ResolutionList; }
  void _getResolution();
  void Clean();

  void SetVisibility(int level) { m_iVisibility = level; }
  void _getVisibility(int level);
  int GetVisibility() const { return m_iVisibility; }

  // Far clip distances of a character and the entities it carries, from the object
  // visibility (anything that is not a character is left alone).
  void _getObjectVisibility(VisTypedEngineObject_cl* character);
  void SetObjectVisibility(int level);
  int GetObjectVisibility() const;
  float GetObjectVisibilityValue() const;
  void InitTerrainVisibility(int level) { m_iTerrainVisibility = level; }
  void SetTerrainVisibility(int level);
  int GetTerrainVisibility() const;
  void SetParticleVisibility(int level);
  int GetParticleVisibility() const;
  float GetParticleVisibilityValue() const;

  // Brightness, contrast and gamma: SetBrightness, SetContrast and SetGamma take 0 to 100
  // (a value outside as the nearest end); the Init operations store the value as given.
  void InitBrightness(int b) { m_iBrightness = b; }
  void SetBrightness(int b);
  int GetBrightness() const { return m_iBrightness; }
  void InitContrast(int c) { m_iContrast = c; }
  void SetContrast(int c);
  int GetContrast() const { return m_iContrast; }
  void InitGamma(int g) { m_iGamma = g; }
  void SetGamma(int g);
  int GetGamma() const { return m_iGamma; }

  void SetRadialBlur(bool b) { m_bRadialBlur = b; }
  bool GetRadialBlur() const { return m_bRadialBlur; }
  void SetScreenBlur(bool b) { m_bScreenBlur = b; }
  bool GetScreenBlur() const { return m_bScreenBlur; }
  void InitDepthOfField(bool b) { m_bDepthOfField = b; }
  void SetDepthOfField(bool b);
  bool GetDepthOfField() const { return m_bDepthOfField; }
  void SetMotionBlur(bool b) { m_bMotionBlur = b; }
  int GetMotionBlur() const { return m_bMotionBlur ? 1 : 0; }
  void InitDestructionPhysics(bool b) { m_bDestructionPhysics = b; }
  void SetDestructionPhysics(bool b);
  bool GetDestructionPhysics() const { return m_bDestructionPhysics; }
  void InitVSync(bool b) { m_bVSync = b; }
  void SetVSync(bool b);
  bool GetVSync() const;
  void SetAntiAliasing(VVIDEO_Multisample m);
  VVIDEO_Multisample GetAntiAliasing() const;
  void SetFakeGlowEffect(bool b) { m_bFakeGlowEffect = b; }
  bool IsFakeGlowEffect() const { return m_bFakeGlowEffect; }
  void SetPostProcessTextureQuality(int q) { m_iPostProcessTextureQuality = q; }
  int GetPostProcessTextureQuality() const { return m_iPostProcessTextureQuality; }

  // Random table. Its reads (GetSeedByIndex, nTrapRand) may run on several threads at once; the
  // operations that make, reset or step through it (InitRandom, GenTableForNumbers, SetSeed,
  // GetSeed) change it and are the engine's thread's, with no read running meanwhile.
  void InitRandom(bool fromTime) { GenTableForNumbers(fromTime); }
  int GenTableForNumbers(bool fromTime);
  // Resets the table to size zeroed entries. A size above MAX_SEED_TABLE_SIZE is
  // refused with a log line and changes nothing.
  static constexpr int MAX_SEED_TABLE_SIZE = 16 * 1024 * 1024;
  void SetSeed(int size, bool fromTime);
  double GetSeed();
  double GetSeedByIndex(int i) const;
  int nTrapRand(int i) const { return (int)(GetSeedByIndex(i) * 10000.0); }
  int GetSeedTableSize() const { return m_iRandomTableSize; }
  int GetSeedTableLength() const { return m_iRandomTableLength; }
  bool IsSeedTableReady() const { return m_bRandomTableReady; }

  void ThinkFunction() {}
  void AutoOptimization() {}
  void InitFunction() {}
  void DeInitFunction() {}
  void ReadFile() {}

  // The first initialised forward rendering system of the renderer's node slots, and its tone mapper.
  static VForwardRenderingSystem* FindForwardRenderingSystem();
  static VPostProcessToneMapping* FindToneMapper(VForwardRenderingSystem* system);

 private:
  SystemOption();
  template <class>
  friend class VLibraryStatic;  // the one instance (GetInstance)
  SystemOption(const SystemOption&) = delete;
  SystemOption& operator=(const SystemOption&) = delete;

  void ClearResolutionList();
  // The table's numbers are the generator's in order; GenTableForNumbers makes the table and
  // each is worked out when it is first read (those before it first), so the options' start
  // costs no run of a million numbers and every read answers as if the table were made whole.
  // The entries below the filled mark are written for good and read as they are; a read past
  // it works out the entries up to its own under the fill's lock and moves the mark after them
  // (published with release, read with acquire), so readers on several threads at once each
  // see the table's own numbers.
  double NextRandom() const;   // under the fill's lock
  double SeedAt(int i) const;  // entry i (in the table), worked out with those before it
  void ApplyTerrainDistances(int level);

  VWeakRef<VisBaseEntity_cl> m_Owner;
  int m_iForceOption = -1;
  bool m_bResolutionListReady = false;
  std::list<std::pair<int, int>*> m_ResolutionList;
  int m_iSelectLevel = 1;
  graphicsScreenmode m_eSelectScreenMode = SCREENMODE_WINDOW;
  graphicsShadowExpression m_eShadowExpression = SHADOWEXPRESSION_NONE;
  graphicsShadowQuality m_eShadowQuality = SHADOWQUALITY_LOW;
  int m_iSelectResolution = 0;
  int m_iVisibility = 0;
  int m_iObjectVisibility = 1;
  int m_iTerrainVisibility = 0;
  int m_iParticleVisibility = 0;
  int m_iBrightness = 50;
  int m_iContrast = 14;
  int m_iGamma = 100;
  bool m_bRadialBlur = true;
  bool m_bScreenBlur = true;
  bool m_bDepthOfField = true;
  bool m_bMotionBlur = true;
  bool m_bDestructionPhysics = true;
  bool m_bVSync = false;
  bool m_bFakeGlowEffect = true;
  int m_iPostProcessTextureQuality = 0;

  // The generator's state and the table's filled part change as a reader reaches a number
  // not worked out yet, under the fill's lock: what a reader sees is the same as of a table
  // made whole.
  mutable std::mutex m_RandomFillLock;
  mutable int32_t m_iRandState1 = 0;
  mutable int32_t m_iRandState2 = 123456789;
  mutable int32_t m_iRandLast = 0;
  mutable int32_t m_iRandShuffle[32] = {};
  double* m_pRandomTable = nullptr;
  mutable std::atomic<int> m_iRandomFilled{0};  // the filled mark: entries written so far, from the first
  int m_iRandomToFill = 0;          // entries the generator gives (the rest read as zero)
  int m_iRandomReadIndex = 0;
  int m_iRandomTableLength = 0;
  bool m_bRandomTableReady = false;
  int m_iRandomTableSize = 1000000;
};
