/*
 * Keeps a tree of widget state that lives alongside the widget hierarchy. `diff` keeps a node
 * whose tag matches and lets the widget update it, and otherwise rebuilds it. `diff_children`
 * pairs nodes with widgets by position.
 */
#include "vantor/ui/tree.h"

#include "vantor/ui/widget.h"

namespace vantor::ui {

Tree Tree::make(const WidgetCore& widget) {
  Tree t;
  t.tag = widget.tag();
  t.state = widget.state();
  t.children = widget.children();
  return t;
}

void Tree::diff(const WidgetCore& widget) {
  if (tag == widget.tag()) {
    widget.diff(*this);
  } else {
    *this = make(widget);
  }
}

void Tree::diff_children(std::span<const WidgetCore* const> widgets) {
  // Extra nodes are dropped from the end, matched ones are diffed in place, and new widgets get
  // fresh nodes appended, so state follows position rather than identity.
  if (children.size() > widgets.size()) children.resize(widgets.size());
  for (std::size_t i = 0; i < children.size(); ++i) children[i].diff(*widgets[i]);
  for (std::size_t i = children.size(); i < widgets.size(); ++i) children.push_back(make(*widgets[i]));
}

}  // namespace vantor::ui
