/*
 * Exercises cut scene clips through the factory, comma-separated records, XML output and cloning.
 * A clip is made for a type number, filled by ImportString and read back through its getters or as
 * XML text. The record table and kKindAttributes are both looked up by type number, so a kind's
 * record and its expected attributes must change together. In each test the CutScene is declared
 * ahead of the clips that point to it, so it is destroyed after them.
 */
#include <gtest/gtest.h>

#include <tinyxml.h>

#include <cmath>
#include <memory>
#include <string>

#include "CutScene/Clips/CutSceneClip_ChangeLabel.h"
#include "CutScene/Clips/CutSceneClip_FadeIn.h"
#include "CutScene/Clips/CutSceneClip_FlashController.h"
#include "CutScene/Clips/CutSceneClip_Movie.h"
#include "CutScene/Clips/CutSceneClip_MyPlayerAction.h"
#include "CutScene/Clips/CutSceneClip_PlayActor.h"
#include "CutScene/Clips/CutSceneClip_Sound.h"
#include "CutScene/CutSceneTestSupport.h"
#include "CutScene/KindRecords.h"

namespace {
// The kind attributes each full record gives, in the order the XML writer puts them.
const char* const kKindAttributes[21] = {
    R"(EffectName="fx\spark.xml" TargetName="Boss" TargetAttachBoneName="Bip01 Head" OwnerAttachBoneName="Bip01 Hand" Offset="1.0,2.0,3.0")",
    R"(Path="Sounds\hit.wav" TargetName="Door" Offset="4.0,5.0,6.0")",
    R"(ObjectName="Actor01" AnimationName="Walk" Loop="true")",
    R"(Time="2.5" Color="30,20,10,40")",
    R"(Visible="true")",
    R"(ObjectKey="Sign01" TexturePath="Textures\sign_b.dds")",
    R"(EnableBGM="true")",
    R"(EntityName="Crate")",
    R"(EntityName="Gate" Visible="true")",
    R"(PrefabName="Prefabs\ship.vprefab" TargetName="Dock" Offset="7.0,8.0,9.0")",
    R"(Visible="true")",
    R"(EntityName="Statue" Enable="true")",
    R"(EntityName="Statue" Orientation="90.0,45.0,-30.0")",
    R"(FlashFuncName="ShowTitle" Param1="a" Param2="b" Param3="c" Param4="d")",
    R"(Visible="true" AnimationName="Bow" TargetName="Altar" Offset="1.0,2.0,3.0" Rotation="180.0" NameTitleVisible="true")",
    R"(Time="1.5" Color="30,20,10,40" KeepState="true")",
    R"(Time="0.5" Color="70,60,50,80" KeepState="true")",
    R"(LightName="Torch" Visible="true")",
    R"(Visible="true" AnimationName="Rise" TargetName="Boss" Offset="4.0,5.0,6.0" Rotation="90.0")",
    R"(Color="30,20,10,255")",
    R"(Letterbox="true" FileName="Movies\intro.avi")"};

// The clip's element as text.
std::string ClipXml(CutSceneClip* c) {
  // XMLFileSave puts the clip's settings on this element as attributes. Nothing is added below it,
  // so the printed text closes with " />", which the record test relies on.
  TiXmlElement e("Clip");
  c->XMLFileSave(&e);
  TiXmlPrinter p;
  // Stream printing drops indentation and line breaks, so the text can be searched and compared as
  // a single line.
  p.SetStreamPrinting();
  e.Accept(&p);
  return p.CStr();
}

// The caller owns the clip; it joins no group of the scene. A type the factory refuses gives null.
// Leaving out the record keeps the clip as created, whereas an empty record would be imported and
// reset its fields.
std::unique_ptr<CutSceneClip> Make(int type, CutScene* cs, const char* record = nullptr) {
  std::unique_ptr<CutSceneClip> c(CutSceneClip::CreateClip(type, cs));
  if (c && record) c->ImportString(record);
  return c;
}
}  // namespace

