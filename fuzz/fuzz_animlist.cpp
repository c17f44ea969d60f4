// Feeds arbitrary bytes to the animation-list reader, walks what it kept, then
// sets a model up from the list the way a character does: the sequence set
// built from the list's files, the transition state machine, the mixer tree,
// the animation keys, sequence changes, blending and a few frames.
//
// The list is handed to the list manager as it was read (no file is written);
// the model, its transitions and the sequence files the seeds name ("Run.anim",
// "Stand.anim", "Attack.anim", "Up.anim") are written once into a data root.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzDataRoot.h"
#include "Characters/VAnimationEntity_cl.h"
#include "Characters/VisXmlSequenceSetFile_cl.h"
#include "Characters/VisXmlSequenceSetManager_cl.h"
#include "Vision/Animation/VisAnimSequenceSetManager_cl.h"
#include "Vision/Animation/VisAnimSequenceSet_cl.h"
#include "Vision/Animation/VisReportGroup_cl.h"
#include "Vision/VisBaseEntity_cl.h"
#include "Vision/Vision.h"

namespace {
const char* const kModel = R"(<model><skeleton>
  <bone name="Bip01" pos="0 0 95"/>
  <bone name="Bip01 Spine1" parent="Bip01" pos="0 0 10"/>
  <bone name="Bip01 Neck" parent="Bip01 Spine1" pos="0 0 20"/>
  <bone name="Bip01 Head" parent="Bip01 Neck" pos="0 0 8"/>
  <bone name="Bip01 L UpperArm" parent="Bip01 Neck" pos="0 12 0"/>
</skeleton></model>)";
const char* const kTransitions = R"(<transitions defaulttype="1" defaultduration="0.2">
  <sequence name="Attack" endtype="2"/>
  <transition from="Run" to="Stand" type="0" duration="0"/>
  <transition from="Stand" to="Run" type="2" duration="0.1"/>
</transitions>)";
struct SequenceFile {
  const char* name;
  const char* text;
};
const SequenceFile kSequences[] = {
    {"Run.anim", R"(<sequenceset><sequence name="Run" length="1"><event time="0" id="1"/><event time="0.5" id="2"/>
      <track bone="Bip01"><key time="0" pos="0 0 95"/><key time="1" pos="0 0 98"/></track></sequence></sequenceset>)"},
    {"Stand.anim", R"(<sequenceset><sequence name="Stand" length="2">
      <track bone="Bip01 Spine1"><key time="0" rot="0 0 0 1"/><key time="2" rot="0 0 0.7071068 0.7071068"/></track></sequence></sequenceset>)"},
    {"Attack.anim", R"(<sequenceset><sequence name="Attack" length="0.5"><event time="0.25" id="10"/></sequence></sequenceset>)"},
    {"Up.anim", R"(<sequenceset><sequence name="Up" length="0"/></sequenceset>)"},
};

void Write(const std::string& file, const char* text) {
  std::ofstream f(file, std::ios::binary);
  f << text;
}
bool Start() {
  const std::string& dir = FuzzDataRoot("qvfuzzlist");
  Write(dir + "/Fuzz.model", kModel);
  Write(dir + "/Fuzz.vTransition", kTransitions);
  for (const SequenceFile& s : kSequences) Write(dir + "/" + s.name, s.text);
  if (!Vision::Init()) abort();
  // The listed sets stay loaded from run to run.
  for (const SequenceFile& s : kSequences)
    if (VisAnimSequenceSet_cl* set = VisAnimSequenceSetManager_cl::GlobalManager().LoadAnimSequenceSet(s.name))
      set->AddResourceFlag(VANIMSET_RESOURCEFLAG_LOCKED);
  return true;
}

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void SetUpFromList(VisXmlSequenceSetFile_cl* list) {
  VisXmlSequenceSetManager_cl& lists = VisXmlSequenceSetManager_cl::GlobalManager();
  if (!lists.AddResource(list)) return;
  VisBaseEntity_cl* entity = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(0, 0, 0), "Fuzz.model");
  Check(entity && entity->GetMesh());
  {
    VAnimationEntity_cl anim;
    if (anim.SetupAnim("Fuzz.anim", "Fuzz.vTransition", entity)) {
      Check(anim.GetSequenceSet() && anim.GetStateMachine());
      anim.SetupAnimInput(1, entity, 255);
      Check(anim.ReadAnimationXMLDatas("Fuzz.xml"));
      Check((int)anim.GetAnimationList().size() == list->GetCount());
      anim.RegisterAnimationListXML(0);
      int n = 0;
      for (const auto& entry : anim.GetAnimationList()) {
        if (++n > 8) break;
        const char* name = entry.first.AsChar();
        uint32_t key = anim.GetAnimIndex(entry.first);
        Check(key != VAnimationEntity_cl::INVALID_KEY);
        anim.GetAnimSeq(key);
        anim.ChangeAnimation(entity, name, 1);
        anim.BlendInUpperBodyAnimation(0.5f, name, 1, 1.0f, 0.25f);
        anim.SetPitchBlendAnimation(0, key, 1, 1.0f, 0.0f);
        anim.UpdatePitchBlendWeight(n % 2 ? 0.5f : -0.5f);
        anim.UpperDamageAnimation(0.2f, name);
        anim.SetCurrentSequenceTime(0.1f * (float)n, 0);
        Vision::RunFrame(0.1f);
      }
      anim.UpdateLookatHeadRotation(entity, 0.1f);
      Vision::RunFrame(0.3f);
    }
    anim.ReleaseResource();
  }
  entity->Remove();
  Vision::RunFrame(0.0f);
  // Nothing of this run stays for the next.
  if (VisAnimSequenceSet_cl* set = VisAnimSequenceSetManager_cl::GlobalManager().FindSequenceSet("Fuzz.xml"))
    VisAnimSequenceSetManager_cl::GlobalManager().RemoveSequenceSet(set);
  lists.RemoveResource(list);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_bStarted = Start();
  (void)s_bStarted;
  VSmartPtr<VisXmlSequenceSetFile_cl> file = new VisXmlSequenceSetFile_cl(&VisXmlSequenceSetManager_cl::GlobalManager(), "Fuzz.xml");
  if (file->Parse(std::string(reinterpret_cast<const char*>(data), size))) {
    std::vector<VisXmlSequenceSetFile_cl::VMatchofAnimPath_t*> list;
    file->GetPathList(list);
    Check((int)list.size() == file->GetCount());
    for (auto* e : list) {
      Check(e != nullptr);  // the list has no gaps
      Check(file->LookupFile(e->m_sAnimationName) != nullptr);
    }
    SetUpFromList(file);
  }
  Vision::Error.ClearRecords();
  VisReportGroup_cl::Clear();
  return 0;
}
