// The animation-trigger component and its manager: attaching, action data,
// judgement numbering, the summon preload list, the animation change, scene
// changes and the editor properties.
#include <gtest/gtest.h>

#include <string>

#include "Characters/SContinuousMelee.h"
#include "Characters/SDelayedProjectile.h"
#include "EnginePlugin/ActionData/ActionTrigger.h"
#include "EnginePlugin/ActionData/AttackJudgmentTrigger.h"
#include "EnginePlugin/ActionData/VActionData.h"
#include "Plugin/FmodEventLoader.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Support/TriggerTestSupport.h"
#include "Vision/Renderer/VisLightSource_cl.h"

namespace {
std::string Judgments(int n, const char* group = "0") {
  std::string s;
  for (int i = 0; i < n; ++i) s += "<trigger kind=\"3\" name=\"j" + std::to_string(i) + "\" start=\"0.1\" group=\"" + group + "\"/>";
  return s;
}

std::string Animation(const char* name, const std::string& triggers, int mode = 0) {
  return std::string("<animation name=\"") + name + "\" mode=\"" + std::to_string(mode) + "\">" + triggers + "</animation>";
}

using TriggerDetection = TriggerFixture;
}  // namespace

TEST_F(TriggerDetection, JudgementsAreNumberedInBlocksOfFifty) {
  WriteActionData("Chars/Hero", Animation("A", Judgments(2)) + Animation("B", "<trigger kind=\"0\"/>") + Animation("C", Judgments(5)) +
                                    Animation("D", Judgments(49)) + Animation("E", Judgments(1)));
  TriggerMover* m = Character("Chars\\Hero");
  AnimationTriggerDetectorComponent* c = Triggers(m);
  QV_SKIP_IF_GONE(!c);  // the host may take the component off as it joins
  ASSERT_NE(c->GetActionDataResource(), nullptr);
  EXPECT_EQ(c->GetAttackEventCount(), 57);
  const VActionData* data = c->GetActionDataResource();
  EXPECT_EQ(data->GetAnimation(0)->GetTrigger(1)->m_sAttackJudgmentNumber, 2);
  EXPECT_EQ(data->GetAnimation(2)->GetTrigger(0)->m_sAttackJudgmentNumber, 51);
  EXPECT_EQ(c->GetAttackEvent(52), data->GetAnimation(2)->GetTrigger(1));
  EXPECT_EQ(data->GetAnimation(3)->GetTrigger(0)->m_sAttackJudgmentNumber, 101);
  // 101 + 49 = 150, a multiple of 50: the next block starts at 201.
  EXPECT_EQ(data->GetAnimation(4)->GetTrigger(0)->m_sAttackJudgmentNumber, 201);
  EXPECT_EQ(c->GetAttackEvent(3), nullptr);
  EXPECT_EQ(c->GetAttackEvent(56), nullptr);
}

TEST_F(TriggerDetection, SummonsCollectTheirMonstersOnce) {
  AnimationTriggerDetectorComponent::OnBeforeSceneChange();
  WriteActionData("Chars/Summoner", Animation("A", "<trigger kind=\"16\" monster=\"1201\"/><trigger kind=\"36\" monster1=\"5\" "
                                                   "monster2=\"1201\" monster3=\"6\"/><trigger kind=\"16\" monster=\"5\"/>"));
  std::vector<uint32_t> list;
  EXPECT_FALSE(AnimationTriggerDetectorComponent::GetPreloadSummonMobList(list));
  Character("Chars\\Summoner");
  Character("Chars\\Summoner", hkvVec3(), 8);
  ASSERT_TRUE(AnimationTriggerDetectorComponent::GetPreloadSummonMobList(list));
  EXPECT_EQ(list, (std::vector<uint32_t>{1201, 5, 6}));
  AnimationTriggerDetectorComponent::OnBeforeSceneChange();
  EXPECT_FALSE(AnimationTriggerDetectorComponent::GetPreloadSummonMobList(list));
  EXPECT_TRUE(list.empty());
}

