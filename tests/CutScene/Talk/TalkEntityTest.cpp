// The editor's talk entities: property lists, the identifier's limit, attributes by
// speaker, the "<<empty>>" texts, archives and the voice-event drop-down.
#include "Base/VArchive.h"
#include "Base/VTrace.h"
#include "Base/VisVariableList_cl.h"
#include "Base/VisVariable_cl.h"
#include "CutScene/Talk/VInfoDisplayTalk.h"
#include "CutScene/Talk/VOperationTalk.h"
#include "CutScene/Talk/VSituationTalk.h"
#include "CutScene/TalkTestSupport.h"
#include "Vision/VisApiEditor.h"

namespace {

using TalkEntity = TalkEngine;

// Names the entries from index from onward, so a caller can pass the size of the base entity's
// list and compare just the talk entity's own properties. A from at or past the count gives an
// empty vector.
std::vector<std::string> Names(const VisVariableList_cl* list, int from) {
  std::vector<std::string> out;
  for (int i = from; i < list->GetCount(); ++i) out.push_back(list->GetAt(i)->GetName());
  return out;
}

// Pins titles, order and texts of the four property lists. The comparisons are whole vectors, so
// adding, dropping or moving a property in a talk class shows up here.
TEST_F(TalkEntity, PropertyListsNameTheirPropertiesInOrder) {
  struct Case {
    VType* type;
    const char* title;
    const char* shortName;
  } cases[] = {{V_RUNTIME_CLASS(VCinemaTalk), "cinema talk", "DawnReaver CinemaTalk"},
               {V_RUNTIME_CLASS(VOperationTalk), "Operation talk", "DawnReaver OperationTalk"},
               {V_RUNTIME_CLASS(VSituationTalk), "Situation talk", "DawnReaver SituationTalk"},
               {V_RUNTIME_CLASS(VInfoDisplayTalk), "VInfoDisplay talk", "DawnReaver VInfoDisplayTalk"}};
  // Inherited properties stand in front of a talk entity's own, and this count is how many to
  // skip. The base type may have no list at all, which counts as 0, hence the null test before
  // GetCount.
  const int base = VisVariableList_cl::GetListOfType(V_RUNTIME_CLASS(VisBaseEntity_cl))
                       ? VisVariableList_cl::GetListOfType(V_RUNTIME_CLASS(VisBaseEntity_cl))->GetCount()
                       : 0;
  for (const Case& c : cases) {
    VisVariableList_cl* list = VisVariableList_cl::GetListOfType(c.type);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->GetTitle(), c.title);
    EXPECT_STREQ(list->GetShortName(), c.shortName);
    const std::vector<std::string> names = Names(list, base);
    // ASSERT rather than EXPECT, since the next lines index names[0] and names[1] and a shorter
    // vector would be read past its end.
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], "CinemaTalk_ID");
    EXPECT_EQ(names[1], "CinemaTalk_GroupID");
    EXPECT_STREQ(list->Find("CinemaTalk_ID")->GetDescription(), "input cinematalk unique id");
  }
  // The tail shared by the operation and situation lists: twelve step faces, the object's face,
  // three object voices, the resume voice and the class voice. Each of the two lists puts 11
  // properties of its own before these 18, so both come to 29 behind the inherited ones.
  const std::vector<std::string> faces = {"USERSTEP01_PC_A", "USERSTEP01_PC_B", "USERSTEP01_PC_C", "USERSTEP01_PC_D", "USERSTEP01_PC_E",
                                          "USERSTEP01_PC_F", "USERSTEP02_PC_A", "USERSTEP02_PC_B", "USERSTEP02_PC_C", "USERSTEP02_PC_D",
                                          "USERSTEP02_PC_E", "USERSTEP02_PC_F", "ObjectFaceType", "ObjectFmodEventName01",
                                          "ObjectFmodEventName02", "ObjectFmodEventName03", "ObjectFmodResumeEventName", "ClassFmodEventName"};
  std::vector<std::string> op = {"CinemaTalk_ID", "CinemaTalk_GroupID", "Entity_Type", "ObjectTable_ID", "SituationStringStep01_ID",
                                 "MouthDelayTime", "MouthStopTime", "MouthResumeTime", "UITotalTime", "Quest_ID", "Maze_EpisodeNumber"};
  op.insert(op.end(), faces.begin(), faces.end());
  EXPECT_EQ(Names(VisVariableList_cl::GetListOfType(V_RUNTIME_CLASS(VOperationTalk)), base), op);
  // Differs from the operation list in the middle: a second string, a position and a change time
  // stand where the operation talk has its three mouth times.
  std::vector<std::string> sit = {"CinemaTalk_ID", "CinemaTalk_GroupID", "Entity_Type", "ObjectTable_ID", "SituationStringStep01_ID",
                                  "SituationStringStep02_ID", "SituationPosition", "UIChangeTime", "UITotalTime", "Quest_ID",
                                  "Maze_EpisodeNumber"};
  sit.insert(sit.end(), faces.begin(), faces.end());
  VisVariableList_cl* s = VisVariableList_cl::GetListOfType(V_RUNTIME_CLASS(VSituationTalk));
  EXPECT_EQ(Names(s, base), sit);
  // Spot checks by name, not by index, of what the order test cannot see: category, display name,
  // editor hint, default and description.
  EXPECT_STREQ(s->Find("Entity_Type")->GetCategory(), "2. VSituationTalk Properties");
  EXPECT_STREQ(s->Find("USERSTEP02_PC_C")->GetDisplayName(), "(Step02)PC_C");
  EXPECT_STREQ(s->Find("USERSTEP02_PC_C")->GetCategory(), "3. ClassFaceTypeStep02");
  EXPECT_STREQ(s->Find("ClassFmodEventName")->GetEditorHint(), "dropdownlist(FmodList)");
  EXPECT_STREQ(s->Find("ClassFmodEventName")->GetDefaultValue(), "<<empty>>");
  EXPECT_STREQ(s->Find("UITotalTime")->GetDescription(), "the time that total showable time(auto appear&disappear)");
  VisVariableList_cl* info = VisVariableList_cl::GetListOfType(V_RUNTIME_CLASS(VInfoDisplayTalk));
  // The info display has neither speaker, faces nor voices; the file path directly follows the two
  // common properties.
  EXPECT_EQ(Names(info, base), (std::vector<std::string>{"CinemaTalk_ID", "CinemaTalk_GroupID", "AVIFilePath"}));
  EXPECT_STREQ(info->Find("AVIFilePath")->GetEditorHint(), "filepicker(.avi)");
  EXPECT_STREQ(info->Find("AVIFilePath")->GetCategory(), "3. Fmod Event Properties");
}

