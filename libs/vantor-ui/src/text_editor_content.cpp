/*
 * Keeps a multi-line text as a vector of lines, with a cursor and an optional selection anchor,
 * and maps it to pixels through a lazily measured layout. update_layout must run before
 * visible_lines, caret_point or position_at give real results: it counts each line's visual rows,
 * builds prefix sums of those counts and clamps the scroll. perform dispatches actions to motions
 * and edits. Edits splice the per-line measurements and set them to zero, so only the changed
 * lines are measured again on the next update_layout. The layout lives behind a pointer, so const
 * queries can still shape, cache and scroll.
 */
#include "vantor/ui/text_editor_content.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "text_units.h"

namespace vantor::ui::editor {

using text_units::floor_boundary;
using text_units::next_boundary;
using text_units::prev_boundary;

namespace {

// Indent inserts this at the start of each line. Unindent removes up to this many leading spaces,
// or one tab.
constexpr std::string_view INDENT = "    ";
// Shaped lines kept for drawing and hit tests; the widest documents keep only this many.
constexpr std::size_t SHAPED_CACHE_LIMIT = 2048;

// Treats "\n", "\r" and the pair "\r\n" each as one break. For example, "a\r\nb\n" gives "a", "b",
// "". An empty text gives one empty line, so the result is never empty.
std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    out.emplace_back(text.substr(start, i - start));
    // Skipping the "\n" of a "\r\n" pair keeps it from producing an extra empty line.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  out.emplace_back(text.substr(start));
  return out;
}

}  // namespace

struct Content::Layout {
  TextEngine* engine = nullptr;
  LayoutParams params;
  bool valid = false;
  // Height of the view, as given to update_layout. It sets the scroll limit, when the caret counts
  // as out of view, and the page size.
  float visible_height = 0;
  // Pixels of content scrolled above the view's top, kept between 0 and height minus
  // visible_height.
  float scroll = 0;
  std::vector<std::uint32_t> visual;  // visual lines per logical line, 0 = not measured yet
  // Width of each logical line; their maximum is the content width that update_layout reports.
  std::vector<float> widths;
  std::vector<std::size_t> prefix;    // visual lines before each logical line, plus the total
  bool prefix_dirty = true;
  float max_width = 0;
  // Keyed by logical line index, so any edit that shifts or changes lines clears it whole.
  std::unordered_map<std::size_t, std::shared_ptr<const TextLayout>> cache;

  bool reveal = false;  // bring the caret into view at the next chance

  float lh() const { return params.size * params.line_height; }
  std::size_t total() const { return prefix.empty() ? 0 : prefix.back(); }
  float height() const { return static_cast<float>(total()) * lh(); }
  // Example: height 500 and visible 200 keep scroll within 0 to 300. Content shorter than the view
  // pins scroll to 0.
  void clamp_scroll() { scroll = std::clamp(scroll, 0.0f, std::max(0.0f, height() - visible_height)); }

  // Each tab is shaped as one space. Byte length is unchanged, so glyph clusters still match byte
  // columns in the stored line. Returns null until an engine is set.
  std::shared_ptr<const TextLayout> shape(std::string_view line) {
    if (!engine) return nullptr;
    std::string copy;
    if (line.find('\t') != std::string_view::npos) {
      copy.assign(line);
      std::replace(copy.begin(), copy.end(), '\t', ' ');
      line = copy;
    }
    TextRequest r{line, params.font, params.size, params.line_height, params.width, params.wrapping, false};
    return engine->layout_uncached(r);
  }
  void keep(std::size_t i, std::shared_ptr<const TextLayout> l) {
    if (cache.size() >= SHAPED_CACHE_LIMIT) cache.clear();
    cache.emplace(i, std::move(l));
  }
  // The logical line that holds visual line `v`.
  std::size_t line_of(std::size_t v) const {
    auto it = std::upper_bound(prefix.begin(), prefix.end(), v);
    return static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, (it - prefix.begin()) - 1));
  }
};

// A fresh content is one empty line. Every path that builds or edits lines_ keeps at least one
// line, which clamp and the motions rely on.
Content::Content() : lines_(1), layout_(std::make_unique<Layout>()) {}
Content::Content(std::string_view text) : lines_(split_lines(text)), layout_(std::make_unique<Layout>()) {}
Content::Content(Content&&) noexcept = default;
Content& Content::operator=(Content&&) noexcept = default;
Content::~Content() = default;

