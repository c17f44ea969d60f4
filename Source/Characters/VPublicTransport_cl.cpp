/*
 * Moves a carrier along a path of nodes read from XML and, in the editor, shows the ride with a
 * preview entity and the main camera. Play loads the path, works out the first orientation and
 * registers for the per-frame update. Each frame then arrives in OnHandleCallback and ends in
 * Update, which turns elapsed time over play time into a progress of 0 to 1, takes the spline
 * point there and blends the rotation towards the direction of travel. Stop ends the updates but
 * keeps the path and the hidden preview; de-init and destruction let go of both.
 */
#include "Characters/VPublicTransport_cl.h"

#include <tinyxml.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>

#include "Base/VDispatch.h"
#include "Base/VNoThrow.h"
#include "Base/VOnExit.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Base/XMLHelper.h"
#include "Vision/VisBaseEntity_cl.h"
#include "Vision/VisCamera_cl.h"
#include "Vision/Renderer/VisRenderer_cl.h"
#include "Vision/VisPath_cl.h"
#include "Vision/Vision.h"

namespace {
// Counted with the extension already added.
constexpr size_t MAX_FILE_NAME = 4096;

// A NaN fails both comparisons and comes back unchanged; GetSplinePoint refuses it later.
float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Brings an angle in degrees into -180..180.
float WrapDegrees(float a) {
  while (a > 180.0f) a -= 360.0f;
  while (a < -180.0f) a += 360.0f;
  // 190 becomes -170 and -270 becomes 90, while 180 and -180 both stay as they are.
  return a;
}

// The largest extent of an entity's mesh box (0 without a mesh or box).
float LargestExtent(VisBaseEntity_cl* entity) {
  // Play divides this size by the path length, so an extent of 0 gives a look-ahead of 0.
  if (!entity || !entity->GetMesh() || !entity->GetMesh()->GetBoundingBox().isValid()) return 0.0f;
  const hkvAlignedBBox& box = entity->GetMesh()->GetBoundingBox();
  const hkvVec3 size = box.m_vMax - box.m_vMin;
  return std::fmax(size.x, std::fmax(size.y, size.z));
}

// "Custom" is taken as linear. A missing or unknown word keeps the type the node already has, and
// the comparison is case-sensitive.
int NodeType(const char* text, int current) {
  if (!text) return current;
  if (!std::strcmp(text, "Linear") || !std::strcmp(text, "Custom")) return VIS_PATHNODE_LINEAR;
  if (!std::strcmp(text, "Smooth")) return VIS_PATHNODE_SMOOTH;
  return current;
}

// A missing, unreadable or non-finite attribute counts as 1, not 0.
float AngleAttribute(TiXmlElement* e, const char* name) {
  float v = 1.0f;
  if (e->QueryFloatAttribute(name, &v) != TIXML_SUCCESS || !std::isfinite(v)) v = 1.0f;
  return v;
}
}  // namespace

// Bank blends from the present rotation, so the matrix needs a defined value before the first
// frame.
VPublicTransport_cl::VPublicTransport_cl() { m_mRotate.setIdentity(); }

VPublicTransport_cl::~VPublicTransport_cl() {
  // A carrier that goes while it plays must not stay on the per-frame update. The path's
  // disposal is heard (its components): an exception there cannot go on from a destructor;
  // it is reported and the rest goes as usual (Base/VNoThrow.h). What hears it may play the
  // carrier again: it is on its way out and takes no path, preview or update.
  SetOutForGood();
  Vision::Callbacks.OnPerFrameSceneUpdate.DeregisterCallback(this);
  VNoThrow::RunToEnd("the destruction of a carrier", [this] { ReleasePathAndPreview(); });
}

void VPublicTransport_cl::DeInitFunction() {
  // The path's and the preview's disposal are heard (their components), which may play the
  // carrier again: it is held, and on its way out while this runs.
  const auto deInit = BeginDeInit();
  // State and time are reset and the update is left before anything is released, because the
  // release calls out and a frame must not find the carrier playing on a path that is going.
  m_eState = STATE_STOP;
  m_fCurTime = 0.0f;
  Vision::Callbacks.OnPerFrameSceneUpdate.DeregisterCallback(this);
  VFirstThrow throws;
  throws.RunToEnd("a carrier's de-init", [this] { ReleasePathAndPreview(); });
  throws.Rethrow();
}