// The limit is inclusive: 10000000 passes and 10000001 is refused. It holds while the editor flag
// is set; before that the same value is let through without complaint.
TEST_F(TalkEntity, IdentifierAboveTenMillionIsRefusedInTheEditor) {
  VSmartPtr<VOperationTalk> t = new VOperationTalk();
  VisVariable_cl* id = VisVariableList_cl::GetListOfType(t->GetTypeId())->Find("CinemaTalk_ID");
  EXPECT_EQ(t->OnVariableValueChanging(id, "10000001"), VCHANGE_IS_ALLOWED);  // outside the editor
  Vision::Editor.SetInEditor(true);
  // Emptied here so that the message box lines read below can come only from the calls that
  // follow.
  VTrace::Clear();
  EXPECT_EQ(t->OnVariableValueChanging(id, "10000000"), VCHANGE_IS_ALLOWED);
  EXPECT_TRUE(VTrace::GetLines("messagebox").empty());
  EXPECT_EQ(t->OnVariableValueChanging(id, "10000001"), VCHANGE_IS_NOT_ALLOWED);
  // Equality with a one-element vector also proves that a refusal opens one box and no more.
  EXPECT_EQ(VTrace::GetLines("messagebox"), (std::vector<std::string>{"경고|ID는 천만 이상을 넘길 수 없습니다.|0x30"}));
  // The refusal keeps the old value.
  t->CinemaTalk_ID = 5;
  // Goes through the setter by property name instead of asking OnVariableValueChanging directly.
  // 20000000 is over the limit, so the setter reports false.
  EXPECT_FALSE(VisVariableList_cl::SetObjectVariable(t, "CinemaTalk_ID", "20000000"));
  EXPECT_EQ(t->CinemaTalk_ID, 5);
  // A value within the limit is written by the same route, which shows that the false above came
  // from the limit and not from a setter that fails on everything.
  EXPECT_TRUE(VisVariableList_cl::SetObjectVariable(t, "CinemaTalk_ID", "77"));
  EXPECT_EQ(t->CinemaTalk_ID, 77);
}