// Lines are joined with "\n" only, so "\r" and "\r\n" breaks in the input come back as "\n".
std::string Content::text() const {
  std::string out;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (i) out.push_back('\n');
    out += lines_[i];
  }
  return out;
}

// Null when there is no anchor or the anchor equals the cursor. Otherwise the pair is ordered with
// the earlier position first.
std::optional<std::pair<Position, Position>> Content::selection_range() const {
  if (!anchor_ || *anchor_ == cursor_) return std::nullopt;
  return std::minmax(*anchor_, cursor_);
}

std::optional<std::string> Content::selection() const {
  auto r = selection_range();
  if (!r) return std::nullopt;
  auto [a, b] = *r;
  // Columns are byte offsets into the line.
  if (a.line == b.line) return std::string(lines_[a.line].substr(a.column, b.column - a.column));
  std::string out(lines_[a.line].substr(a.column));
  for (std::size_t i = a.line + 1; i < b.line; ++i) (out += '\n') += lines_[i];
  (out += '\n') += lines_[b.line].substr(0, b.column);
  return out;
}

Position Content::clamp(Position p) const {
  p.line = std::min(p.line, lines_.size() - 1);
  // The line is capped at the last line and the column is floored to a text boundary, so a column
  // inside a multi-byte character moves back to its start.
  p.column = floor_boundary(lines_[p.line], p.column);
  return p;
}

void Content::set_selection(Position anchor, Position cursor) {
  cursor_ = clamp(cursor);
  anchor_ = clamp(anchor);
  // An empty selection is stored as no anchor, which selection_range also treats as no selection.
  if (*anchor_ == cursor_) anchor_.reset();
}

// ---- layout --------------------------------------------------------------------------------

Size Content::update_layout(TextEngine& text, const LayoutParams& params, float visible_height) const {
  // The engine pointer is refreshed on each call, because shaping from const queries uses it.
  Layout& l = *layout_;
  l.engine = &text;
  // New parameters discard every measurement and shaped line, so all lines are measured again
  // below.
  if (!l.valid || !(l.params == params)) {
    l.params = params;
    l.valid = true;
    l.visual.assign(lines_.size(), 0);
    l.widths.assign(lines_.size(), 0);
    l.cache.clear();
    l.prefix_dirty = true;
  }
  // A line that the chosen face draws alone and whose every byte could be its widest glyph and
  // still fit (with room for kerning) is one visual line: it is shaped only when drawn or hit.
  // (A glyph from another face can be wider than the chosen face's widest.)
  float widest = text.max_advance(params.font, params.size);
  // Example of the fast path: widest advance 10, width 400 and a 30-byte line give a bound of 300.
  // That is at most 360, so the line counts as one row. The stored width is this upper bound, not
  // the shaped width.
  bool wraps = params.wrapping == Wrapping::Word && !std::isinf(params.width);
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (l.visual[i]) continue;
    float bound = static_cast<float>(lines_[i].size()) * widest;
    if (wraps && bound <= params.width * 0.9f && text.covers(params.font, lines_[i])) {
      l.visual[i] = 1;
      l.widths[i] = bound;
      l.prefix_dirty = true;
      continue;
    }
    auto shaped_line = l.shape(lines_[i]);
    // A shaped result with no rows still counts as one row, so every line occupies at least one
    // row.
    l.visual[i] = static_cast<std::uint32_t>(std::max<std::size_t>(1, shaped_line->lines.size()));
    l.widths[i] = shaped_line->size.width;
    l.keep(i, std::move(shaped_line));
    l.prefix_dirty = true;
  }
  // prefix[i] is the first visual row of line i and the last entry is the row total. It is rebuilt
  // only when some count changed.
  if (l.prefix_dirty) {
    l.prefix.assign(lines_.size() + 1, 0);
    l.max_width = 0;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      l.prefix[i + 1] = l.prefix[i] + l.visual[i];
      l.max_width = std::max(l.max_width, l.widths[i]);
    }
    l.prefix_dirty = false;
  }
  l.visible_height = visible_height;
  l.clamp_scroll();
  // A reveal requested by perform while the layout was stale is carried out now that the layout is
  // fresh.
  if (l.reveal) reveal_caret();
  return {l.max_width, l.height()};
}

float Content::content_height() const { return layout_->valid ? layout_->height() : 0.0f; }
float Content::scroll_y() const { return layout_->scroll; }
float Content::line_height_px() const { return layout_->valid ? layout_->lh() : 0.0f; }

