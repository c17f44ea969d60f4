#include "Vision/VisBaseEntity_cl.h"

#include "Vision/Vision.h"

V_IMPLEMENT_DYNCREATE(VisBaseEntity_cl, VisObject3D_cl, &Vision::GetEngineModule())

VisBaseEntity_cl::VisBaseEntity_cl() = default;
VisBaseEntity_cl::~VisBaseEntity_cl() {
  if (VisGame_cl::IsAlive()) Vision::Game.ForgetEntity(this);
}

void VisBaseEntity_cl::Remove() { Vision::Game.RemoveEntity(this); }

void VisBaseEntity_cl::SetEntityProperty(const char* name, const char* value) {
  if (!name || !*name) return;
  m_Properties[name] = value ? value : "";
}

const char* VisBaseEntity_cl::GetEntityProperty(const char* name) const {
  auto it = m_Properties.find(name ? name : "");
  return it == m_Properties.end() ? nullptr : it->second.c_str();
}

int VisBaseEntity_cl::ApplyPropertyString(const char* properties) {
  if (!properties) return 0;
  int n = 0;
  std::string s(properties);
  size_t start = 0;
  while (start <= s.size()) {
    size_t end = s.find(';', start);
    if (end == std::string::npos) end = s.size();
    std::string pair = s.substr(start, end - start);
    size_t eq = pair.find('=');
    if (eq != std::string::npos && eq > 0) {
      SetEntityProperty(pair.substr(0, eq).c_str(), pair.substr(eq + 1).c_str());
      ++n;
    }
    start = end + 1;
  }
  return n;
}
