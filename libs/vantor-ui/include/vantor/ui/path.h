#pragma once
// 2D paths: the commands the renderer fills and strokes, their flattening into polylines within
// a tolerance, and arc-length measurement along a flattened path.

#include <cstdint>
#include <vector>

#include "vantor/ui/geometry.h"

namespace vantor::ui {

// A path of move, line, cubic curve, arc and close commands.
class Path {
 public:
  Path& move_to(Point p);
  Path& line_to(Point p);
  Path& bezier_to(Point c1, Point c2, Point to);
  // An arc around `center` from angle a0 to a1 (radians, clockwise on screen; a1 < a0 runs back).
  Path& arc(Point center, float radius, float a0, float a1);
  Path& circle(Point center, float radius);
  Path& rectangle(Rectangle r);
  Path& close();
  bool empty() const { return ops_.empty(); }

  struct Op {
    enum class Kind : std::uint8_t { Move, Line, Bezier, Arc, Close } kind;
    float v[6];
  };
  const std::vector<Op>& ops() const { return ops_; }

  // The path as polylines (one per sub-path) that stay within `tolerance` of the curves.
  std::vector<std::vector<Point>> flatten(float tolerance) const;

 private:
  std::vector<Op> ops_;
};

// Arc-length measurement over a path flattened at a tolerance.
class PathMeasure {
 public:
  PathMeasure(const Path& path, float tolerance);
  // The total length of every sub-path.
  float length() const { return total_; }
  // The point at `distance` along the path (clamped to its ends); the origin for an empty path.
  Point point_at(float distance) const;

 private:
  std::vector<Point> points_;
  std::vector<float> cumulative_;  // length up to each point
  std::vector<bool> starts_;       // the point begins a new sub-path (no segment before it)
  float total_ = 0;
};

}  // namespace vantor::ui
