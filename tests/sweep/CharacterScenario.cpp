// The character scenario: a character of the host's class (every one of the 149
// overrides counts, and its entity functions) with equipment (a twin weapon and a
// promotion sub item), carried entities, delayed projectiles, continuous melee hits and
// hit spheres, a particle component with a particle-event file whose objects carry a
// host component, and a merging object whose table callbacks count; frames change its
// sequences, tick, move and turn it, hide and show it and its particles, and run its
// checks.
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "Characters/CAttachItem.h"
#include "Characters/CEquipItem.h"
#include "Characters/CItem.h"
#include "Characters/MoverAllOverrides.h"
#include "Characters/VModelMerging_cl.h"
#include "Characters/tagATTACK_AREA.h"
#include "Components/CharacterParticle/VCharacterParticleComponent.h"
#include "Effects/GameParticle_cl.h"
#include "HostObjects.h"
#include "Support/DelayedHitRecords.h"
#include "Sweep.h"
#include "Vision/Vision.h"

V_IMPLEMENT_DYNCREATE(AllOverridesMover, CMover, &Vision::GetEngineModule())

namespace sweep {

// The host's character: each override counts before it does what CMover does.
class HostMover : public AllOverridesMover {
 public:
  void Called(const char* name) override {
    static std::unordered_map<const char*, std::string> names;
    std::string& where = names[name];
    if (where.empty()) where = std::string("CMover::") + name;
    Hit(where.c_str(), nullptr, this);
  }
  void InitFunction() override {
    Hit("CMover::InitFunction", nullptr, this);
    AllOverridesMover::InitFunction();
  }
  void DeInitFunction() override {
    Hit("CMover::DeInitFunction", nullptr, this);
    AllOverridesMover::DeInitFunction();
  }
  void PreThinkFunction() override {
    Hit("CMover::PreThinkFunction", nullptr, this);
    AllOverridesMover::PreThinkFunction();
  }
  void ThinkFunction() override {
    Hit("CMover::ThinkFunction", nullptr, this);
    AllOverridesMover::ThinkFunction();
  }
  void MessageFunction(int iID, intptr_t a, intptr_t b) override {
    Hit("CMover::MessageFunction", nullptr, this);
    AllOverridesMover::MessageFunction(iID, a, b);
  }
  V_DECLARE_DYNCREATE(HostMover)
};

V_IMPLEMENT_DYNCREATE(HostMover, AllOverridesMover, &Vision::GetEngineModule())

namespace {

// The merging object's tables: a weapon row and a body row (docs/characters.md).
const char* TableText(int row, int column) {
  Hit("VModelMerging_cl text callback");
  static const std::map<std::pair<int, int>, const char*> table = {
      {{1, 0}, "ITEM_TYPE_WEAPON(30)"}, {{30, 14}, "Sword"}, {{30, 17}, "TrueFalse"}, {{30, 18}, "Sword"}, {{31, 14}, "0"},
      {{40, 20}, "Weapon_Model_File_01(Sword);Weapon_Link_Bone_Name(LeftWeapon_Bone01)"}};
  auto it = table.find({row, column});
  return it == table.end() ? nullptr : it->second;
}
hkvVec4 TableColor(int row, int column) {
  Hit("VModelMerging_cl colour callback");
  return hkvVec4((float)row, (float)column, 255.0f, 51.0f);
}

std::string Timed(const char* name, float start, float end, const std::string& more = "") {
  return "<Effect type=\"Particle\" eventname=\"" + std::string(name) + "\" filename=\"Particles\\Forever.xml\" starttime=\"" +
         std::to_string(start) + "\" endtime=\"" + std::to_string(end) + "\" " + more + "/>";
}

class CharacterScenario : public Scenario {
 public:
  const char* Name() const override { return "character"; }

