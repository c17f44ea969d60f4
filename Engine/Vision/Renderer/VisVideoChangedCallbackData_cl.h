// Data of the video callbacks: the new screen width and height.
#pragma once

#include "Base/VCallback.h"

class VISION_APIFUNC VisVideoChangedCallbackData_cl : public IVisCallbackDataObject_cl {
 public:
  VisVideoChangedCallbackData_cl(VCallback* sender, int width, int height) : IVisCallbackDataObject_cl(sender), m_iWidth(width), m_iHeight(height) {}
  int m_iWidth;
  int m_iHeight;
};