// Takes every type number to its name and back, then through the factory. GetType is a number that
// a later import can change, while GetKind stays with what the factory made; on a new clip the two
// agree.
TEST(CutSceneClipKinds, NameTableAndFactoryAgree) {
  CutScene cs;
  for (int type = 0; type < CutSceneClip::ClipType_Count; ++type) {
    const char* name = CutSceneClip::GetClipTypeToString(type);
    EXPECT_EQ(CutSceneClip::GetStringToClipType(name), type) << name;
    std::unique_ptr<CutSceneClip> c = Make(type, &cs);
    ASSERT_TRUE(c) << type;
    EXPECT_EQ(c->GetType(), type);
    EXPECT_EQ(c->GetKind(), type);
    EXPECT_EQ(c->GetCutScene(), &cs);
  }
  // The lookup is by exact case: "fadein" is unknown while "FadeIn" is 15. Unknown, empty and null
  // names all give -1, which the factory refuses in turn.
  EXPECT_EQ(CutSceneClip::GetStringToClipType("fadein"), -1);
  EXPECT_EQ(CutSceneClip::GetStringToClipType("FadeIn"), 15);
  EXPECT_EQ(CutSceneClip::GetStringToClipType(""), -1);
  EXPECT_EQ(CutSceneClip::GetStringToClipType(nullptr), -1);
  EXPECT_STREQ(CutSceneClip::GetClipTypeToString(CutSceneClip::Movie), "Movie");
  // 21 is the first number past the last kind, so this covers both edges of the range as well as a
  // value far outside it.
  for (int bad : {-1, 21, 1000}) EXPECT_EQ(CutSceneClip::CreateClip(bad, &cs), nullptr);
  CutSceneClip base(&cs);
  EXPECT_EQ(base.GetType(), 21);  // the base is of no kind
  // Clone can return null, so code that copies a clip through a base pointer has to check the
  // result.
  EXPECT_EQ(base.Clone(), nullptr);
}

// Fields count from 0 and each ends at its comma. In ",,x," field 1 lies between the first two
// commas and is empty, and field 2 is "x". An index that is negative or past the end gives an
// empty text too, so callers cannot tell a missing field from an empty one.
TEST(CutSceneClipRecords, FieldsAreTheTextsBetweenCommas) {
  struct Case {
    const char* record;
    int n;
    const char* field;
  } cases[] = {
      {"0,3,Sound,Door,1.5,2.5,", 4, "1.5"},
      {"0,3,Sound,Door,1.5,2.5,", 5, "2.5"},
      {"0,3,Sound,Door,1.5,2.5,", 6, ""},
      {"0,3,Sound,Door,1.5,2.5", 5, ""},  // not followed by a comma: no field
      {"0,3,Sound,Door,1.5,2.5", 4, "1.5"},
      {" a , b ,", 0, " a "},  // taken as they are
      {",,x,", 1, ""},
      {",,x,", 2, "x"},
      {"", 0, ""},
      {"abc", 0, ""},
      {"a,b,", -1, ""},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(CutScene::ImportString(c.record, c.n).AsChar(), c.field) << c.record << " #" << c.n;
    // The clip's own reader has to split a record exactly as the scene's does.
    EXPECT_STREQ(CutSceneClip::GetClipImport(c.record, c.n).AsChar(), c.field);
  }
  EXPECT_STREQ(CutScene::ImportString(nullptr, 0).AsChar(), "");
}

