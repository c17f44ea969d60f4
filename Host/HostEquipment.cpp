/*
 * Dresses a player from a small text table, checks that its parts stay in step with it, wears its
 * blade down and removes it again. The table is read into two file-level maps, and two lookup
 * functions hand their cells to the model merging when it asks. The checks then build on each
 * other: parts must exist before their animations are compared, and the blade is tested only on a
 * fully dressed player. Removal comes last, since the part pointers do not outlive the player.
 */
#include "HostEquipment.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Base/VFileAccessManager.h"
#include "Characters/CAttachItem.h"
#include "Characters/CEquipItem.h"
#include "Characters/CItem.h"
#include "Characters/CMover.h"
#include "Characters/VModelMerging_cl.h"
#include "HostHeld.h"
#include "HostTimeline.h"
#include "Vision/Animation/VTransitionStateMachine.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/VWeakRef.h"
#include "Vision/Vision.h"

namespace {
// The player as the sample dresses it: its one registered key is the stand.
class HostDressedPlayer : public CMover {
 public:
  HostDressedPlayer() {
    SetType(OBJECT_TYPE_PLAYER);
    char name[] = "Dressed";
    InitialObjectInfo(1, 1002, name);
  }
  void SetupAnimInfo() override { RegisterAnimInfo(5, 0, "B_Stand", 1); }
  V_DECLARE_DYNCREATE(HostDressedPlayer)
};
}  // namespace
// CreateEntity finds the class by this name, so the string passed in Run must match it.
V_IMPLEMENT_DYNCREATE(HostDressedPlayer, CMover, &Vision::GetEngineModule())

namespace {
const char* const kTableFile = "Item\\ItemTable.txt";
// Both maps are keyed by (row, column). They sit at file level because the lookups are passed as
// plain function pointers, which carry no object with them.
std::map<std::pair<int, int>, std::string> g_Texts;
std::map<std::pair<int, int>, hkvVec4> g_Colours;

// Null means the table has no such cell. The pointer leads into the map's own string, so it holds
// only until that cell is assigned again.
const char* TableText(int row, int column) {
  auto it = g_Texts.find({row, column});
  return it == g_Texts.end() ? nullptr : it->second.c_str();
}
hkvVec4 TableColour(int row, int column) {
  auto it = g_Colours.find({row, column});
  return it == g_Colours.end() ? hkvVec4(0, 0, 0, 0) : it->second;
}

// A missing file or a table without a single text cell gives false; colours alone are not enough.
// A later line for the same cell replaces the earlier one.
bool LoadTable() {
  std::string text;
  if (!VFileAccessManager::GetInstance().ReadAll(kTableFile, text)) return false;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // getline leaves the carriage return of a Windows line ending, which would otherwise end up in
    // the cell's text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::istringstream cells(line);
    int row = 0, column = 0;
    // Seven characters, so the space after the word counts too. A colour line that does not parse
    // is dropped here and never read as text.
    if (line.compare(0, 7, "colour ") == 0) {
      std::string word;
      hkvVec4 c;
      if (cells >> word >> row >> column >> c.x >> c.y >> c.z >> c.w) g_Colours[{row, column}] = c;
      continue;
    }
    std::string rest;
    if (!(cells >> row >> column)) continue;
    // Takes the rest of the line, so a text may contain spaces. A line with only its two numbers
    // is stored as an empty text, not as a missing cell.
    std::getline(cells >> std::ws, rest);
    g_Texts[{row, column}] = rest;
  }
  return !g_Texts.empty();
}

// "name t/length" of the active control of a state machine, "-" without one.
std::string SequenceOf(VTransitionStateMachine* machine, float* time) {
  // Without a sequence the caller's time stays untouched, which PrintTimes relies on.
  VisSkeletalAnimControl_cl* c = machine ? machine->GetActiveControl() : nullptr;
  VisSkeletalAnimSequence_cl* seq = c ? c->GetAnimSequence() : nullptr;
  if (!seq) return "-";
  *time = c->GetCurrentSequenceTime();
  char s[128];
  snprintf(s, sizeof s, "%s %.3f s", seq->GetName(), *time);
  return s;
}

struct Part {
  const char* name;
  CItem* item;
};

// Every part beside the player: the same sequence at the same time.
bool PrintTimes(CMover* player, const Part* parts, int count) {
  // Every item must be non-null here; Run returns early when a part is missing.
  float playerTime = 0.0f;
  const std::string own = SequenceOf(player->GetStateMachine(), &playerTime);
  HostTimeline::Event("player plays %s", own.c_str());
  bool inStep = true;
  for (int i = 0; i < count; ++i) {
    // Stays negative when the part plays nothing, so such a part counts as out of step.
    float t = -1.0f;
    const std::string seq = SequenceOf(parts[i].item->GetTransitionMachine(), &t);
    // Only the names up to the first space are compared, "B_Stand" out of "B_Stand 0.333 s"; the
    // times may differ by less than a millisecond.
    const bool same = t >= 0.0f && seq.substr(0, seq.find(' ')) == own.substr(0, own.find(' ')) && t > playerTime - 1e-3f &&
                      t < playerTime + 1e-3f;
    HostTimeline::Event("  %-11s %s%s", parts[i].name, seq.c_str(), same ? "" : " (out of step)");
    inStep = inStep && same;
  }
  return inStep;
}