void Content::reveal_caret() const {
  Layout& l = *layout_;
  // With a stale layout, or a view height that is zero or infinite, the request stays pending for
  // a later update_layout.
  if (!l.valid || l.prefix_dirty || !(l.visible_height > 0) || std::isinf(l.visible_height)) return;
  l.reveal = false;
  Point p = caret_point(cursor_);
  if (p.y < 0) l.scroll += p.y;
  else if (p.y + l.lh() > l.visible_height) l.scroll += p.y + l.lh() - l.visible_height;
  l.clamp_scroll();
}

// Returns the cached shaping of a line, or shapes and caches it. Returns null before any layout or
// for a line past the end.
std::shared_ptr<const TextLayout> Content::shaped(std::size_t line) const {
  Layout& l = *layout_;
  if (!l.valid || line >= lines_.size()) return nullptr;
  if (auto it = l.cache.find(line); it != l.cache.end()) return it->second;
  auto s = l.shape(lines_[line]);
  if (s) l.keep(line, s);
  return s;
}

// Returns one entry per logical line whose rows reach into the band from top to top+height, given
// in view coordinates. Each entry's y is the line's first row, so a wrapped line starting above
// the band keeps a negative offset.
std::vector<VisualLine> Content::visible_lines(float top, float height) const {
  const Layout& l = *layout_;
  std::vector<VisualLine> out;
  if (!l.valid || l.prefix_dirty || l.total() == 0 || l.lh() <= 0) return out;
  float lh = l.lh();
  float from = std::max(0.0f, top + l.scroll);
  // Example: line height 20, scroll 50 and top 0 give from 50 and first row 2; drawing starts at
  // the logical line holding that row.
  auto first = static_cast<std::size_t>(std::floor(from / lh));
  if (first >= l.total()) return out;
  for (std::size_t line = l.line_of(first); line < lines_.size(); ++line) {
    float y = static_cast<float>(l.prefix[line]) * lh - l.scroll;
    // The loop stops at the first line whose top is at or below the band's bottom.
    if (y >= top + height) break;
    out.push_back({line, 0, y});
  }
  return out;
}

namespace {

// The column a point at `x` on visual line `vl` lands on.
std::size_t hit(const TextLayout::Line& vl, float x, bool last, std::string_view text) {
  for (const auto& g : vl.glyphs)
    if (x < g.x + g.advance / 2) return g.cluster;
  if (!last && !vl.glyphs.empty() && vl.glyphs.back().cluster < text.size() && text[vl.glyphs.back().cluster] == ' ')
    return vl.glyphs.back().cluster;
  return vl.end;
}

// Returns the x of the first glyph at or after the column. Past every glyph it returns the end of
// the last glyph, and 0 for a row with no glyphs.
float x_of(const TextLayout::Line& vl, std::size_t column) {
  for (const auto& g : vl.glyphs)
    if (g.cluster >= column) return g.x;
  return vl.glyphs.empty() ? 0.0f : vl.glyphs.back().x + vl.glyphs.back().advance;
}

// The visual line of a laid-out logical line that shows `column`.
std::size_t visual_index(const TextLayout& t, std::size_t column) {
  // Picks the last row starting at or before the column, so a column at a wrap point belongs to
  // the later row.
  std::size_t j = 0;
  while (j + 1 < t.lines.size() && t.lines[j + 1].start <= column) ++j;
  return j;
}

}  // namespace

// Returns the top-left of the caret in view coordinates, with scroll subtracted. Returns {0,0}
// when the line cannot be shaped or the prefix sums are stale.
Point Content::caret_point(Position p) const {
  const Layout& l = *layout_;
  p = clamp(p);
  auto s = shaped(p.line);
  if (!s || s->lines.empty() || l.prefix_dirty) return {0, 0};
  std::size_t j = visual_index(*s, p.column);
  return {x_of(s->lines[j], p.column), static_cast<float>(l.prefix[p.line] + j) * l.lh() - l.scroll};
}

