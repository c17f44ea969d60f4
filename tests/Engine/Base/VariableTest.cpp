/*
 * Checks class variables that are described in tables and edited as text: the layout of the lists,
 * defaults, setting and reading back, refusal of bad values, and lookup by name. Two small
 * classes, one derived from the other, declare their tables with the macros, and the tests reach
 * them through the class's list or through the static calls that take an object. The derived class
 * also takes the change hooks and logs accepted edits, so a test can tell an edit that went
 * through from one that was refused. Its list is shared by the tests, so the test that destroys it
 * must build it again before it ends.
 */
#include <gtest/gtest.h>

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "Base/IVariableOwner.h"
#include "Base/VTypedObject.h"
#include "Base/VVarTableRegistrar.h"
#include "BaseTestUtil.h"

// Named (not anonymous): the class macros define functions a test may not call.
namespace variable_test {
// The base part of the tables. m_ID has an empty default text and must keep its constructor value,
// while m_bShow has a real default.
class CVarBase : public VTypedObject {
 public:
  V_DECLARE_DYNCREATE(CVarBase)
  V_DECLARE_VARTABLE(CVarBase)
  int m_ID = -1;
  // Starts as false while the table says TRUE, so applying the defaults is visible.
  bool m_bShow = false;
};
V_IMPLEMENT_DYNCREATE(CVarBase, VTypedObject, nullptr)
START_VAR_TABLE(CVarBase, VTypedObject, "CommonProperty", 0, "VarBase")
  DEFINE_VAR_INT(CVarBase, m_ID, "Object ID", "", 0, 0)
  DEFINE_VAR_BOOL(CVarBase, m_bShow, "Visible", "TRUE", 0, 0)
END_VAR_TABLE

enum EMode { MODE_CENTER, MODE_RANDOM, MODE_SORT };

// Every kind of variable, and a validation hook.
class CVarThing : public CVarBase, public IVariableOwner {
 public:
  V_DECLARE_DYNCREATE(CVarThing)
  V_DECLARE_VARTABLE(CVarThing)
  float m_fSpeed = 0;
  // The same enum names are stored once in a plain int and once, below, in a real enum member, so
  // both forms of storage are covered.
  int m_eMode = 0;
  EMode m_eMode2 = MODE_CENTER;
  VString m_sScript;
  // Holds 15 characters and the terminator, which is why the variable reports a maximum length of
  // 15.
  char m_szPath[16] = {};
  hkvVec3 m_vSize;
  VColorRef m_Color;
  // Unsigned but declared with the int macro: 4000000000, which is beyond a signed 32-bit int, has
  // to survive, and -1 has to be refused.
  unsigned int m_uiEpisode = 0;
  // Only element 2 is in the table, under the name "m_iCheckBox[2]"; its neighbour shows whether a
  // write lands on the wrong element.
  int m_iCheckBox[3] = {};
  int BOOL_m_bOld = 0;  // a BOOL member

