#include "Support/TestSupport.h"

#include "Plugin/QuenvarelCallbackManager.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Sound/VFmodManager.h"

VisLibraryCensus_cl LibraryCensus() {
  // The scene manager lives in the library's own memory (a variable the library
  // exports may be copied into the test program).
  QuenvarelCallbackManager_cl& hub = QuenvarelCallbacks::Callbacks;
  return VisLibraryCensus_cl::Take(VQuenvarelSceneManager::GetInstance(), {{"OnBatchLayer", &hub.OnBatchLayer},
                                                                            {"OnSequenceChanged", &hub.OnSequenceChanged},
                                                                            {"OnFmodEventLoaderDelete", &hub.OnFmodEventLoaderDelete},
                                                                            {"OnEventCallback", &VFmodManager::GlobalManager().OnEventCallback}});
}
