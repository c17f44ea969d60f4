// The character's look over its equipment: materials of slot items and their
// paired items, shadows, showing and hiding, and after-images of the items.
#include <algorithm>

#include "Characters/CAttachItem.h"
#include "Characters/CEquipItem.h"
#include "Characters/CItem.h"
#include "Components/TraceRender/VCharacterTraceRenderComponent.h"
#include "MoverTestSupport.h"
#include "Support/ActAtCallOut.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Vision/Renderer/VisSurfaceTextureSet_cl.h"

namespace {
struct EquipLook : MoverFixture {
  // A knight with a twin sword (its left blade the paired item) and pants as a base part;
  // null once the host removed it or let go of its equipment at a call out meanwhile.
  TestMover* Knight() {
    TestMover* m = MoverFixture::Knight();
    CEquipItem* equip = m->GetEquipPtr();
    auto taken = [&] { return !equip || m->IsDisposing() || m->GetEquipPtr() != equip; };
    if (taken()) return nullptr;
    CItem* pants = equip->GetBaseEquipItem(6);
    pants->SetType(15);
    pants->SetID(1);
    pants->SetModelPath("Hair");
    EXPECT_EQ(pants->GenerateRenderingEntity(m), 1);
    if (taken()) return nullptr;
    CItem* weapon = equip->GetEquipItem(0);
    weapon->SetType(0);
    weapon->SetID(10);
    weapon->SetModelPath("Sword");
    EXPECT_EQ(weapon->WeaponAttach(m, nullptr, "Sword", true, false, nullptr), 1);  // the left blade Sword_L
    if (taken()) return nullptr;
    EXPECT_NE(weapon->GetSecondEntity(), nullptr);
    return m;
  }
  static const char* MaterialOf(VisBaseEntity_cl* e, int surface = 0) {
    VisSurfaceTextureSet_cl* set = e ? e->GetCustomTextureSet() : nullptr;
    return set ? set->GetSurface(surface)->GetMaterialName() : nullptr;
  }
  static int TracesOn(VisBaseEntity_cl* e) {
    int n = 0;
    for (int i = 0; e && i < e->GetComponentCount(); ++i) n += vdynamic_cast<VCharacterTraceRenderComponent>(e->GetComponent(i)) ? 1 : 0;
    return n;
  }
};
}  // namespace

// A slot's item takes the file named after its own mesh, then its paired item the
// file named after the paired mesh; the character keeps its own look. An empty
// slot, a slot beyond the equipment or a missing file change nothing.
TEST_F(EquipLook, MaterialsOfSlotItemsAndTheirPairedItems) {
  TestMover* m = Knight();
  QV_SKIP_IF_GONE(!m || !m->HasEquip());  // the host may let go of the equipment at a call out (FreeEquipItem)
  const CEquipItem* const equip = m->GetEquipPtr();
  CItem* weapon = m->GetEquip().GetEquipItem(0);
  VisBaseEntity_cl* right = weapon->GetEntity();
  VisBaseEntity_cl* left = weapon->GetSecondEntity();
  QV_SKIP_IF_GONE(!right || !left);  // let go of as the knight was dressed
  // The host may let go of the equipment or the weapon's entities at a call out.
  auto taken = [&] { return m->GetEquipPtr() != equip || weapon->GetEntity() != right || weapon->GetSecondEntity() != left; };
  EXPECT_TRUE(m->ChangeMaterial(0, "red", true));
  QV_SKIP_IF_GONE(taken());
  EXPECT_STREQ(MaterialOf(right), "RedBlade");
  EXPECT_STREQ(MaterialOf(left), "RedBladeLeft");
  EXPECT_EQ(m->GetCustomTextureSet(), nullptr);
  VisSurfaceTextureSet_cl* set = right->GetCustomTextureSet();
  // A generated base part carries its own copy of its mesh's surfaces; no slot's change reaches it.
  VisBaseEntity_cl* pants = m->GetEquip().GetBaseEquipItem(6)->GetEntity();
  const std::string pantsMaterial = MaterialOf(pants) ? MaterialOf(pants) : "";
  for (unsigned char slot : {(unsigned char)0, (unsigned char)5, (unsigned char)18, (unsigned char)255}) {
    EXPECT_TRUE(m->ChangeMaterial(slot, "missing", true)) << (int)slot;
    QV_SKIP_IF_GONE(taken());
    EXPECT_TRUE(m->ChangeMaterial(slot == 0 ? 5 : slot, "red", true)) << (int)slot;
    QV_SKIP_IF_GONE(taken());
  }
  EXPECT_EQ(right->GetCustomTextureSet(), set);
  EXPECT_EQ(m->GetCustomTextureSet(), nullptr);
  EXPECT_EQ(MaterialOf(pants) ? MaterialOf(pants) : "", pantsMaterial);
  // The paired item alone: its set goes on its own entity, never on the character.
  EXPECT_TRUE(m->ApplyChangeMaterial(8, left->GetMesh(), left, "red", true, true));
  QV_SKIP_IF_GONE(taken());
  EXPECT_STREQ(MaterialOf(left), "RedBladeLeft");
  EXPECT_EQ(m->GetCustomTextureSet(), nullptr);
}