void VPublicTransport_cl::ReleasePathAndPreview() {
  ReleasePath();
  RemovePreviewEntity();
}

VPublicTransport_cl& VPublicTransport_cl::GetInstance() {
  // Destroyed with the library, leaving the frame update on its way.
  static VPublicTransport_cl s_Instance;
  return s_Instance;
}

void VPublicTransport_cl::ReleasePath() {
  if (!m_pPath) return;
  // The member is cleared before the disposal calls out: a nested call finds no path and returns,
  // so the reference is given back once only.
  VisPath_cl* path = m_pPath;
  m_pPath = nullptr;
  // The carrier's reference goes however the disposal ends.
  const VOnExit release([path] { path->Release(); });
  path->DeleteAllPathNodes();
  if (!path->IsDisposed()) path->DisposeObject();
}

void VPublicTransport_cl::RemovePreviewEntity() {
  if (VisBaseEntity_cl* e = m_PreviewEntity.Get())
    if (!e->IsDisposing()) e->Remove();
  m_PreviewEntity = nullptr;
}

// Reads "(1, 2, 3)" by dropping blanks and parentheses and splitting at the commas. Null text
// gives the zero vector, and a part that is missing, not a number or not finite gives 0: "5,,7"
// becomes (5, 0, 7).
hkvVec3 VPublicTransport_cl::ParseVector(const char* szText) {
  hkvVec3 v(0.0f, 0.0f, 0.0f);
  if (!szText) return v;
  std::string clean;
  for (const char* p = szText; *p; ++p)
    if (*p != ' ' && *p != '(' && *p != ')') clean += *p;
  float* out[3] = {&v.x, &v.y, &v.z};
  size_t start = 0;
  // After a trailing comma start equals the size, where substr still gives an empty part and so a
  // 0.
  for (int i = 0; i < 3 && start <= clean.size(); ++i) {
    size_t comma = clean.find(',', start);
    const std::string part = clean.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    char* end = nullptr;
    const float f = std::strtof(part.c_str(), &end);
    *out[i] = (end != part.c_str() && std::isfinite(f)) ? f : 0.0f;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return v;
}

void VPublicTransport_cl::ReadShape(TiXmlElement* pShape) {
  // The path loaded before goes first, so the carrier holds one path and one reference to it.
  ReleasePath();
  m_pPath = new VisPath_cl();
  m_pPath->AddRef();
  const char* key = pShape->Attribute("ObjectKey");
  m_pPath->SetPosition(ParseVector(pShape->Attribute("Position")));
  m_pPath->SetOrientation(ParseVector(pShape->Attribute("Orientation")));
  m_pPath->SetObjectKey(key ? key : "");
  const char* closed = pShape->Attribute("Closed");
  // Only the exact text "False" opens the path; without the attribute it is closed.
  m_pPath->SetClosed(!(closed && !std::strcmp(closed, "False")));
  // Each child element becomes a node, whatever its name, and document order is travel order.
  for (TiXmlElement* e = pShape->FirstChildElement(); e; e = e->NextSiblingElement()) {
    auto* node = new VisPathNode_cl(hkvVec3(0, 0, 0), hkvVec3(-8, 0, 0), hkvVec3(-8, 0, 0), 0);
    m_pPath->AddPathNode(node);
    node->SetPosition(ParseVector(e->Attribute("Position")));
    node->SetInType(NodeType(e->Attribute("InType"), node->GetInType()));
    node->SetOutType(NodeType(e->Attribute("OutType"), node->GetOutType()));
  }
}

bool VPublicTransport_cl::DataLoad(const char* szFile, const char* szShapeName) {
  if (!szFile || IsOnItsWayOut()) return false;
  // The extension "xml" is added: after a trailing dot as it is, else with its dot.
  std::string name = szFile;
  // The size test comes first because size() - 4 would wrap round for a shorter name. "route" and
  // "route." both become "route.xml", and "route.XML" stays as it is.
  const bool hasXml = name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".xml") == 0;
  if (!hasXml) name += (!name.empty() && name.back() == '.') ? "xml" : ".xml";
  if (name.size() > MAX_FILE_NAME) return false;
  TiXmlDocument doc;
  if (!XMLHelper::LoadDocument(doc, name.c_str()) || !doc.RootElement()) return false;
  for (TiXmlElement* e = doc.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement()) {
    if (std::strcmp(e->Value(), "PathShape") != 0) continue;
    const char* shape = e->Attribute("Name");
    m_fYaw = AngleAttribute(e, "Yaw");
    m_fPitch = AngleAttribute(e, "Pitch");
    m_fRoll = AngleAttribute(e, "Roll");
    // A shape without a name matches only when no name was asked for. The loop runs on after a
    // match, so of several matching shapes the last one stays loaded.
    const bool match = (shape && szShapeName) ? !std::strcmp(shape, szShapeName) : (!shape && !szShapeName);
    if (match) ReadShape(e);
  }
  return true;
}