  // Limit used by the hook below and not a table variable. At 1000 it lets the ordinary speeds of
  // the other tests pass.
  int m_iRefuseAbove = 1000;
  // One "name=value" entry for each notified change, in order.
  std::vector<std::string> changed;
  // Asked with the new text before the member is written. Only m_fSpeed gets a verdict: with a
  // limit of 100, "150" is refused and "50" accepted, and a value equal to the limit passes. Other
  // variables get no objection, which leaves the decision to the normal parsing.
  int OnVariableValueChanging(VisVariable_cl* pVar, const char* value) override {
    if (VString(pVar->GetName()) == "m_fSpeed") {
      float f = (float)atof(value);
      return f > (float)m_iRefuseAbove ? VCHANGE_REFUSED : VCHANGE_ACCEPTED;
    }
    return VCHANGE_NO_OBJECTION;
  }
  // Keeps the text as it was passed in, not the normalised form: setting m_ID to " 17 " logs the
  // spaces too.
  void OnVariableValueChanged(VisVariable_cl* pVar, const char* value) override {
    changed.push_back(std::string(pVar->GetName()) + "=" + value);
  }
};
// The order of the entries is the order the list test expects, after the two of the base. A
// category applies to the entries after it until the next one, so only m_sScript and m_szPath are
// in "Files". Enum texts count from 0 in the order of EMode, which makes the default "Random" 1
// and "Sort" 2.
V_IMPLEMENT_DYNCREATE(CVarThing, CVarBase, nullptr)
START_VAR_TABLE(CVarThing, CVarBase, "Thing Property", 4, "Thing")
  DEFINE_VAR_FLOAT(CVarThing, m_fSpeed, "Speed", "1.0", 0, "Slider(0,10)")
  DEFINE_VAR_ENUM(CVarThing, m_eMode, "Mode", "Random", "Center,Random,Sort", 0, 0)
  DEFINE_VAR_ENUM_AND_NAME(CVarThing, m_eMode2, "Mode 2", "Sort", "Center, Random, Sort", 0, 0, "Second mode")
  DEFINE_CATEGORY(CVarThing, "Files")
  DEFINE_VAR_VSTRING(CVarThing, m_sScript, "Script", "Scripts\\a.lua", 16, DISPLAY_HINT_FILEPATH, "FilePicker(.lua)")
  DEFINE_VAR_STRING(CVarThing, m_szPath, "Path", "", DISPLAY_HINT_FILEPATH, 0)
  DEFINE_CATEGORY(CVarThing, nullptr)
  DEFINE_VAR_VECTOR_FLOAT(CVarThing, m_vSize, "Size", "100.0/100.0/100.0", 0, 0)
  DEFINE_VAR_COLORREF(CVarThing, m_Color, "Colour", "0/0/0/255", 0, 0)
  DEFINE_VAR_INT(CVarThing, m_uiEpisode, "Episode", "0", 0, 0)
  DEFINE_VAR_INT(CVarThing, m_iCheckBox[2], "CheckBoxID2", "0", 0, 0)
  DEFINE_VAR_BOOL(CVarThing, BOOL_m_bOld, "Old flag", "FALSE", 0, 0)
  DEFINE_VAR_FILENAME_UNBOUND("m_sEffectFile", "Effect file", "", "FilePicker(.xml)")
END_VAR_TABLE

VisVariableList_cl* ThingList() { return CVarThing::classCVarThing.m_pVarList; }
}  // namespace variable_test
using namespace variable_test;

TEST(Variables, ListIsBuiltAtLoadInOrderWithBaseFirst) {
  VisVariableList_cl* list = ThingList();
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list->GetTitle(), "Thing Property");
  EXPECT_EQ(list->GetFlags(), 4);
  EXPECT_STREQ(list->GetShortName(), "Thing");
  // Two names from the base and then eleven of the class itself, 13 in all. A new table entry
  // needs its name here at the same position.
  const char* names[] = {"m_ID", "m_bShow", "m_fSpeed", "m_eMode", "m_eMode2", "m_sScript", "m_szPath", "m_vSize",
                         "m_Color", "m_uiEpisode", "m_iCheckBox[2]", "BOOL_m_bOld", "m_sEffectFile"};
  ASSERT_EQ(list->GetCount(), (int)V_ARRAY_SIZE(names));
  for (int i = 0; i < list->GetCount(); ++i) EXPECT_STREQ(list->GetAt(i)->GetName(), names[i]);
  // The derived entries must not end up in the base's own list.
  EXPECT_EQ(CVarBase::classCVarBase.m_pVarList->GetCount(), 2);

  VisVariable_cl* script = list->Find("m_sScript");
  EXPECT_EQ(script->GetType(), VULPTYPE_VSTRING);
  EXPECT_EQ(script->GetDisplayHint(), DISPLAY_HINT_FILEPATH);
  EXPECT_STREQ(script->GetCategory(), "Files");
  EXPECT_EQ(script->GetMaxLength(), 16);
  VString filter;
  // The filter is the text between the brackets of "FilePicker(.lua)".
  EXPECT_TRUE(script->GetFilePickerFilter(filter));
  EXPECT_EQ(filter, ".lua");
  EXPECT_STREQ(list->Find("m_vSize")->GetCategory(), "");  // category cleared again
  EXPECT_STREQ(list->Find("m_ID")->GetCategory(), "");
  // Start outside the expected range, so that the 0 read for the lower end must have been written
  // by the call.
  float lo = -1, hi = -1;
  EXPECT_TRUE(list->Find("m_fSpeed")->GetSliderRange(lo, hi));
  EXPECT_EQ(lo, 0.0f);
  EXPECT_EQ(hi, 10.0f);
  EXPECT_STREQ(list->Find("m_eMode2")->GetDisplayName(), "Second mode");
  // With no display name given, the variable's own name stands in.
  EXPECT_STREQ(list->Find("m_eMode")->GetDisplayName(), "m_eMode");
  EXPECT_EQ(list->Find("m_eMode2")->GetEnumCount(), 3);
  EXPECT_STREQ(list->Find("m_eMode2")->GetEnumName(1), "Random");
  EXPECT_EQ(list->Find("m_szPath")->GetMaxLength(), 15);
  EXPECT_FALSE(list->Find("m_sEffectFile")->IsBound());
}

