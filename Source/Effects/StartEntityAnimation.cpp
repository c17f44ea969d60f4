/*
 * Builds an animation config for an entity from a sequence name and sets it running. The mesh is
 * searched for a skeletal and a vertex sequence, an animation file may supply a missing skeletal
 * one, and the first set's first usable sequence stands in when both are missing. What was found
 * decides the kind of config; the two helpers then make a control and hook it to the config's
 * skeletal result or vertex deformer. The config is set on the entity only at the end, so an early
 * return does not replace the one it has.
 */
#include "Effects/StartEntityAnimation.h"

#include <strings.h>

#include <string>

#include "Components/EntitySkeletalAnimation.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Animation/VisAnimFinalSkeletalResult_cl.h"
#include "Vision/Animation/VisAnimSequenceSetManager_cl.h"
#include "Vision/Animation/VisMorphingDeformer_cl.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"
#include "Vision/Animation/VisVertexAnimDeformer_cl.h"
#include "Vision/VisBaseEntity_cl.h"

namespace {

// "<model file without .model>_<name>.anim".
std::string AnimationFileOf(VDynamicMesh* mesh, const char* name) {
  std::string base = mesh->GetFilename();
  // The ending is matched without regard to case: "Wolf.MODEL" with the name "run" gives
  // "Wolf_run.anim". A file name without that ending is kept whole.
  if (base.size() >= 6 && strcasecmp(base.c_str() + base.size() - 6, ".model") == 0) base.resize(base.size() - 6);
  return base + "_" + name + ".anim";
}

// The result must come from a config already created, since the control is built on its skeleton
// and becomes its input.
VisSkeletalAnimControl_cl* StartSkeletal(VisAnimFinalSkeletalResult_cl* result, VisAnimSequence_cl* seq, int flags, bool autoDelete) {
  VisSkeletalAnimControl_cl* control = new VisSkeletalAnimControl_cl(result->GetSkeleton(), flags);
  control->SetAnimSequence(static_cast<VisSkeletalAnimSequence_cl*>(seq));
  control->SetSpeed(1.0f);
  control->SetAutoDelete(autoDelete);
  control->Play();
  result->SetSkeletalAnimInput(control);
  return control;
}

VisVertexAnimControl_cl* StartVertex(VisVertexAnimDeformer_cl* deformer, VisAnimSequence_cl* seq, int flags, bool autoDelete) {
  VisVertexAnimControl_cl* control = new VisVertexAnimControl_cl(flags);
  control->SetAnimSequence(seq);
  control->SetSpeed(1.0f);
  control->SetAutoDelete(autoDelete);
  control->Play();
  deformer->AddVertexAnimControl(control, 1.0f);
  return control;
}
}  // namespace

VRefCounter* StartEntityAnimation(VisBaseEntity_cl* pEntity, const char* szName, int iFlag) {
  return StartEntityAnimation(pEntity, szName, iFlag, SStartAnimationOptions(), nullptr, nullptr);
}