// Play and Update divide by the play time, so zero, negative and non-finite values are refused and
// the old time stays.
bool VPublicTransport_cl::SetPlayTime(float t) {
  if (!std::isfinite(t) || t <= 0.0f) return false;
  m_fPlayTime = t;
  return true;
}

bool VPublicTransport_cl::SetPlaySpeed(float speed) {
  if (!std::isfinite(speed) || speed <= 0.0f) return false;
  // A length of 300 at speed 60 gives 5 seconds. Without a path the length is 0 and SetPlayTime
  // refuses it. The time is worked out from the path loaded now, so a path loaded later does not
  // change it.
  return SetPlayTime(GetPathLength() / speed);
}

float VPublicTransport_cl::GetPathNodeLength(int i) const {
  if (!m_pPath) return 0.0f;
  const VisPathNode_cl* a = m_pPath->GetPathNode(i);
  const VisPathNode_cl* b = m_pPath->GetPathNode(i + 1);
  if (!a || !b) return 0.0f;
  const hkvVec3& pa = a->GetPosition();
  const hkvVec3& pb = b->GetPosition();
  // The segment is a cubic Bezier curve as soon as one of its ends is not of type 0. An end that
  // is not of type 1 uses its own position as control point.
  const bool curve = a->GetOutType() != 0 || b->GetInType() != 0;
  const hkvVec3 c1 = a->GetOutType() == 1 ? a->GetControlVertexOut() : pa;
  const hkvVec3 c2 = b->GetInType() == 1 ? b->GetControlVertexIn() : pb;
  float length = 0.0f;
  hkvVec3 last = pa;
  // The length is the sum of 100 short chords, so a curve comes out slightly short. At t = 0.5 the
  // four points weigh 1/8, 3/8, 3/8 and 1/8.
  for (int step = 1; step <= 100; ++step) {
    const float t = (float)step * 0.01f;
    const float s = 1.0f - t;
    const hkvVec3 p = curve ? pa * (s * s * s) + c1 * (3.0f * t * s * s) + c2 * (3.0f * t * t * s) + pb * (t * t * t)
                            : pa + (pb - pa) * t;
    length += p.getDistanceTo(last);
    last = p;
  }
  return length;
}

float VPublicTransport_cl::GetPathLength() const {
  if (!m_pPath) return 0.0f;
  float length = 0.0f;
  // The last node may have no follower; GetPathNodeLength counts a missing node as 0.
  for (int i = 0; i < m_pPath->GetPathNodeCount(); ++i) length += GetPathNodeLength(i);
  return length;
}

// Asks the path's own evaluation, whereas the ride itself uses GetSplinePoint. Without a path out
// is left alone, so the first and end positions are then the origin.
void VPublicTransport_cl::GetLocation(float t, hkvVec3& out) const {
  if (m_pPath) m_pPath->EvalPointSmooth(t, out);
}

hkvVec3 VPublicTransport_cl::GetFirstPosition() const {
  hkvVec3 p(0, 0, 0);
  GetLocation(0.0f, p);
  return p;
}

hkvVec3 VPublicTransport_cl::GetEndPosition() const {
  hkvVec3 p(0, 0, 0);
  GetLocation(1.0f, p);
  return p;
}