std::vector<Rectangle> Content::selection_rectangles(float top, float height) const {
  std::vector<Rectangle> out;
  auto range = selection_range();
  if (!range) return out;
  auto [a, b] = *range;
  float lh = layout_->lh();
  for (const VisualLine& v : visible_lines(top, height)) {
    if (v.line < a.line || v.line > b.line) continue;
    auto s = shaped(v.line);
    if (!s) continue;
    std::size_t from = v.line == a.line ? a.column : 0;
    std::size_t to = v.line == b.line ? b.column : lines_[v.line].size();
    bool runs_on = v.line < b.line;  // the line break is selected too
    for (std::size_t j = 0; j < s->lines.size(); ++j) {
      const auto& vl = s->lines[j];
      bool last = j + 1 == s->lines.size();
      std::size_t lo = std::max<std::size_t>(from, vl.start), hi = std::min<std::size_t>(to, vl.end);
      // Rows with no overlap are skipped. The exception is the last row of a line whose break is
      // selected, so an empty line inside a selection still shows a mark.
      if (lo > hi || (lo == hi && !(last && runs_on && hi == to))) continue;
      float x0 = x_of(vl, lo), x1 = x_of(vl, hi);
      // The selected line break is shown as an extra 0.3 of the font size past the line's end.
      if (last && runs_on) x1 += layout_->params.size * 0.3f;
      out.push_back({x0, v.y + static_cast<float>(j) * lh, x1 - x0, lh});
    }
  }
  return out;
}

// The reverse of caret_point: a point in view coordinates becomes a clamped position. Without a
// usable layout it returns the start of the text.
Position Content::position_at(Point p) const {
  const Layout& l = *layout_;
  if (!l.valid || l.prefix_dirty || l.total() == 0 || l.lh() <= 0) return clamp({0, 0});
  // Example: line height 20, scroll 30 and y 15 give floor(45 / 20), which is row 2.
  float v = std::floor((p.y + l.scroll) / l.lh());
  // A negative or NaN row maps to the first row, and one past the end maps to the last row.
  std::size_t vis = v <= 0 || std::isnan(v) ? 0 : std::min(static_cast<std::size_t>(v), l.total() - 1);
  std::size_t line = l.line_of(vis);
  auto s = shaped(line);
  if (!s || s->lines.empty()) return clamp({line, 0});
  std::size_t j = std::min(vis - l.prefix[line], s->lines.size() - 1);
  return clamp({line, hit(s->lines[j], p.x, j + 1 == s->lines.size(), lines_[line])});
}

// ---- motions -------------------------------------------------------------------------------

Position Content::moved(Position p, Motion m) const {
  const std::string& text = lines_[p.line];
  const Layout& l = *layout_;
  bool laid_out = l.valid && !l.prefix_dirty && l.lh() > 0;
  // Without a layout, moves by logical lines and keeps the column. With a layout, moves by visual
  // rows at the preferred x, aiming at the middle of the target row. Going past the first or last
  // row lands on the document's start or end.
  auto vertical = [&](std::ptrdiff_t rows) -> Position {
    if (!laid_out) {
      std::ptrdiff_t target = static_cast<std::ptrdiff_t>(p.line) + rows;
      if (target < 0) return {0, 0};
      if (target >= static_cast<std::ptrdiff_t>(lines_.size())) return {lines_.size() - 1, lines_.back().size()};
      return clamp({static_cast<std::size_t>(target), p.column});
    }
    Point c = caret_point(p);
    float x = preferred_x_ ? *preferred_x_ : c.x;
    // Adding the scroll back gives the caret's y within the content. Rounding absorbs float error
    // before the row offset is added.
    std::ptrdiff_t row = static_cast<std::ptrdiff_t>(std::lround((c.y + l.scroll) / l.lh())) + rows;
    if (row < 0) return {0, 0};
    if (row >= static_cast<std::ptrdiff_t>(l.total())) return {lines_.size() - 1, lines_.back().size()};
    return position_at({x, static_cast<float>(row) * l.lh() - l.scroll + l.lh() / 2});
  };
  auto page = [&] {
    if (!laid_out) return std::ptrdiff_t{1};
    // One page is the number of whole rows that fit the view, at least one. For example, 130 / 20
    // gives 6.
    return std::max<std::ptrdiff_t>(1, static_cast<std::ptrdiff_t>(std::floor(l.visible_height / l.lh())));
  };
  switch (m) {
    case Motion::Left:
      // At a line's start, Left goes to the end of the previous line; Right and the word motions
      // cross lines the same way.
      if (p.column > 0) return {p.line, prev_boundary(text, p.column)};
      if (p.line > 0) return {p.line - 1, lines_[p.line - 1].size()};
      return p;
    case Motion::Right:
      if (p.column < text.size()) return {p.line, next_boundary(text, p.column)};
      if (p.line + 1 < lines_.size()) return {p.line + 1, 0};
      return p;
    case Motion::WordLeft:
      if (p.column == 0) return p.line > 0 ? Position{p.line - 1, lines_[p.line - 1].size()} : p;
      return {p.line, text_units::word_left(text, p.column)};
    case Motion::WordRight:
      if (p.column >= text.size()) return p.line + 1 < lines_.size() ? Position{p.line + 1, 0} : p;
      return {p.line, text_units::word_right(text, p.column)};
    case Motion::Home:
    case Motion::End: {
      // On a wrapped line, Home and End act on the caret's visual row. End hits at infinite x, so
      // a row that wraps after a space leaves the caret before that space.
      auto s = laid_out ? shaped(p.line) : nullptr;
      if (!s || s->lines.empty()) return {p.line, m == Motion::Home ? 0 : text.size()};
      std::size_t j = visual_index(*s, p.column);
      const auto& vl = s->lines[j];
      if (m == Motion::Home) return {p.line, vl.start};
      return clamp({p.line, hit(vl, INFINITE, j + 1 == s->lines.size(), text)});
    }
    case Motion::Up: return vertical(-1);
    case Motion::Down: return vertical(1);
    case Motion::PageUp: return vertical(-page());
    case Motion::PageDown: return vertical(page());
    case Motion::DocumentStart: return {0, 0};
    case Motion::DocumentEnd: return {lines_.size() - 1, lines_.back().size()};
  }
  return p;
}