TEST(Variables, DefaultsApplyToAnObject) {
  CVarThing t;
  EXPECT_TRUE(VisVariableList_cl::ApplyObjectDefaults(&t));
  EXPECT_EQ(t.m_ID, -1);  // no default: untouched
  EXPECT_TRUE(t.m_bShow);
  EXPECT_EQ(t.m_fSpeed, 1.0f);
  EXPECT_EQ(t.m_eMode, 1);
  EXPECT_EQ(t.m_eMode2, MODE_SORT);
  EXPECT_EQ(t.m_sScript, "Scripts\\a.lua");
  EXPECT_EQ(t.m_vSize, hkvVec3(100, 100, 100));
  EXPECT_EQ(t.m_Color, VColorRef(0, 0, 0, 255));
  EXPECT_TRUE(t.changed.empty());  // defaults are not edits
}

TEST(Variables, SetAndGetFromTextPerType) {
  struct Case {
    const char* name;
    const char* value;
    const char* readBack;
  };
  // The third column is the normalised text: floats gain a decimal part ("3" gives "3.0"), vectors
  // written with commas come back with slashes, enum numbers come back as names, and a colour
  // without alpha gets 255.
  const Case cases[] = {
      {"m_ID", "-42", "-42"},
      {"m_ID", " 17 ", "17"},
      {"m_bShow", "false", "FALSE"},
      {"m_bShow", "TRUE", "TRUE"},
      {"m_bShow", "1", "TRUE"},
      {"m_fSpeed", "2.5", "2.5"},
      {"m_fSpeed", "3", "3.0"},
      {"m_fSpeed", "-1e-3", "-0.001"},
      {"m_eMode", "Sort", "Sort"},
      {"m_eMode", "center", "Center"},
      {"m_eMode", "1", "Random"},
      {"m_eMode2", "Random", "Random"},
      {"m_sScript", "b.lua", "b.lua"},
      {"m_sScript", "", ""},
      {"m_szPath", "Models\\x.model", "Models\\x.model"},
      {"m_vSize", "1.5/2/-3", "1.5/2.0/-3.0"},
      {"m_vSize", "1,2,3", "1.0/2.0/3.0"},
      {"m_Color", "10/20/30/40", "10/20/30/40"},
      {"m_Color", "1/2/3", "1/2/3/255"},
      {"m_uiEpisode", "4000000000", "4000000000"},
      {"m_iCheckBox[2]", "9", "9"},
      {"BOOL_m_bOld", "TRUE", "TRUE"},
  };
  for (const Case& c : cases) {
    // A fresh object for each case, so the log holds exactly the one change made here.
    CVarThing t;
    EXPECT_TRUE(VisVariableList_cl::SetObjectVariable(&t, c.name, c.value)) << c.name << " = " << c.value;
    VString back;
    EXPECT_TRUE(VisVariableList_cl::GetObjectVariable(&t, c.name, back)) << c.name;
    EXPECT_EQ(back, c.readBack) << c.name << " = " << c.value;
    ASSERT_EQ(t.changed.size(), 1u);
    EXPECT_EQ(t.changed[0], std::string(c.name) + "=" + c.value);
  }
  CVarThing t;
  VisVariableList_cl::SetObjectVariable(&t, "m_iCheckBox[2]", "9");
  EXPECT_EQ(t.m_iCheckBox[2], 9);
  EXPECT_EQ(t.m_iCheckBox[1], 0);
  VisVariableList_cl::SetObjectVariable(&t, "BOOL_m_bOld", "true");
  EXPECT_EQ(t.BOOL_m_bOld, 1);
}

