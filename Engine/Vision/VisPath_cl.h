// A path of the scene: nodes with positions, in and out control points and in and
// out types (linear or smooth), open or closed, placed by the path's own position
// and orientation. A segment between two nodes is a cubic Bezier curve whose
// control points are the first node's out control point (a smooth out type) and the
// second node's in control point (a smooth in type), or a straight line when both
// types are linear. Scene paths are listed by the game and found by key.
#pragma once

#include <vector>

#include "Base/VRefCounter.h"
#include "Base/hkvMath.h"
#include "Vision/VisObject3D_cl.h"

enum VisPathNodeType_e { VIS_PATHNODE_LINEAR = 0, VIS_PATHNODE_SMOOTH = 1 };

class VISION_APIFUNC VisPathNode_cl : public VRefCounter {
 public:
  // Position and control points in the path's own space.
  VisPathNode_cl(const hkvVec3& position, const hkvVec3& controlIn, const hkvVec3& controlOut, int flags = 0)
      : m_vPosition(position), m_vControlIn(controlIn), m_vControlOut(controlOut), m_iFlags(flags) {}
  ~VisPathNode_cl() override;
  void SetPosition(const hkvVec3& p) { m_vPosition = p; }
  const hkvVec3& GetPosition() const { return m_vPosition; }
  void SetControlVertices(const hkvVec3& in, const hkvVec3& out) {
    m_vControlIn = in;
    m_vControlOut = out;
  }
  const hkvVec3& GetControlVertexIn() const { return m_vControlIn; }
  const hkvVec3& GetControlVertexOut() const { return m_vControlOut; }
  void SetInType(int t) { m_iInType = t; }
  void SetOutType(int t) { m_iOutType = t; }
  int GetInType() const { return m_iInType; }
  int GetOutType() const { return m_iOutType; }
  int GetFlags() const { return m_iFlags; }

 private:
  hkvVec3 m_vPosition, m_vControlIn, m_vControlOut;
  int m_iFlags;
  int m_iInType = VIS_PATHNODE_LINEAR, m_iOutType = VIS_PATHNODE_LINEAR;
};

class VISION_APIFUNC VisPath_cl : public VisObject3D_cl {
 public:
  VisPath_cl() = default;
  ~VisPath_cl() override;

  void AddPathNode(VisPathNode_cl* pNode);
  int GetPathNodeCount() const { return (int)m_Nodes.size(); }
  VisPathNode_cl* GetPathNode(int i) const { return i >= 0 && i < GetPathNodeCount() ? m_Nodes[(size_t)i].GetPtr() : nullptr; }
  void DeleteAllPathNodes() { m_Nodes.clear(); }
  void SetClosed(bool closed) { m_bClosed = closed; }
  bool IsClosed() const { return m_bClosed; }

  // A node's position in the world (the path's placement applied).
  hkvVec3 ToWorld(const hkvVec3& local) const;
  // The point of the path at parameter t (0 its start, 1 its end; clamped): the
  // segments share the range equally. False (out unchanged) for a path without
  // nodes or a t that is not a number.
  bool EvalPointSmooth(float t, hkvVec3& out) const;
  // The same with the path's direction there: the unit tangent in the world (the
  // chord of the segment where the curve stands still; zero when that is zero too).
  bool EvalPointSmooth(float t, hkvVec3& out, hkvVec3* pDirection) const;
  // The world point of segment i (from node i to the next) at u in 0..1.
  hkvVec3 EvalSegment(int i, float u) const;
  // The world tangent (not normalised) of segment i at u.
  hkvVec3 EvalSegmentDerivative(int i, float u) const;
  int GetSegmentCount() const;

  // Removes the path from the game's list (see VisGame_cl::AddPath) and marks it disposed.
  void DisposeObject();
  bool IsDisposed() const { return m_bDisposed; }

  // Archive form (docs/formats/archive.md): a version byte (1), the key, position,
  // orientation, the closed flag and the nodes. A read that meets a bad count, type
  // or number puts the archive in its error state. A path read so is not in the game's list.
  void Serialize(VArchive& ar) override;
  // The most nodes an archive may give a path.
  static constexpr int MAX_ARCHIVE_NODES = 4096;

  V_DECLARE_SERIAL(VisPath_cl, VISION_APIFUNC)

 private:
  std::vector<VSmartPtr<VisPathNode_cl>> m_Nodes;
  bool m_bClosed = false;
  bool m_bDisposed = false;
};
typedef VSmartPtr<VisPath_cl> VisPathPtr;
