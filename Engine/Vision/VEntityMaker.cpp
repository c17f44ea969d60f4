/*
 * Gives each life its own link, cut when it ends.
 */
#include "Vision/VEntityMaker.h"

#include "Vision/VWeakRefLink.h"

VEntityMakerLife::VEntityMakerLife() : m_pLink(new VWeakRefLink()) {}

VEntityMakerLife::VEntityMakerLife(const VEntityMakerLife&) : m_pLink(new VWeakRefLink()) {}

VEntityMakerLife::~VEntityMakerLife() {
  // Must precede Release, which may free the link.
  m_pLink->Cut();
  m_pLink->Release();
}