// Gives p1 at u = 0 and p2 at u = 1, so the curve passes through the nodes; p0 and p3 only shape
// the slopes. For 0, 0, 1, 1 and u = 0.25 the result is about 0.203.
float VPublicTransport_cl::CatmullRomInterpolate(float p0, float p1, float p2, float p3, float u) {
  return p1 + u * (0.5f * (p2 - p0) + u * ((p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3) + u * (1.5f * p1 - 0.5f * p0 - 1.5f * p2 + 0.5f * p3)));
}

bool VPublicTransport_cl::GetSplinePoint(float t, hkvVec3& out) const {
  const int n = m_pPath ? m_pPath->GetPathNodeCount() : 0;
  // NaN would pass both range tests below and then be converted to an int, which is undefined. On
  // false, out is untouched.
  if (n == 0 || std::isnan(t)) return false;
  if (t >= 1.0f) {
    out = m_pPath->GetPathNode(n - 1)->GetPosition();
    return true;
  }
  if (t < 0.0f) t = 0.0f;
  // Each segment takes an equal share of the progress, however long it is. With 4 nodes, t = 0.5
  // gives st = 1.5: segment 1, halfway.
  const float st = (float)(n - 1) * t;
  const int i = (int)st;
  const float u = st - (float)i;
  const hkvVec3 p1 = m_pPath->GetPathNode(i)->GetPosition();
  // At the ends of the path a missing neighbour is replaced by the nearest node, so a path of one
  // node gives that node throughout.
  const hkvVec3 p0 = i > 0 ? m_pPath->GetPathNode(i - 1)->GetPosition() : p1;
  const hkvVec3 p2 = m_pPath->GetPathNode(i + 1) ? m_pPath->GetPathNode(i + 1)->GetPosition() : p1;
  const hkvVec3 p3 = m_pPath->GetPathNode(i + 2) ? m_pPath->GetPathNode(i + 2)->GetPosition() : p2;
  out.set(CatmullRomInterpolate(p0.x, p1.x, p2.x, p3.x, u), CatmullRomInterpolate(p0.y, p1.y, p2.y, p3.y, u),
          CatmullRomInterpolate(p0.z, p1.z, p2.z, p3.z, u));
  return true;
}

void VPublicTransport_cl::GetCurLocation(hkvVec3& out) const {
  // Written as a negation so that a NaN play time is turned away too; out then keeps its value.
  if (!(m_fPlayTime > 0.0f)) return;
  float t = std::fmin(m_fCurTime / m_fPlayTime, 1.0f);
  if (m_bReverse) t = 1.0f - t;
  GetSplinePoint(t, out);
}

hkvMat3 VPublicTransport_cl::LookMatrix(const hkvVec3& dirIn) {
  hkvVec3 d = dirIn;
  if (d.getLength() >= 1e-6f) d.normalizeIfNotZero();
  // The direction turned by 90 degrees in the ground plane, so the look has no roll: direction (1,
  // 0, 0) gives right (0, 1, 0) and up (0, 0, 1).
  hkvVec3 right(-d.y, d.x, 0.0f);
  right.normalizeIfNotZero();
  hkvVec3 up = d.cross(right);
  up.normalizeIfNotZero();
  hkvMat3 m;
  m.setLookInDirectionMatrix(d, up);
  return m;
}

hkvMat3 VPublicTransport_cl::Bank(const hkvMat3& look, int k, float dt) const {
  float c1, c2, c3, l1, l2, l3;
  m_mRotate.getAsEulerAngles(c1, c2, c3);
  look.getAsEulerAngles(l1, l2, l3);
  float target1 = 0.0f;
  if (m_pPath && m_pPath->GetPathNode(k) && m_pPath->GetPathNode(k + 1) && m_pPath->GetPathNode(k + 2)) {
    const float first = GetPathNodeLength(k), second = GetPathNodeLength(k + 1);
    // The first angle leans towards 15 only when the next segment is longer than this one and
    // neither is empty; otherwise it returns towards 0.
    if (first != 0.0f && second != 0.0f && second > first) target1 = 15.0f;
  }
  const float delta = WrapDegrees(l2 - c2);
  const float target2 = delta > -90.0f ? 15.0f : (delta < -90.0f ? -15.0f : 0.0f);
  hkvQuat q;
  q.setFromEulerAngles(c1 + (target1 - c1) * dt, c2 + (target2 - c2) * dt, l3 + 90.0f);
  hkvQuat r;
  r.setFromMat3(m_mRotate);
  hkvQuat result;
  // The blend follows frame time: a frame of 1/60 second goes a tenth of the way to the new
  // rotation, and one of 1/6 second or more goes all the way.
  const float w = 6.0f * dt;
  result.setSlerp(r, q, w < 0.0f ? 0.0f : (w > 1.0f ? 1.0f : w));
  return result.getAsMat3();
}

