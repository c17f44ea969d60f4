// The equipment's texture swaps per surface kind: eyes, face decoration, socks,
// underwear, the second legwear over it and the names the costume's models carry; the
// transparent black auxiliary texture every generated part starts with.
#include <string>

#include "Characters/CEquipItem.h"
#include "Characters/CItem.h"
#include "MoverTestSupport.h"
#include "Plugin/CDebugLog.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisSurfaceTextureSet_cl.h"
#include "Support/DebugLogLevel.h"

namespace {
enum Kind { BASE, AUX };

// The file of a surface's base or auxiliary texture 0 in the entity's own set; "-" for
// no texture, "?" for no such surface or no set.
std::string TextureOf(VisBaseEntity_cl* e, const char* surface, Kind kind) {
  VisSurfaceTextureSet_cl* set = e ? e->GetCustomTextureSet() : nullptr;
  const int i = set ? e->GetMesh()->GetSurfaceIndexByName(surface) : -1;
  VisSurface_cl* s = set ? set->GetSurface(i) : nullptr;
  if (!s) return "?";
  VTextureObject* t = kind == BASE ? s->GetBaseTexture() : s->GetAuxiliaryTexture(0);
  if (kind == AUX && s->GetAuxiliaryTextureCount() == 0) return "?";
  return t ? t->GetFilename() : "-";
}

struct EquipmentTextures : MoverFixture {
  TestMover* m = nullptr;
  CEquipItem* equip = nullptr;
  void SetUp() override {
    MoverFixture::SetUp();
    m = Create();
    m->SetMeshData("Knight", nullptr, 0);
    equip = m->GetEquipPtr();
  }
  // Whether the host let go of the character's equipment at a call out (FreeEquipItem): the
  // test then ends its checks, and the helpers below answer null.
  // The character removed is on its way out: its items make no entity for it either.
  bool Unequipped() const { return !equip || m->GetEquipPtr() != equip || m->IsOnItsWayOut(); }
  // A part of the character made from the model, in slot (or base part) item.
  CItem* Dress(CItem* item, unsigned char type, uint32_t id, const char* model, const char* subModel = nullptr) {
    if (!item || Unequipped()) return nullptr;
    item->SetType(type);
    item->SetID(id);
    item->SetModelPath(model);
    EXPECT_EQ(item->GenerateRenderingEntity(m), 1) << model;
    if (Unequipped()) return nullptr;
    if (subModel) item->GenerateSubItem(subModel, "", *m, -1);
    return Unequipped() ? nullptr : item;
  }
  CItem* Slot(unsigned char s) { return Unequipped() ? nullptr : equip->GetEquipItem(s); }
  CItem* Base(unsigned char n) { return Unequipped() ? nullptr : equip->GetBaseEquipItem(n); }
  // The whole dress: face with a second model, costume, pants, shoes and the base pants and shoes.
  void DressAll() {
    Dress(Base(2), 13, 2, "Face", "Face");
    Dress(Slot(8), 8, 80, "Costume");
    Dress(Slot(15), 15, 150, "Pants");
    Dress(Slot(11), 11, 110, "Shoes");
    Dress(Base(6), 15, 6, "Pants");
    Dress(Base(5), 11, 5, "Shoes");
  }
};
}  // namespace

TEST_F(EquipmentTextures, GeneratedPartsStartWithTheTransparentBlackAuxiliaryTexture) {
  QV_SKIP_IF_GONE(Unequipped());  // the host may let go of the equipment as the character is set up
  EXPECT_EQ(equip->GetSocksTextureName(), "Textures\\AlphaBlack.dds");
  ASSERT_NE(equip->GetSocksTexture(), nullptr);
  CItem* costume = Dress(Slot(8), 8, 80, "Costume");
  QV_SKIP_IF_GONE(Unequipped());
  VisBaseEntity_cl* e = costume->GetEntity();
  QV_SKIP_IF_GONE(Unequipped());
  // A set of its own, copied from the model: the base textures stay.
  ASSERT_NE(e->GetCustomTextureSet(), nullptr);
  EXPECT_EQ(TextureOf(e, "MT_TOP", BASE), "Textures\\Top01.dds");
  for (const char* s : {"MT_TOP", "MT_UNDER", "MT_SOCK", "MT_AGE"}) {
    EXPECT_EQ(TextureOf(e, s, AUX), "Textures\\AlphaBlack.dds") << s;
    EXPECT_EQ(e->GetCustomTextureSet()->GetSurface(e->GetMesh()->GetSurfaceIndexByName(s))->GetAuxiliaryTexture(0),
              equip->GetSocksTexture());  // one texture object per name
  }
  // The model's own surfaces are not touched.
  EXPECT_EQ(e->GetMesh()->GetSurface(0)->GetAuxiliaryTextureCount(), 0);
}

