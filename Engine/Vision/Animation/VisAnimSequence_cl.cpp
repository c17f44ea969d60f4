#include "Vision/Animation/VisAnimSequence_cl.h"

VisAnimSequence_cl* VisAnimSequence_cl::Clone() const {
  VisAnimSequence_cl* c = new VisAnimSequence_cl(m_eType);
  c->m_sName = m_sName;
  c->m_fLength = m_fLength;
  c->m_Events = m_Events;
  return c;
}