TEST_F(TriggerDetection, AttachingAndDetaching) {
  AnimationTriggerDetectorComponentManager& manager = AnimationTriggerDetectorComponentManager::GlobalManager();
  auto* unnamed = new AnimationTriggerDetectorComponent();
  EXPECT_STREQ(unnamed->GetTriggerFile(), "trigger file is invalid filename");
  VSmartPtr<AnimationTriggerDetectorComponent> keep = unnamed;
  // Only entities take the component.
  VString why;
  VSmartPtr<VisLightSource_cl> light = new VisLightSource_cl();
  EXPECT_FALSE(unnamed->CanAttachToObject(light, why));
  EXPECT_STREQ(why, "Component can only be added to instance of VisBaseEntity_cl or derived classes.");
  VString none;
  EXPECT_FALSE(unnamed->CanAttachToObject(nullptr, none));
  EXPECT_STRNE(none, "Component can only be added to instance of VisBaseEntity_cl or derived classes.");
  EXPECT_TRUE(QuenvarelCallbacks::Callbacks.OnFmodEventLoaderDelete.IsRegistered(unnamed));
  EXPECT_FALSE(QuenvarelCallbacks::Callbacks.OnSequenceChanged.IsRegistered(unnamed));

  WriteActionData("Chars/Hero", Animation("A", Judgments(1)));
  TriggerMover* m = Character("Chars\\Hero");
  AnimationTriggerDetectorComponent* c = Triggers(m);
  QV_SKIP_IF_GONE(!c);  // the host may take the component off as it joins
  EXPECT_STREQ(c->GetTriggerFile(), "Chars\\Hero.adf");
  EXPECT_TRUE(manager.Contains(c));
  EXPECT_TRUE(QuenvarelCallbacks::Callbacks.OnSequenceChanged.IsRegistered(c));
  EXPECT_EQ(c->GetOwnerMover(), m);
  VSmartPtr<AnimationTriggerDetectorComponent> held = c;
  m->RemoveComponent(c);
  EXPECT_FALSE(manager.Contains(c));
  EXPECT_FALSE(QuenvarelCallbacks::Callbacks.OnSequenceChanged.IsRegistered(c));
  EXPECT_EQ(c->GetActionDataResource(), nullptr);
  EXPECT_EQ(c->GetAttackEventCount(), 0);
  EXPECT_EQ(c->GetOwnerMover(), nullptr);
  held = nullptr;
  keep = nullptr;
  EXPECT_EQ(manager.GetCount(), 0);
}

TEST_F(TriggerDetection, AnOwnerThatIsNoCharacterRegistersButMakesNoRecords) {
  WriteActionData("Chars/Hero", Animation("A", Judgments(1)));
  VisBaseEntity_cl* e = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  const VSmartPtr<AnimationTriggerDetectorComponent> c = new AnimationTriggerDetectorComponent("Chars\\Hero");  // held while the test uses it
  ASSERT_TRUE(e->AddComponent(c));
  EXPECT_TRUE(AnimationTriggerDetectorComponentManager::GlobalManager().Contains(c));
  EXPECT_EQ(c->GetOwnerMover(), nullptr);
  EXPECT_EQ(c->GetActionDataResource(), nullptr);  // Init needs a character
  TriggerMover* m = Character(nullptr);
  m->ChangeActionTrigger("A", nullptr);
  EXPECT_EQ(m->GetActionBuffer().GetCount(), 0);
}

TEST_F(TriggerDetection, WithoutTheActionManagerThereIsNoData) {
  WriteActionData("Chars/Hero", Animation("A", Judgments(1)));
  VActionResourceManager::GlobalManager().Unregister();
  // Registered again however the test ends.
  struct RegisterAgain {
    ~RegisterAgain() { VActionResourceManager::GlobalManager().Register(); }
  } registerAgain;
  TriggerMover* m = Character("Chars\\Hero");
  AnimationTriggerDetectorComponent* c = Triggers(m);
  QV_SKIP_IF_GONE(!c);  // the host may take the component off as it joins
  EXPECT_EQ(c->GetActionDataResource(), nullptr);
  EXPECT_EQ(c->GetSequenceOnActiveAnimationTriggerFile("A"), nullptr);
  EXPECT_EQ(c->GetActionData(ATTACK_JUDGMENT_TRIGGER, 0, "A"), nullptr);
  std::vector<ActionTrigger*> all;
  EXPECT_EQ(c->GetActionEventListByType(ATTACK_JUDGMENT_TRIGGER, all), 0);
  m->ChangeActionTrigger("A", nullptr);
  EXPECT_EQ(m->GetActionBuffer().GetCount(), 0);
  EXPECT_TRUE(m->m_Freezes.empty());  // the change is ignored whole
  EXPECT_EQ(m->GetCurMotionEvent(), nullptr);
}