TEST(CutSceneClipRecords, CommonFieldsAndTheKindName) {
  CutScene cs;
  std::unique_ptr<CutSceneClip> c = Make(CutSceneClip::Sound, &cs, "2,7,Sound,Door open,1.25,3.5,x,y,z,w,");
  // Fields 0 to 5 are layer, id, kind name, name, start and end. The texts in 6 to 9 have no
  // effect on the values checked here.
  EXPECT_EQ(c->GetLayer(), 2);
  EXPECT_EQ(c->GetId(), 7);
  EXPECT_EQ(c->GetType(), CutSceneClip::Sound);
  EXPECT_STREQ(c->GetName(), "Door open");
  EXPECT_FLOAT_EQ(c->GetStartTime(), 1.25f);
  EXPECT_FLOAT_EQ(c->GetEndTime(), 3.5f);
  // An unknown kind name changes only the type number; the clip stays a sound clip.
  c->ImportString("1,1,sound,N,0,0,");
  EXPECT_EQ(c->GetType(), -1);
  EXPECT_EQ(c->GetKind(), CutSceneClip::Sound);
  // Numbers follow the C run-time's rules: the leading number, 0 without one.
  c->ImportString("12abc,-3,Sound,,2.5e1x,junk,");
  // "12abc" stops at the letter and gives 12; "2.5e1x" is 2.5 times 10, so 25; "junk" has no
  // leading number and gives 0.
  EXPECT_EQ(c->GetLayer(), 12);
  EXPECT_EQ(c->GetId(), -3);
  EXPECT_FLOAT_EQ(c->GetStartTime(), 25.0f);
  EXPECT_FLOAT_EQ(c->GetEndTime(), 0.0f);
  // Missing fields read as empty: 0 and empty texts.
  c->ImportString("");
  // An import overwrites rather than merges: the 12 set just before is gone, not kept as a
  // default.
  EXPECT_EQ(c->GetLayer(), 0);
  EXPECT_STREQ(c->GetName(), "");
  // Numbers that are not finite are refused; the times keep their values.
  c->ImportString("0,0,Sound,N,4,5,");
  c->ImportString("0,0,Sound,N,nan,1e999,");
  // "nan" is not a number and 1e999 overflows to infinity, so 4 and 5 survive. Compare "junk"
  // above, which did set the end time to 0.
  EXPECT_FLOAT_EQ(c->GetStartTime(), 4.0f);
  EXPECT_FLOAT_EQ(c->GetEndTime(), 5.0f);
  // The setter refuses such values itself, so the rule does not depend on the time coming from a
  // record.
  c->SetStartTime(NAN);
  EXPECT_FLOAT_EQ(c->GetStartTime(), 4.0f);
}

TEST(CutSceneClipRecords, EveryKindTakesItsFieldsFromField10On) {
  CutScene cs;
  for (const KindRecord& k : kKindRecords) {
    std::unique_ptr<CutSceneClip> c = Make(k.type, &cs, k.record);
    const std::string xml = ClipXml(c.get());
    // Tying the attributes to Screen in front and the closing " />" behind makes an extra, missing
    // or reordered attribute fail the search. Screen is all zeros because the record does not set
    // it.
    const std::string expected = std::string("Screen=\"0,0,0,0\" ") + kKindAttributes[k.type] + " />";
    EXPECT_NE(xml.find(expected), std::string::npos) << k.record << "\n" << xml;
    EXPECT_EQ(c->GetType(), k.type);
  }
}

TEST(CutSceneClipRecords, FlagsAndColoursOfTheRecord) {
  CutScene cs;
  auto actor = Make(CutSceneClip::PlayActor, &cs, "0,0,PlayActor,A,0,1,,,,,Obj,Anim,true,");
  EXPECT_FALSE(static_cast<CutSceneClip_PlayActor*>(actor.get())->IsLoop());  // only "True" is true
  actor->ImportString("0,0,PlayActor,A,0,1,,,,,Obj,Anim,True,");
  EXPECT_TRUE(static_cast<CutSceneClip_PlayActor*>(actor.get())->IsLoop());

  // One record, two notations: visibility in field 10 is the text True or False, while the name
  // title in field 17 is a number. Swapping the notations would silently turn the title off.
  auto me = Make(CutSceneClip::MyPlayerAction, &cs, "0,0,MyPlayerAction,M,0,1,,,,,True,a,t,0,0,0,0,1,");
  auto* action = static_cast<CutSceneClip_MyPlayerAction*>(me.get());
  EXPECT_EQ(action->IsNameTitleVisible(), 1.0f);  // a number that is not 0
  EXPECT_EQ(action->IsVisible(), 1.0f);
  me->ImportString("0,0,MyPlayerAction,M,0,1,,,,,False,a,t,0,0,0,0,True,");
  EXPECT_EQ(action->IsNameTitleVisible(), 0.0f);  // the text True is no number
  EXPECT_EQ(action->IsVisible(), 0.0f);

  // Fields 11 to 14 hold 10, 20, 30, 40. The first goes to b and the third to r, so the record
  // runs blue, green, red, alpha.
  auto in = Make(CutSceneClip::FadeIn, &cs, "0,0,FadeIn,F,0,1,,,,,1.0,10,20,30,40,True,");
  const VColorRef color = static_cast<CutSceneClip_FadeIn*>(in.get())->GetColor();
  EXPECT_EQ(color.r, 30);  // the record gives bytes 3, 2, 1 and alpha
  EXPECT_EQ(color.g, 20);
  EXPECT_EQ(color.b, 10);
  EXPECT_EQ(color.a, 40);
  EXPECT_TRUE(static_cast<CutSceneClip_FadeIn*>(in.get())->GeKeepState());
}

