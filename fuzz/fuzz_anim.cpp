// Feeds arbitrary bytes to the sequence-set reader and plays every sequence it read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Vision/Animation/VisAnimSequenceSet_cl.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/Animation/VisSkeletalAnimResult_cl.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"
#include "Vision/Animation/VisSkeleton_cl.h"
#include "Vision/Vision.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VSmartPtr<VisAnimSequenceSet_cl> set = new VisAnimSequenceSet_cl("fuzz.anim");
  if (set->LoadFromText(std::string(reinterpret_cast<const char*>(data), size))) {
    VSmartPtr<VisSkeleton_cl> skeleton = new VisSkeleton_cl();
    // The parent index is taken before the bone is added: with every add succeeding, the bones get
    // -1, 0, 1 and so on, one chain in which each hangs from the one before.
    for (const VString& name : set->GetSkeletonBoneNames()) skeleton->AddBone(name, skeleton->GetBoneCount() - 1, hkvVec3(), hkvQuat());
    for (int i = 0; i < set->GetSequenceCount(); ++i) {
      // Odd sequences loop and even ones do not, so a set of two or more plays both ways.
      VSmartPtr<VisSkeletalAnimControl_cl> c = new VisSkeletalAnimControl_cl(skeleton, i & 1 ? VANIMCTRL_LOOP : 0);
      c->SetAnimSequence(static_cast<VisSkeletalAnimSequence_cl*>(set->GetSequence(i)));
      c->Play();
      VisSkeletalAnimResult_cl pose(skeleton);
      // Four steps of 0.37 reach 1.48 s: a sequence of length 1 passes its end on the third, at
      // 1.11.
      for (int step = 0; step < 4; ++step) {
        c->UpdateAnimState(0.37f, 0);
        c->GetCurrentLocalSpaceResult(pose);
      }
    }
  }
  Vision::Error.ClearRecords();
  return 0;
}
