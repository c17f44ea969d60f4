/*
 * Turns a scene document into plain description structs that hold only text, numbers and indices;
 * no engine object is created here. Load picks the source of the bytes and hands them to Parse,
 * which walks the children of the root element in four passes: entities, shapes, paths, zones.
 * Small helpers convert attribute text, and most treat an absent attribute as success with the
 * default kept. The first malformed element ends the parse with a reason in sError. Results gather
 * in local vectors and reach the caller's scene only after the last pass has succeeded, so a
 * failure hands over nothing partial.
 */
#include "Vision/VisSceneFile_cl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tinyxml.h>
#include <unordered_map>

#include "Base/VFileAccessManager.h"
#include "Base/XMLHelper.h"

namespace {
// Three numbers separated by blanks or commas; false when the text is not exactly that.
bool ParseVec3(const char* text, hkvVec3& out) {
  if (!text) return true;  // absent: keep the default
  const char* p = text;
  float v[3];
  for (int i = 0; i < 3; ++i) {
    while (*p == ' ' || *p == ',' || *p == '\t') ++p;
    char* end = nullptr;
    v[i] = strtof(p, &end);
    // No progress by strtof means no number stands here. The finite check is needed because strtof
    // also accepts "inf" and "nan" and overflows to infinity.
    if (end == p || !hkvMath::isFinite(v[i])) return false;
    p = end;
  }
  while (*p == ' ' || *p == '\t') ++p;
  // Only blanks may follow the third number: "1, 2, 3" passes, while "1,2,3,4" and "1,2,3," fail
  // on the leftover comma.
  if (*p) return false;
  // Written only once the whole text is accepted, so a rejected text leaves the caller's default
  // untouched.
  out.set(v[0], v[1], v[2]);
  return true;
}

// Gives null for an absent attribute, which the parsers below read as "keep the default"; an empty
// attribute is not null and goes through the parsing.
const char* Attr(const TiXmlElement* e, const char* name) { return e->Attribute(name); }

// A required vector.
bool RequiredVec3(const TiXmlElement* e, const char* name, hkvVec3& out) { return Attr(e, name) && ParseVec3(Attr(e, name), out); }

// A whole number in base 10 within [lo, hi]; absent keeps the default.
bool ParseInt(const char* text, long lo, long hi, long& out) {
  if (!text) return true;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  if (!*p) return false;
  char* end = nullptr;
  const long v = strtol(p, &end, 10);
  if (end == p) return false;
  while (*end == ' ' || *end == '\t') ++end;
  // Anything left after the number rejects it, so "12abc" fails. A number too large for long is
  // clamped by strtol to the limit of long, which the range check then refuses for the ranges used
  // here.
  if (*end || v < lo || v > hi) return false;
  out = v;
  return true;
}

// One of the names; absent keeps the default.
bool ParseName(const char* text, const char* const* names, int count, int& out) {
  // The match is exact and case-sensitive, and out receives the position in names, so the order of
  // each name table is part of the result.
  if (!text) return true;
  for (int i = 0; i < count; ++i)
    if (strcmp(text, names[i]) == 0) {
      out = i;
      return true;
    }
  return false;
}

// "layer" and "group" of a shape or body as its collision filter word.
bool ParseFilter(const TiXmlElement* e, uint32_t& out) {
  long layer = 1, group = 0;
  if (!ParseInt(Attr(e, "layer"), 0, 31, layer) || !ParseInt(Attr(e, "group"), 0, 65535, group)) return false;
  // The group fills the upper 16 bits and the layer the low ones: layer 3 with group 2 gives
  // 0x00020003. With both absent the word is 1, the same as the descriptions' default.
  out = ((uint32_t)group << 16) | (uint32_t)layer;
  return true;
}

// A vector that may be absent (default kept).
bool OptionalVec3(const TiXmlElement* e, const char* name, hkvVec3& out) { return !Attr(e, name) || ParseVec3(Attr(e, name), out); }

// A path with its "node" children.
bool ParsePath(const TiXmlElement* e, VisScenePathDesc_t& d) {
  static const char* const kTypes[] = {"linear", "smooth"};
  static const char* const kBools[] = {"0", "1"};
  int closed = 0;
  if (const char* key = Attr(e, "key")) d.sKey = key;
  if (!OptionalVec3(e, "position", d.vPosition) || !OptionalVec3(e, "orientation", d.vOrientation) ||
      !ParseName(Attr(e, "closed"), kBools, 2, closed))
    return false;
  d.bClosed = closed == 1;
  for (const TiXmlElement* n = e->FirstChildElement("node"); n; n = n->NextSiblingElement("node")) {
    VisScenePathNodeDesc_t node;
    if (!RequiredVec3(n, "position", node.vPosition)) return false;
    // Control points start on the node itself, so a node without "in" or "out" has them at its own
    // position instead of at the origin. This must come after the position is read and before the
    // optional vectors.
    node.vControlIn = node.vControlOut = node.vPosition;
    if (!OptionalVec3(n, "in", node.vControlIn) || !OptionalVec3(n, "out", node.vControlOut) ||
        !ParseName(Attr(n, "intype"), kTypes, 2, node.iInType) || !ParseName(Attr(n, "outtype"), kTypes, 2, node.iOutType))
      return false;
    d.nodes.push_back(node);
  }
  return true;
}

// A static shape: "box" or "triangle".
bool ParseShape(const TiXmlElement* e, VisSceneShapeDesc_t& d, VString& sError, int index) {
  static const char* const kinds[] = {"terrain", "static"};
  // Indexed by the position of the name in kinds, so the two tables must stay in step: "terrain"
  // gives 1, "static" gives 4.
  static const int hitTypes[] = {1, 4};
  d.bTriangle = strcmp(e->Value(), "triangle") == 0;
  bool ok;
  if (d.bTriangle) {
    // The cross product of two edges has zero length when the corners lie on one line, so (0,0,0),
    // (1,0,0), (2,0,0) is refused as a triangle without area.
    ok = RequiredVec3(e, "a", d.vCorner[0]) && RequiredVec3(e, "b", d.vCorner[1]) && RequiredVec3(e, "c", d.vCorner[2]) &&
         (d.vCorner[1] - d.vCorner[0]).cross(d.vCorner[2] - d.vCorner[0]).getLengthSquared() > 1e-10f;
  } else {
    // The corners must be ordered on each axis; equal values pass, so a flat box is accepted.
    ok = RequiredVec3(e, "min", d.vCorner[0]) && RequiredVec3(e, "max", d.vCorner[1]) && d.vCorner[0].x <= d.vCorner[1].x &&
         d.vCorner[0].y <= d.vCorner[1].y && d.vCorner[0].z <= d.vCorner[1].z;
  }
  // Starts at "static" and changes only on a match, so it stays a valid index into hitTypes even
  // when an earlier check failed.
  int kind = 1;
  ok = ok && ParseFilter(e, d.iFilterInfo) && ParseName(Attr(e, "kind"), kinds, 2, kind);
  d.iHitType = hitTypes[kind];
  if (!ok) sError.Format("collision shape %d (%s) is malformed", index, e->Value());
  return ok;
}

// The "rigidbody" child of an entity.
bool ParseRigidBody(const TiXmlElement* e, VisSceneEntityDesc_t& d) {
  static const char* const motions[] = {"dynamic", "keyframed", "fixed"};
  long active = 1;
  d.bRigidBody = true;
  // The default edge lengths when "size" is absent; they have to be set before ParseVec3, which
  // leaves its output alone in that case.
  d.vRigidBodySize.set(100.0f, 100.0f, 100.0f);
  if (!ParseVec3(Attr(e, "size"), d.vRigidBodySize) || !ParseVec3(Attr(e, "offset"), d.vRigidBodyOffset)) return false;
  // Unlike a box shape, a rigid body needs a size above zero on each axis.
  if (!(d.vRigidBodySize.x > 0.0f && d.vRigidBodySize.y > 0.0f && d.vRigidBodySize.z > 0.0f)) return false;
  if (!ParseName(Attr(e, "motion"), motions, 3, d.iMotionType) || !ParseInt(Attr(e, "active"), 0, 1, active)) return false;
  d.bRigidBodyActive = active != 0;
  return ParseFilter(e, d.iRigidBodyFilterInfo);
}
// The "zone" elements with their "portal" children; portal targets name zones by key.
bool ParseZones(const TiXmlElement* root, std::vector<VisSceneZoneDesc_t>& zones, VString& sError) {
  // Maps a zone's key to its position in the document, which is also its index in zones, as the
  // first loop adds one entry per element or gives up.
  std::unordered_map<std::string, int> byKey;
  int index = 0;
  for (const TiXmlElement* e = root->FirstChildElement("zone"); e; e = e->NextSiblingElement("zone"), ++index) {
    VisSceneZoneDesc_t d;
    const char* key = Attr(e, "key");
    if (!key || !*key) {
      sError.Format("zone %d has no key", index);
      return false;
    }
    d.sKey = key;
    if (!byKey.emplace(d.sKey, index).second) {
      sError.Format("zone %d: the key '%s' is used twice", index, key);
      return false;
    }
    if (!RequiredVec3(e, "min", d.vMin) || !RequiredVec3(e, "max", d.vMax) || d.vMin.x > d.vMax.x || d.vMin.y > d.vMax.y ||
        d.vMin.z > d.vMax.z) {
      sError.Format("zone %d (%s): bad box", index, key);
      return false;
    }
    zones.push_back(std::move(d));
  }
  static const char* const kBools[] = {"0", "1"};
  index = 0;
  // Portals need a second pass because a target may name a zone that comes later in the document.
  // With zones "a" and "b", a portal in "a" to "b" gets iTarget 1. The loop must visit the same
  // elements in the same order as the first for index to fit.
  for (const TiXmlElement* e = root->FirstChildElement("zone"); e; e = e->NextSiblingElement("zone"), ++index) {
    int portalIndex = 0;
    for (const TiXmlElement* p = e->FirstChildElement("portal"); p; p = p->NextSiblingElement("portal"), ++portalIndex) {
      VisScenePortalDesc_t portal;
      int active = 1;
      if (!ParseName(Attr(p, "active"), kBools, 2, active)) {
        sError.Format("zone %d portal %d: bad active flag", index, portalIndex);
        return false;
      }
      portal.bActive = active == 1;
      // An absent or empty target is no error; the portal keeps iTarget at -1.
      if (const char* target = Attr(p, "target"); target && *target) {
        auto it = byKey.find(target);
        if (it == byKey.end()) {
          sError.Format("zone %d portal %d: no zone '%s'", index, portalIndex, target);
          return false;
        }
        portal.iTarget = it->second;
      }
      zones[(size_t)index].portals.push_back(portal);
    }
  }
  return true;
}
}  // namespace

