/*
 * Checks what clips ask of the host, in the game and inside the editor. HubRecorder collects the
 * requests as text, a request number followed by its arguments, and the tests compare those lines
 * after starting, preloading, updating or stopping. Inside the editor some kinds send the same
 * request, while others send none and log a line or drive the preview instead. The editor flag is
 * global, so each test depends on its value when a clip is called.
 */
#include <gtest/gtest.h>

#include "CutScene/Camera/CutSceneCamera.h"
#include "CutScene/Camera/ScreenFadeInOut.h"
#include "CutScene/CutSceneTestSupport.h"
#include "CutScene/KindRecords.h"
#include "Vision/Renderer/VisScreenMask_cl.h"

namespace {
class HostRequests : public CutSceneEngine {};
}  // namespace

// Each kind's start, in the game and inside the editor, as the host sees it.
TEST_F(HostRequests, EveryKindAsksTheHostWhatItShould) {
  // An empty editor list is itself a check: the kind must send nothing there.
  struct Case {
    int type;
    std::vector<std::string> game, editor;
    // The log may order values differently from the request: the screen mask asks with
    // 30,20,10,255 but logs 10,20,30,255.
    const char* log;  // the game's log line, or null
  } cases[] = {
      {3, {"5: mode 0 time 2.5 colour 30,20,10,40 keep 0"}, {}, "[CutScene] Call Success FadeInOut (2.500000)"},
      {15, {"5: mode 0 time 1.5 colour 30,20,10,40 keep 1"}, {}, "[CutScene] Call Success FadeIn (1.500000)"},
      {16, {"5: mode 1 time 0.5 colour 70,60,50,80 keep 1"}, {}, "[CutScene] Call Success FadeOut (0.500000)"},
      {19, {"5: mode 4 time -1 colour 30,20,10,255 keep 0"}, {}, "[CutScene] Call Success ScreenMask (10,20,30,255)"},
      {4, {"10: 1"}, {}, "[CutScene] Call Success VisiblePlayers (True)"},
      {10, {"11: 1"}, {}, "[CutScene] Call Success VisibleMonsterAll (True)"},
      {6, {"12: 1"}, {}, nullptr},
      {13, {"3: UI\\Talk.swf ShowTitle a b c d"}, {"3: UI\\Talk.swf ShowTitle a b c d"}, nullptr},
      {14, {"4: 1 Bow Altar 1,2,3 180 1"}, {"4: 1 Bow Altar 1,2,3 180 1"}, nullptr},
      {18, {"16: 1 Rise Boss 4,5,6 90"}, {"16: 1 Rise Boss 4,5,6 90"}, nullptr},
      {20, {"30: Movies\\intro.avi 1"}, {}, "[CutScene] Call Success Movie"},
  };
  for (bool editor : {false, true}) {
    Vision::Editor.SetInEditor(editor);
    for (const Case& k : cases) {
      // A new recorder and scene for each case keep one kind's requests out of the next
      // comparison.
      HubRecorder hub;
      CutScene cs;
      // The Flash request opens with this path, which comes from the scene and not from the clip's
      // record.
      cs.SetFlashPath("UI\\Talk.swf");
      std::unique_ptr<CutSceneClip> c(CutSceneClip::CreateClip(k.type, &cs));
      c->ImportString(kKindRecords[k.type].record);
      // Cleared after the import, so a matching line can only come from Call.
      Vision::Error.ClearRecords();
      c->Call(nullptr);
      EXPECT_EQ(hub.Lines(), editor ? k.editor : k.game) << k.type << (editor ? " editor" : " game");
      if (k.log && !editor) {
        EXPECT_TRUE(LogContains(k.log)) << k.log;
      }
    }
  }
  Vision::Editor.SetInEditor(false);
}

TEST_F(HostRequests, EditorOnlyLines) {
  Vision::Editor.SetInEditor(true);
  CutScene cs;
  std::unique_ptr<CutSceneClip> monsters(CutSceneClip::CreateClip(CutSceneClip::VisibleMonsterAll, &cs));
  monsters->Call(nullptr);
  EXPECT_TRUE(LogContains("[CutScene] << VisibleMonsterAll >> Can not be confirmed in the tool."));
}

// The scene owns these clips and drives them. Preloading asks for the movie alone, and the short
// update brings no request from either clip.
TEST_F(HostRequests, FlashEndsAndMoviesPreloadWhateverTheStart) {
  HubRecorder hub;
  CutScene cs;
  cs.SetFlashPath("UI\\Talk.swf");
  cs.CreateGroup();
  cs.CreateClip("CutSceneGroup 0", CutSceneClip::FlashController, 50, 51)->ImportString(kKindRecords[13].record);
  cs.CreateClip("CutSceneGroup 0", CutSceneClip::Movie, 60, 61)->ImportString(kKindRecords[20].record);
  cs.PreLoad(nullptr);
  EXPECT_EQ(hub.Lines(), (std::vector<std::string>{"31: Movies\\intro.avi 1"}));
  hub.Clear();
  cs.OnEvent(CutScene::CUTSCENE_PLAYING);
  Frame();
  cs.OnUpdate(0.1f);
  EXPECT_TRUE(hub.Lines().empty());
  cs.OnEvent(CutScene::CUTSCENE_EVENT_STOP);  // the play head never reached the clips
  // Requests 10 and 11 are those the visibility clips send, yet this scene has no such clip:
  // stopping makes players and monsters visible by itself. The Flash end names the file and
  // function without the parameters.
  EXPECT_EQ(hub.Lines(), (std::vector<std::string>{"10: 1", "11: 1", "7: UI\\Talk.swf ShowTitle"}));
}

// Inside the editor the fade clips drive the cut scene's preview fade.
TEST_F(HostRequests, InsideTheEditorFadesPlayOnTheCameraObject) {
  Vision::Editor.SetInEditor(true);
  HubRecorder hub;
  CutScene cs;
  cs.CreateGroup();
  CutSceneClip* out = cs.CreateClip("CutSceneGroup 0", CutSceneClip::FadeOut, 0, 1);
  // The colour fields 0,0,255,255 run blue, green, red, alpha, which makes the opaque red expected
  // below.
  out->ImportString("0,0,FadeOut,Out,0,1,,,,,1.0,0,0,255,255,False,");
  out->Call(nullptr);
  EXPECT_TRUE(hub.Lines().empty());
  ScreenFadeInOut* fade = cs.GetCamera()->GetFade();
  ASSERT_TRUE(fade);
  EXPECT_TRUE(fade->IsActive());
  EXPECT_EQ(fade->GetMode(), ScreenFadeInOut::MODE_OUT);
  EXPECT_EQ(fade->GetColor(), VColorRef(255, 0, 0, 255));
  out->SetCurrentTime(0.25f);  // the preview seeks: a fade-out at a quarter shows 0.75 transparency
  // 0.75 * 255.99 is 191.99, cut to 191, so the mask's alpha is 64 a quarter of the way into the
  // one-second fade.
  EXPECT_EQ(fade->GetMask()->GetColor().a, 255 - (int)(0.75f * 255.99f));
  cs.End(true);  // the end of the scene removes the fade and its mask
  // The fade is asked for again through the camera, because the pointer taken earlier must not be
  // used once the scene has ended.
  EXPECT_EQ(cs.GetCamera()->GetFade(), nullptr);
  EXPECT_EQ(VisScreenMask_cl::GetMaskCount(), 0);
}
