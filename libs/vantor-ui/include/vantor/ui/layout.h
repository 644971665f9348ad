#pragma once
// Layout: lengths, limits and the node tree that a layout pass produces.
//
// A widget asks for a width and a height as a Length: Fill (share the free space; FillPortion
// weighs the share), Shrink (as small as its content) or Fixed. The parent passes Limits down
// (minimum and maximum size); the child answers with a Node, its size and its children's nodes
// placed relative to itself. Row and column share one flex routine; container and stack place one
// child, or several layers, inside padding with alignment.

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "vantor/ui/geometry.h"

namespace vantor::ui {

class TextEngine;
struct Tree;
class WidgetCore;

struct Length {
  enum class Kind : std::uint8_t { Fill, Shrink, Fixed };
  Kind kind = Kind::Shrink;
  float value = 0;             // Fixed: the size in px
  std::uint16_t portion = 1;   // Fill: the weight of the share

  static constexpr Length fill() { return {Kind::Fill, 0, 1}; }
  static constexpr Length fill_portion(std::uint16_t p) { return {Kind::Fill, 0, p}; }
  static constexpr Length shrink() { return {Kind::Shrink, 0, 1}; }
  static constexpr Length fixed(float px) { return {Kind::Fixed, px, 1}; }
  constexpr bool is_fill() const { return kind == Kind::Fill && portion > 0; }
  constexpr std::uint16_t fill_factor() const { return kind == Kind::Fill ? portion : 0; }
  friend bool operator==(const Length&, const Length&) = default;
};

// A widget's requested lengths.
struct Sizing {
  Length width = Length::shrink();
  Length height = Length::shrink();
  friend bool operator==(const Sizing&, const Sizing&) = default;
};

enum class Alignment : std::uint8_t { Start, Center, End };

inline constexpr float INFINITE = std::numeric_limits<float>::infinity();

struct Limits {
  Size min;
  Size max{INFINITE, INFINITE};

  static Limits exact(Size s) { return {s, s}; }
  // Limits whose minimum is zero.
  Limits loose() const { return {{0, 0}, max}; }
  // Narrows the width range for a widget of this width length (Fixed pins it).
  Limits width(Length w) const;
  Limits height(Length h) const;
  Limits max_width(float w) const;
  Limits max_height(float h) const;
  // Takes padding off both the minimum and the maximum.
  Limits shrink(const Padding& p) const;
  // The final size of a widget with these lengths whose content wants `intrinsic`: Fill takes the
  // maximum (the content size when the maximum is unbounded), Shrink the content size, Fixed its
  // value; always clamped into [min, max].
  Size resolve(Length w, Length h, Size intrinsic) const;
};

// The result of laying out one widget: its bounds relative to its parent, and its children.
struct Node {
  Rectangle bounds;
  std::vector<Node> children;

  static Node with_size(Size s) { return Node{{0, 0, s.width, s.height}, {}}; }
  Node& move_to(Point p) {
    bounds.x = p.x;
    bounds.y = p.y;
    return *this;
  }
  Size size() const { return bounds.size(); }
  // Places this node inside `space` along both axes.
  void align(Alignment horizontal, Alignment vertical, Rectangle space);
};

// A node seen from the window: absolute bounds, walking children.
class Layout {
 public:
  Layout(const Node& node, Vector offset = {}) : node_(&node), offset_(offset) {}
  Rectangle bounds() const { return node_->bounds.translated(offset_); }
  Point position() const { return bounds().position(); }
  std::size_t child_count() const { return node_->children.size(); }
  Layout child(std::size_t i) const {
    return Layout(node_->children[i], offset_ + Vector{node_->bounds.x, node_->bounds.y});
  }
  const Node& node() const { return *node_; }

 private:
  const Node* node_;
  Vector offset_;
};

enum class Axis : std::uint8_t { Horizontal, Vertical };

// Lays out `children` (with their state nodes `trees`, same count) one after the other along
// `axis`: fixed and shrink children first, then the fill children share what is left by their
// portions; `align` places each child on the cross axis.
Node flex_layout(Axis axis, TextEngine& text, const Limits& limits, Length width, Length height,
                 const Padding& padding, float spacing, Alignment align,
                 std::span<WidgetCore* const> children, std::span<Tree> trees);

}  // namespace vantor::ui
