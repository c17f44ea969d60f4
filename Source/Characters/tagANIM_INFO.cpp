/*
 * The sequence sits in a slot of base-class references, so reading it back needs a downcast.
 */
#include "Characters/tagANIM_INFO.h"

#include "Vision/Animation/VisAnimSequence_cl.h"

VisAnimSequence_cl* tagANIM_INFO::GetSequence() const { return static_cast<VisAnimSequence_cl*>(m_spData[SEQUENCE_SLOT].GetPtr()); }

void tagANIM_INFO::SetSequence(VisAnimSequence_cl* seq) { m_spData[SEQUENCE_SLOT] = seq; }