TEST_F(EquipmentTextures, EyesAndFaceDecoration) {
  QV_SKIP_IF_GONE(Unequipped());  // the host may let go of the equipment as the character is set up
  DressAll();
  QV_SKIP_IF_GONE(Unequipped());
  VisBaseEntity_cl* face = Base(2)->GetEntity();
  QV_SKIP_IF_GONE(Unequipped());
  VisBaseEntity_cl* face2 = Base(2)->GetSecondEntity();
  QV_SKIP_IF_GONE(Unequipped());
  equip->ChangeEyeTexture("Textures\\Eye02.dds");
  QV_SKIP_IF_GONE(Unequipped());
  EXPECT_EQ(equip->GetEyeTextureName(), "Textures\\Eye02.dds");
  EXPECT_EQ(TextureOf(face, "MT_EYE", BASE), "Textures\\Eye02.dds");
  EXPECT_EQ(TextureOf(face2, "MT_EYE", BASE), "Textures\\Eye01.dds");  // the face's own entity only
  // A name that does not load gives no texture, applied as such.
  equip->ChangeEyeTexture("Textures\\Missing.dds");
  QV_SKIP_IF_GONE(Unequipped());
  EXPECT_EQ(TextureOf(face, "MT_EYE", BASE), "-");

  equip->ChangeFaceDeco("Textures\\Deco01.dds");
  QV_SKIP_IF_GONE(Unequipped());
  EXPECT_EQ(equip->GetFaceDecoTextureName(), "Textures\\Deco01.dds");
  ASSERT_NE(equip->GetFaceDecoTexture(), nullptr);
  for (VisBaseEntity_cl* e : {face, face2})
    for (const char* s : {"MT_FACE", "MT_EYE"}) EXPECT_EQ(TextureOf(e, s, AUX), "Textures\\Deco01.dds") << s;
  // Not on other parts, and nothing without a present face.
  EXPECT_EQ(TextureOf(Slot(8)->GetEntity(), "MT_TOP", AUX), "Textures\\AlphaBlack.dds");
  Base(2)->SetID(CItem::INVALID_ID);
  equip->ChangeFaceDeco("");
  QV_SKIP_IF_GONE(Unequipped());
  EXPECT_EQ(equip->GetFaceDecoTexture(), nullptr);
  EXPECT_EQ(TextureOf(face, "MT_FACE", AUX), "Textures\\Deco01.dds");
}

TEST_F(EquipmentTextures, SocksGoOnTheSockAndLegSurfacesOfEveryLegPart) {
  QV_SKIP_IF_GONE(Unequipped());  // the host may let go of the equipment as the character is set up
  DressAll();
  QV_SKIP_IF_GONE(Unequipped());
  const hkvVec4 shadow(0.1f, 0.2f, 0.3f, 1), rim(0, 1, 0, 1);
  QV_SKIP_IF_GONE(Unequipped());
  equip->ChangeSocks("Textures\\Sock01.dds", shadow, rim);
  QV_SKIP_IF_GONE(Unequipped());
  EXPECT_EQ(equip->GetSocksTextureName(), "Textures\\Sock01.dds");
  EXPECT_TRUE(equip->GetSocksShadowColor() == shadow);
  // Without a present body base part the rim light stays.
  EXPECT_TRUE(equip->GetRimLightColor2() == hkvVec4(1, 1, 1, 1));
  struct Row {
    CItem* item;
    const char* surface;
    const char* texture;
  } rows[] = {
      {Slot(8), "MT_SOCK", "Textures\\Sock01.dds"},  {Slot(8), "MT_AGE", "Textures\\Sock01.dds"},
      {Slot(15), "MT_SOCK", "Textures\\Sock01.dds"}, {Slot(15), "MT_AGE", "Textures\\Sock01.dds"},
      {Slot(11), "MT_SOCK", "Textures\\Sock01.dds"}, {Slot(11), "MT_AGE", "Textures\\AlphaBlack.dds"},
      {Base(6), "MT_SOCK", "Textures\\Sock01.dds"},  {Base(6), "MT_AGE", "Textures\\AlphaBlack.dds"},
      {Base(5), "MT_SOCK", "Textures\\Sock01.dds"},  {Slot(8), "MT_TOP", "Textures\\AlphaBlack.dds"},
  };
  QV_SKIP_IF_GONE(Unequipped());
  for (const Row& r : rows) EXPECT_EQ(TextureOf(r.item->GetEntity(), r.surface, AUX), r.texture) << r.item->GetID() << r.surface;
  QV_SKIP_IF_GONE(Unequipped());
  // A slot with a placeholder identifier is not equipped and keeps its socks.
  Slot(11)->SetHasFakeID(true);
  equip->ChangeSocks("", shadow, rim);
  QV_SKIP_IF_GONE(Unequipped());
  EXPECT_EQ(equip->GetSocksTexture(), nullptr);
  EXPECT_EQ(TextureOf(Slot(8)->GetEntity(), "MT_SOCK", AUX), "-");
  EXPECT_EQ(TextureOf(Slot(11)->GetEntity(), "MT_SOCK", AUX), "Textures\\Sock01.dds");
  // A present body base part takes the rim light colour.
  Dress(Base(3), 8, 3, "Costume");
  QV_SKIP_IF_GONE(Unequipped());
  equip->ChangeSocks("Textures\\Sock01.dds", shadow, rim);
  QV_SKIP_IF_GONE(Unequipped());
  EXPECT_TRUE(equip->GetRimLightColor2() == rim);
  EXPECT_EQ(TextureOf(Base(3)->GetEntity(), "MT_SOCK", AUX), "Textures\\Sock01.dds");
}