VRefCounter* StartEntityAnimation(VisBaseEntity_cl* pEntity, const char* szName, int iFlag, const SStartAnimationOptions& options,
                                  bool* pbStarted, float* pfLength) {
  // Cleared before the first return, so a caller reads false on each failure; *pfLength is written
  // only on success.
  if (pbStarted) *pbStarted = false;
  float length = 0.0f;
  // The model and the sequences found in it are held for the start: loading the animation
  // file warns when it is missing (report callbacks, a call out), where a host may give the
  // entity another model, let go of the model's sets or purge the unused resources.
  const VSmartPtr<VDynamicMesh> mesh = pEntity ? pEntity->GetMesh() : nullptr;
  if (!mesh || mesh->GetSequenceSetCount() == 0 || !szName) return nullptr;
  const bool autoDelete = options.m_bAutoDelete;
  const int flags = iFlag ? VANIMCTRL_LOOP : 0;
  VSmartPtr<VisAnimSequence_cl> skeletal = FindMeshSequence(mesh, szName, VIS_MODELANIM_SKELETAL);
  const VSmartPtr<VisAnimSequence_cl> vertex = FindMeshSequence(mesh, szName, VIS_MODELANIM_VERTEX);
  if (!skeletal && options.m_bLoadAnimationFile) {
    const std::string file = AnimationFileOf(mesh, szName);
    const VSmartPtr<VisAnimSequenceSet_cl> set = VisAnimSequenceSetManager_cl::GlobalManager().LoadAnimSequenceSet(file.c_str());
    // An entity given another model meanwhile is not animated with the one it had.
    if (pEntity->GetMesh() != mesh.GetPtr()) return nullptr;
    if (set) {
      // The set has to join the mesh before the second lookup, which searches the mesh's own sets.
      mesh->AddSequenceSet(set);
      skeletal = FindMeshSequence(mesh, szName, VIS_MODELANIM_SKELETAL);
    }
  }

  VSmartPtr<VisAnimConfig_cl> config;
  VisAnimFinalSkeletalResult_cl* result = nullptr;
  VisVertexAnimDeformer_cl* deformer = nullptr;
  VRefCounter* control = nullptr;
  if (!skeletal && !vertex) {
    // Neither: the first sequence of the first set that is skeletal or vertex.
    VisAnimSequenceSet_cl* first = mesh->GetSequenceSet(0);
    // Null entries and sequences of other kinds are passed over, and the loop ends once a config
    // exists.
    for (int i = 0; first && i < first->GetSequenceCount() && !config; ++i) {
      VisAnimSequence_cl* seq = first->GetSequence(i);
      if (!seq) continue;
      if (seq->GetType() == VIS_MODELANIM_SKELETAL) {
        config = VisAnimConfig_cl::CreateSkeletalConfig(mesh, &result);
        if (config) control = StartSkeletal(result, seq, flags, autoDelete);
        length = seq->GetLength();
      } else if (seq->GetType() == VIS_MODELANIM_VERTEX) {
        // A vertex sequence without length has nothing to play over time, so it becomes a morph
        // target at 1.0 and no control is made; the function then returns null although a config
        // was set.
        if (seq->GetLength() > 0.0f) {
          config = VisAnimConfig_cl::CreateVertexConfig(mesh, &deformer);
          control = StartVertex(deformer, seq, flags, autoDelete);
          length = seq->GetLength();
        } else {
          VisMorphingDeformer_cl* morph = nullptr;
          config = VisAnimConfig_cl::CreateMorphingConfig(mesh, &morph);
          morph->AddMorphTarget(seq, 1.0f);
          length = 1.0f;
        }
      }
    }
  } else {
    // The combined config is tried first, because it fills both result and deformer; the single
    // kinds below are made only while config is still null.
    if (skeletal && vertex) config = VisAnimConfig_cl::CreateSkeletalVertexConfig(mesh, &result, &deformer);
    if (skeletal) {
      if (!config) config = VisAnimConfig_cl::CreateSkeletalConfig(mesh, &result);
      if (result) control = StartSkeletal(result, skeletal, flags, autoDelete);
      length = skeletal->GetLength();
    }
    if (vertex) {
      if (vertex->GetLength() > 0.0f) {
        if (!config) config = VisAnimConfig_cl::CreateVertexConfig(mesh, &deformer);
        // Needed when the combined config could not be made and the skeletal one took its place.
        if (!deformer) deformer = config->GetVertexAnimDeformer();
        if (deformer) control = StartVertex(deformer, vertex, flags, autoDelete);
        // Replaces the skeletal length: 2.0 skeletal and 1.5 vertex report 1.5.
        length = vertex->GetLength();
      } else if (!config) {
        config = VisAnimConfig_cl::CreateMorphingConfig(mesh);
        config->GetOrCreateMorphingDeformer()->AddMorphTarget(vertex, 1.0f);
        length = 1.0f;
      } else if (options.m_bMorphBesideOtherConfig) {
        // With the option off, the sequence is left out and the skeletal length stands.
        config->GetOrCreateMorphingDeformer()->AddMorphTarget(vertex, 1.0f);
        length = 1.0f;
      }
    }
  }
  if (!config) return nullptr;
  pEntity->SetAnimConfig(config);
  if (pbStarted) *pbStarted = true;
  if (pfLength) *pfLength = length;
  return control;
}