// Shadows reach the entity of every base part and every slot holding an item;
// hiding the character hides its equipment and switches all shadows off; showing
// shows the equipment again, shadows still off.
TEST_F(EquipLook, ShowAndHideWithShadows) {
  TestMover* m = Knight();
  QV_SKIP_IF_GONE(!m || !m->HasEquip());  // the host may let go of the equipment at a call out (FreeEquipItem)
  CEquipItem& equip = m->GetEquip();
  const auto taken = [&] { return m->GetEquipPtr() != &equip; };
  VisBaseEntity_cl* pants = equip.GetBaseEquipItem(6)->GetEntity();
  VisBaseEntity_cl* sword = equip.GetEquipItem(0)->GetEntity();
  ASSERT_TRUE(pants && sword);
  m->SetCastShadows(FALSE);
  pants->SetCastShadows(FALSE);
  sword->SetCastShadows(FALSE);
  m->EnableShadow(1);
  EXPECT_TRUE(m->GetCastShadows());
  EXPECT_TRUE(pants->GetCastShadows());
  EXPECT_TRUE(sword->GetCastShadows());
  // The same state again does nothing, also to an item that differs.
  sword->SetCastShadows(FALSE);
  m->EnableShadow(1);
  EXPECT_FALSE(sword->GetCastShadows());
  sword->SetCastShadows(TRUE);

  m->SetVisible(0);
  EXPECT_EQ(m->GetVisibleBitmask(), 0u);
  EXPECT_FALSE(pants->IsVisible());
  EXPECT_FALSE(sword->IsVisible());
  EXPECT_FALSE(m->GetCastShadows());
  EXPECT_FALSE(pants->GetCastShadows());
  EXPECT_FALSE(sword->GetCastShadows());
  m->SetVisible(1);
  EXPECT_TRUE(pants->IsVisible());
  EXPECT_TRUE(sword->IsVisible());
  EXPECT_FALSE(m->GetCastShadows());
  EXPECT_FALSE(sword->GetCastShadows());
  // A pants item over the base part: the item shows, the part stays hidden.
  QV_SKIP_IF_GONE(taken());
  CItem* item = equip.GetEquipItem(15);
  item->SetType(15);
  item->SetID(2);
  item->SetModelPath("Hair");
  const int made = item->GenerateRenderingEntity(m);
  QV_SKIP_IF_GONE(taken());
  ASSERT_EQ(made, 1);
  m->SetVisibleEquipItem(1);
  QV_SKIP_IF_GONE(taken());
  EXPECT_TRUE(item->GetEntity()->IsVisible());
  EXPECT_FALSE(pants->IsVisible());
}

// The character's after-images come with one component on each shown entity of its
// equipment: base parts, the slot item and its paired item; hidden entities get none.
TEST_F(EquipLook, AfterImagesOfTheEquipment) {
  TestMover* m = Knight();
  QV_SKIP_IF_GONE(!m || !m->HasEquip() || !m->GetEquip().GetEquipItem(0)->GetSubItem());  // taken as the knight was dressed
  CEquipItem& equip = m->GetEquip();
  CItem* weapon = equip.GetEquipItem(0);
  weapon->GetSubItem()->ShowEntity(0, 1);
  QV_SKIP_IF_GONE(m->IsDisposing() || m->GetEquipPtr() != &equip);
  ASSERT_NE(VQuenvarelSceneManager::GetInstance()->AddCharacterTraceRender(*m), nullptr);
  QV_SKIP_IF_GONE(m->IsDisposing() || m->GetEquipPtr() != &equip);
  EXPECT_EQ(TracesOn(m), 1);
  EXPECT_EQ(TracesOn(equip.GetBaseEquipItem(6)->GetEntity()), 1);
  EXPECT_EQ(TracesOn(weapon->GetEntity()), 1);
  EXPECT_EQ(TracesOn(weapon->GetSecondEntity()), 0);
  auto* trace = m->GetComponentOfType<VCharacterTraceRenderComponent>();
  EXPECT_FLOAT_EQ(trace->m_fSpawnTime, 0.1f);
  EXPECT_EQ(trace->GetMoveCheckMode(), VCharacterTraceRenderComponent::MOVECHECK_POSITION);
}

