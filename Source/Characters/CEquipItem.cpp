#include "Characters/CEquipItem.h"

CEquipItem::CEquipItem(unsigned char ownerType) : m_byOwnerType(ownerType) {}
CEquipItem::~CEquipItem() = default;

// No item is equipped in an equipment of its own making: the forwarded calls
// reach nobody.
void CEquipItem::SetSequenceTime(float) {}
void CEquipItem::SetFrameSkip(float) {}
void CEquipItem::SetAnimSpeed(float, int) {}
void CEquipItem::AnimPause() {}
void CEquipItem::AnimPlay(bool) {}
void CEquipItem::SetCurrentSequenceTime(float, int) {}
void CEquipItem::SetCurrentSequencePosition(float, int) {}
void CEquipItem::SetCurrentSequenceFlags(int, int) {}
void CEquipItem::AddSequenceFlags(int) {}
void CEquipItem::RemoveSequenceFlags(int) {}
void CEquipItem::ResetTransitionBlending() {}
void CEquipItem::ChangeAnimation(const char*, int) {}
void CEquipItem::BlendInUpperBodyAnimation(float, const char*, int, float, float) {}
void CEquipItem::BlendOutUpperBodyAnimation() {}
void CEquipItem::UpperDamageAnimation(float, const char*) {}
void CEquipItem::UpperDamageAnimationClear() {}
void CEquipItem::SetBaseBoneMove(const hkvVec3&) {}
void CEquipItem::TurnHead(const hkvQuat&, uint32_t) {}
void CEquipItem::LookatArm(const hkvQuat&) {}
void CEquipItem::ResetLookatArm() {}
void CEquipItem::SetPitchBlendAnimation(int, const char*, int, float, float) {}
void CEquipItem::UpdatePitchBlendWeight(float) {}
void CEquipItem::ClearPitchBlendAnimation() {}
void CEquipItem::RefreshAnimationMultiThread() {}
void CEquipItem::ReleasePartsAnimationData() {}
void CEquipItem::NotifyBoneChanged() {}

hkvAlignedBBox CEquipItem::GenerateBoundBox() const { return hkvAlignedBBox(hkvVec3(), hkvVec3()); }