bool VisSceneFile_cl::Parse(const char* data, size_t size, std::vector<VisSceneEntityDesc_t>& entities, VString& sError) {
  VisSceneDesc_t scene;
  const bool ok = Parse(data, size, scene, sError);
  // Swapped on failure too: the scene is empty then, so the caller's old entries are dropped
  // rather than mistaken for a result.
  entities.swap(scene.entities);
  return ok;
}

bool VisSceneFile_cl::Parse(const char* data, size_t size, VisSceneDesc_t& scene, VString& sError) {
  // Cleared before the first check so that each early return leaves an empty description.
  scene = VisSceneDesc_t();
  if (!data || size == 0) {
    sError = "empty scene document";
    return false;
  }
  std::string text(data, size);  // the parser wants a terminated text
  TiXmlDocument doc;
  XMLHelper::ParseText(doc, text.c_str());
  if (doc.Error()) {
    sError.Format("XML error at line %d: %s", doc.ErrorRow(), doc.ErrorDesc());
    return false;
  }
  const TiXmlElement* root = doc.RootElement();
  if (!root || strcmp(root->Value(), "scene") != 0) {
    sError = "the root element is not <scene>";
    return false;
  }
  std::vector<VisSceneEntityDesc_t> out;
  int index = 0;
  for (const TiXmlElement* e = root->FirstChildElement("entity"); e; e = e->NextSiblingElement("entity"), ++index) {
    VisSceneEntityDesc_t d;
    const char* cls = Attr(e, "class");
    if (!cls || !*cls) {
      sError.Format("entity %d has no class", index);
      return false;
    }
    d.sClassName = cls;
    if (const char* k = Attr(e, "key")) d.sKey = k;
    if (!ParseVec3(Attr(e, "position"), d.vPosition)) {
      sError.Format("entity %d (%s): bad position", index, cls);
      return false;
    }
    if (!ParseVec3(Attr(e, "orientation"), d.vOrientation)) {
      sError.Format("entity %d (%s): bad orientation", index, cls);
      return false;
    }
    if (const char* m = Attr(e, "model")) d.sModelFile = m;
    if (const char* p = Attr(e, "properties")) d.sProperties = p;
    // Only the first "rigidbody" child is read; without one, bRigidBody stays false.
    if (const TiXmlElement* rb = e->FirstChildElement("rigidbody"))
      if (!ParseRigidBody(rb, d)) {
        sError.Format("entity %d (%s): bad rigid body", index, cls);
        return false;
      }
    out.push_back(std::move(d));
  }
  std::vector<VisSceneShapeDesc_t> shapes;
  int shapeIndex = 0;
  // Walks all children rather than one element name, so boxes and triangles keep their common
  // document order. Only these two advance shapeIndex: in box, entity, triangle, the triangle is
  // shape 1.
  for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
    if (strcmp(e->Value(), "box") != 0 && strcmp(e->Value(), "triangle") != 0) continue;
    VisSceneShapeDesc_t d;
    if (!ParseShape(e, d, sError, shapeIndex++)) return false;
    shapes.push_back(d);
  }
  std::vector<VisScenePathDesc_t> paths;
  int pathIndex = 0;
  for (const TiXmlElement* e = root->FirstChildElement("path"); e; e = e->NextSiblingElement("path"), ++pathIndex) {
    VisScenePathDesc_t d;
    if (!ParsePath(e, d)) {
      sError.Format("path %d: bad path or node", pathIndex);
      return false;
    }
    paths.push_back(std::move(d));
  }
  std::vector<VisSceneZoneDesc_t> zones;
  if (!ParseZones(root, zones, sError)) return false;
  // Nothing can fail from here on, so the four lists are handed over together.
  scene.entities.swap(out);
  scene.zones.swap(zones);
  scene.shapes.swap(shapes);
  scene.paths.swap(paths);
  return true;
}