TEST_F(EquipmentTextures, UnderwearTakesTheCostumesNamesAndTheLegwearCoversIt) {
  QV_SKIP_IF_GONE(Unequipped());  // the host may let go of the equipment as the character is set up
  // Nothing known and nothing equipped: the empty name, nothing applied.
  equip->ChangeUnderwear("", true);
  QV_SKIP_IF_GONE(Unequipped());
  EXPECT_EQ(equip->GetLowerUnderwearTextureName(), "");
  EXPECT_EQ(equip->GetLowerUnderwearTexture(), nullptr);

  DressAll();
  QV_SKIP_IF_GONE(Unequipped());
  // The lower name comes from the pants first.
  equip->ChangeUnderwear("", true);
  QV_SKIP_IF_GONE(Unequipped());
  EXPECT_EQ(equip->GetOriginLowerUnderwearTextureName(), "Textures\\PantsUnder.dds");
  for (CItem* i : {Base(6), Slot(15), Slot(8)}) EXPECT_EQ(TextureOf(i->GetEntity(), "MT_UNDER", BASE), "Textures\\PantsUnder.dds");
  QV_SKIP_IF_GONE(Unequipped());
  equip->ChangeUnderwear("Textures\\Under02.dds", true);
  QV_SKIP_IF_GONE(Unequipped());
  EXPECT_EQ(TextureOf(Slot(8)->GetEntity(), "MT_UNDER", BASE), "Textures\\Under02.dds");

  // The second legwear covers the underwear; underwear changes wait under it.
  equip->ChangeSocksEtc("Textures\\Legwear01.dds");
  QV_SKIP_IF_GONE(Unequipped());
  EXPECT_EQ(equip->GetLowerUnderwearTexture(), equip->GetSocksEtcTexture());
  for (CItem* i : {Base(6), Slot(15), Slot(8)}) EXPECT_EQ(TextureOf(i->GetEntity(), "MT_UNDER", BASE), "Textures\\Legwear01.dds");
  QV_SKIP_IF_GONE(Unequipped());
  equip->ChangeUnderwear("Textures\\Under01.dds", true);
  QV_SKIP_IF_GONE(Unequipped());
  EXPECT_EQ(equip->GetLowerUnderwearTextureName(), "Textures\\Under01.dds");
  EXPECT_EQ(TextureOf(Slot(15)->GetEntity(), "MT_UNDER", BASE), "Textures\\Legwear01.dds");
  // The same legwear again changes nothing; taken off, the underwear shows again.
  equip->ChangeSocksEtc("Textures\\Legwear01.dds");
  QV_SKIP_IF_GONE(Unequipped());
  equip->ChangeSocksEtc("0");
  QV_SKIP_IF_GONE(Unequipped());
  EXPECT_EQ(equip->GetSocksEtcTexture(), nullptr);
  EXPECT_NE(equip->GetLowerUnderwearTexture(), nullptr);
  for (CItem* i : {Base(6), Slot(15), Slot(8)}) EXPECT_EQ(TextureOf(i->GetEntity(), "MT_UNDER", BASE), "Textures\\Under01.dds");
  QV_SKIP_IF_GONE(Unequipped());

  // The upper underwear comes from the costume's top.
  equip->ChangeUnderwear(nullptr, false);
  QV_SKIP_IF_GONE(Unequipped());
  EXPECT_EQ(equip->GetOriginUpperUnderwearTextureName(), "Textures\\Top01.dds");
  EXPECT_EQ(equip->GetUpperUnderwearTextureName(), "Textures\\Top01.dds");
  equip->ChangeUnderwear("Textures\\Top02.dds", false);
  QV_SKIP_IF_GONE(Unequipped());
  EXPECT_EQ(TextureOf(Slot(8)->GetEntity(), "MT_TOP", BASE), "Textures\\Top02.dds");
  EXPECT_EQ(TextureOf(Slot(15)->GetEntity(), "MT_TOP", BASE), "?");
}