  void Start() override {
    // A prefab object shows the host's entity: showing it places it (heard) and makes it.
    WriteFile("Particles/Prefab/Sweep.prefab",
              "<Prefab>\n  <Entity class=\"HostEntity\" key=\"Lamp\" pos=\"0,0,10\"/>\n  <Effect file=\"Particles\\Forever.xml\" pos=\"0,0,20\"/>\n</Prefab>\n");
    WriteFile("Chars/Hero.xml",
              "<ParticleEvents Label=\"Hero\" Version=\"104\">"
              "<Animation AnimationName=\"B_Run\">" +
                  Timed("hand", 0.1f, -1.0f, "attachbone=\"Bip01 Head\"") + Timed("stay", 0.1f, -1.0f, "hidewhenentityinvisible=\"false\"") +
                  Timed("brief", 0.2f, 0.5f) +
                  "<Effect type=\"Prefab\" eventname=\"lamp\" filename=\"Particles\\Prefab\\Sweep.prefab\" starttime=\"0.1\" "
                  "endtime=\"-1\" attachbone=\"Bip01\"/>" +
                  "</Animation><Animation AnimationName=\"A_Attack01\">" + Timed("swing", 0.1f, 0.6f) +
                  Timed("trail", 0.2f, -1.0f, "attachbone=\"Bip01\"") + "</Animation></ParticleEvents>");
    auto* m = static_cast<HostMover*>(Vision::Game.CreateEntity("HostMover", hkvVec3()));
    m_Character = m;
    if (!Character()) return;
    m->SetType(1);
    char name[CGameObject::MAX_NAME_LEN + 1] = "Hero";
    HostCall();
    m->InitialObjectInfo(7, 1001, name);
    if (Character()) m->SetMeshData("Knight", nullptr, 0);
    if (Character()) {
      // Held while it is attached: a callee's exception there leaves it to this hold.
      const VSmartPtr<VCharacterParticleComponent> held = new VCharacterParticleComponent("Chars\\Hero.xml");
      VCharacterParticleComponent* particles = held.GetPtr();
      m->AddComponent(particles);
      if (Character() && m->GetComponentOfType<VCharacterParticleComponent>() == particles) particles->PostInit();
    }
    if (Character()) m->AddComponent(IVObjectComponentPtr(new HostComponent()));
    // The weapon, twin (a sub item), and a promotion sub item.
    if (CItem* w = Weapon()) {
      w->SetID(7);
      w->SetModelPath("Sword");
      w->SetAssignToInterActionMng(1);  // its entities are announced (hub 27) when they go
      w->WeaponAttach(m, nullptr, "Sword", true, true, nullptr);
    }
    if (CItem* w = Weapon()) {
      tagPromotionSubWeapon promo{"Sword_L", "Sword_L", "LeftWeapon_Bone01"};
      w->SubWeaponAttach(m, &promo);
    }
    // A glow on the weapon's entity (an attached item's effect, placed at its bone).
    if (CItem* w = Weapon())
      if (auto* sword = vdynamic_cast<CAttachItem>(w->GetEntity()))
        if (auto* particles = Character() ? m->GetComponentOfType<VCharacterParticleComponent>() : nullptr) {
          m_Sword = sword;
          auto* glow = static_cast<GameParticle_cl*>(Vision::Game.CreateEntity("GameParticleEffect_cl", hkvVec3(1000, 0, 0)));
          if (glow && !glow->IsDisposing()) particles->RegisterExtraParticle(glow, 0.0f, 0.0f);
          if (glow && !glow->IsDisposing() && m_Sword.Get() && m->GetComponentOfType<VCharacterParticleComponent>() == particles)
            static_cast<CAttachItem*>(m_Sword.Get())->AttachParticle(particles, (int)glow->GetParticleHandle(), "Bone02");
        }
    // Two carried entities, each with a host component.
    for (int k = 1; k <= 2 && Character(); ++k) {
      VisBaseEntity_cl* carried = Vision::Game.CreateEntity("HostEntity", hkvVec3(-5, -5, -5));
      if (!carried || carried->IsDisposing()) continue;
      carried->AddComponent(IVObjectComponentPtr(new HostComponent()));
      hkvVec3 offset((float)k, 0, 0), turn(90, 0, 0);
      if (Character() && !carried->IsDisposing()) m->AddMeshAttachment(k, offset, turn, "Bip01 Head", carried);
    }
    AddDelayedRecords();
    if (Character()) m_Merge = std::make_unique<VModelMerging_cl>(m, &TableText, &TableColor);
    HookEntitiesOfClass(V_RUNTIME_CLASS(GameParticle_cl));
  }