void VPublicTransport_cl::Play(const char* szFile, const char* szShapeName) {
  if (!DataLoad(szFile, szShapeName)) return;
  m_eState = STATE_PLAY;
  // Stays 0 outside the editor; Update then takes its direction from the previous and the present
  // point.
  m_fLookAhead = 0.0f;
  if (Vision::Editor.IsInEditor()) {
    RemovePreviewEntity();
    const hkvVec3 start = GetFirstPosition();
    const char* model = m_sObjectPath.IsEmpty() ? DEFAULT_PREVIEW_MODEL : m_sObjectPath.AsChar();
    VisBaseEntity_cl* preview = Vision::Game.CreateEntity("VisBaseEntity_cl", start, model);
    // A second try without a model, for when the first gives no entity.
    if (!preview) preview = Vision::Game.CreateEntity("VisBaseEntity_cl", start);
    if (preview) {
      preview->ResetLocalTransformation();
      preview->SetVisibleBitmask(0xFFFFFFFFu);
      // The look-ahead is a share of the path: a preview of extent 10 on a path of length 200
      // looks 0.05 ahead.
      const float length = GetPathLength();
      // A path without length gives no look-ahead.
      m_fLookAhead = length > 0.0f ? LargestExtent(preview) / length : 0.0f;
    }
    if (preview) preview->SetMaker(this);  // the carrier removes its preview
    m_PreviewEntity = preview;
  }
  Vision::Callbacks.OnPerFrameSceneUpdate.RegisterCallback(this);
  m_fCurAngle1 = m_fCurAngle2 = m_fCurAngle3 = 0.0f;

  // The progress 0.01 seconds into the ride: with a play time of 10 it is 0.001, or 0.999 in
  // reverse.
  const float t0 = m_bReverse ? 1.0f - 0.01f / m_fPlayTime : 0.01f / m_fPlayTime;
  hkvVec3 a(0, 0, 0), b(0, 0, 0);
  if (m_fLookAhead == 0.0f) {
    GetSplinePoint(m_bReverse ? 1.0f : 0.0f, a);
    GetSplinePoint(t0, b);
  } else {
    GetSplinePoint(t0, a);
    GetSplinePoint(Clamp01(m_bReverse ? t0 - m_fLookAhead : t0 + m_fLookAhead), b);
  }
  float e1, e2, e3;
  LookMatrix(b - a).getAsEulerAngles(e1, e2, e3);
  // The same 90 degrees that Bank adds to the third angle, so the first frame blends between
  // rotations of one convention.
  m_mRotate.setFromEulerAngles(e1, e2, e3 + 90.0f);
}

void VPublicTransport_cl::Update(float fSeconds) {
  if (m_eState != STATE_PLAY || !m_pPath || !std::isfinite(fSeconds)) return;
  // Taken before the time advances; without a look-ahead the direction runs from this point to the
  // new one.
  float tPrev = m_fCurTime / m_fPlayTime;
  m_fCurTime += fSeconds;
  if (m_fCurTime > m_fPlayTime) {
    Stop();
    return;
  }
  float t = m_fCurTime / m_fPlayTime;
  // Time counts upwards in reverse too and only the progress is mirrored: 3 seconds of 10 give
  // 0.7.
  if (m_bReverse) {
    t = 1.0f - t;
    tPrev = 1.0f - tPrev;
    if (t < 0.0f) {
      Stop();
      return;
    }
  }
  hkvVec3 pos(0, 0, 0), target(0, 0, 0);
  if (m_fLookAhead == 0.0f) {
    // No nodes: no location.
    if (!GetSplinePoint(tPrev, pos)) return;
    GetSplinePoint(t, target);
  } else {
    if (!GetSplinePoint(t, pos)) return;
    GetSplinePoint(Clamp01(m_bReverse ? t - m_fLookAhead : t + m_fLookAhead), target);
  }
  // The segment under way, which Bank compares with the next: 5 nodes at t = 0.6 give 2.4, so
  // segment 2.
  const int k = (int)((float)(m_pPath->GetPathNodeCount() - 1) * t);
  m_mRotate = Bank(LookMatrix(target - pos), k, fSeconds);
  m_vCurLocation = pos;
  // MoveEditorView uses the preview without a null test, so it has to be there before the call.
  if (Vision::Editor.IsInEditor() && m_PreviewEntity.Get()) MoveEditorView(pos);
}

