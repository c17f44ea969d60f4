#include "Support/TestSupport.h"

#include "Plugin/DawnReaverQuenvarel.h"
#include "Plugin/QuenvarelCallbackManager.h"

VisLibraryCensus_cl LibraryCensus() {
  return VisLibraryCensus_cl::Take(&g_DawnReaverGameModule, {{"OnBatchLayer", &QuenvarelCallbacks::Callbacks.OnBatchLayer}});
}
