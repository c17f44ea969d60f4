#include "HostEditor.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Base/VFileAccessManager.h"
#include "Base/VTrace.h"
#include "Base/VisVariableList_cl.h"
#include "CutScene/Camera/VCinematicCameraTester_cl.h"
#include "EventObjects/VEventBatchReader.h"
#include "EventObjects/VEventBox.h"
#include "EventObjects/VMonsterSpawnBox.h"
#include "EventObjects/VEventPoint.h"
#include "HostHeld.h"
#include "HostTimeline.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisContextCamera_cl.h"
#include "Vision/Renderer/VisRenderContext_cl.h"
#include "Vision/Vision.h"

namespace {
// The message boxes shown since the last look, into the timeline.
void ShowMessageBoxes(size_t& seen) {
  const std::vector<std::string> boxes = VTrace::GetLines("messagebox");
  for (; seen < boxes.size(); ++seen) HostTimeline::Event("  message box: %s", boxes[seen].c_str());
}

// The saved file as the engine reads a file on disk (a plain file of bounded size); empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path) {
  std::string text;
  VFileAccessManager::ReadDiskFile(path.c_str(), text);
  return text;
}
}  // namespace

bool RunHostEditor(int iLevel) {
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  // The saves go to a folder of the run's own, made fresh (exclusively, readable by the
  // user alone) in the temporary folder: a folder that is there already, another run's or
  // anybody's, is neither written into nor taken away.
  std::error_code ec;
  std::string made = (std::filesystem::temp_directory_path(ec) / "QuenvarelHostEditor.XXXXXX").string();
  if (ec || !mkdtemp(made.data())) return false;
  const std::filesystem::path dir = made;
  VFileAccessManager& files = VFileAccessManager::GetInstance();
  files.AddDataRoot(dir.c_str(), true);
  Vision::Editor.SetInEditor(true);
  size_t seen = VTrace::GetLines("messagebox").size();
  bool ok = true;

  // Objects placed in the editor carry their layer; the loaded ones without one stand on
  // the Common layer, the editor's default.
  std::vector<VEventObject*> common;
  for (const auto* list : {&sm->GetEventBoxList(), &sm->GetEventPointList()})
    for (VEventObject* o : *list)
      if (o->GetLayerBitmask() == 0) {
        o->SetLayerBitmask(1);
        common.push_back(o);
      }
  int saved = sm->SaveBatch("EditorSample");
  ShowMessageBoxes(seen);
  HostTimeline::Event("SaveBatch EditorSample: %d", saved);
  // The designer moves the monster-spawn boxes into the first sector and saves again.
  struct Moved {
    VMonsterSpawnBox* m_pBox;
    hkvVec3 m_vPos;
    int m_iSectorID;
    int m_iLayers;
  };
  std::vector<Moved> moved;
  const auto& sectors = sm->GetSortedEventBoxList(eEventBoxType_Sector);
  if (saved == 0 && !sectors.empty()) {
    for (VEventObject* o : sm->GetSortedEventBoxList(eEventBoxType_MonsterSpawn)) {
      if (!o->IsOfType(V_RUNTIME_CLASS(VMonsterSpawnBox))) continue;
      auto* box = static_cast<VMonsterSpawnBox*>(o);
      moved.push_back({box, box->GetPosition(), box->GetSectorID(), box->GetLayerBitmask()});
      box->SetPosition(sectors.front()->GetPosition());
      box->RemoveLayerBitmask(-1);
      box->SetLayerBitmask(sectors.front()->GetLayerBitmask());
      HostTimeline::Event("  box %d moved into sector %d", box->GetID(), sectors.front()->GetID());
    }
    saved = sm->SaveBatch("EditorSample");
    ShowMessageBoxes(seen);
    HostTimeline::Event("SaveBatch EditorSample: %d", saved);
  }
  HostTimeline::Event("  %d boxes, %d points saved", (int)sm->GetEventBoxList().size(), (int)sm->GetEventPointList().size());
  ok = ok && saved == 1;

  // A designer gives a box the identifier of another box on its layer: refused, nothing written.
  VEventObject* first = nullptr;
  VEventObject* second = nullptr;
  for (VEventObject* a : sm->GetEventBoxList()) {
    for (VEventObject* b : sm->GetEventBoxList())
      if (a != b && a->GetLayerBitmask() == b->GetLayerBitmask()) {
        first = a;
        second = b;
        break;
      }
    if (first) break;
  }
  if (first) {
    const int id = second->GetID(), generateID = second->GetGenerateID();
    second->m_ID = first->GetID();
    const int refused = sm->SaveBatch("EditorDuplicate");
    HostTimeline::Event("SaveBatch EditorDuplicate (box %d given the ID of box %d): %d", id, first->GetID(), refused);
    ShowMessageBoxes(seen);
    ok = ok && refused == 0 && !std::filesystem::exists(dir / "EditorDuplicate.vbatch");
    second->m_ID = id;
    second->m_iGenerateID = generateID;
  }

  // The saved file read back: every object with its identifiers and type.
  const std::string text = saved == 1 ? ReadFile(dir / "EditorSample.vbatch") : std::string();
  VEventInfoTable table;
  bool equal = VEventBatchReader::ReadText(text.data(), text.size(), table) &&
               table.size() == sm->GetEventBoxList().size() + sm->GetEventPointList().size();
  for (const auto* list : {&sm->GetEventBoxList(), &sm->GetEventPointList()})
    for (VEventObject* o : *list) {
      auto it = table.find(o->GetGenerateID());
      const int type = o->GetObjectType() == eEventObjectType_Box ? static_cast<VEventBox*>(o)->GetType()
                                                                   : static_cast<VEventPoint*>(o)->GetType();
      equal = equal && it != table.end() && it->second->m_ID == o->GetID() && it->second->GetTypeNumber() == type &&
              it->second->GetPosition().isEqual(o->GetPos(), 1e-3f);
    }
  HostTimeline::Event("EditorSample.vbatch read back: %d records, %s", (int)table.size(), equal ? "equal to the level" : "DIFFERENT");
  ok = ok && equal;

  // Back to the game: the objects take their places and the identifiers of their level again.
  for (const Moved& m : moved) {
    m.m_pBox->SetPosition(m.m_vPos);
    m.m_pBox->UpdateBasePropertyValue();
    m.m_pBox->SetSectorID(m.m_iSectorID);
    m.m_pBox->RemoveLayerBitmask(-1);
    m.m_pBox->SetLayerBitmask(m.m_iLayers);
  }
  Vision::Editor.SetInEditor(false);
  for (const auto* list : {&sm->GetEventBoxList(), &sm->GetEventPointList()})
    for (VEventObject* o : *list) {
      int32_t id = 0;
      if (ComputeEventLevelID(iLevel, o->GetID(), id)) o->m_iGenerateID = id;
    }
  for (VEventObject* o : common) o->RemoveLayerBitmask(-1);
  files.RemoveDataRoot(dir.c_str());
  std::filesystem::remove_all(dir, ec);
  return ok;
}