TEST(Variables, InvalidValuesAndUnknownNamesAreRefusedAndLeaveTheMember) {
  struct Case {
    const char* name;
    const char* value;
  };
  // Several cases sit just past a limit: three enum names allow 0 to 2, so "3" and "-1" fail, and
  // a colour channel ends at 255. Others have a valid beginning, such as "12abc" or "1/2/3/4", and
  // must fail as a whole.
  const Case cases[] = {
      {"m_ID", "12abc"},        {"m_ID", ""},           {"m_ID", "99999999999"}, {"m_ID", "1.5"},
      {"m_bShow", "maybe"},     {"m_fSpeed", "fast"},   {"m_fSpeed", "nan"},     {"m_fSpeed", "inf"},
      {"m_fSpeed", "1e999"},    {"m_fSpeed", "1,5"},    {"m_eMode", "Sideways"}, {"m_eMode", "3"},
      {"m_eMode", "-1"},        {"m_sScript", "0123456789abcdefg"},  // longer than 16
      {"m_szPath", "0123456789abcdef"},                      // does not fit 16 with its terminator
      {"m_vSize", "1/2"},       {"m_vSize", "1/2/3/4"}, {"m_vSize", "1/x/3"},    {"m_Color", "256/0/0/0"},
      {"m_Color", "-1/0/0"},    {"m_uiEpisode", "-1"},  {"m_NoSuchThing", "1"},
  };
  for (const Case& c : cases) {
    CVarThing t;
    // Values that differ from what the bad texts would give if partly parsed: "1/x/3" must not
    // leave a 1 in the vector, nor "12abc" a 12 in m_ID.
    t.m_ID = 5;
    t.m_fSpeed = 7;
    t.m_eMode = 2;
    t.m_sScript = "keep";
    t.m_vSize.set(4, 5, 6);
    t.m_Color = VColorRef(9, 9, 9, 9);
    t.m_uiEpisode = 3;
    EXPECT_FALSE(VisVariableList_cl::SetObjectVariable(&t, c.name, c.value)) << c.name << " = " << c.value;
    EXPECT_EQ(t.m_ID, 5);
    EXPECT_EQ(t.m_fSpeed, 7.0f);
    EXPECT_EQ(t.m_eMode, 2);
    EXPECT_EQ(t.m_sScript, "keep");
    EXPECT_EQ(t.m_vSize, hkvVec3(4, 5, 6));
    EXPECT_EQ(t.m_Color, VColorRef(9, 9, 9, 9));
    EXPECT_EQ(t.m_uiEpisode, 3u);
    EXPECT_STREQ(t.m_szPath, "");
    EXPECT_TRUE(t.changed.empty()) << c.name;
  }
  CVarThing t;
  EXPECT_FALSE(VisVariableList_cl::SetObjectVariable(&t, "m_ID", nullptr));
  EXPECT_FALSE(VisVariableList_cl::SetObjectVariable(nullptr, "m_ID", "1"));
}