TEST_F(EquipmentTextures, LowerUnderwearFallsBackToTheCostumeAndItsSecondModel) {
  QV_SKIP_IF_GONE(Unequipped());  // the host may let go of the equipment as the character is set up
  Dress(Slot(8), 8, 80, "Shoes", "Costume");  // no "MT_UNDER" of its own; its second model has one
  QV_SKIP_IF_GONE(Unequipped());
  equip->ChangeUnderwear("", true);
  QV_SKIP_IF_GONE(Unequipped());
  EXPECT_EQ(equip->GetOriginLowerUnderwearTextureName(), "Textures\\Under01.dds");
  EXPECT_EQ(TextureOf(Slot(8)->GetSecondEntity(), "MT_UNDER", BASE), "Textures\\Under01.dds");
}

TEST_F(EquipmentTextures, RefreshingTheOriginNamesLogsThemAndDressesTheTopWithoutUnderwear) {
  QV_SKIP_IF_GONE(Unequipped());  // the host may let go of the equipment as the character is set up
  DebugLogLevelScope logLevel(2);
  ClearLog();
  QV_SKIP_IF_GONE(Unequipped());
  Dress(Slot(15), 15, 150, "Pants");
  QV_SKIP_IF_GONE(Unequipped());
  Dress(Slot(8), 8, 80, "Costume");
  QV_SKIP_IF_GONE(Unequipped());
  equip->RefreshOriginUnderwearTexture();
  QV_SKIP_IF_GONE(Unequipped());
  EXPECT_TRUE(LogContains("Under Texture : Textures\\PantsUnder.dds"));
  EXPECT_TRUE(LogContains("Upper Texture : Textures\\Top01.dds"));
  EXPECT_EQ(equip->GetOriginUpperUnderwearTextureName(), "Textures\\Top01.dds");
  // No underwear item: the upper underwear takes the lower name.
  EXPECT_EQ(equip->GetUpperUnderwearTextureName(), "Textures\\PantsUnder.dds");
  EXPECT_NE(equip->GetUpperUnderwearTexture(), nullptr);
  // With an underwear item it keeps its own.
  equip->ChangeUnderwear("Textures\\Top02.dds", false);
  QV_SKIP_IF_GONE(Unequipped());
  Slot(7)->SetID(70);
  equip->RefreshOriginUnderwearTexture();
  QV_SKIP_IF_GONE(Unequipped());
  EXPECT_EQ(equip->GetUpperUnderwearTextureName(), "Textures\\Top02.dds");
}

TEST_F(EquipmentTextures, DeletingTheEquipmentReleasesItsTextures) {
  QV_SKIP_IF_GONE(Unequipped());  // the host may let go of the equipment as the character is set up
  DressAll();
  QV_SKIP_IF_GONE(Unequipped());
  equip->ChangeFaceDeco("Textures\\Deco01.dds");
  QV_SKIP_IF_GONE(Unequipped());
  equip->ChangeSocksEtc("Textures\\Legwear01.dds");
  QV_SKIP_IF_GONE(Unequipped());
  equip->ChangeUnderwear("Textures\\Under02.dds", true);
  QV_SKIP_IF_GONE(Unequipped());
  equip->ChangeUnderwear("Textures\\Top02.dds", false);
  QV_SKIP_IF_GONE(Unequipped());
  // Held by the test too (a reference of its own, counted below): the texture manager's
  // purge at a call out would let go of a texture only the manager holds.
  const VTestHandle<VTextureObject> deco = equip->GetFaceDecoTexture();
  ASSERT_NE(deco.Get(), nullptr);
  QV_SKIP_IF_GONE(Unequipped());
  equip->DeleteAllEquipItem();
  QV_SKIP_IF_GONE(Unequipped());
  EXPECT_EQ(equip->GetFaceDecoTexture(), nullptr);
  EXPECT_EQ(equip->GetSocksTexture(), nullptr);
  EXPECT_EQ(equip->GetSocksEtcTexture(), nullptr);
  EXPECT_EQ(equip->GetLowerUnderwearTexture(), nullptr);
  EXPECT_EQ(equip->GetUpperUnderwearTexture(), nullptr);
  EXPECT_EQ(Slot(8)->GetEntity(), nullptr);
  // The texture manager and the two surfaces of each of the face's two entities still hold
  // the decoration; once the character is gone only the manager does.
  EXPECT_EQ(deco->GetRefCount(), 5 + 1);
  m->Remove();
  Frames(1, 0.05f);
  EXPECT_EQ(deco->GetRefCount(), 1 + 1);
}