bool VisSceneFile_cl::Load(const char* szFileName, std::vector<VisSceneEntityDesc_t>& entities, VString& sError) {
  VisSceneDesc_t scene;
  const bool ok = Load(szFileName, scene, sError);
  entities.swap(scene.entities);
  return ok;
}

bool VisSceneFile_cl::Load(const char* szFileName, VisSceneDesc_t& scene, VString& sError) {
  // Cleared here as well, since the returns below can come before Parse is reached.
  scene = VisSceneDesc_t();
  if (!szFileName || !*szFileName) {
    sError = "no scene file name";
    return false;
  }
  // A data path is read through the data roots only: a path that the file layer refuses
  // (one that leaves its root) or does not find is not looked for anywhere else. A host
  // may also name a scene file on disk directly by its absolute path ("/..."). Either
  // way the file is a plain file of at most VFileAccessManager::MAX_FILE_READ_SIZE bytes.
  std::string data;
  bool found;
  if (szFileName[0] == '/') {
    // Only this branch turns backslashes into slashes itself; a data path goes to the file manager
    // as given.
    std::string path(szFileName);
    for (char& c : path)
      if (c == '\\') c = '/';
    found = VFileAccessManager::ReadDiskFile(path.c_str(), data);
  } else {
    found = VFileAccessManager::GetInstance().ReadAll(szFileName, data);
  }
  if (!found) {
    sError.Format("cannot open '%s'", szFileName);
    return false;
  }
  // An empty file is found but still fails, with Parse's "empty scene document" as the reason.
  return Parse(data.data(), data.size(), scene, sError);
}
