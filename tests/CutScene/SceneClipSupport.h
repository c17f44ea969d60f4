// Scene data for the clips that act in the scene: files written into the test's
// data root (models, sequence sets, effects, prefabs, sounds) and small helpers.
#pragma once

#include <fstream>
#include <string>

#include "CutSceneTestSupport.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Animation/VisAnimFinalSkeletalResult_cl.h"

class SceneClipEngine : public CutSceneEngine {
 protected:
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream out(File(name), std::ios::binary);
    out << text;
  }
  // A model with a skeleton of `bones` bones in a chain ("B0", "B1", ...), bone 0 at
  // (0, 0, 100), each next one 10 higher, and the given extra elements.
  void WriteModel(const std::string& name, int bones, const std::string& extra = "") const {
    std::string text = "<model><skeleton>";
    for (int i = 0; i < bones; ++i) {
      text += "<bone name=\"B" + std::to_string(i) + "\"";
      if (i > 0) text += " parent=\"B" + std::to_string(i - 1) + "\"";
      text += i == 0 ? " pos=\"0 0 100\"/>" : " pos=\"0 0 10\"/>";
    }
    text += "</skeleton><surface name=\"Body\"/>" + extra + "</model>";
    Write(name, text);
  }
  // An effect of one group of the life time (0: never ends) and time scale.
  void WriteEffect(const std::string& name, float life, float timeScale = 1.0f) const {
    Write(name, "<ParticleEffect><Group name=\"fx\" effect=\"Particles\" lifetime=\"" + std::to_string(life) + "\" timescale=\"" +
                    std::to_string(timeScale) + "\"/></ParticleEffect>");
  }
  // An entity with a model and a skeletal config (so that its bones have a pose).
  VisBaseEntity_cl* MakeSkinnedEntity(const char* key, const char* model, const hkvVec3& pos) {
    VisBaseEntity_cl* e = Vision::Game.CreateEntity("VisBaseEntity_cl", pos, model);
    e->SetEntityKey(key);
    if (e->GetMesh()) {
      VisAnimFinalSkeletalResult_cl* result = nullptr;
      VSmartPtr<VisAnimConfig_cl> config = VisAnimConfig_cl::CreateSkeletalConfig(e->GetMesh(), &result);
      e->SetAnimConfig(config);
    }
    return e;
  }
  static int CountLog(const char* text) {
    int n = 0;
    for (const std::string& line : Vision::Error.GetSystemMessages())
      if (line.find(text) != std::string::npos) ++n;
    return n;
  }
  static bool WarningContains(const char* text) {
    for (const std::string& line : Vision::Error.GetWarnings())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
};
