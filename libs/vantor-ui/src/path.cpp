/*
 * Records drawing commands as a list of operations, each a kind with its float arguments, and
 * turns them into polylines. The builder methods only append operations and return the path for
 * chaining. flatten walks the list and starts a new polyline at each move and after each close. It
 * replaces curves and arcs with points that stay within a given tolerance. PathMeasure flattens a
 * path once and keeps each point with the running length up to it, so that a distance along the
 * path maps back to a point.
 */
#include "vantor/ui/path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantor::ui {

Path& Path::move_to(Point p) { ops_.push_back({Op::Kind::Move, {p.x, p.y}}); return *this; }
Path& Path::line_to(Point p) { ops_.push_back({Op::Kind::Line, {p.x, p.y}}); return *this; }
Path& Path::bezier_to(Point c1, Point c2, Point to) {
  ops_.push_back({Op::Kind::Bezier, {c1.x, c1.y, c2.x, c2.y, to.x, to.y}});
  return *this;
}
// Angles are in radians, and the arc runs from a0 toward a1 in either direction, decided by the
// sign of a1 - a0 both here in flatten and when the renderer replays it.
Path& Path::arc(Point center, float radius, float a0, float a1) {
  ops_.push_back({Op::Kind::Arc, {center.x, center.y, radius, a0, a1}});
  return *this;
}
// The move puts the pen exactly on the arc's first point, because cos 0 and sin 0 are exact, so
// flatten adds neither a duplicate point nor a connecting segment.
Path& Path::circle(Point center, float radius) {
  move_to({center.x + radius, center.y});
  return arc(center, radius, 0, 2 * std::numbers::pi_v<float>);
}
Path& Path::rectangle(Rectangle r) {
  move_to({r.x, r.y});
  line_to({r.x + r.width, r.y});
  line_to({r.x + r.width, r.y + r.height});
  line_to({r.x, r.y + r.height});
  return close();
}
Path& Path::close() { ops_.push_back({Op::Kind::Close, {}}); return *this; }

