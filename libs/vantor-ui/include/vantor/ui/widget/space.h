/*
 * An invisible widget that holds room in a layout: it takes the given width and height and draws
 * nothing.
 */
#pragma once
// Space: an empty widget of the given lengths.

#include "vantor/ui/widget.h"

namespace vantor::ui {

template <class M>
class Space final : public Widget<M> {
 public:
  Space(Length width, Length height) : width_(width), height_(height) {}
  Sizing size() const override { return {width_, height_}; }
  Node layout(Tree&, TextEngine&, const Limits& limits) override {
    Limits l = limits.width(width_).height(height_);
    // The intrinsic size passed in is zero, so the node's size comes only from the two lengths
    // within the limits.
    return Node::with_size(l.resolve(width_, height_, {0, 0}));
  }
  void draw(const Tree&, Renderer&, const Theme&, const DrawStyle&, Layout, std::optional<Point>,
            const Rectangle&) const override {}

 private:
  Length width_, height_;
};

template <class M>
Space<M> space(Length width, Length height) {
  return Space<M>(width, height);
}
template <class M>
Space<M> horizontal_space() {
  // Stretches across the free width while keeping its zero intrinsic height; vertical_space is the
  // same turned on its side.
  return Space<M>(Length::fill(), Length::shrink());
}
template <class M>
Space<M> vertical_space() {
  return Space<M>(Length::shrink(), Length::fill());
}

}  // namespace vantor::ui