TEST(CutSceneClipClone, EveryKindCopiesAllItsSettings) {
  CutScene cs;
  for (const KindRecord& k : kKindRecords) {
    std::unique_ptr<CutSceneClip> c = Make(k.type, &cs, k.record);
    // Layer, id and screen are set after the import, so the copy must take them from the clip
    // itself. With the screen left at zeros, a clone that forgot it would still match.
    c->SetLayer(3);
    c->SetId(4);
    c->SetScreen(tagRECT{1, 2, 30, 40});
    std::unique_ptr<CutSceneClip> copy(c->Clone());
    ASSERT_TRUE(copy) << k.type;
    EXPECT_EQ(copy->GetKind(), k.type);
    EXPECT_EQ(copy->GetLayer(), 3);
    EXPECT_EQ(copy->GetId(), 4);
    EXPECT_EQ(copy->GetCutScene(), &cs);
    // A sound's, a Flash call's and a movie's copy are given their own sound, function and
    // movie: the path, function name and file name stay empty; everything else is copied.
    if (k.type == CutSceneClip::Sound) {
      // The path is checked to be empty and then filled in by hand, so that the XML comparison
      // below can still cover all the other settings.
      EXPECT_STREQ(static_cast<CutSceneClip_Sound*>(copy.get())->GetPath(), "");
      static_cast<CutSceneClip_Sound*>(copy.get())->SetPath(static_cast<CutSceneClip_Sound*>(c.get())->GetPath());
    } else if (k.type == CutSceneClip::FlashController) {
      auto* flash = static_cast<CutSceneClip_FlashController*>(copy.get());
      EXPECT_STREQ(flash->GetFlashFuncName(), "");
      flash->SetFlashFuncName(static_cast<CutSceneClip_FlashController*>(c.get())->GetFlashFuncName());
    } else if (k.type == CutSceneClip::Movie) {
      auto* movie = static_cast<CutSceneClip_Movie*>(copy.get());
      EXPECT_STREQ(movie->GetFileName(), "");
      movie->SetFileName(static_cast<CutSceneClip_Movie*>(c.get())->GetFileName());
    }
    EXPECT_EQ(ClipXml(copy.get()), ClipXml(c.get())) << k.record;
  }
  // The label's saved texture is state of the scene, not a setting.
  auto label = Make(CutSceneClip::ChangeLabel, &cs, kKindRecords[5].record);
  // Set by hand here, since no record field supplies it; the clone must start without it.
  static_cast<CutSceneClip_ChangeLabel*>(label.get())->SetSavedTextureName("old.dds");
  std::unique_ptr<CutSceneClip> copy(label->Clone());
  EXPECT_STREQ(static_cast<CutSceneClip_ChangeLabel*>(copy.get())->GetSavedTextureName(), "");
}

// CopyTo works between different kinds and carries the type number along. Afterwards b reports
// Sound as its type but is still a fade-in, so a cast to a concrete clip class must go by GetKind,
// not GetType.
TEST(CutSceneClipClone, CopyToTakesTheCommonFields) {
  CutScene cs;
  auto a = Make(CutSceneClip::Sound, &cs, "1,2,Sound,A,1,2,,,,,p,t,0,0,0,");
  a->SetScreen(tagRECT{5, 6, 7, 8});
  auto b = Make(CutSceneClip::FadeIn, &cs);
  a->CopyTo(b.get());
  EXPECT_EQ(b->GetLayer(), 1);
  EXPECT_EQ(b->GetId(), 2);
  EXPECT_EQ(b->GetType(), CutSceneClip::Sound);
  EXPECT_EQ(b->GetKind(), CutSceneClip::FadeIn);
  EXPECT_STREQ(b->GetName(), "A");
  EXPECT_EQ(b->GetScreen().right, 7);
}
