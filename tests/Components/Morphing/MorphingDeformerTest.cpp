/*
 * Exercises the morphing deformer component on entities made from test models. Each fixture test
 * creates an entity and attaches a component, which either builds its own animation config while
 * joining or, with UseGameTable set, waits for one through SetAnimConfig. Targets and weights are
 * then driven through the variable list by name or through direct calls, and read back from the
 * deformer. The last test needs no entity: it checks which owners are accepted and how whole and
 * shortened archives load.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Base/VArchive.h"
#include "Base/VisVariableList_cl.h"
#include "Components/Morphing/VMorphingDeformerComponent.h"
#include "Components/Morphing/VMorphingDeformer_ComponentManager.h"
#include "Plugin/CDebugLog.h"
#include "Support/EngineOnTestData.h"
#include "Support/TestHandle.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Animation/VisAnimSequenceSet_cl.h"
#include "Vision/Animation/VisMorphingDeformer_cl.h"
#include "Vision/VisApiEditor.h"
#include "Vision/VisBaseEntity_cl.h"
#include "Vision/Vision.h"
#include "Support/DebugLogLevel.h"

namespace {
struct MorphingFixture : EngineOnTestData {
  DebugLogLevelScope m_LogLevel;
  void SetUp() override {
    EngineOnTestData::SetUp();
    m_LogLevel.Set(2);
  }
  VisBaseEntity_cl* Entity(const char* model) { return Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(), model); }
  // Answered taken when the host took it off as it joined.
  VTestHandle<VMorphingDeformerComponent> Attach(VisBaseEntity_cl* e, bool useGameTable = false) {
    const VSmartPtr<VMorphingDeformerComponent> c = new VMorphingDeformerComponent();  // held while it joins
    // Set before AddComponent, because the component decides while joining whether to build a
    // config of its own.
    c->UseGameTable = useGameTable ? TRUE : FALSE;
    // EXPECT rather than ASSERT: a fatal gtest assertion returns without a value, which this
    // function's return type does not allow.
    EXPECT_TRUE(e->AddComponent(c));
    return c.GetPtr();
  }
  static VVariableAttributeInfo Attributes(VMorphingDeformerComponent* c, const char* name) {
    VVariableAttributeInfo info;
    // The attributes are worked out from the component's current state at each call, so a test can
    // change a field and simply ask again.
    c->GetVariableAttributes(VisVariableList_cl::GetListOfType(c->GetTypeId())->Find(name), info);
    return info;
  }
  static std::string TargetName(VMorphingDeformerComponent* c) {
    // A missing deformer and a missing target both end as an empty name, so a failed lookup shows
    // up as a mismatch instead of a null dereference.
    VisAnimSequence_cl* s = c->GetMorphingDeformer() ? c->GetMorphingDeformer()->GetMorphTarget(c->GetMorphTargetIndex()) : nullptr;
    return s ? s->GetName() : "";
  }
};
}  // namespace

// A model with vertex sequences gets a skeletal config with a morphing deformer;
// choosing a target by name replaces the one before; the weight follows the variable.
TEST_F(MorphingFixture, SetUpTargetsAndWeights) {
  VisBaseEntity_cl* e = Entity("look\\Prop.model");
  VMorphingDeformerComponent* c = Attach(e);
  EXPECT_EQ(c->HasMorphingAnimation(), 1);
  ASSERT_NE(c->GetCreatedConfig(), nullptr);
  EXPECT_EQ(e->GetAnimConfig(), c->GetCreatedConfig());
  EXPECT_NE(c->GetSkeletalResult(), nullptr);
  ASSERT_NE(c->GetMorphingDeformer(), nullptr);
  EXPECT_EQ(c->GetMorphTargetIndex(), -1);

  // Setting the variable by name also makes the component look up the target, so the result can be
  // read at once, without running a frame.
  ASSERT_TRUE(VisVariableList_cl::SetObjectVariable(c, "VertexAnimationName", "Smile"));
  EXPECT_EQ(TargetName(c), "Smile");
  ASSERT_TRUE(VisVariableList_cl::SetObjectVariable(c, "VertexAnimationName", "Frown"));
  EXPECT_EQ(TargetName(c), "Frown");
  EXPECT_EQ(c->GetMorphingDeformer()->GetMorphTargetCount(), 1);  // the old target went
  ASSERT_TRUE(VisVariableList_cl::SetObjectVariable(c, "ChoiceMorphingWeight", "0.25"));
  EXPECT_FLOAT_EQ(c->GetMorphingDeformer()->GetMorphTargetWeight(c->GetMorphTargetIndex()), 0.25f);
  // A name that is no vertex sequence of the set (a skeletal one, or unknown) keeps the target.
  for (const char* name : {"Open", "Nothing"}) {
    // The assignment itself still succeeds; only the lookup behind it finds nothing, and so the
    // former target stays.
    ASSERT_TRUE(VisVariableList_cl::SetObjectVariable(c, "VertexAnimationName", name));
    EXPECT_EQ(TargetName(c), "Frown") << name;
  }
  // Editor attributes: the set index is hidden with one set; everything editable.
  EXPECT_TRUE(Attributes(c, "ChoiceSequenceSet").m_bHidden);
  EXPECT_FALSE(Attributes(c, "VertexAnimationName").m_bReadOnly);
  EXPECT_FALSE(Attributes(c, "ChoiceMorphingWeight").m_bReadOnly);
  // The drop-down lists every vertex sequence of every set.
  VStrList list;
  // The first parameter names the wanted list and the second carries the address of the list to
  // fill. A name the component does not serve, such as "Animation" below, leaves the list empty.
  c->MessageFunction(VIS_MSG_EDITOR_GETSTANDARDVALUES, (intptr_t) "VertexAnim", (intptr_t)&list);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_STREQ(list[0], "Wobble");
  EXPECT_STREQ(list[2], "Frown");
  VStrList other;
  c->MessageFunction(VIS_MSG_EDITOR_GETSTANDARDVALUES, (intptr_t) "Animation", (intptr_t)&other);
  EXPECT_TRUE(other.empty());
  e->RemoveComponent(c);
  EXPECT_EQ(VMorphingDeformer_ComponentManager::GlobalManager().GetCollection().Count(), 0);
}

// Without vertex sequences nothing is set up and every variable is read-only.
TEST_F(MorphingFixture, ModelWithoutVertexSequences) {
  VisBaseEntity_cl* e = Entity("look\\Plain.model");
  VMorphingDeformerComponent* c = Attach(e);
  EXPECT_EQ(c->HasMorphingAnimation(), 0);
  EXPECT_EQ(c->GetCreatedConfig(), nullptr);
  EXPECT_EQ(e->GetAnimConfig(), nullptr);
  for (const char* name : {"ChoiceSequenceSet", "VertexAnimationName", "ChoiceMorphingWeight", "UseGameTable"})
    EXPECT_TRUE(Attributes(c, name).m_bReadOnly) << name;
  c->SetMorphWeight(0.5f);  // no deformer: nothing
  c->SetMorphTarget(nullptr, true);
}

// With the game's table the config comes from outside through SetAnimConfig.
TEST_F(MorphingFixture, ConfigFromOutside) {
  VisBaseEntity_cl* e = Entity("look\\Prop.model");
  VMorphingDeformerComponent* c = Attach(e, true);
  EXPECT_EQ(c->HasMorphingAnimation(), 1);
  // The model does have vertex sequences, yet joining leaves the entity without a config until the
  // test hands one over.
  EXPECT_EQ(e->GetAnimConfig(), nullptr);
  EXPECT_EQ(c->GetMorphingDeformer(), nullptr);
  VSmartPtr<VisAnimConfig_cl> config = VisAnimConfig_cl::CreateSkeletalConfig(e->GetMesh());
  c->SetAnimConfig(config);
  EXPECT_EQ(e->GetAnimConfig(), config.GetPtr());
  ASSERT_NE(c->GetMorphingDeformer(), nullptr);
  EXPECT_EQ(config->GetMorphingDeformer(), c->GetMorphingDeformer());
  EXPECT_EQ(c->GetSkeletalResult(), config->GetFinalResult());
  // Here the sequence is passed directly instead of by name. It is the first target of a fresh
  // config, hence index 0 below.
  c->SetMorphTarget(e->GetMesh()->GetSequenceSet(0)->GetSequence("Smile"), false);
  c->SetMorphWeight(0.75f);
  EXPECT_FLOAT_EQ(c->GetMorphingDeformer()->GetMorphTargetWeight(0), 0.75f);
  // Had NaN been stored, the comparison below would fail, since NaN equals nothing; 0.75 must
  // survive.
  c->SetMorphWeight(NAN);  // refused
  EXPECT_FLOAT_EQ(c->GetMorphingDeformer()->GetMorphTargetWeight(0), 0.75f);
}

// A set index beyond the model's sets finds no target and makes name and weight read-only.
TEST_F(MorphingFixture, SetIndexBeyondTheModel) {
  VisBaseEntity_cl* e = Entity("look\\Prop.model");
  VMorphingDeformerComponent* c = Attach(e);
  // A direct write only stores the index. The lookup happens when the name is set on the next
  // line, and by then it uses set 3.
  c->ChoiceSequenceSet = 3;
  ASSERT_TRUE(VisVariableList_cl::SetObjectVariable(c, "VertexAnimationName", "Smile"));
  EXPECT_EQ(c->GetMorphTargetIndex(), -1);
  EXPECT_TRUE(Attributes(c, "VertexAnimationName").m_bReadOnly);
  EXPECT_TRUE(Attributes(c, "ChoiceMorphingWeight").m_bReadOnly);
  // Below the range counts like beyond it, and no variable has to be set again for the attributes
  // to follow.
  c->ChoiceSequenceSet = -1;
  EXPECT_TRUE(Attributes(c, "VertexAnimationName").m_bReadOnly);
}

// A component that belongs to no entity is enough here: its fields are written, saved and loaded
// into fresh components. Loading is all or nothing for the index and the name.
TEST_F(MorphingFixture, OwnersAndArchives) {
  VString error;
  VisObject3D_cl object;
  VMorphingDeformerComponent c;
  EXPECT_FALSE(c.CanAttachToObject(&object, error));
  EXPECT_STREQ(error, "Component can only be added to instances of VisBaseEntity_cl or derived classes.");
  c.ChoiceSequenceSet = 2;
  c.VertexAnimationName = "Smile";
  c.ChoiceMorphingWeight = 0.5f;
  c.UseGameTable = TRUE;
  VArchive out;
  out.OpenForWriting();
  c.Serialize(out);
  // Copied by value, so the bytes outlive the archive's Close.
  const std::vector<uint8_t> bytes = out.GetBuffer();
  out.Close();
  // 22 bytes in all; the 5 is the letters of "Smile", stored without a terminator.
  ASSERT_EQ(bytes.size(), 1u + 4u + 4u + 5u + 4u + 4u);
  auto load = [](const std::vector<uint8_t>& b, VMorphingDeformerComponent& into) {
    VArchive in;
    in.OpenForReading(b.data(), b.size());
    into.Serialize(in);
  };
  VMorphingDeformerComponent d;
  load(bytes, d);
  EXPECT_EQ(d.ChoiceSequenceSet, 2);
  EXPECT_STREQ(d.VertexAnimationName, "Smile");
  EXPECT_FLOAT_EQ(d.ChoiceMorphingWeight, 0.5f);
  EXPECT_EQ(d.UseGameTable, TRUE);
  // Tries every proper prefix, from 0 to 21 bytes. Even at 21, where only the last byte is
  // missing, the index must stay 0 and the name empty.
  for (size_t n = 0; n < bytes.size(); ++n) {
    // A new component for each length, so that values from an earlier load cannot hide a partial
    // one.
    VMorphingDeformerComponent e;
    load(std::vector<uint8_t>(bytes.begin(), bytes.begin() + (long)n), e);
    EXPECT_EQ(e.ChoiceSequenceSet, 0) << n;
    EXPECT_TRUE(e.VertexAnimationName.IsEmpty()) << n;
  }
}