void VPublicTransport_cl::MoveEditorView(const hkvVec3& pos) {
  // The preview's two moves are heard (its components and children: calls out), which may
  // remove or destroy the preview, play the carrier anew (another preview) or let go of the
  // carrier. The carrier is held for the call; after each move the preview is read again
  // and the view goes on only while it is still the carrier's preview and not being
  // disposed of.
  const VCallOutScope<VPublicTransport_cl> call(this);
  VisBaseEntity_cl* const preview = m_PreviewEntity.Get();
  const auto previewStays = [&] { return m_PreviewEntity.Get() == preview && !preview->IsDisposing(); };
  // Straight green lines from node to node; the ride curves between them.
  for (int i = 0; i + 1 < m_pPath->GetPathNodeCount(); ++i)
    VisRenderer_cl::GetInstance().DrawLine(m_pPath->GetPathNode(i)->GetPosition(), m_pPath->GetPathNode(i + 1)->GetPosition(), VColorRef(0, 255, 0, 255),
                              2.0f);
  preview->SetPosition(pos);
  if (!previewStays()) return;
  preview->SetRotationMatrix(m_mRotate);
  if (!previewStays()) return;
  VisCamera_cl* camera = VisCamera_cl::GetMainCamera();
  if (!camera) return;
  hkvVec3 eye, lookAt, up;
  // The view from outside: two extents behind along the first column of the angles and one above.
  // With all angles 0, an extent of 5 and the carrier at the origin, the eye is at (-10, 0, 5).
  if (m_iViewState != 0) {
    const float e = LargestExtent(preview);
    hkvMat3 angles;
    angles.setFromEulerAngles(m_fCurAngle1, m_fCurAngle2, m_fCurAngle3);
    eye = pos - angles.getColumn(0) * (2.0f * e) + hkvVec3(0, 0, e);
    lookAt = pos;
    up.set(0, 0, 1);
  } else {
    hkvVec3 c0 = m_mRotate.getColumn(0);
    c0.normalizeIfNotZero();
    const hkvVec3 c1 = m_mRotate.getColumn(1), c2 = m_mRotate.getColumn(2);
    const hkvVec3 side = c1 * m_fCameraData[1] + c2 * m_fCameraData[2];
    // Eye and target share the sideways offset, so the view runs parallel to the carrier's axis.
    // With a positive distance the eye is behind in direction state 0 and otherwise in front,
    // looking back.
    eye = pos + c0 * (m_iDirState != 0 ? m_fCameraData[0] : -m_fCameraData[0]) + side;
    lookAt = pos + side;
    up = c2;
  }
  hkvMat3 view;
  view.setLookInDirectionMatrix(lookAt - eye, up);
  camera->Set(view, eye);
}

void VPublicTransport_cl::ThinkFunction() { Update(Vision::GetTimer()->GetTimeDifference()); }

void VPublicTransport_cl::Stop() {
  m_eState = STATE_STOP;
  if (Vision::Editor.IsInEditor())
    if (VisBaseEntity_cl* preview = m_PreviewEntity.Get()) {
      // The preview is hidden, not removed; the next Play in the editor replaces it.
      preview->ResetLocalTransformation();
      preview->SetVisibleBitmask(0);
    }
  // Play does not reset the time, so this is what lets the next ride begin at the start.
  m_fCurTime = 0.0f;
  Vision::Callbacks.OnPerFrameSceneUpdate.DeregisterCallback(this);
}

void VPublicTransport_cl::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  // Other senders are ignored, so the carrier moves only on the per-frame scene update.
  if (pData->m_pSender == &Vision::Callbacks.OnPerFrameSceneUpdate) ThinkFunction();
}