bool RunFrames(int n, float frameTime) {
  for (int i = 0; i < n; ++i)
    if (!Vision::RunFrame(frameTime)) return false;
  return true;
}
}  // namespace

bool HostEquipment::Run(float fFrameTime) {
  if (!LoadTable()) {
    HostTimeline::Event("the item table %s did not load", kTableFile);
    return false;
  }
  auto* player = static_cast<HostDressedPlayer*>(Vision::Game.CreateEntity("HostDressedPlayer", hkvVec3(0, -400, 0)));
  if (!player) return false;
  // Held weakly across the frames: its parts are its equipment's, and go with it.
  HostHeldObject<HostDressedPlayer> held(player, "dressed player", "equipment");
  player->SetMeshData("Character\\Player\\PC_A\\PC_A", nullptr, 0);
  player->ChangeSequence("B_Stand", 1);
  CEquipItem& equip = player->GetEquip();
  bool ok = true;
  {
    // The merging object lives only for this block; what it put on stays with the player's
    // equipment.
    VModelMerging_cl merge(player, &TableText, &TableColour);
    merge.LoadDefaultItems(1, ANIMSET_DEFAULT);
    merge.ChangeHairColor(1);
    merge.ChangeBodyColor(1);
    const hkvVec3 hair = equip.GetHairColor(), body = equip.GetBodyColor();
    HostTimeline::Event("player dressed from row 1 of %s: hair colour (%.2f, %.2f, %.2f), body colour (%.2f, %.2f, %.2f)", kTableFile,
                        hair.x, hair.y, hair.z, body.x, body.y, body.z);
  }
  // The body is the player's own mesh; the other parts are entities of their own.
  CItem* body = equip.GetBaseEquipItem(3);
  HostTimeline::Event("  %-11s %s (row %u, the player's own mesh)", "body", player->GetMeshFileName(), body ? (unsigned)body->GetID() : 0u);
  ok = body && body->GetID() == 200;
  CItem* weapon = equip.GetEquipItem(CEquipItem::ITEM_TYPE_WEAPON);
  // The left blade is the sub-item of the right one, so without a weapon both are reported
  // missing.
  const Part parts[] = {{"hair", equip.GetBaseEquipItem(1)},   {"face", equip.GetBaseEquipItem(2)},
                        {"gloves", equip.GetBaseEquipItem(4)}, {"shoes", equip.GetBaseEquipItem(5)},
                        {"right blade", weapon},               {"left blade", weapon ? weapon->GetSubItem() : nullptr}};
  for (const Part& p : parts) {
    VisBaseEntity_cl* e = p.item ? p.item->GetEntity() : nullptr;
    auto* attached = vdynamic_cast<CAttachItem>(e);
    HostTimeline::Event("  %-11s %s%s%s", p.name, e ? e->GetMeshFileName() : "(missing)", attached ? " at " : "",
                        attached ? attached->GetBoneName().AsChar() : "");
    // The loop runs on after a missing part, so the timeline lists all of them before Run gives
    // up.
    ok = ok && e;
  }
  if (!ok) return false;
  // The blades came after the stand began: the host starts it again for every part.
  player->ChangeSequence("B_Stand", 1);
  bool ran = RunFrames(10, fFrameTime);
  // The part pointers go with the player, so nothing after this may run once it is gone. The
  // result then tells only whether the frames ran.
  if (!(player = held.Check())) return ran;
  ok = ran && PrintTimes(player, parts, 6);
  player->ChangeSequence("B_Run", 1);
  ran = RunFrames(7, fFrameTime);
  if (!(player = held.Check())) return ran && ok;
  ok = ran && PrintTimes(player, parts, 6) && ok;

  // The right blade chips at 70 % of the player's health and breaks at 30 %.
  weapon->SetHealth(1000);
  // Thresholds are in hundredths of a percent: 650 of 1000 is 6500, below 7000 but above 3000, so
  // the blade is chipped.
  weapon->AddChangeMeshInfo(7000, "Item\\Weapon\\Blade_Chipped");
  weapon->AddChangeMeshInfo(3000, "Item\\Weapon\\Blade_Broken");
  // 900 passes no threshold, 650 the first, 250 the second. The closing 800 is a recovery, after
  // which the blade must still be the broken one.
  const int healths[] = {900, 650, 500, 250, 800};
  for (int health : healths) {
    weapon->UpdateHealth(health);
    HostTimeline::Event("player's health %d of 1000: right blade %s", health, weapon->GetEntity()->GetMeshFileName());
  }
  ok = ok && strcmp(weapon->GetEntity()->GetMeshFileName(), "Item\\Weapon\\Blade_Broken.model") == 0;

  // Weak references are taken before the removal, because the items in parts must not be touched
  // after it. Each one reads null once its entity is gone.
  std::vector<VWeakRef<VisBaseEntity_cl>> entities;
  for (const Part& p : parts) entities.emplace_back(p.item->GetEntity());
  player->Remove();
  Vision::Game.DisposeRemovedEntities();
  int left = 0;
  for (const auto& e : entities) left += e.Get() ? 1 : 0;
  HostTimeline::Event("dressed player removed: %d of its %d parts' entities left", left, (int)entities.size());
  return ok && left == 0;
}
