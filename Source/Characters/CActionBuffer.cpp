/*
 * Keeps timed records sorted in a ring: Add shifts later records back to make room, and PopFront
 * takes the earliest by moving the head.
 */
#include "Characters/CActionBuffer.h"

#include <cstring>

CActionBuffer::CActionBuffer() : m_byHead(0), m_byCount(0) {}

CActionBuffer::~CActionBuffer() = default;  // the records reset themselves

int CActionBuffer::Add(const tagACTION_BUFFER& record) {
  if (m_byCount >= MAX_ACTION_BUFFER) return 0;
  const int head = m_byHead % MAX_ACTION_BUFFER;
  const int count = m_byCount;
  int insert = head + count;
  // Indices run on past 99 and are wrapped only on access: with head 98 and count 3, i goes 98,
  // 99, 100 and reads slots 98, 99, 0.
  for (int i = head; i < head + count; ++i) {
    if (record.m_fTime < m_Records[i % MAX_ACTION_BUFFER].m_fTime) {
      insert = i;
      break;
    }
  }
  // The record may live inside this queue; take a copy before shifting.
  tagACTION_BUFFER copy(record);
  // Runs from the back, so each record is copied on before its slot is overwritten.
  for (int k = head + count; k > insert; --k) m_Records[k % MAX_ACTION_BUFFER] = m_Records[(k - 1) % MAX_ACTION_BUFFER];
  m_Records[insert % MAX_ACTION_BUFFER] = copy;
  m_byHead = (uint8_t)head;
  m_byCount = (uint8_t)(count + 1);
  return 1;
}

void CActionBuffer::Clear() {
  memset((void*)m_Records, 0, sizeof(m_Records));
  m_byHead = 0;
  m_byCount = 0;
}

tagACTION_BUFFER* CActionBuffer::GetAt(int position) {
  if (position < 0 || position >= m_byCount || position >= MAX_ACTION_BUFFER) return nullptr;
  return &m_Records[(m_byHead + position) % MAX_ACTION_BUFFER];
}

bool CActionBuffer::PopFront(tagACTION_BUFFER* out) {
  if (m_byCount == 0) return false;
  const int head = m_byHead % MAX_ACTION_BUFFER;
  if (out) *out = m_Records[head];
  m_byHead = (uint8_t)((head + 1) % MAX_ACTION_BUFFER);
  --m_byCount;
  return true;
}