// Covers how editor texts become field values: speaker names turn into kinds 1 to 4, and the
// "<<empty>>" text turns into an empty string, either as the property is set or later in
// InitFunction.
TEST_F(TalkEntity, EditorSpeakerNamesAndEmptyTexts) {
  VSmartPtr<VSituationTalk> t = new VSituationTalk();
  struct Case {
    const char* value;
    int kind;
  } cases[] = {{"Monster", 2}, {"Npc", 3}, {"DawnSpirit", 4}, {"Character", 1}};
  for (const Case& c : cases) {
    EXPECT_TRUE(VisVariableList_cl::SetObjectVariable(t, "Entity_Type", c.value)) << c.value;
    EXPECT_EQ(t->GetEntityType(), c.kind) << c.value;
  }
  // Set by property name, the placeholder is already converted when the call returns, with no need
  // of InitFunction.
  EXPECT_TRUE(VisVariableList_cl::SetObjectVariable(t, "ClassFmodEventName", "<<empty>>"));
  EXPECT_STREQ(t->ClassFmodEventName, "");
  EXPECT_TRUE(VisVariableList_cl::SetObjectVariable(t, "ClassFmodEventName", "Talk/A"));
  EXPECT_STREQ(t->ClassFmodEventName, "Talk/A");
  // Direct assignment bypasses the property setter, so the placeholder really sits in these two
  // fields until InitFunction clears it.
  t->ObjectFmodEventName02 = "<<empty>>";
  t->ObjectFmodResumeEventName = "<<empty>>";
  t->InitFunction();
  EXPECT_STREQ(t->ObjectFmodEventName02, "");
  EXPECT_STREQ(t->ObjectFmodResumeEventName, "");
  // InitFunction empties placeholders only; a real event name set earlier survives it.
  EXPECT_STREQ(t->ClassFmodEventName, "Talk/A");
  EXPECT_EQ(t->GetVisibleBitmask(), 0u);
  VSmartPtr<VInfoDisplayTalk> info = new VInfoDisplayTalk();
  info->AVIFilePath = "<<empty>>";
  info->InitFunction();
  EXPECT_STREQ(info->AVIFilePath, "");
  // An info display has no quest, speaker or table property, so these getters answer with 0, 1 and
  // 0.
  EXPECT_EQ(info->GetQuestID(), 0);
  EXPECT_EQ(info->GetEntityType(), 1);
  EXPECT_EQ(info->GetEntityObjTableID(), 0);
  // Three different numbers, so a getter that reads the wrong field is caught.
  t->Quest_ID = 4, t->ObjectTable_ID = 6, t->CinemaTalk_GroupID = 8;
  EXPECT_EQ(t->GetQuestID(), 4);
  EXPECT_EQ(t->GetEntityObjTableID(), 6);
  EXPECT_EQ(t->GetGroupID(), 8);
}

// Which properties can be edited depends on Entity_Type at the moment of the query; the test
// changes the field directly and asks again on the same object.
TEST_F(TalkEntity, AttributesFollowTheSpeaker) {
  VSmartPtr<VOperationTalk> t = new VOperationTalk();
  VisVariableList_cl* list = VisVariableList_cl::GetListOfType(t->GetTypeId());
  // Builds a fresh info for each query, so flags set for one property cannot leak into the next
  // answer. The result reads like "hidden rw" or "shown ro".
  auto attr = [&](const char* name) {
    VVariableAttributeInfo info;
    t->GetVariableAttributes(list->Find(name), info);
    return std::string(info.m_bHidden ? "hidden" : "shown") + (info.m_bReadOnly ? " ro" : " rw");
  };
  // Character and DawnSpirit take their faces and voice from the class properties, so those are
  // writable, the object's face is read-only and the table identifier is hidden.
  for (int kind : {1, 4}) {
    t->Entity_Type = kind;
    EXPECT_EQ(attr("ObjectTable_ID"), "hidden rw");
    EXPECT_EQ(attr("USERSTEP01_PC_A"), "shown rw");
    EXPECT_EQ(attr("USERSTEP02_PC_F"), "shown rw");
    EXPECT_EQ(attr("ClassFmodEventName"), "shown rw");
    EXPECT_EQ(attr("ObjectFaceType"), "shown ro");
  }
  // Monster and Npc are the mirror image: the table identifier appears, the object's face opens
  // and the class properties stay visible but locked.
  for (int kind : {2, 3}) {
    t->Entity_Type = kind;
    EXPECT_EQ(attr("ObjectTable_ID"), "shown rw");
    EXPECT_EQ(attr("USERSTEP01_PC_A"), "shown ro");
    EXPECT_EQ(attr("ClassFmodEventName"), "shown ro");
    EXPECT_EQ(attr("ObjectFaceType"), "shown rw");
  }
  // The speaker is still 3 from the loop; the quest is editable although the class properties are
  // locked.
  EXPECT_EQ(attr("Quest_ID"), "shown rw");
}

