// Helpers of the character particle tests: a fixture with the engine started on a
// writable data root, tests/data (particle effects), tests/data/mover (the "Hero"
// model and its animations) and the sample data; the particle manager hooked on
// the engine; characters of the test model with a particle component; writers of
// particle-event files.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Components/CharacterParticle/VCharacterParticleComponent.h"
#include "Components/CharacterParticle/VCharacterParticleComponentManager.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Plugin/CDebugLog.h"
#include "Support/TriggerTestSupport.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Windows/VWindows.h"
#include "Support/DebugLogLevel.h"

// An "Effect" element's attributes, e.g. Effect("type=\"Particle\" starttime=\"0.3\"").
inline std::string Effect(const std::string& attributes) { return "<Effect " + attributes + "/>"; }
inline std::string AnimationOf(const std::string& name, const std::string& effects) {
  return "<Animation AnimationName=\"" + name + "\">" + effects + "</Animation>";
}
inline std::string ParticleFile(const std::string& animations, int version = 104, const std::string& label = "Hero") {
  return "<ParticleEvents Label=\"" + label + "\" Version=\"" + std::to_string(version) + "\">" + animations + "</ParticleEvents>";
}
// A particle-effect event on the character at the given times.
inline std::string Timed(const char* name, float start, float end, const std::string& more = "") {
  return Effect("type=\"Particle\" eventname=\"" + std::string(name) + "\" filename=\"Particles\\Forever.xml\" starttime=\"" +
                std::to_string(start) + "\" endtime=\"" + std::to_string(end) + "\" " + more);
}

class CharacterParticleFixture : public TriggerFixture {
 protected:
  DebugLogLevelScope m_LogLevel;
  void SetUp() override {
    TriggerFixture::SetUp();
    VFileAccessManager::GetInstance().AddDataRoot(TestDataPath("").c_str(), false);
    VFileAccessManager::GetInstance().AddDataRoot(TestDataPath("mover").c_str(), false);
    VCharacterParticleComponentManager::GlobalManager().OneTimeInit();
    m_LogLevel.Set(2);
    // The engine's clock is past 0: a particle shown now counts as shown.
    Frames(1);
  }
  void TearDown() override {
    Vision::DeInit();
    VCharacterParticleComponentManager::GlobalManager().OneTimeDeInit();
    VisParticleGroupManager_cl::GlobalManager().RemoveAll();
    VSetLocalTimeProvider(nullptr);
    TriggerFixture::TearDown();
  }
  // A character of the test model with a particle component of the file (none when null).
  TriggerMover* ParticleCharacter(const char* file, bool postInit = true) {
    TriggerMover* m = Character(nullptr);
    m->SetMeshData("Hero", nullptr, 0);
    if (file) {
      const VSmartPtr<VCharacterParticleComponent> c = new VCharacterParticleComponent(file);  // held while it joins
      m->AddComponent(c);
      // The character's overrides may take it off as it joins (the test then finds none).
      if (postInit && Particles(m) == c.GetPtr()) c->PostInit();
    }
    return m;
  }
  static bool LogHas(const std::string& text) {
    for (const std::string& line : Vision::Error.GetSystemMessages())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  static VCharacterParticleComponent* Particles(CMover* m) { return m->GetComponentOfType<VCharacterParticleComponent>(); }
  // Plays the animation, looping or not (the animation change reaches the component).
  static VisSkeletalAnimControl_cl* Play(CMover* m, const char* name, bool loop) {
    m->ChangeSequence(name, 1);
    VisSkeletalAnimControl_cl* c = m->GetCurrentControl();
    if (c) loop ? c->AddFlags(VANIMCTRL_LOOP) : c->RemoveFlags(VANIMCTRL_LOOP);
    return c;
  }
  // Frames until the component has seen the animation's time pass t (at most n
  // frames). The component reads the time at the start of a frame, before the
  // engine advances the animations. Both end early once the host took the component
  // away (the caller checks that).
  static void FramesUntil(const VTestHandle<VCharacterParticleComponent>& c, float t, float dt = 0.05f, int n = 200) {
    for (int i = 0; i < n && c && c->GetLastAnimationTime() < t; ++i) Frames(1, dt);
  }
  // Frames until the component has seen a looping animation wrap around.
  static void FramesUntilWrap(const VTestHandle<VCharacterParticleComponent>& c, float dt = 0.1f, int n = 200) {
    float last = c->GetLastAnimationTime();
    for (int i = 0; i < n; ++i) {
      Frames(1, dt);
      if (!c || c->GetLastAnimationTime() < last) return;
      last = c->GetLastAnimationTime();
    }
  }
};