TEST_F(TriggerDetection, QueriesOfTheActionData) {
  WriteActionData("Chars/Hero", Animation("A", "<trigger kind=\"0\" name=\"a\"/><trigger kind=\"3\" name=\"j1\" filter1=\"2\"/>"
                                               "<trigger kind=\"3\" name=\"j2\"/><trigger kind=\"0\" name=\"b\"/>") +
                                    Animation("A", "<trigger kind=\"0\" name=\"second A\"/>") + Animation("B", Judgments(1)));
  VTestHandle<TriggerMover> m = Character("Chars\\Hero");
  VTestHandle<AnimationTriggerDetectorComponent> c = Triggers(m);
  QV_SKIP_IF_GONE(!c);  // the character's overrides may take the component off as it joins
  const VAnimationInfo* a = c->GetSequenceOnActiveAnimationTriggerFile("A");
  QV_SKIP_IF_TAKEN(m, c);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, c->GetActionDataResource()->GetAnimation(0));  // the first of the name
  EXPECT_EQ(c->GetSequenceOnActiveAnimationTriggerFile("a"), nullptr);  // byte for byte
  EXPECT_STREQ(c->GetActionData(CAMERA_SHAKING_TRIGGER, 1, "A")->m_sName, "b");
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_EQ(c->GetActionData(CAMERA_SHAKING_TRIGGER, 2, "A"), nullptr);
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_EQ(c->RetrieveEvent(CAMERA_SHAKING_TRIGGER, 0, nullptr), nullptr);
  QV_SKIP_IF_TAKEN(m, c);
  // Filtered: with a skill level of 1 the judgement for skill level 2 is left out.
  c->SetFiltering(1, -1, -1, 0, 0, 0, 0);
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_STREQ(c->GetFilteredEvent(ATTACK_JUDGMENT_TRIGGER, 0, a)->m_sName, "j2");
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_STREQ(c->RetrieveEvent(ATTACK_JUDGMENT_TRIGGER, 0, a)->m_sName, "j1");
  QV_SKIP_IF_TAKEN(m, c);
  std::vector<ActionTrigger*> list(1, nullptr);
  EXPECT_EQ(c->GetActionEventListByType(ATTACK_JUDGMENT_TRIGGER, list), 4);  // appended to what was there
  EXPECT_STREQ(list[3]->m_sName, "j0");
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_STREQ(c->GetSoundProjectName(), "Sounds/DR_Project");
  QV_SKIP_IF_TAKEN(m, c);
  // The character asks the component for its action descriptions.
  EXPECT_EQ(m->GetActionDesc("B"), c->GetActionDataResource()->GetAnimation(2));
  QV_SKIP_IF_TAKEN(m, c);
  m->ChangeActionTrigger("B", nullptr);
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_EQ(m->GetCurMotionEvent(), c->GetActionDataResource()->GetAnimation(2));
  QV_SKIP_IF_TAKEN(m, c);
  m->ChangeActionTrigger("none", nullptr);
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_EQ(m->GetCurMotionEvent(), nullptr);
}