  void Play() override {
    const float dt = 0.1f;
    for (int i = 0; i < 14; ++i) {
      if (i == 0 || i == 11) Do([](CMover* m) { m->ChangeSequence("B_Run", 1); });
      if (i == 8) Do([](CMover* m) { m->ChangeSequence("A_Attack01", 1); });
      Do([i](CMover* m) { m->SetPosition(hkvVec3(10.0f * (float)i, 0, 0)); });
      Do([i](CMover* m) {
        HostCall();
        m->SetDirectionYaw(15.0f * (float)i, 0);
      });
      // The particles shown, hidden and turned while the animation's objects stand.
      if (i == 3 || i == 6 || i == 10 || i == 13)
        Do([](CMover* m) {
          if (auto* particles = m->GetComponentOfType<VCharacterParticleComponent>()) particles->NotifyRotationChanged();
        });
      if (i == 4 || i == 12) Do([](CMover* m) {
        HostCall();
        m->SetVisible(0);
      });
      if (i == 5 || i == 13) Do([](CMover* m) {
        HostCall();
        m->SetVisible(1);
      });
      if (i == 7) Do([](CMover* m) { m->SetParticleVisible(0, 0, 0, 0); });
      if (i == 8) Do([](CMover* m) { m->SetParticleVisible(1, 0, 0, 0); });
      Do([dt](CMover* m) { m->CheckDelayedProjectile(dt); });
      Do([dt](CMover* m) { m->CheckContinuousMelee(dt); });
      Do([](CMover* m) {
        tagATTACK_AREA area = CircleArea(500);
        m->IsAttackDecision(&area);
      });
      if (i % 4 == 0) Do([](CMover* m) { m->RenderHitCollision(); });
      if (i == 2) Do([](CMover* m) { m->UpdateBuffCount(0, 1); });
      if (i == 2 || i == 3) Do([dt](CMover* m) { m->ProcessBuffStatus(dt); });
      Do([](CMover* m) {
        if (m->HasEquip()) m->GetEquip().UpdateAttachItem();
      });
      if (auto* sword = static_cast<CAttachItem*>(m_Sword.Get()); sword && !sword->IsDisposing()) sword->Update();
      // The merging object's operations.
      if (i == 3 && m_Merge && Character()) {
        CItem sword(0, 30);
        Merging([&sword](VModelMerging_cl* merge) { merge->EquipChange(&sword, 255); });
      }
      if (i == 6 && Weapon()) Merging([this](VModelMerging_cl* merge) { merge->LoadItem(Weapon(), nullptr); });
      if (i == 7 && Character()) Merging([](VModelMerging_cl* merge) { merge->WeaponAttach(40); });
      if (i == 10) Do([](CMover* m) { m->SetMeshData("Knight", nullptr, 0); });
      if (i == 11) AddDelayedRecords();
      Vision::RunFrame(dt);
      HookEntitiesOfClass(V_RUNTIME_CLASS(GameParticle_cl));
    }
  }

  void Finish() override {
    DeleteMerging();
    if (CMover* m = Character()) {
      m->RemoveAllMeshAttachment();
      m->Remove();
    }
    Vision::RunFrame(0.1f);
  }

  CMover* Character() override {
    auto* m = static_cast<CMover*>(m_Character.Get());
    return m && !m->IsDisposing() ? m : nullptr;
  }
  VisBaseEntity_cl* MainEntity() override { return Character(); }
  bool MergingRuns() override { return m_Merge && m_bMerging; }
  // Forgotten first (the host touches it no more), then deleted.
  void DeleteMerging() override { delete m_Merge.release(); }
  void AddDelayedRecords() override {
    CMover* m = Character();
    if (!m) return;
    m_Triggers.push_back(Trigger("arrow", 3));
    m->SetDelayedProjectile(Projectile(&m_Triggers.back(), 0.15f));
    if (!Character()) return;
    m_Triggers.push_back(Trigger("slash", 4, 0.35f, 0.1f));
    m->AddContinuousMelee(&m_Triggers.back(), 0);
    if (!Character()) return;
    m->RegisterHitCollision("Bip01 Head", 10, 1, hkvVec3());
    m->RegisterHitCollision("Bip01 Neck", 10, 2, hkvVec3());
  }

 private:
  // One of the merging object's operations, by the host.
  template <class F>
  void Merging(F&& f) {
    if (!m_Merge) return;
    m_bMerging = true;
    f(m_Merge.get());
    m_bMerging = false;
  }
  template <class F>
  void Do(F&& f) {
    if (CMover* m = Character()) f(m);
  }
  CItem* Weapon() {
    CMover* m = Character();
    return m && m->HasEquip() ? m->GetEquip().GetEquipItem(0) : nullptr;
  }

  VisBaseEntityWeakRef m_Character;
  VisBaseEntityWeakRef m_Sword;
  std::unique_ptr<VModelMerging_cl> m_Merge;
  bool m_bMerging = false;
  std::deque<AttackJudgmentTrigger> m_Triggers;  // the records' triggers outlive the character
};

}  // namespace

std::unique_ptr<Scenario> MakeCharacterScenario() { return std::make_unique<CharacterScenario>(); }

}  // namespace sweep