TEST(Variables, ValidationHookCanRefuseAValue) {
  CVarThing t;
  t.m_fSpeed = 5;
  t.m_iRefuseAbove = 100;
  // A refusal by the hook must look like a parse failure to the caller: false, the member
  // unchanged and no notification.
  EXPECT_FALSE(VisVariableList_cl::SetObjectVariable(&t, "m_fSpeed", "150"));
  EXPECT_EQ(t.m_fSpeed, 5.0f);
  EXPECT_TRUE(t.changed.empty());
  EXPECT_TRUE(VisVariableList_cl::SetObjectVariable(&t, "m_fSpeed", "50"));
  EXPECT_EQ(t.m_fSpeed, 50.0f);
  EXPECT_EQ(t.changed, std::vector<std::string>{"m_fSpeed=50"});
}

// With no member behind it, setting succeeds by notifying alone, and reading has nothing to
// return.
TEST(Variables, UnboundVariableOnlyNotifiesTheObject) {
  CVarThing t;
  EXPECT_TRUE(VisVariableList_cl::SetObjectVariable(&t, "m_sEffectFile", "Effects\\a.xml"));
  EXPECT_EQ(t.changed, std::vector<std::string>{"m_sEffectFile=Effects\\a.xml"});
  VString v;
  EXPECT_FALSE(VisVariableList_cl::GetObjectVariable(&t, "m_sEffectFile", v));
}

TEST(Variables, BaseClassObjectUsesItsOwnList) {
  CVarBase b;
  EXPECT_TRUE(VisVariableList_cl::SetObjectVariable(&b, "m_ID", "3"));
  EXPECT_EQ(b.m_ID, 3);
  EXPECT_FALSE(VisVariableList_cl::SetObjectVariable(&b, "m_fSpeed", "3"));  // not in the base's list
}

TEST(Variables, DeInitialiserEmptiesAGivenListOrDestroysTheOwnOne) {
  VisVariableList_cl scratch("x", 0, "x");
  // Building into a list of our own includes the base's entries, hence the same count as the
  // class's list.
  CVarThing::CVarThing_BuildVarList(&scratch);
  EXPECT_EQ(scratch.GetCount(), ThingList()->GetCount());
  CVarThing::CVarThing_DeInitVarList(&scratch);
  EXPECT_EQ(scratch.GetCount(), 0);
  EXPECT_NE(ThingList(), nullptr);
  // Without an argument the class's own list is destroyed and its pointer cleared, unlike the call
  // above, which left it alone.
  CVarThing::CVarThing_DeInitVarList();
  EXPECT_EQ(CVarThing::classCVarThing.m_pVarList, nullptr);
  CVarThing::CVarThing_DeInitVarList();  // again: nothing to do
  CVarThing t;
  EXPECT_FALSE(VisVariableList_cl::SetObjectVariable(&t, "m_fSpeed", "1"));  // falls back to the base list
  EXPECT_TRUE(VisVariableList_cl::SetObjectVariable(&t, "m_ID", "1"));
  // The class's list as the load made it, for the tests that follow.
  VisVariableList_cl* rebuilt = new VisVariableList_cl("Thing Property", 4, "Thing");
  // The active category is a static shared by all tables, so it is put back after the build.
  const char* category = VisVariable_cl::s_szActiveCategory;
  CVarThing::CVarThing_BuildVarList(rebuilt);
  VisVariable_cl::s_szActiveCategory = category;
  CVarThing::classCVarThing.m_pVarList = rebuilt;
}

TEST(Variables, DuplicateNamesAreRefused) {
  WarningCatcher log;
  VisVariableList_cl list("dup", 0, nullptr);
  EXPECT_TRUE(list.Add(VisVariable_cl::NewVariable("a", "", VULPTYPE_INT, -1, VVARSTORE_NONE, 0, "0")));
  // The name alone decides; a different type does not make it a new variable.
  EXPECT_FALSE(list.Add(VisVariable_cl::NewVariable("a", "", VULPTYPE_FLOAT, -1, VVARSTORE_NONE, 0, "0")));
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_TRUE(log.Contains("defined twice"));
}