TEST_F(TriggerDetection, TheAnimationChange) {
  WriteActionData("Chars/Hero", Animation("Keep", "<trigger kind=\"0\" start=\"0.5\"/>") +
                                    Animation("Clear", "<trigger kind=\"7\" start=\"0.2\"/>", 2));
  VTestHandle<TriggerMover> m = Character("Chars\\Hero");
  VTestHandle<AnimationTriggerDetectorComponent> c = Triggers(m);
  QV_SKIP_IF_GONE(!c);  // the character's overrides may take the component off as it joins
  m->m_iSkillLevel = 3;
  m->m_iChargeStep = 1;
  m->m_iCombatType = 2;
  m->m_iDivergence = 102;
  m->m_iPromotion = 4;
  m->m_iSubWeapon = 5;
  m->m_iCondition = 2;
  m->ChangeActionTrigger("Keep", nullptr);
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_EQ(c->GetFilterMask(0), (1u << 2) | (1u << 25) | (1u << 18));
  EXPECT_EQ(c->GetFilterMask(1), 1u << 1);
  EXPECT_EQ(c->GetFilterMask(2), 5u | (1u << 9));
  EXPECT_EQ(c->GetPromotionLevel(), 4);
  EXPECT_EQ(m->m_Freezes, std::vector<int>{0});
  ASSERT_EQ(m->GetActionBuffer().GetCount(), 1);
  m->ChangeActionTrigger("Keep", nullptr);
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_EQ(m->GetActionBuffer().GetCount(), 2);  // a mode-0 animation keeps the queue
  m->ChangeActionTrigger("Clear", nullptr);
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_EQ(m->m_iDeletedQueues, 1);
  const auto records = QueuedRecords(m);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].m_byKind, 15);
  // An animation the action data does not have: filters set and the character reset, no records.
  m->m_iSkillLevel = 7;
  m->ChangeActionTrigger("Unknown", nullptr);
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_EQ(c->GetFilterMask(0) & 0xFFFFu, 1u << 6);
  EXPECT_EQ(m->m_Freezes.size(), 4u);
  EXPECT_EQ(m->GetActionBuffer().GetCount(), 1);
  // Another character's change is not this component's.
  TriggerMover* other = Character(nullptr, hkvVec3(), 8);
  other->ChangeActionTrigger("Clear", nullptr);
  QV_SKIP_IF_TAKEN(m);
  EXPECT_EQ(m->m_Freezes.size(), 4u);
}

TEST_F(TriggerDetection, SceneChangesReloadAndRenumber) {
  WriteActionData("Chars/Hero", Animation("A", Judgments(2)));
  VTestHandle<TriggerMover> m = Character("Chars\\Hero");
  VTestHandle<AnimationTriggerDetectorComponent> c = Triggers(m);
  QV_SKIP_IF_GONE(!c);  // the character's overrides may take the component off as it joins
  Write("Sounds/ActionData/Hero.xml", "<S Name=\"Hero\" Version=\"106\"><Animation AnimationName=\"A\"><Fmod/></Animation></S>");
  c->LoadSoundActionFile(nullptr);
  QV_SKIP_IF_TAKEN(m, c);
  ASSERT_TRUE(GetFmodEventLoader()->IsLoad("Hero", nullptr));
  // Scene unload: components de-initialise, the sound tables and sampling files go.
  IVisCallbackDataObject_cl unload(&Vision::Callbacks.OnBeforeSceneLoaded);
  Vision::Callbacks.OnBeforeSceneLoaded.TriggerCallbacks(&unload);
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_EQ(c->GetActionDataResource(), nullptr);
  EXPECT_EQ(c->GetAttackEventCount(), 0);
  EXPECT_EQ(GetFmodEventLoader()->GetEntryCount(), 0);
  // Scene loaded: initialised again (the sound-action file too).
  VisSceneLoadedDataObject_cl loaded(&Vision::Callbacks.OnSceneLoadFinished, "x");
  Vision::Callbacks.OnSceneLoadFinished.TriggerCallbacks(&loaded);
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_NE(c->GetActionDataResource(), nullptr);
  EXPECT_EQ(c->GetAttackEventCount(), 2);
  EXPECT_TRUE(GetFmodEventLoader()->IsLoad("Hero", nullptr));
  // The world goes: the manager lets go of its components; they stay on their characters.
  IVisCallbackDataObject_cl deinit(&Vision::Callbacks.OnWorldDeInit);
  Vision::Callbacks.OnWorldDeInit.TriggerCallbacks(&deinit);
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_EQ(AnimationTriggerDetectorComponentManager::GlobalManager().GetCount(), 0);
  EXPECT_EQ(Triggers(m), c.Get());
  // The host's scene change puts the component back into the manager.
  m->SceneChanged();
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_TRUE(AnimationTriggerDetectorComponentManager::GlobalManager().Contains(c));
  EXPECT_EQ(c->GetAttackEventCount(), 2);
}

