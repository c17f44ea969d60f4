// A door placed in the level as a model entity. In the game it blocks the way
// with a fixed physics body and keeps the visibility portals of its zone closed;
// Open plays its open animation, swaps its material, stops blocking, asks the
// host to play its sound and opens the portals; Close reverses that. Every door
// is listed once in the scene manager's gate collection, in the game and in the
// editor.
#pragma once

#include "Base/VString.h"
#include "Base/VVarTableRegistrar.h"
#include "Plugin/VMakerOfParts.h"
#include "Vision/VisBaseEntity_cl.h"

class VisVisibilityZone_cl;

class V_EXPORT VGateEntity_cl : public VisBaseEntity_cl, public VMakerOfParts<VGateEntity_cl> {
 public:
  // Archive data version written after the engine entity's own data.
  static constexpr uint8_t ARCHIVE_VERSION = 0;
  // Texts read from an archive keep at most this many bytes.
  static constexpr int MAX_TEXT_LENGTH = 511;
  // The visibility-data flag a door sets on itself.
  static constexpr unsigned int VISDATA_FLAG_GATE = 0x10;

  VGateEntity_cl();
  ~VGateEntity_cl() override;

  // The engine entity's data, then the version byte and the five texts; after
  // reading, the door initialises itself.
  void Serialize(VArchive& ar) override;
  // Gives the door its directing and material components and its body, and lists it with
  // the scene manager; a door on its way out (Plugin/VMakerOfParts.h) gets nothing and is not
  // listed.
  void InitFunction() override;
  using VMakerOfParts<VGateEntity_cl>::IsOnItsWayOut;
  void DeInitFunction() override;

  void Open();
  void Close();
  bool IsOpened() const { return m_bOpened; }

  // The visibility zone the door stands in, or null.
  VisVisibilityZone_cl* GetZone();

  V_DECLARE_SERIAL(VGateEntity_cl, V_EXPORT)
  V_DECLARE_VARTABLE(VGateEntity_cl)

  VString m_sOpenAnimation;
  VString m_sCloseAnimation;
  VString m_sOpenMaterialParam;
  VString m_sCloseMaterialParam;
  VString m_sSound;

 private:
  // Hub member 8 with the door's sound at its position.
  void PlaySound();
  // Opens (or closes) the zone's portals that change state, each with its log line.
  void SetZonePortals(bool bOpen);

  bool m_bOpened = false;
  // Counts the Open and Close requests: one made while another waits on its sound's
  // notice is the one that stands.
  uint32_t m_iRequests = 0;
};
