// The equipment's per-frame work on the sample player (PC_A) fully dressed: 25 items
// (the 18 equip slots, the 6 base parts and the left weapon of the twin swords, each
// with its own rendering entity and animation):
// - one frame's forwarding: what the character hands its equipment every frame (the
//   sequence time, the base-bone offset, the arm's look-at and the animation refresh);
// - 100 attached items following a bone of the character, each placing two particles
//   at bones of its own model.
#include <benchmark/benchmark.h>

#include <vector>

#include "Characters/CAttachItem.h"
#include "Characters/CEquipItem.h"
#include "Characters/CItem.h"
#include "Characters/CMover.h"
#include "Components/CharacterParticle/VCharacterParticleComponent.h"
#include "Effects/GameParticle_cl.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Animation/VisAnimFileIO.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Vision.h"

namespace {
class BenchDressed : public CMover {
 public:
  void SetupAnimInfo() override { RegisterAnimInfo(5, 0, "B_Stand", 1); }
  V_DECLARE_DYNCREATE(BenchDressed)
};
}  // namespace
V_IMPLEMENT_DYNCREATE(BenchDressed, CMover, &Vision::GetEngineModule())

namespace {
constexpr float kFrame = 1.0f / 60.0f;
const char* const kParts[] = {"Item\\Equip\\Hair", "Item\\Equip\\Face", "Item\\Equip\\Gloves", "Item\\Equip\\Shoes"};

struct Dressed {
  BenchDressed* player = nullptr;
  explicit Dressed() {
    static bool s_bRoots = VisAnimFileIO::AddDataRoot(QV_SAMPLE_DATA_DIR);
    (void)s_bRoots;
    Vision::Init();
    player = static_cast<BenchDressed*>(Vision::Game.CreateEntity("BenchDressed", hkvVec3()));
    player->SetType(1);
    player->SetMeshData("Character\\Player\\PC_A\\PC_A", nullptr, 0);
    player->ChangeSequence("B_Stand", 1);
    CEquipItem& equip = player->GetEquip();
    auto dress = [&](CItem* item, unsigned char type, uint32_t id, const char* model) {
      item->SetType(type);
      item->SetID(id);
      item->SetModelPath(model);
      item->GenerateRenderingEntity(player);
    };
    for (unsigned char n = 1; n < CEquipItem::BASE_PART_COUNT; ++n)
      dress(equip.GetBaseEquipItem(n), CEquipItem::BaseEquipToItemType(n), n, kParts[n % 4]);
    for (unsigned char s = 1; s < CEquipItem::SLOT_COUNT; ++s) dress(equip.GetEquipItem(s), s, 100 + s, kParts[s % 4]);
    CItem* weapon = equip.GetEquipItem(0);
    weapon->SetType(0);
    weapon->SetID(300);
    weapon->SetModelPath("Item\\Weapon\\Blade");
    weapon->WeaponAttach(player, nullptr, (char*)"Item\\Weapon\\Blade", true, false, nullptr);
    Vision::RunFrame(kFrame);
  }
  ~Dressed() { Vision::DeInit(); }
};

void BM_EquipmentFrameForwarding(benchmark::State& state) {
  Dressed dressed;
  CEquipItem& equip = dressed.player->GetEquip();
  hkvQuat arm;
  arm.setFromAxisAndAngle(hkvVec3(0, 0, 1), 10.0f);
  const hkvVec3 shake(0, 0, 1.5f);
  float t = 0.0f;
  for (auto _ : state) {
    t += kFrame;
    equip.SetSequenceTime(t);
    equip.SetBaseBoneMove(shake);
    equip.LookatArm(arm);
    equip.RefreshAnimationMultiThread();
  }
  state.SetItemsProcessed(state.iterations() * 25);
}
BENCHMARK(BM_EquipmentFrameForwarding);

void BM_AttachedItemUpdates(benchmark::State& state) {
  Dressed dressed;
  auto* particles = new VCharacterParticleComponent();
  dressed.player->AddComponent(particles);
  std::vector<CAttachItem*> items;
  for (int i = 0; i < 100; ++i) {
    auto* a = static_cast<CAttachItem*>(Vision::Game.CreateEntity("CAttachItem", hkvVec3(), "Item\\Weapon\\Blade.model"));
    VisAnimFinalSkeletalResult_cl* result = nullptr;
    a->SetAnimConfig(VisAnimConfig_cl::CreateSkeletalConfig(a->GetMesh(), &result));
    a->Attach(dressed.player, i % 2 ? "RightWeapon_Bone01" : "LeftWeapon_Bone01", hkvQuat(), hkvVec3(0, 0, 2), particles, -1);
    for (const char* bone : {"Grip", "Tip"}) {
      auto* p = static_cast<GameParticle_cl*>(Vision::Game.CreateEntity("GameParticleEffect_cl", hkvVec3()));
      particles->RegisterExtraParticle(p, 0.4f, 0.0f);
      a->AttachParticle(particles, (int)p->GetParticleHandle(), bone);
    }
    items.push_back(a);
  }
  for (auto _ : state)
    for (CAttachItem* a : items) a->Update();
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_AttachedItemUpdates);
}  // namespace
