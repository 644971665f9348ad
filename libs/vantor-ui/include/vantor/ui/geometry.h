#pragma once
// Plain 2D value types of the toolkit: points, vectors, sizes, rectangles, padding and colours.
// Logical pixels, 32-bit floats, y grows downwards.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vantor::ui {

struct Vector {
  float x = 0;
  float y = 0;
  friend bool operator==(const Vector&, const Vector&) = default;
  Vector operator+(Vector o) const { return {x + o.x, y + o.y}; }
  Vector operator-(Vector o) const { return {x - o.x, y - o.y}; }
  Vector operator*(float s) const { return {x * s, y * s}; }
};

// A translation kept in double precision: scroll positions deep inside a tall content (over about
// 2^24 px an f32 no longer holds whole pixels) add up exactly.
struct PreciseVector {
  double x = 0;
  double y = 0;
  friend bool operator==(const PreciseVector&, const PreciseVector&) = default;
  PreciseVector operator+(PreciseVector o) const { return {x + o.x, y + o.y}; }
  PreciseVector operator-(PreciseVector o) const { return {x - o.x, y - o.y}; }
  PreciseVector operator-() const { return {-x, -y}; }
  // The nearest f32 vector.
  Vector rounded() const { return {static_cast<float>(x), static_cast<float>(y)}; }
};

struct Point {
  float x = 0;
  float y = 0;
  friend bool operator==(const Point&, const Point&) = default;
  Point operator+(Vector v) const { return {x + v.x, y + v.y}; }
  Point operator-(Vector v) const { return {x - v.x, y - v.y}; }
  Vector operator-(Point p) const { return {x - p.x, y - p.y}; }
};

struct Size {
  float width = 0;
  float height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rectangle {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  friend bool operator==(const Rectangle&, const Rectangle&) = default;

  Point position() const { return {x, y}; }
  Size size() const { return {width, height}; }
  Point center() const { return {x + width / 2, y + height / 2}; }
  // Half-open containment: x <= p.x < x + width, y <= p.y < y + height.
  bool contains(Point p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  // The overlap of two rectangles, or nothing when they do not overlap.
  bool intersects(const Rectangle& o) const {
    return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
  }
  Rectangle intersection(const Rectangle& o) const {
    float l = std::max(x, o.x), t = std::max(y, o.y);
    float r = std::min(x + width, o.x + o.width), b = std::min(y + height, o.y + o.height);
    return {l, t, std::max(0.0f, r - l), std::max(0.0f, b - t)};
  }
  Rectangle translated(Vector v) const { return {x + v.x, y + v.y, width, height}; }
  Rectangle expanded(float by) const { return {x - by, y - by, width + 2 * by, height + 2 * by}; }
  // Each edge rounded to the nearest whole pixel, halves away from zero.
  Rectangle snapped() const {
    float l = std::round(x), t = std::round(y);
    return {l, t, std::round(x + width) - l, std::round(y + height) - t};
  }
};

// Space inside a box, in the order top, right, bottom, left.
struct Padding {
  float top = 0;
  float right = 0;
  float bottom = 0;
  float left = 0;
  friend bool operator==(const Padding&, const Padding&) = default;
  static constexpr Padding all(float p) { return {p, p, p, p}; }
  static constexpr Padding symmetric(float vertical, float horizontal) {
    return {vertical, horizontal, vertical, horizontal};
  }
  float horizontal() const { return left + right; }
  float vertical() const { return top + bottom; }
};

// RGBA colour, components 0..1, not premultiplied.
struct Color {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 1;
  friend bool operator==(const Color&, const Color&) = default;

  static constexpr Color rgb8(std::uint8_t r, std::uint8_t g, std::uint8_t b, float a = 1.0f) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a};
  }
  static constexpr Color grey(float g) { return {g, g, g, 1}; }
  static constexpr Color transparent() { return {0, 0, 0, 0}; }
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  constexpr Color with_alpha(float alpha) const { return {r, g, b, alpha}; }
};

// Corner radii in the order top-left, top-right, bottom-right, bottom-left.
struct Radius {
  float top_left = 0;
  float top_right = 0;
  float bottom_right = 0;
  float bottom_left = 0;
  friend bool operator==(const Radius&, const Radius&) = default;
  static constexpr Radius all(float r) { return {r, r, r, r}; }
};

}  // namespace vantor::ui