#ifdef QV_CALL_OUT_SWEEP
// Each component joining is a call out: a host that lets go of the character's equipment
// there (or removes the character) ends the walk over the equipment, which reads nothing of
// the equipment that went; the character keeps its own component.
TEST_F(EquipLook, AfterImagesOfAnEquipmentLetGoOfWhileTheyJoin) {
  for (const bool remove : {false, true}) {
    SCOPED_TRACE(remove ? "the character removed" : "the equipment let go of");
    TestMover* m = Knight();
    QV_SKIP_IF_GONE(!m || !m->HasEquip() || !m->GetEquip().GetEquipItem(0)->GetSubItem());  // taken as the knight was dressed
    m->GetEquip().GetEquipItem(0)->GetSubItem()->ShowEntity(0, 1);
    QV_SKIP_IF_GONE(m->IsDisposing() || !m->HasEquip());
    // The first joining is the character's own component, the second an entity of the equipment.
    const ActAtCallOutIn host("AddComponent", 2, [m, remove] { remove ? m->Remove() : m->FreeEquipItem(); });
    VCharacterTraceRenderComponent* trace = VQuenvarelSceneManager::GetInstance()->AddCharacterTraceRender(*m);
    EXPECT_TRUE(host.Acted());
    EXPECT_EQ(trace, m->GetComponentOfType<VCharacterTraceRenderComponent>());
    EXPECT_EQ(TracesOn(m), 1);
    EXPECT_EQ(m->HasEquip(), remove);
    if (!remove) m->Remove();
    Frames(1, 0.05f);
    EXPECT_EQ(Vision::Game.GetEntityCount(), 0);
  }
}
#endif

// An attached item without animation of its own leaves after-images when its
// parent moves, not when it moves alone (a swinging bone of a standing character).
TEST_F(EquipLook, AttachedItemTracesFollowItsParent) {
  VTestHandle<TestMover> m = Create();
  VTestHandle<CAttachItem> item = static_cast<CAttachItem*>(Vision::Game.CreateEntity("CAttachItem", hkvVec3(), "Sword.model"));
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->AttachToParent(m));
  ASSERT_EQ(item->GetAnimConfig(), nullptr);
  VTestHandle<VCharacterTraceRenderComponent> trace = new VCharacterTraceRenderComponent(0.1f, 1.0f, VColorRef(255, 0, 0, 255), VCharacterTraceRenderComponent::MOVECHECK_POSITION, 0);
  ASSERT_TRUE(item->AddComponent(trace));
  auto alive = [&] {
    int n = 0;
    for (int i = 0; i < trace->GetTraceCount(); ++i) n += trace->GetTrace(i).m_fLife > 0.0f ? 1 : 0;
    return n;
  };
  Frames(1, 0.2f);  // the parent at the origin is where the component started
  QV_SKIP_IF_TAKEN(m, item, trace);
  EXPECT_EQ(alive(), 0);
  for (int i = 0; i < 3; ++i) {
    item->SetPosition(item->GetPosition() + hkvVec3(0, 0, 10));
    Frames(1, 0.2f);
    QV_SKIP_IF_TAKEN(m, item, trace);
  }
  EXPECT_EQ(alive(), 0);
  m->SetPosition(m->GetPosition() + hkvVec3(50, 0, 0));
  Frames(1, 0.2f);
  QV_SKIP_IF_TAKEN(m, item, trace);
  EXPECT_EQ(alive(), 1);
  EXPECT_EQ(trace->GetTrace(0).m_Matrix.getTranslation(), item->GetPosition());  // the item's own matrix is stored
  // Without a parent the identity counts: it never moves.
  item->AttachToParent(nullptr);
  for (int i = 0; i < 3; ++i) {
    item->SetPosition(item->GetPosition() + hkvVec3(10, 0, 0));
    Frames(1, 0.5f);
    QV_SKIP_IF_TAKEN(m, item, trace);
  }
  EXPECT_EQ(alive(), 0);
}