namespace {

float distance(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Distance of p from the line through a and b.
float line_distance(Point p, Point a, Point b) {
  float len = distance(a, b);
  // When a and b coincide there is no line, so the distance to a is used; otherwise this is the
  // cross product of b - a and a - p divided by the chord length.
  if (len <= 0) return distance(p, a);
  return std::abs((b.x - a.x) * (a.y - p.y) - (a.x - p.x) * (b.y - a.y)) / len;
}

Point lerp(Point a, Point b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// Appends points for the cubic from p0 to p3, never p0 itself, which the caller already holds. If
// both control points lie within tolerance of the chord, only p3 is appended; otherwise the curve
// is split in half and each half is flattened. Depth 16 caps the work at 2^16 segments per curve,
// which also ends the recursion when NaN coordinates make every flatness test fail.
void flatten_cubic(Point p0, Point p1, Point p2, Point p3, float tolerance, int depth, std::vector<Point>& out) {
  if (depth >= 16 || (line_distance(p1, p0, p3) <= tolerance && line_distance(p2, p0, p3) <= tolerance)) {
    out.push_back(p3);
    return;
  }
  // This splits the curve at t = 0.5 by de Casteljau: m is the curve's midpoint, and (p0, a, d, m)
  // and (m, e, c, p3) are the control points of the two halves.
  Point a = lerp(p0, p1, 0.5f), b = lerp(p1, p2, 0.5f), c = lerp(p2, p3, 0.5f);
  Point d = lerp(a, b, 0.5f), e = lerp(b, c, 0.5f), m = lerp(d, e, 0.5f);
  flatten_cubic(p0, a, d, m, tolerance, depth + 1, out);
  flatten_cubic(m, e, c, p3, tolerance, depth + 1, out);
}

}  // namespace

std::vector<std::vector<Point>> Path::flatten(float tolerance) const {
  // A zero or negative tolerance is raised to 1e-6 before it reaches the flatness test and the arc
  // step.
  tolerance = std::max(tolerance, 1e-6f);
  std::vector<std::vector<Point>> out;
  std::vector<Point> current;
  Point start;
  // Moves the polyline being built into the output, dropping it when it is empty, and leaves
  // current empty either way.
  auto finish = [&] {
    if (!current.empty()) out.push_back(std::move(current));
    current.clear();
  };
  for (const auto& op : ops_) {
    const float* v = op.v;
    switch (op.kind) {
      case Op::Kind::Move:
        finish();
        start = {v[0], v[1]};
        current.push_back(start);
        break;
      case Op::Kind::Line:
        // A line after a close, or before any move, begins again from the subpath's start, because
        // close leaves current empty.
        if (current.empty()) current.push_back(start);
        current.push_back({v[0], v[1]});
        break;
      case Op::Kind::Bezier:
        if (current.empty()) current.push_back(start);
        flatten_cubic(current.back(), {v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}, tolerance, 0, current);
        break;
      case Op::Kind::Arc: {
        Point c{v[0], v[1]};
        // A negative radius is used as its absolute value.
        float r = std::abs(v[2]), a0 = v[3], a1 = v[4];
        Point first{c.x + r * std::cos(a0), c.y + r * std::sin(a0)};
        // The arc's first point is added unless the polyline already ends exactly on it; otherwise
        // the gap from the previous point becomes a straight segment.
        if (current.empty()) {
          current.push_back(first);
        } else if (current.back() != first) {
          current.push_back(first);
        }
        // Chord error r (1 - cos(step / 2)) stays within the tolerance.
        float step = r > tolerance ? 2 * std::acos(std::clamp(1 - tolerance / r, -1.0f, 1.0f)) : std::numbers::pi_v<float>;
        // A zero sweep still gives one segment, which repeats the first point. The 1e-4 floor on
        // the step and the cap of 100000 keep huge sweeps bounded.
        int n = std::clamp(static_cast<int>(std::ceil(std::abs(a1 - a0) / std::max(step, 1e-4f))), 1, 100000);
        for (int i = 1; i <= n; ++i) {
          // Each angle is computed from i rather than by adding step repeatedly, so rounding does
          // not build up and the last point falls on a1.
          float a = a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(n);
          current.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
        }
        break;
      }
      case Op::Kind::Close:
        // A close appends the first point again and makes it the start for a later line without a
        // move. A close on an empty polyline only ends it and keeps the old start.
        if (!current.empty()) {
          current.push_back(current.front());
          start = current.front();
        }
        finish();
        break;
    }
  }
  finish();
  return out;
}

// Joins all flattened polylines into points_. cumulative_ holds the path length up to each point,
// and starts_ marks the first point of each polyline, so the jump from the previous polyline adds
// no length.
PathMeasure::PathMeasure(const Path& path, float tolerance) {
  for (const auto& line : path.flatten(tolerance)) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (i > 0) total_ += distance(line[i - 1], line[i]);
      points_.push_back(line[i]);
      cumulative_.push_back(total_);
      starts_.push_back(i == 0);
    }
  }
}

// A d at or below 0, or NaN, gives the first point, and a d at or past the total gives the last.
// Otherwise lower_bound finds the first point whose length reaches d, and the result is
// interpolated on the segment ending there. For example, points (0,0), (10,0), (10,10) have
// lengths 0, 10 and 20, so d = 15 finds i = 2 and t = 0.5, which gives (10,5).
Point PathMeasure::point_at(float d) const {
  if (points_.empty()) return {};
  if (!(d > 0)) return points_.front();
  if (d >= total_) return points_.back();
  auto it = std::lower_bound(cumulative_.begin(), cumulative_.end(), d);
  std::size_t i = static_cast<std::size_t>(it - cumulative_.begin());
  // A point that starts a polyline has no segment leading into it, so it is returned as it is. A
  // zero-length segment gives t = 0.
  if (i == 0 || starts_[i]) return points_[i];
  float seg = cumulative_[i] - cumulative_[i - 1];
  float t = seg > 0 ? (d - cumulative_[i - 1]) / seg : 0;
  return lerp(points_[i - 1], points_[i], t);
}

}  // namespace vantor::ui