// All four types must write the same eight bytes. A field added to any Serialize changes this
// layout and fails the comparison.
TEST_F(TalkEntity, ArchivesHoldIdentifierAndGroupOnly) {
  for (VType* type : {V_RUNTIME_CLASS(VCinemaTalk), V_RUNTIME_CLASS(VOperationTalk), V_RUNTIME_CLASS(VSituationTalk),
                      V_RUNTIME_CLASS(VInfoDisplayTalk)}) {
    VSmartPtr<VCinemaTalk> t = static_cast<VCinemaTalk*>(type->CreateInstance());
    ASSERT_NE(t, nullptr);
    t->CinemaTalk_ID = 1234567, t->CinemaTalk_GroupID = -9;
    VArchive out;
    out.OpenForWriting();
    t->Serialize(out);
    // A copy, so it stays valid after Close and can feed both readers below.
    const std::vector<uint8_t> bytes = out.GetBuffer();
    out.Close();
    // Two 32-bit values, low byte first: 1234567 is 0x0012D687, giving 87 D6 12 00, and -9 is
    // 0xFFFFFFF7, giving F7 FF FF FF.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x87, 0xD6, 0x12, 0x00, 0xF7, 0xFF, 0xFF, 0xFF}));
    VSmartPtr<VCinemaTalk> back = static_cast<VCinemaTalk*>(type->CreateInstance());
    VArchive in;
    in.OpenForReading(bytes.data(), bytes.size());
    back->Serialize(in);
    EXPECT_FALSE(in.IsInErrorState());
    EXPECT_EQ(back->CinemaTalk_ID, 1234567);
    EXPECT_EQ(back->CinemaTalk_GroupID, -9);
    // Cut short: refused, the values stay.
    VSmartPtr<VCinemaTalk> cut = static_cast<VCinemaTalk*>(type->CreateInstance());
    VArchive shortIn;
    // Six bytes hold the whole identifier but just half of the group. The identifier stays 0 too,
    // so a partial read must not reach either field.
    shortIn.OpenForReading(bytes.data(), 6);
    cut->Serialize(shortIn);
    EXPECT_TRUE(shortIn.IsInErrorState());
    EXPECT_EQ(cut->CinemaTalk_ID, 0);
    EXPECT_EQ(cut->CinemaTalk_GroupID, 0);
  }
}

TEST_F(TalkEntity, VoiceDropDownOnlyInTheEditor) {
  // One group G with one event e, which the drop-down is to offer as the path "G/e".
  WriteFile("Sounds/pc/DR_Project.fev", "<soundproject><group name=\"G\"><event name=\"e\"/></group></soundproject>");
  VSmartPtr<VSituationTalk> t = new VSituationTalk();
  VStrList list;
  // The list's name and the list itself travel as the two integer parameters of the message.
  // Outside the editor the list is left as it was.
  t->MessageFunction(VIS_MSG_EDITOR_GETSTANDARDVALUES, (intptr_t) "FmodList", (intptr_t)&list);
  EXPECT_TRUE(list.empty());
  Vision::Editor.SetInEditor(true);
  t->MessageFunction(VIS_MSG_EDITOR_GETSTANDARDVALUES, (intptr_t) "FmodList", (intptr_t)&list);
  // The placeholder comes first, ahead of the project's events. The list was empty before this
  // second message, so both entries stem from it.
  EXPECT_EQ(std::vector<VString>(list.begin(), list.end()), (std::vector<VString>{"<<empty>>", "G/e"}));
}

}  // namespace
