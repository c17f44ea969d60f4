// One full editor record per clip kind, every kind field set, in type order.
#pragma once

// Gives tests constant data to walk: a clip's type number beside the comma separated text of its
// record.
struct KindRecord {
  int type;
  // The second field repeats the type, the third names the kind, and four empty fields come before
  // the kind's own values, which start at the eleventh: 2.5,10,20,30,40 for type 3.
  const char* record;
};

// Each row's index equals its type, 0 to 20. A size above the number of rows would leave entries
// with type 0 and a null record.
inline const KindRecord kKindRecords[21] = {
    {0, "0,0,PlayEffect,Effect,1.5,2.5,,,,,fx\\spark.xml,Boss,Bip01 Head,Bip01 Hand,1,2,3,"},
    {1, "0,1,Sound,Voice,2,3,,,,,Sounds\\hit.wav,Door,4,5,6,"},
    {2, "0,2,PlayActor,Actor,3,4,,,,,Actor01,Walk,True,"},
    {3, "0,3,FadeInOut,Fade,4,5,,,,,2.5,10,20,30,40,"},
    {4, "0,4,VisiblePlayers,Players,5,6,,,,,True,"},
    {5, "0,5,ChangeLabel,Label,6,7,,,,,Sign01,Textures\\sign_b.dds,"},
    {6, "0,6,MuteBGM,Music,7,8,,,,,True,"},
    {7, "0,7,RemoveActor,Remove,8,9,,,,,Crate,"},
    {8, "0,8,VisibleActor,Show,9,10,,,,,Gate,True,"},
    {9, "0,9,PlayPrefab,Prefab,10,11,,,,,Prefabs\\ship.vprefab,Dock,7,8,9,"},
    {10, "0,10,VisibleMonsterAll,Monsters,11,12,,,,,True,"},
    {11, "0,11,EulerAnglesActor,Euler,12,13,,,,,Statue,True,"},
    {12, "0,12,OrientationActor,Turn,13,14,,,,,Statue,90,45,-30,"},
    {13, "0,13,FlashController,Flash,14,15,,,,,ShowTitle,a,b,c,d,"},
    {14, "0,14,MyPlayerAction,Me,15,16,,,,,True,Bow,Altar,1,2,3,180,1,"},
    {15, "0,15,FadeIn,In,16,17,,,,,1.5,10,20,30,40,True,"},
    {16, "0,16,FadeOut,Out,17,18,,,,,0.5,50,60,70,80,True,"},
    {17, "0,17,VisibleLight,Light,18,19,,,,,Torch,True,"},
    {18, "0,18,EssenceofDawn,Essence,19,20,,,,,True,Rise,Boss,4,5,6,90,"},
    {19, "0,19,ScreenMask,Mask,20,21,,,,,10,20,30,255,"},
    {20, "0,20,Movie,Movie,21,22,,,,,True,Movies\\intro.avi,"},
};
