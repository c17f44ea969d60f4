// The shader library a set-up loads is held while it makes its techniques from it: making a
// technique calls out (a pass class's set-up, the warning about a pass class that is not
// known, heard by report callbacks), and a host may let go of the shader libraries there.
// The next technique is made from the library as it was read.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Renderer/ScreenEffects/VNormalRenderLoop_cl.h"
#include "Renderer/ScreenEffects/VScreenBlur.h"
#include "Support/EffectTestSupport.h"
#include "Support/ReportCallOut.h"

namespace {
const char* const kSystemLibrary = "shaders\\GameSystem.ShaderLib";

// The sample's system shader library, the first pass of one technique given a pass class
// that is not known (its making warns).
std::string SystemLibraryWithUnknownPassClassIn(const char* technique) {
  std::ifstream in(SampleDataPath("shaders/GameSystem.ShaderLib"), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string open = std::string("<Technique name=\"") + technique + "\">";
  const size_t at = text.find(open);
  const size_t pass = at == std::string::npos ? at : text.find("<Pass name=\"", at);
  const size_t end = pass == std::string::npos ? pass : text.find('"', pass + 12);
  if (end == std::string::npos) {
    ADD_FAILURE() << "the sample library has no technique " << technique;
    return text;
  }
  return text.insert(end + 1, " class=\"NoSuchPassClass\"");
}

struct LibraryHeld : EffectFixture {
  void TearDown() override {
    Vision::Shaders.Reset();
    EffectFixture::TearDown();
  }
};

// A set-up that makes several techniques of the system library, and the technique whose
// pass warns (the first the set-up makes).
struct TechniqueSetUpCase {
  const char* name;
  const char* warningTechnique;
  // Makes it and answers whether every technique was made.
  bool (*make)(IVRendererNode* node);
};

const TechniqueSetUpCase kTechniqueSetUps[] = {
    {"the outline's normal render loop", "OutlineEntityEffect",
     [](IVRendererNode*) {
       VSmartPtr<VNormalRenderLoop_cl> loop = new VNormalRenderLoop_cl(nullptr);
       for (int t = 0; t < VNormalRenderLoop_cl::TECH_COUNT; ++t)
         if (!loop->GetTechnique(t)) return false;
       return true;
     }},
    {"the screen blur's initialisation", "DownScreen4x4Effect",
     [](IVRendererNode* node) {
       VSmartPtr<VScreenBlur> blur = new VScreenBlur(node);
       return blur->IsInitialized();
     }},
};
}  // namespace

TEST_F(LibraryHeld, TechniquesAreMadeFromTheLibraryAsReadWhenAHostLetsGoOfTheLibraries) {
  for (const TechniqueSetUpCase& k : kTechniqueSetUps) {
    SCOPED_TRACE(k.name);
    Vision::Shaders.Reset();
    Vision::Error.ClearRecords();
    Vision::Shaders.RegisterLibraryText(kSystemLibrary, SystemLibraryWithUnknownPassClassIn(k.warningTechnique).c_str());
    ReportCallOut host([] { Vision::Shaders.ReleaseLibraries(); }, "NoSuchPassClass");
    EXPECT_TRUE(k.make(frs));
    EXPECT_EQ(host.Runs(), 1);
    EXPECT_TRUE(Vision::Error.GetFatalErrors().empty());
  }
}
