// Equipment slot codes: the host's equip-slot code and the item slot the
// character's equipment uses (VQuenvarelSceneManager::GenerateCItemType maps one
// onto the other).
#pragma once

#include <cstdint>

// The host's equip-slot code (1 and 2 the weapons, 11..24 the worn parts).
enum e_EQUIP_SLOT_TYPE : int32_t {};

// The item slot of the equipment; 255 for a code without a slot.
enum eCItemSlotType : int32_t {
  eCItemSlotType_None = 255,
};