// ---- edits ---------------------------------------------------------------------------------

Position Content::replace(Position a, Position b, std::string_view text) {
  a = clamp(a);
  b = clamp(b);
  if (b < a) std::swap(a, b);
  std::vector<std::string> parts = split_lines(text);
  std::string suffix = lines_[b.line].substr(b.column);
  std::string first = lines_[a.line].substr(0, a.column) + parts.front();
  // The end is computed before the suffix is appended, so it points just before the text that
  // followed the range.
  Position end{a.line + parts.size() - 1, parts.size() == 1 ? first.size() : parts.back().size()};
  std::vector<std::string> fresh;
  fresh.reserve(parts.size());
  fresh.push_back(std::move(first));
  for (std::size_t i = 1; i < parts.size(); ++i) fresh.push_back(std::move(parts[i]));
  fresh.back() += suffix;
  auto first_line = static_cast<std::ptrdiff_t>(a.line);
  auto last_line = static_cast<std::ptrdiff_t>(b.line) + 1;
  lines_.erase(lines_.begin() + first_line, lines_.begin() + last_line);
  lines_.insert(lines_.begin() + first_line, std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
  Layout& l = *layout_;
  if (l.valid) {
    // The per-line arrays are spliced like lines_, so untouched lines keep their measurements; the
    // new lines get 0, which means measure again.
    l.visual.erase(l.visual.begin() + first_line, l.visual.begin() + last_line);
    l.visual.insert(l.visual.begin() + first_line, fresh.size(), 0);
    l.widths.erase(l.widths.begin() + first_line, l.widths.begin() + last_line);
    l.widths.insert(l.widths.begin() + first_line, fresh.size(), 0.0f);
    l.cache.clear();
    l.prefix_dirty = true;
  }
  return end;
}

void Content::delete_selection() {
  if (auto r = selection_range()) cursor_ = replace(r->first, r->second, {});
  anchor_.reset();
}

void Content::edit(const editor::Edit& e) {
  using K = editor::Edit::Kind;
  switch (e.kind) {
    case K::Insert:
    case K::Paste:
    case K::Enter: {
      std::string_view text = e.kind == K::Enter ? std::string_view("\n") : std::string_view(e.text);
      auto r = selection_range();
      // Typed, pasted or Enter text replaces the selection, or is inserted at the cursor. The
      // cursor then ends up after the inserted text.
      cursor_ = r ? replace(r->first, r->second, text) : replace(cursor_, cursor_, text);
      anchor_.reset();
      break;
    }
    case K::Backspace:
    case K::Delete: {
      if (selection_range()) {
        delete_selection();
        break;
      }
      // Without a selection, one step left or right is removed. A step across a line break joins
      // the two lines. At the document's start or end the step does not move, so nothing is
      // removed.
      Position other = moved(cursor_, e.kind == K::Backspace ? Motion::Left : Motion::Right);
      cursor_ = replace(std::min(other, cursor_), std::max(other, cursor_), {});
      break;
    }
    case K::Indent:
    case K::Unindent: {
      auto r = selection_range();
      // Every line from the selection's first line to its last is affected, including a last line
      // whose selected part ends at column 0.
      std::size_t from = r ? r->first.line : cursor_.line, to = r ? r->second.line : cursor_.line;
      auto shift = [&](Position& p, std::size_t line, std::ptrdiff_t by) {
        if (p.line != line) return;
        // A column inside removed leading spaces is clamped to 0 rather than going negative.
        p.column = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, static_cast<std::ptrdiff_t>(p.column) + by));
      };
      std::optional<Position> anchor = anchor_;
      Position cursor = cursor_;
      for (std::size_t line = from; line <= to; ++line) {
        std::string& text = lines_[line];
        std::ptrdiff_t by = 0;
        if (e.kind == K::Indent) {
          text.insert(0, INDENT);
          by = static_cast<std::ptrdiff_t>(INDENT.size());
        } else {
          std::size_t n = 0;
          // A leading tab is removed alone. Otherwise up to four leading spaces are removed, and a
          // line with neither is left as it is.
          if (text.starts_with('\t'))
            n = 1;
          else
            while (n < INDENT.size() && n < text.size() && text[n] == ' ') ++n;
          if (n == 0) continue;
          text.erase(0, n);
          by = -static_cast<std::ptrdiff_t>(n);
        }
        // The line count does not change, so the changed lines are only marked for measuring and
        // the arrays are not spliced.
        if (layout_->valid) layout_->visual[line] = 0;
        shift(cursor, line, by);
        if (anchor) shift(*anchor, line, by);
      }
      layout_->cache.clear();
      layout_->prefix_dirty = layout_->valid;
      cursor_ = clamp(cursor);
      anchor_ = anchor ? std::optional<Position>(clamp(*anchor)) : std::nullopt;
      if (anchor_ && *anchor_ == cursor_) anchor_.reset();
      break;
    }
  }
}

