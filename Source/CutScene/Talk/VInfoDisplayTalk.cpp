/*
 * Registers the info-display talk entity with the engine's type system, offers its movie path as
 * an editor property and passes that path through the empty-text cleanup on initialisation.
 */
#include "CutScene/Talk/VInfoDisplayTalk.h"

#include "Base/VArchive.h"
#include "Plugin/DawnReaverQuenvarel.h"

V_IMPLEMENT_SERIAL(VInfoDisplayTalk, VCinemaTalk, 0, &g_DawnReaverGameModule)

START_VAR_TABLE(VInfoDisplayTalk, VCinemaTalk, "VInfoDisplay talk", 0, "DawnReaver VInfoDisplayTalk")
  DEFINE_CATEGORY(VInfoDisplayTalk, "3. Fmod Event Properties")
  DEFINE_VAR_VSTRING(VInfoDisplayTalk, AVIFilePath, "input avi event for movie clip.", "<<empty>>", 512, 0, "filepicker(.avi)")
END_VAR_TABLE

void VInfoDisplayTalk::InitFunction() {
  VCinemaTalk::InitFunction();
  VString* texts[] = {&AVIFilePath};
  // The count must equal the number of entries in texts.
  ClearEmptyTexts(texts, 1);
}
