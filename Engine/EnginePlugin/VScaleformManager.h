// The engine's Scaleform (Flash) integration, as far as a render loop that draws
// movies into its own context needs it: movie objects (reference counted, named) and
// the render-hook callback that renders a list of movies into the current context.
// Nothing is decoded or drawn: rendering a movie is recorded ("scaleform": the movie's
// name; the flags, 1 when the screen was cleared).
#pragma once

#include <vector>

#include "Base/VCallback.h"
#include "Base/VRefCounter.h"
#include "Base/VString.h"

class VISION_APIFUNC VScaleformMovieInstance : public VRefCounter {
 public:
  explicit VScaleformMovieInstance(const char* name) : m_sName(name) {}
  const char* GetFileName() const { return m_sName.AsChar(); }

 private:
  VString m_sName;
};
typedef VSmartPtr<VScaleformMovieInstance> VScaleformMovieInstancePtr;

// Data of the render hook: the movies to render, the render flags and whether the
// context's screen was cleared before.
class VISION_APIFUNC VisScaleformRenderHookDataObject_cl : public IVisCallbackDataObject_cl {
 public:
  VisScaleformRenderHookDataObject_cl(VCallback* sender, const std::vector<VScaleformMovieInstancePtr>* movies, unsigned int flags, bool cleared)
      : IVisCallbackDataObject_cl(sender), m_pMovies(movies), m_iFlags(flags), m_bScreenCleared(cleared) {}
  const std::vector<VScaleformMovieInstancePtr>* m_pMovies;
  unsigned int m_iFlags;
  bool m_bScreenCleared;
};

class VISION_APIFUNC VScaleformManager {
 public:
  static VScaleformManager& GlobalManager();
  // The render-hook callback: raising it renders exactly the movies of its data.
  VisCallback_cl OnRenderHook;
  // Raises OnRenderHook with the data; then records each movie of the list as rendered.
  void RaiseRenderHook(VisScaleformRenderHookDataObject_cl& data);
};
