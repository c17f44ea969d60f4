/*
 * Fades the screen by blending a transparency and turning it into the alpha of one mask. SetFade
 * describes a segment and SetEnabled(true) sets it running; each Update then adds m_fRate * dt to
 * the progress, mixes m_fFrom and m_fTo with it and shows or hides the mask. Init has to come
 * first, since without a mask the fade runs but shows nothing. SetFadeTime places the fade at a
 * chosen moment instead and redraws through Update(0).
 */
#include "CutScene/Camera/ScreenFadeInOut.h"

#include "Vision/Renderer/VVideo.h"
#include "Vision/Renderer/VisScreenMask_cl.h"

ScreenFadeInOut::ScreenFadeInOut() = default;

// Owners call DeInit first; a fade destroyed without it still lets go of its mask.
ScreenFadeInOut::~ScreenFadeInOut() { DeInit(); }

void ScreenFadeInOut::Init() {
  m_iKindTag = 9;
  m_iSecondTag = 9;
  m_bInitialised = true;
  if (!m_pMask) {
    m_pMask = new VisScreenMask_cl("plainwhite.dds");
    m_pMask->AddRef();
  }
  VVideo& video = VVideo::GetInstance();
  const VVideoConfig* cfg = video.GetCurrentConfig();
  if (video.IsInitialized())
    m_pMask->SetTargetSize((float)cfg->m_iXRes, (float)cfg->m_iYRes);
  else
    m_pMask->SetTargetSize(0.0f, 0.0f);
  m_pMask->SetPos(0.0f, 0.0f);
  m_pMask->SetTransparency(VIS_TRANSP_ALPHA);
  m_pMask->SetRenderState(m_pMask->GetRenderState() & ~(unsigned)(VisScreenMask_cl::VIS_MASKSTATE_DEPTHTEST | VisScreenMask_cl::VIS_MASKSTATE_DEPTHWRITE));
  m_pMask->SetVisibleBitmask(0);
  m_fElapsed = 0.0f;
  m_fFrom = m_fProgress = m_fTo;
  m_fSegmentDuration = 2.0f;
  m_fRate = 0.5f;
  SetEnabled(false);
}

void ScreenFadeInOut::DeInit() {
  if (m_pMask) m_pMask->Release();
  m_pMask = nullptr;
}

void ScreenFadeInOut::SetEnabled(bool on) {
  // The mask is hidden here only on the change from active to inactive, so m_bActive has to be
  // read before it is overwritten.
  if (m_bActive && !on && m_pMask) m_pMask->SetVisibleBitmask(0);
  m_bEnabled = m_bActive = on;
}

void ScreenFadeInOut::SetRateFromDuration(float duration) {
  m_fSegmentDuration = duration;
  // Progress per second: 4 seconds give 0.25. A duration of 0 gives 1 in place of a division by
  // zero.
  m_fRate = duration == 0.0f ? 1.0f : 1.0f / duration;
}

void ScreenFadeInOut::SetFade(float from, float to, float duration, int mode) {
  if (!hkvMath::isFinite(from) || !hkvMath::isFinite(to) || !hkvMath::isFinite(duration)) return;
  SetRateFromDuration(duration);
  m_fFrom = from;
  m_fTo = to;
  m_fProgress = 0.0f;
  m_fElapsed = 0.0f;
  m_iMode = mode;
}

void ScreenFadeInOut::SetMaskColor(VColorRef color) {
  if (!m_pMask) return;
  m_pMask->SetVisibleBitmask(0xFFFFFFFFu);
  m_pMask->SetColor(color);
}

void ScreenFadeInOut::ShowTransparency(float value) {
  if (!m_pMask) return;
  // Transparency 0 gives alpha 255, 0.5 gives 255 - 127 = 128 and 1 gives 0.
  const uint8_t alpha = (uint8_t)(255 - (int)(value * 255.99f));
  m_pMask->SetColor(VColorRef(m_Color.r, m_Color.g, m_Color.b, alpha));
  m_pMask->SetVisibleBitmask(0xFFFFFFFFu);
}

void ScreenFadeInOut::Update(float dt) {
  if (!m_bActive) return;
  if (!hkvMath::isFinite(dt)) dt = 0.0f;
  m_fElapsed += dt;
  float p = m_fProgress + m_fRate * dt;
  m_fProgress = p;
  float value = (1.0f - p) * m_fFrom + m_fTo * p;
  if (p >= 1.0f) {
    // With m_fFrom equal to m_fTo a fade that stays active keeps showing the end value, whatever
    // the progress does afterwards.
    m_fFrom = m_fTo;
    m_fProgress = m_fTo;
    m_fElapsed = 0.0f;
    m_fSegmentDuration = 2.0f;
    m_fRate = 0.5f;
    value = m_fTo;
    if (m_iMode != MODE_IN_OUT) {
      if (m_bKeepState) {
        // The kept state is the end value, shown on the frame the fade ends: a fade-out
        // stays fully covered, a fade-in clear.
        if (value < 1.0f) ShowTransparency(value);
        else if (m_pMask) m_pMask->SetVisibleBitmask(0);
        return;
      }
      SetEnabled(false);
      m_iPhase = PHASE_ENDED;
      return;
    }
  }
  if (value < 1.0f) {
    ShowTransparency(value);
  } else if (m_pMask && !m_bKeepState) {
    m_pMask->SetVisibleBitmask(0);
  }
  if (m_fElapsed >= m_fTotalTime) {
    if (m_bKeepState) return;
    SetEnabled(false);
    m_iPhase = PHASE_ENDED;
    return;
  }
  if (m_iPhase == PHASE_TOWARDS && m_iMode == MODE_IN_OUT && m_fElapsed > m_fSegmentDuration * 0.5f) {
    // The way back from full colour to clear takes half the total time: 4 seconds give a segment
    // of 2.
    SetFade(0.0f, 1.0f, m_fTotalTime * 0.5f, MODE_IN_OUT);
    SetEnabled(true);
    m_iPhase = PHASE_AWAY;
  }
}

void ScreenFadeInOut::SetFadeTime(float t) {
  if (!hkvMath::isFinite(t)) return;
  if (t >= m_fTotalTime) {
    SetEnabled(false);
    return;
  }
  // Segments are laid out backwards, with the time left as elapsed time. For MODE_IN with a total
  // of 4 and t = 1, elapsed is 3, progress 0.75 and the transparency 0.25 * 1 + 0.75 * 0 = 0.25.
  auto place = [&](float segment, float from, float to, int phase, float elapsed) {
    SetRateFromDuration(segment);
    SetEnabled(true);
    m_fFrom = from;
    m_fTo = to;
    m_iPhase = phase;
    m_fElapsed = elapsed;
    m_fProgress = m_fRate * m_fElapsed;
  };
  switch (m_iMode) {
    case MODE_IN_OUT: {
      const float half = m_fTotalTime * 0.5f;
      if (t < half)
        place(half, 0.0f, 1.0f, PHASE_TOWARDS, half - t);
      else
        place(half, 1.0f, 0.0f, PHASE_AWAY, m_fTotalTime - t);
      break;
    }
    case MODE_IN:
      place(m_fTotalTime, 1.0f, 0.0f, PHASE_AWAY, m_fTotalTime - t);
      break;
    case MODE_OUT:
      place(m_fTotalTime, 0.0f, 1.0f, PHASE_TOWARDS, m_fTotalTime - t);
      break;
    default:
      break;
  }
  Update(0.0f);
}
