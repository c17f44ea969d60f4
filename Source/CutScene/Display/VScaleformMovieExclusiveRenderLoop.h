// The render loop of an in-world display's own context: it clears the display's
// texture and renders only the display's movies into it.
#pragma once

#include <vector>

#include "EnginePlugin/VScaleformManager.h"
#include "Vision/Renderer/IVisRenderLoop_cl.h"

namespace ElectronicDisplayRenderLoop {

class V_EXPORT VScaleformMovieExclusiveRenderLoop : public IVisRenderLoop_cl {
 public:
  // The flags the movies are rendered with.
  static constexpr unsigned int RENDER_FLAGS = 0x400000;
  ~VScaleformMovieExclusiveRenderLoop() override = default;  // the list releases every movie

  // With user data (the display): clears colour, depth and stencil and draws one solid
  // quad of colour 0 over the viewport; then, with movies, raises the Scaleform render hook.
  void OnDoRenderLoop(void* pUserData) override;
  // A movie already in the list is not added again.
  virtual void AddMovie(VScaleformMovieInstance* pMovie);
  virtual void RemoveMovie(VScaleformMovieInstance* pMovie);
  const std::vector<VScaleformMovieInstancePtr>& GetMovies() const { return m_Movies; }

 private:
  std::vector<VScaleformMovieInstancePtr> m_Movies;
};

}  // namespace ElectronicDisplayRenderLoop
