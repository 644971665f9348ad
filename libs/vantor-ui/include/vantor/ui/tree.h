#pragma once
// The widget tree state that the toolkit keeps across view passes.
//
// Every view pass builds fresh widget values; what a widget must remember between passes (hover,
// drag, animation clocks, caches) lives in its Tree node instead. The runtime diffs the new
// widgets against the old tree: a node keeps its state while the widget at the same place among
// its siblings reports the same tag, and is rebuilt from the widget otherwise.

#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace vantor::ui {

class WidgetCore;

// Identifies the type of a widget's tree state; two tags are equal for the same state type.
class Tag {
 public:
  constexpr Tag() = default;
  template <class T>
  static Tag of() {
    static const char marker = 0;
    return Tag(&marker);
  }
  static constexpr Tag stateless() { return Tag(); }
  friend bool operator==(const Tag&, const Tag&) = default;

 private:
  constexpr explicit Tag(const void* id) : id_(id) {}
  const void* id_ = nullptr;
};

// A widget's typed state, boxed; empty for stateless widgets.
class State {
 public:
  State() = default;
  template <class T>
  static State make(T value) {
    State s;
    s.box_ = std::make_unique<Holder<T>>(std::move(value));
    s.tag_ = Tag::of<T>();
    return s;
  }
  bool empty() const { return box_ == nullptr; }
  Tag tag() const { return tag_; }
  // The state as T; the caller guarantees the type through the tag.
  template <class T>
  T& get() {
    return static_cast<Holder<T>*>(box_.get())->value;
  }
  template <class T>
  const T& get() const {
    return static_cast<const Holder<T>*>(box_.get())->value;
  }

 private:
  struct Base {
    virtual ~Base() = default;
  };
  template <class T>
  struct Holder final : Base {
    explicit Holder(T v) : value(std::move(v)) {}
    T value;
  };
  std::unique_ptr<Base> box_;
  Tag tag_;
};

// One node of the state tree: the widget's tag, its state and the nodes of its children.
struct Tree {
  Tag tag;
  State state;
  std::vector<Tree> children;

  // A fresh node built from the widget (its tag, new state and children).
  static Tree make(const WidgetCore& widget);
  // Brings this node in line with `widget`: keeps the state when the tags match (letting the
  // widget diff its children), rebuilds the node otherwise.
  void diff(const WidgetCore& widget);
  // Diffs children[i] against widgets[i]; drops extra nodes and builds missing ones.
  void diff_children(std::span<const WidgetCore* const> widgets);

  template <class T>
  T& state_as() {
    return state.get<T>();
  }
  template <class T>
  const T& state_as() const {
    return state.get<T>();
  }
};

}  // namespace vantor::ui