bool RunHostCameraTester(float fFrameTime) {
  IVRendererNode* node = Vision::Renderer.GetRendererNode(0);
  VisRenderContext_cl* context = node ? node->GetReferenceContext() : nullptr;
  if (!context) return false;
  Vision::Editor.SetInEditor(true);
  Vision::Editor.SetMode(VisEditorManager_cl::EDITORMODE_PLAYING_IN_EDITOR);
  bool ok = true;
  // The tester is held weakly across the frames of its flights.
  HostHeldObject<VCinematicCameraTester_cl> held(
      static_cast<VCinematicCameraTester_cl*>(Vision::Game.CreateEntity("VCinematicCameraTester_cl", hkvVec3())), "camera path tester",
      "camera path tester");
  if (!held.Get()) ok = false;
  for (int pass = 0; ok && pass < 2; ++pass) {
    VCinematicCameraTester_cl* tester = held.Check();
    if (!tester) break;
    // The designer's settings, as the editor sets them.
    const char* settings[][2] = {{"PositionPath", "PerformancePath"}, {"LookatPath", "PerformanceLookPath"},
                                 {"DurationTime", "1.5"}, {"MinParam", pass == 0 ? "0" : "1"}, {"MaxParam", pass == 0 ? "1" : "0"},
                                 {"CinematicEnable", "True"}};
    for (const auto& s : settings) VisVariableList_cl::SetObjectVariable(tester, s[0], s[1]);
    tester->AttachToContext(context);
    if (!tester->Start()) {
      ok = false;
      break;
    }
    HostTimeline::Event("camera path tester: %s along %s looking at %s over %.1f s", pass == 0 ? "forwards" : "backwards",
                        tester->PositionPath.AsChar(), tester->LookatPath.AsChar(), tester->DurationTime);
    int frame = 0;
    for (; frame < 1000 && (tester = held.Check()) && tester->GetThinkFunctionStatus(); ++frame) {
      if (frame % 15 == 0) {
        const hkvVec3 p = context->GetCamera()->GetPosition();
        const hkvVec3 d = context->GetCamera()->GetDirection();
        HostTimeline::Event("  camera at %.1f,%.1f,%.1f looking %.3f,%.3f,%.3f (path %.3f)", p.x, p.y, p.z, d.x, d.y, d.z,
                            tester->GetPositionEvaluator().m_fCurrent);
      }
      Vision::RunFrame(fFrameTime);
    }
    if (!(tester = held.Check())) break;
    const hkvVec3 p = context->GetCamera()->GetPosition();
    HostTimeline::Event("  the test ended after %d frames at %.1f,%.1f,%.1f (path %.3f)", frame, p.x, p.y, p.z,
                        tester->GetPositionEvaluator().m_fCurrent);
    if (!tester->GetPositionEvaluator().m_bFinished) ok = false;
  }
  if (VCinematicCameraTester_cl* tester = held.Get()) tester->Remove();
  context->GetCamera()->AttachToEntity(nullptr, hkvVec3());
  Vision::RunFrame(0.0f);
  Vision::Editor.SetMode(VisEditorManager_cl::EDITORMODE_NONE);
  Vision::Editor.SetInEditor(false);
  return ok;
}