void Content::perform(const Action& a) {
  // Positions are clamped first, so a cursor or anchor left outside the current text is brought
  // back inside before any motion uses it.
  cursor_ = clamp(cursor_);
  if (anchor_) anchor_ = clamp(*anchor_);
  bool vertical = (a.kind == Action::Kind::Move || a.kind == Action::Kind::Select) &&
                  (a.motion == Motion::Up || a.motion == Motion::Down || a.motion == Motion::PageUp ||
                   a.motion == Motion::PageDown);
  // The caret's x is recorded at the first vertical motion and kept across the ones that follow,
  // so moving down through a short line returns to the earlier column. Any other action clears it
  // below.
  if (vertical && !preferred_x_ && layout_->valid) preferred_x_ = caret_point(cursor_).x;
  switch (a.kind) {
    case Action::Kind::Move:
      // Left or Right with a selection collapses it to its start or end instead of moving past it.
      if (auto r = selection_range(); r && (a.motion == Motion::Left || a.motion == Motion::Right)) {
        cursor_ = a.motion == Motion::Left ? r->first : r->second;
      } else {
        cursor_ = moved(cursor_, a.motion);
      }
      anchor_.reset();
      break;
    case Action::Kind::Select: {
      Position anchor = anchor_ ? *anchor_ : cursor_;
      set_selection(anchor, moved(cursor_, a.motion));
      break;
    }
    case Action::Kind::SelectWord: {
      const std::string& text = lines_[cursor_.line];
      // SelectWord on an empty line leaves the selection as it is.
      if (text.empty()) break;
      auto [start, end] = text_units::word_at(text, cursor_.column);
      set_selection({cursor_.line, start}, {cursor_.line, end});
      break;
    }
    case Action::Kind::SelectLine:
      set_selection({cursor_.line, 0}, {cursor_.line, lines_[cursor_.line].size()});
      break;
    case Action::Kind::SelectAll:
      set_selection({0, 0}, {lines_.size() - 1, lines_.back().size()});
      break;
    case Action::Kind::Edit:
      edit(a.edit);
      break;
    case Action::Kind::Click:
      cursor_ = position_at(a.point);
      anchor_.reset();
      break;
    case Action::Kind::Drag: {
      Position anchor = anchor_ ? *anchor_ : cursor_;
      set_selection(anchor, position_at(a.point));
      break;
    }
    case Action::Kind::Scroll:
      if (layout_->valid) {
        // A scroll moves by whole line heights and does not request a reveal, so the caret may be
        // left out of view.
        layout_->scroll += static_cast<float>(a.lines) * layout_->lh();
        layout_->clamp_scroll();
      }
      break;
  }
  if (!vertical) preferred_x_.reset();
  if (a.kind != Action::Kind::Scroll) {
    // Every other action asks for the caret to be shown. If the layout is stale, the next
    // update_layout does it instead.
    layout_->reveal = true;
    reveal_caret();
  }
}

}  // namespace vantor::ui::editor
