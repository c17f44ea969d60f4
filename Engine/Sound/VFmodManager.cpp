/*
 * Holds the loaded projects, the sound events and the wave-file sound objects, and sends the
 * callback about events. Creating an event finds or loads its project, looks up the description
 * and lists the new event; starting it adds a record to a ring of limited size and raises notices,
 * and Update tells the ends that come by time. Callers get plain pointers while the lists hold the
 * references, so an ended event can go at a later creation.
 */
#include "Sound/VFmodManager.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

#include "Base/VDispatch.h"
#include "Base/VFileAccessManager.h"
#include "Base/VPathHelper.h"

VFmodManager& VFmodManager::GlobalManager() {
  static VFmodManager s;
  return s;
}

VFmodEventProject* VFmodManager::LoadEventProject(const char* name) {
  if (!name || !*name) return nullptr;
  const VString key = VPathHelper::HasExtension(name, "fev") ? VPathHelper::RemoveExtension(name) : VString(name);
  // Loaded projects are searched before the failed names, so a name that failed here still works
  // once LoadEventProjectFile has loaded it.
  for (const auto& p : m_Projects)
    if (VPathHelper::ComparePaths(p->GetName(), key)) return p.GetPtr();
  for (const VString& missing : m_MissingProjects)
    if (VPathHelper::ComparePaths(missing, key)) return nullptr;
  VSmartPtr<VFmodEventProject> project = new VFmodEventProject(key);
  if (!project->LoadFromFile(VPathHelper::AddExtension(key, "fev"))) {
    m_MissingProjects.push_back(key);
    return nullptr;
  }
  m_Projects.push_back(project);
  return project.GetPtr();
}

VFmodEvent* VFmodManager::CreateEvent(const char* project, const char* groupAndEvent, int flags) {
  // An ended event that only the manager holds goes here, even when the creation then fails; a
  // caller that keeps an event past its end needs a VFmodEventPtr of its own.
  ReleaseEndedEvents();
  VFmodEventProject* p = LoadEventProject(project);
  const VFmodEventDesc* desc = p ? p->FindEvent(groupAndEvent) : nullptr;
  if (!desc) return nullptr;
  VFmodEvent* e = new VFmodEvent(p, desc, flags);
  m_Events.Add(e);
  return e;
}

VFmodEventProject* VFmodManager::GetProject(const char* name) const {
  if (!name) return nullptr;
  for (const auto& p : m_Projects)
    if (strcasecmp(VPathHelper::GetFilename(p->GetName()).AsChar(), name) == 0) return p.GetPtr();
  return nullptr;
}

VFmodEventProject* VFmodManager::LoadEventProjectFile(const char* file) {
  if (!file || !VPathHelper::HasExtension(file, "fev")) return nullptr;
  const VString key = VPathHelper::RemoveExtension(file);
  for (const auto& p : m_Projects)
    if (VPathHelper::ComparePaths(p->GetName(), key)) return p.GetPtr();
  if (!VFileAccessManager::GetInstance().Exists(file)) return nullptr;
  VSmartPtr<VFmodEventProject> project = new VFmodEventProject(key);
  if (!project->LoadFromFile(file)) return nullptr;
  m_Projects.push_back(project);
  return project.GetPtr();
}

void VFmodManager::RaiseEventCallback(VFmodEvent* pEvent, int type) {
  // A looping event reports the length of one pass here, not the -1 of GetInfo.
  const unsigned int length =
      type == EVENT_CALLBACK_SOUNDDEF_INFO ? (unsigned int)std::max(0, VFmodEvent::ToMilliseconds(pEvent->GetLength(), true)) : 0u;
  VFmodEventCallbackDataObject_cl data(&OnEventCallback, pEvent, type, length);
  OnEventCallback.TriggerCallbacks(&data);
}

void VFmodManager::Update() {
  // A handler may create, remove or release events: the events kept now tell their end,
  // each while it is still kept at its turn and held for its notice; one made meanwhile
  // tells from the next update on.
  m_Events.ForEach([this](VFmodEvent* e) {
    if (e->m_bEndReported || !e->m_bStarted || e->IsPlaying()) return;
    // Set before the callback: a handler that starts the event anew clears the flag for its own
    // start, and setting it afterwards would suppress the notice of that start's end.
    e->m_bEndReported = true;
    RaiseEventCallback(e, EVENT_CALLBACK_FINISHED);
  });
}

int VFmodManager::GetPlayingEventCount() const {
  int n = 0;
  m_Events.Visit([&n](const VFmodEvent* e) { n += e->IsPlaying() ? 1 : 0; });
  return n;
}

void VFmodManager::RemoveEvent(VFmodEvent* pEvent) {
  // Raises no finished notice, and Update no longer reaches the event, even when someone else
  // still holds it.
  m_Events.Remove(pEvent);
}

void VFmodManager::ReleaseEndedEvents() {
  // A count of 1 is the manager's own reference. Events not yet started stay, and so do paused
  // ones, which still count as playing.
  m_Events.RemoveIf([](const VFmodEvent* e) { return e->WasStarted() && !e->IsPlaying() && e->GetRefCount() == 1; });
}