TEST_F(TriggerDetection, ATriggerFileChangeLeavesNoJudgementOfTheOldFile) {
  WriteActionData("Chars/Hero", Animation("A", Judgments(3)));
  WriteActionData("Chars/Other", Animation("A", "<trigger kind=\"0\"/>"));
  VTestHandle<TriggerMover> m = Character("Chars\\Hero");
  VTestHandle<AnimationTriggerDetectorComponent> c = Triggers(m);
  QV_SKIP_IF_GONE(!c);  // the character's overrides may take the component off as it joins
  ASSERT_NE(c->GetAttackEvent(2), nullptr);
  m->ChangeActionTrigger("A", nullptr);
  QV_SKIP_IF_TAKEN(m, c);
  ASSERT_EQ(m->GetActionBuffer().GetCount(), 3);
  ASSERT_NE(m->GetCurMotionEvent(), nullptr);
  // A delayed projectile and a continuous melee hit of the old data are under way.
  auto* projectile = new SDelayedProjectile;
  projectile->m_pTrigger = static_cast<AttackJudgmentTrigger*>(c->GetAttackEvent(1));
  projectile->m_fDelay = 0.5f;
  m->SetDelayedProjectile(projectile);
  m->AddContinuousMelee(static_cast<AttackJudgmentTrigger*>(c->GetAttackEvent(2)), 0);
  ASSERT_EQ(m->GetDelayedProjectiles().size(), 1u);
  ASSERT_EQ(m->GetContinuousMeleeList().size(), 1u);
  // The old data goes from the manager: nothing of it may be reachable any more.
  ASSERT_TRUE(VisVariableList_cl::SetObjectVariable(c, "TriggerFile", "Chars\\Other.adf"));
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_STREQ(c->GetTriggerFile(), "Chars\\Other.adf");
  EXPECT_EQ(c->GetAttackEvent(2), nullptr);
  EXPECT_EQ(c->GetAttackEventCount(), 0);
  EXPECT_EQ(m->GetCurMotionEvent(), nullptr);
  for (const tagACTION_BUFFER& r : QueuedRecords(m)) {
    const ActionTrigger* trigger = r.m_pTrigger;  // a packed field: read by value
    EXPECT_EQ(trigger, nullptr);
  }
  EXPECT_TRUE(m->GetDelayedProjectiles().empty());
  EXPECT_TRUE(m->GetContinuousMeleeList().empty());
  m->CheckDelayedProjectile(1.0f);  // (read freed data before)
  m->CheckContinuousMelee(1.0f);
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_NE(c->GetSequenceOnActiveAnimationTriggerFile("A"), nullptr);
  // The next change of the character is safe and uses the new data.
  m->ChangeActionTrigger("A", nullptr);
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_EQ(QueuedRecords(m).size(), 4u);
  EXPECT_EQ(QueuedRecords(m).front().m_byKind, 2);  // at 0, before the judgements at 0.1
}

TEST_F(TriggerDetection, OnReloadReadsTheFileAgain) {
  WriteActionData("Chars/Hero", Animation("A", Judgments(1)));
  VTestHandle<TriggerMover> m = Character("Chars\\Hero");
  VTestHandle<AnimationTriggerDetectorComponent> c = Triggers(m);
  QV_SKIP_IF_GONE(!c);  // the character's overrides may take the component off as it joins
  WriteActionData("Chars/Hero", Animation("A", Judgments(4)));
  ASSERT_TRUE(VisVariableList_cl::SetObjectVariable(c, "OnReload", "TRUE"));  // only the exact text "True" reloads
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_EQ(c->GetAttackEventCount(), 1);
  ASSERT_TRUE(VisVariableList_cl::SetObjectVariable(c, "OnReload", "True"));
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_EQ(c->GetAttackEventCount(), 4);
  EXPECT_EQ(c->GetLastShownScope(), nullptr);
}

TEST_F(TriggerDetection, PropertiesAndSerialisation) {
  VisVariableList_cl* vars = V_RUNTIME_CLASS(AnimationTriggerDetectorComponent)->m_pVarList;
  ASSERT_NE(vars, nullptr);
  ASSERT_EQ(vars->GetCount(), 2);
  EXPECT_STREQ(vars->GetAt(0)->GetName(), "OnReload");
  EXPECT_STREQ(vars->GetAt(1)->GetName(), "TriggerFile");
  EXPECT_STREQ(vars->GetAt(1)->GetEditorHint(), "filepicker(.adf)");
  EXPECT_STREQ(vars->GetAt(0)->GetCategory(), "DawnReaver AnimationEventTrigger.");
}
