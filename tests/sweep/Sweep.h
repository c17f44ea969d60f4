// The call-out sweep: scenarios of a host's play over frames whose host code counts
// every call out it gets (Hit), and runs, for every action that docs/call-outs.md
// allows there, one run per call out N in which the host acts at its N-th call out.
// A run passes when nothing crashes, the sanitizers report nothing, the engine's
// singletons are as they were before it and the library's invariants hold.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CMover;
class CutScene;
class IVObjectComponent;
class VFmodEvent;
class VGroupTalkObject;
class VisBaseEntity_cl;
class VisTypedEngineObject_cl;
class VolumetricCone_cl;

namespace sweep {

// One call out as the host's code hears it.
struct CallOut {
  const char* where = "";                     // the host's function: "CMover::IsGMHide", "hub 0 OnSequenceChanged"...
  IVObjectComponent* component = nullptr;     // the component whose own hook it is
  VisTypedEngineObject_cl* object = nullptr;  // the object whose call out it is (an entity, a particle object...)
  VFmodEvent* event = nullptr;                // the sound event whose notice it is
};

// Counts a call out of the host's code; at the run's chosen call out runs its action.
void Hit(const char* where, IVObjectComponent* component = nullptr, VisTypedEngineObject_cl* object = nullptr,
         VFmodEvent* event = nullptr);
// The run's seed for what an action picks (the action `callers`): from the scenario's
// name, the call out N and --seed, so that a run picks the same again.
uint64_t RunSeed();
// The number of the call out being heard (1-based).
int CallOutNumber();

// Tells that the host itself calls one of its own overrides next (a character's
// SetVisible, a talk group's Play): that override's Hit is the host's own call, not a
// call out of the library, and is not counted (the calls out it leads to are).
void HostCall();
// Takes the mark HostCall left (true: the override being entered is the host's own call);
// for an override that counts after its own work (Hit takes the mark itself otherwise).
bool TakeHostCall();

// A host's play: set up after the engine and the plug-in started, frames, and the
// host's own clean-up; the runner then unloads the scene and stops the plug-in and
// the engine (their calls out count too).
class Scenario {
 public:
  virtual ~Scenario() = default;
  virtual const char* Name() const = 0;
  // The data roots and files it needs are set up here; the runner clears the roots.
  virtual void Start() = 0;
  virtual void Play() = 0;
  virtual void Finish() = 0;

  // What the actions reach. Null when the scenario has none, or it is gone or being
  // disposed of (a host no longer drives an entity it removed).
  virtual CMover* Character() { return nullptr; }
  // The entity the scenario is about (the character, the talk's speaker, the cut
  // scene's player, the scene's first entity).
  virtual VisBaseEntity_cl* MainEntity() { return nullptr; }
  // The talk group and the cut scene the host drives; the host forgets either before it
  // deletes it (DeleteTalkGroup, DropCut), so neither is answered here while it goes.
  virtual VGroupTalkObject* TalkGroup() { return nullptr; }
  virtual void DeleteTalkGroup() {}
  virtual CutScene* Cut() { return nullptr; }
  virtual void DropCut() {}
  // Whether one of the merging object's operations runs (its callbacks and the notices
  // it raises may delete it: docs/call-outs.md, VModelMerging_cl's table callbacks), and
  // its deletion.
  virtual bool MergingRuns() { return false; }
  virtual void DeleteMerging() {}
  // Hands the character a delayed projectile, a continuous melee hit and hit spheres
  // (their triggers are the scenario's: they outlive the character).
  virtual void AddDelayedRecords() {}
  // The volumetric cone the host holds (a time-of-day light that is no light source of
  // the game), and the host letting go of it.
  virtual VolumetricCone_cl* Cone() { return nullptr; }
  virtual void DropCone() {}
  // A scene file of the scenario's data root (for a level loaded from a call out).
  virtual const char* LevelFile() const { return "sweep_level.xml"; }
};

// The scenarios by name, made anew for each run.
struct ScenarioEntry {
  const char* name;
  std::function<std::unique_ptr<Scenario>()> make;
};
const std::vector<ScenarioEntry>& Scenarios();
std::unique_ptr<Scenario> MakeCharacterScenario();
std::unique_ptr<Scenario> MakeTalkScenario();
std::unique_ptr<Scenario> MakeCutSceneScenario();
std::unique_ptr<Scenario> MakeSceneScenario();
std::unique_ptr<Scenario> MakeWorldScenario();

// Writes a file into the run's writable data root (a folder of the process, emptied for
// each run; the sample data, tests/data and tests/data/mover are the other roots).
void WriteFile(const std::string& rel, const std::string& text);

}  // namespace sweep