bool VFmodManager::GetEventByGUID(const FMOD_GUID& guid, VString& groupName, VString& eventName) const {
  for (const auto& p : m_Projects) {
    if (const VFmodEventDesc* d = p->FindEventByGUID(guid)) {
      groupName = d->m_sGroup;
      eventName = d->m_sName;
      return true;
    }
  }
  return false;
}

void VFmodManager::RecordStart(const VFmodEvent& e) {
  if (m_Started.size() < MAX_STARTED_RECORDS) {
    m_Started.push_back({e.GetStartTime(), e.GetProjectName(), e.GetEventName(), e.GetName(), e.GetLength()});
    return;
  }
  // Full: the oldest record takes the new start in place.
  VFmodStartedEvent_t& r = m_Started[m_iOldestStarted];
  r.m_fTime = e.GetStartTime();
  r.m_sProject = e.GetProjectName();
  r.m_sEvent = e.GetEventName();
  r.m_sName = e.GetName();
  r.m_fLength = e.GetLength();
  // With 4096 records kept, the next start goes into slot 0 and slot 1 becomes the oldest; start 0
  // is then read from slot 1 and start 4095, the newest, from (1 + 4095) % 4096 = 0.
  m_iOldestStarted = (m_iOldestStarted + 1) % m_Started.size();
}

const VFmodStartedEvent_t& VFmodManager::GetStartedEvent(int i) const {
  // There must be a record, and i must lie between 0 and the count less one; the modulo only
  // unrolls the ring and is no range check.
  return m_Started[(m_iOldestStarted + (size_t)i) % m_Started.size()];
}

std::vector<VFmodStartedEvent_t> VFmodManager::GetStartedEvents() const {
  std::vector<VFmodStartedEvent_t> out;
  out.reserve(m_Started.size());
  for (int i = 0; i < GetStartedEventCount(); ++i) out.push_back(GetStartedEvent(i));
  return out;
}

void VFmodManager::ClearStartedEvents() {
  m_Started.clear();
  // Has to go back together with the records: a refilled vector is in order from slot 0 again.
  m_iOldestStarted = 0;
}

VFmodSoundObject* VFmodManager::CreateSoundInstance(const char* szFile, int iResourceFlags, int iInstanceFlags, int iPriority) {
  if (!szFile || !*szFile || !VFileAccessManager::GetInstance().Exists(szFile)) return nullptr;
  VFmodSoundObject* made = new VFmodSoundObject(szFile, iResourceFlags, iInstanceFlags, iPriority);
  m_SoundObjects.Add(made);
  return made;
}

void VFmodManager::RemoveSoundObject(VFmodSoundObject* pSound) { m_SoundObjects.Remove(pSound); }

void VFmodManager::DeInit() {
  // Disposing a sound object calls out (its components come off). The walk goes over a held
  // copy of the list and disposes of each sound object still listed at its turn (one a
  // callee disposed of or took out meanwhile is not touched); one made meanwhile is disposed
  // of too, in a further round. A disposal that throws ends the walk: the rest stay listed.
  std::vector<VFmodSoundObjectPtr> sounds;
  // The limit on rounds ends the loop when disposals keep making new sound objects; the Clear
  // below drops what is left then.
  for (int round = 0; round < VDispatch::MAX_CLEAN_UP_ROUNDS && !m_SoundObjects.IsEmpty(); ++round) {
    sounds.clear();
    m_SoundObjects.Visit([&sounds](VFmodSoundObject* sound) { sounds.emplace_back(sound); });
    for (const VFmodSoundObjectPtr& sound : sounds)
      if (m_SoundObjects.Contains(sound)) sound->DisposeObject();  // it leaves the list
  }
  m_SoundObjects.Clear();
  m_fCountryValue = 0.0f;
  m_Events.Clear();
  m_Projects.clear();
  m_MissingProjects.clear();
  ClearStartedEvents();
}

bool VFmodManager::ParseGUIDText(const char* text, FMOD_GUID& guid) {
  // Positions of the dashes in "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}".
  if (!text || strlen(text) != 38 || text[0] != '{' || text[37] != '}') return false;
  uint8_t bytes[16];
  int n = 0;
  for (int i = 1; i < 37; ++i) {
    // The digit groups have even lengths, so no pair straddles a dash: pairs begin at 1, 10, 15,
    // 20 and 25, and the 32 digits fill the 16 bytes exactly.
    if (i == 9 || i == 14 || i == 19 || i == 24) {
      if (text[i] != '-') return false;
      continue;
    }
    auto hex = [](char c) { return isdigit((unsigned char)c) ? c - '0' : (isxdigit((unsigned char)c) ? tolower((unsigned char)c) - 'a' + 10 : -1); };
    const int hi = hex(text[i]), lo = hex(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes[n++] = (uint8_t)(hi * 16 + lo);
    ++i;
  }
  FMOD_GUID g;
  // Put together by shifts, first byte highest, so the result does not depend on the machine's
  // byte order: the text 0a1b2c3d gives 0x0a1b2c3d.
  g.Data1 = (uint32_t)bytes[0] << 24 | (uint32_t)bytes[1] << 16 | (uint32_t)bytes[2] << 8 | bytes[3];
  g.Data2 = (uint16_t)(bytes[4] << 8 | bytes[5]);
  g.Data3 = (uint16_t)(bytes[6] << 8 | bytes[7]);
  memcpy(g.Data4, bytes + 8, 8);
  guid = g;
  return true;
}
