/*
 * Limits narrow a min/max box. resolve turns a Length pair into a final size, and Node::align
 * places a node within a space. flex_layout builds a row or column in passes. First it lays out
 * fixed and shrinking children in order. Then it splits the leftover main-axis room among filling
 * children by their fill factors. When the flex itself shrinks on the cross axis, it re-lays
 * cross-filling children at the cross size the others needed. Last it resolves its own size and
 * positions children along the main axis with spacing and on the cross axis by alignment.
 */
#include "vantor/ui/layout.h"

#include <algorithm>
#include <cmath>

#include "vantor/ui/tree.h"
#include "vantor/ui/widget.h"

namespace vantor::ui {

namespace {
// When lo exceeds hi, lo wins, because max is applied last.
float clamp_to(float v, float lo, float hi) { return std::max(lo, std::min(v, hi)); }
}  // namespace

// A Fixed length pins min and max to the value clamped into the current range. For example, Fixed
// 500 in 0–300 gives 300. Fill and Shrink leave the limits unchanged.
Limits Limits::width(Length w) const {
  Limits l = *this;
  if (w.kind == Length::Kind::Fixed) {
    float v = clamp_to(w.value, min.width, max.width);
    l.min.width = l.max.width = v;
  }
  return l;
}

Limits Limits::height(Length h) const {
  Limits l = *this;
  if (h.kind == Length::Kind::Fixed) {
    float v = clamp_to(h.value, min.height, max.height);
    l.min.height = l.max.height = v;
  }
  return l;
}

// The new maximum can neither drop below min nor exceed the old max.
Limits Limits::max_width(float w) const {
  Limits l = *this;
  l.max.width = clamp_to(w, min.width, max.width);
  return l;
}

Limits Limits::max_height(float h) const {
  Limits l = *this;
  l.max.height = clamp_to(h, min.height, max.height);
  return l;
}

// Padding is subtracted from both bounds, floored at 0. An infinite max stays infinite.
Limits Limits::shrink(const Padding& p) const {
  Limits l;
  l.min = {std::max(0.0f, min.width - p.horizontal()), std::max(0.0f, min.height - p.vertical())};
  l.max = {std::max(0.0f, max.width - p.horizontal()), std::max(0.0f, max.height - p.vertical())};
  return l;
}

// Fill takes the max, or the content size when the max is infinite. Fixed clamps its value. Shrink
// clamps the content. For example, Fill in 0–400 with content 120 gives 400.
Size Limits::resolve(Length w, Length h, Size intrinsic) const {
  auto one = [](Length len, float lo, float hi, float content) {
    switch (len.kind) {
      case Length::Kind::Fill:
        return std::isinf(hi) ? clamp_to(content, lo, hi) : hi;
      case Length::Kind::Fixed:
        return clamp_to(len.value, lo, hi);
      case Length::Kind::Shrink:
        break;
    }
    return clamp_to(content, lo, hi);
  };
  return {one(w, min.width, max.width, intrinsic.width), one(h, min.height, max.height, intrinsic.height)};
}

void Node::align(Alignment horizontal, Alignment vertical, Rectangle space) {
  auto place = [](Alignment a, float start, float room, float size) {
    switch (a) {
      // The result is negative when the node is larger than the room, so it overhangs both sides
      // equally.
      case Alignment::Center: return start + (room - size) / 2;
      case Alignment::End: return start + room - size;
      case Alignment::Start: break;
    }
    return start;
  };
  bounds.x = place(horizontal, space.x, space.width, bounds.width);
  bounds.y = place(vertical, space.y, space.height, bounds.height);
}

Node flex_layout(Axis axis, TextEngine& text, const Limits& limits, Length width, Length height,
                 const Padding& padding, float spacing, Alignment align, std::span<WidgetCore* const> children,
                 std::span<Tree> trees) {
  const bool horizontal = axis == Axis::Horizontal;
  // Main/cross accessors.
  auto main_of = [&](Size s) { return horizontal ? s.width : s.height; };
  auto cross_of = [&](Size s) { return horizontal ? s.height : s.width; };
  auto make_size = [&](float main, float cross) { return horizontal ? Size{main, cross} : Size{cross, main}; };
  auto main_len = [&](const Sizing& s) { return horizontal ? s.width : s.height; };
  auto cross_len = [&](const Sizing& s) { return horizontal ? s.height : s.width; };

  Limits outer = limits.width(width).height(height);
  Limits inner = outer.shrink(padding);
  const std::size_t n = children.size();
  // n children have n-1 gaps.
  const float total_spacing = n > 1 ? spacing * static_cast<float>(n - 1) : 0.0f;
  const float max_main = main_of(inner.max);
  const float max_cross = cross_of(inner.max);
  const Length own_cross = horizontal ? height : width;
  // A shrinking flex lets cross-filling children fill only what the others need.
  const bool cross_shrinks = own_cross.kind == Length::Kind::Shrink;

  std::vector<Node> nodes(n);
  float used = 0;
  float cross = 0;
  std::uint32_t portions = 0;
  bool any_cross_fill = false;

  // Pass 1: children that do not fill the main axis.
  for (std::size_t i = 0; i < n; ++i) {
    Sizing s = children[i]->size();
    bool fill_cross = cross_len(s).is_fill();
    any_cross_fill |= fill_cross;
    if (main_len(s).is_fill()) {
      portions += main_len(s).fill_factor();
      continue;
    }
    // Earlier children take room first, so later ones may get 0.
    float room = std::max(0.0f, max_main - total_spacing - used);
    // In a shrinking flex, a cross-filling child is capped at the tallest cross seen so far, or
    // given the full cross when none has been seen yet. Pass 3 then lays it out again.
    Limits cl{{0, 0}, make_size(room, (fill_cross && cross_shrinks) ? cross : max_cross)};
    if (fill_cross && cross_shrinks && cross == 0) cl = Limits{{0, 0}, make_size(room, max_cross)};
    nodes[i] = children[i]->layout(trees[i], text, cl);
    used += main_of(nodes[i].size());
    // Cross-fillers in a shrinking flex do not raise cross, so they cannot grow the flex they
    // fill.
    if (!(fill_cross && cross_shrinks)) cross = std::max(cross, cross_of(nodes[i].size()));
  }

  // Pass 2: filling children share what is left by their portions.
  float remaining = std::max(0.0f, max_main - total_spacing - used);
  if (portions > 0) {
    // An unbounded main axis gives filling children min 0 and an infinite max.
    float unit = std::isinf(remaining) ? INFINITE : remaining / static_cast<float>(portions);
    for (std::size_t i = 0; i < n; ++i) {
      Sizing s = children[i]->size();
      if (!main_len(s).is_fill()) continue;
      bool fill_cross = cross_len(s).is_fill();
      // For example, 300 px left over with three portions gives 100 per portion, so a factor-2
      // child gets exactly 200, since min equals max.
      float share = std::isinf(unit) ? INFINITE : unit * static_cast<float>(main_len(s).fill_factor());
      float min_main = std::isinf(share) ? 0.0f : share;
      Limits cl{make_size(min_main, 0), make_size(share, (fill_cross && cross_shrinks && cross > 0) ? cross : max_cross)};
      nodes[i] = children[i]->layout(trees[i], text, cl);
      used += main_of(nodes[i].size());
      if (!(fill_cross && cross_shrinks)) cross = std::max(cross, cross_of(nodes[i].size()));
    }
  }

  // Pass 3: in a shrinking flex, cross-filling children take the cross size the others need.
  if (any_cross_fill && cross_shrinks) {
    float target = cross;
    for (std::size_t i = 0; i < n; ++i) {
      Sizing s = children[i]->size();
      if (!cross_len(s).is_fill()) continue;
      // When the others needed no cross size, the earlier node is kept.
      if (target > 0) {
        float m = main_of(nodes[i].size());
        nodes[i] = children[i]->layout(trees[i], text, Limits{make_size(m, target), make_size(m, target)});
      }
      cross = std::max(cross, cross_of(nodes[i].size()));
    }
  }

  // The content extent plus gaps and padding, which resolve uses for Shrink.
  Size intrinsic = make_size(used + total_spacing + (horizontal ? padding.horizontal() : padding.vertical()),
                             cross + (horizontal ? padding.vertical() : padding.horizontal()));
  Size size = outer.resolve(width, height, intrinsic);
  float content_cross = cross_of(size) - (horizontal ? padding.vertical() : padding.horizontal());
  float pos = horizontal ? padding.left : padding.top;
  float cross_start = horizontal ? padding.top : padding.left;
  for (std::size_t i = 0; i < n; ++i) {
    Size cs = nodes[i].size();
    float off = cross_start;
    // Offsets use the resolved cross size minus padding, so alignment holds even when the flex is
    // larger than its content.
    if (align == Alignment::Center) off += (content_cross - cross_of(cs)) / 2;
    if (align == Alignment::End) off += content_cross - cross_of(cs);
    nodes[i].move_to(horizontal ? Point{pos, off} : Point{off, pos});
    // Children run in order from the leading padding, with no main-axis alignment.
    pos += main_of(cs) + spacing;
  }
  Node node = Node::with_size(size);
  node.children = std::move(nodes);
  return node;
}

}  // namespace vantor::ui