// Finding a variable by name answers as the walk over the list does (the exact name
// first, then the name in any letter case) while the list grows past the sizes its
// name index is rebuilt at, after it is cleared or emptied, and for names not in it.
TEST(Variables, FindByNameAnswersAsTheWalk) {
  VisVariableList_cl list("many", 0, nullptr);
  // The reference answer. The exact pass covers the whole list before letter case is ignored, so
  // "M_VAR7" finds its own entry although "m_var7" comes earlier and also matches loosely.
  auto walk = [&](const char* name) -> VisVariable_cl* {
    for (int i = 0; i < list.GetCount(); ++i)
      if (strcmp(list.GetAt(i)->GetName(), name) == 0) return list.GetAt(i);
    for (int i = 0; i < list.GetCount(); ++i)
      if (strcasecmp(list.GetAt(i)->GetName(), name) == 0) return list.GetAt(i);
    return nullptr;
  };
  // Names that differ only in letter case: each finds itself, a third spelling the first.
  auto check = [&](int upTo) {
    // Goes one number past the last one added, so each round also asks for names that are not in
    // the list yet. An index that remembered such a miss would fail in the next round.
    for (int k = 0; k <= upTo + 1; ++k) {
      const std::string lower = "m_var" + std::to_string(k), upper = "M_VAR" + std::to_string(k), mixed = "m_Var" + std::to_string(k);
      for (const std::string& name : {lower, upper, mixed}) EXPECT_EQ(list.Find(name.c_str()), walk(name.c_str())) << name;
    }
    EXPECT_EQ(list.Find(""), walk(""));
    EXPECT_EQ(list.Find(nullptr), nullptr);
  };
  check(0);
  // Each round adds two variables, so m_var<k> is at 2k and M_VAR<k> at 2k + 1: number 7 is at 14
  // and 15.
  for (int k = 0; k < 40; ++k) {
    ASSERT_TRUE(list.Add(VisVariable_cl::NewVariable(("m_var" + std::to_string(k)).c_str(), "", VULPTYPE_INT, -1, VVARSTORE_NONE, 0, "0")));
    ASSERT_TRUE(list.Add(VisVariable_cl::NewVariable(("M_VAR" + std::to_string(k)).c_str(), "", VULPTYPE_INT, -1, VVARSTORE_NONE, 0, "0")));
    check(k);
  }
  EXPECT_EQ(list.Find("m_var7"), list.GetAt(14));
  EXPECT_EQ(list.Find("m_Var7"), list.GetAt(14));
  EXPECT_EQ(list.Find("M_VAR7"), list.GetAt(15));
  // Emptied without deleting (the variables are deleted here), then filled again.
  std::vector<VisVariable_cl*> owned;
  // The pointers are collected before Clear, since the list no longer gives them out afterwards
  // and they still have to be deleted.
  for (int i = 0; i < list.GetCount(); ++i) owned.push_back(list.GetAt(i));
  list.Clear();
  for (VisVariable_cl* v : owned) VisVariable_cl::DeleteVariable(v);
  // The list is empty, so every name must find nothing; an index entry left over would point to a
  // deleted variable.
  check(40);
  ASSERT_TRUE(list.Add(VisVariable_cl::NewVariable("M_VAR3", "", VULPTYPE_INT, -1, VVARSTORE_NONE, 0, "0")));
  check(40);
  // Only the upper-case spelling exists now, so this answer comes from the pass that ignores
  // letter case.
  EXPECT_EQ(list.Find("m_var3"), list.GetAt(0));
  // Unlike Clear, this deletes the variable as well, so nothing is collected first.
  list.DeleteAllVariables();
  check(40);
}
