// The forward rendering system: the renderer node that renders the scene through
// its render context (the reference context) and carries the post-processors.
#pragma once

#include "Vision/Renderer/IVRendererNode.h"
#include "Vision/Renderer/VVideo.h"

class VISION_APIFUNC VForwardRenderingSystem : public IVRendererNode {
 public:
  VForwardRenderingSystem() = default;
  void InitializeRenderer() override;

  // Multisampling of the node's targets.
  void SetMultisampling(VVIDEO_Multisample mode);
  VVIDEO_Multisample GetMultisampling() const { return m_eMultisample; }
  int GetMultisamplingChangeCount() const { return m_iMultisampleChanges; }

  V_DECLARE_DYNCREATE(VForwardRenderingSystem)

 private:
  VVIDEO_Multisample m_eMultisample = VVIDEO_MULTISAMPLE_OFF;
  int m_iMultisampleChanges = 0;
};
