#include <unicode/ucasemap.h>
#include <unicode/utypes.h>

#include <limits>
#include <memory>

#include "vantor/core/unicode.h"

namespace vantor {

namespace {

struct CaseMapClose {
  void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

// One case map per thread: ICU's maps are not to be shared between threads.
UCaseMap* root_case_map() {
  thread_local std::unique_ptr<UCaseMap, CaseMapClose> map = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCaseMap, CaseMapClose> m(ucasemap_open("", 0, &status));
    if (U_FAILURE(status)) m.reset();
    return m;
  }();
  return map.get();
}

// Appends `text` case-mapped to `out` (upper case when `upper`): ASCII-only text on a fast path,
// the rest through ICU's full mapping; ill-formed bytes are kept.
void append_case_mapped(std::string& out, std::string_view text, bool upper) {
  const std::size_t start = out.size();
  out.append(text);
  bool ascii = true;
  for (std::size_t i = start; i < out.size(); ++i) {
    char& c = out[i];
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (ascii) return;

  out.resize(start);
  UCaseMap* map = root_case_map();
  if (map == nullptr ||
      text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    out.append(text);
    return;
  }
  // Most texts keep their length; some grow (U+0130, 2 bytes, lower-cases to 3 bytes; U+00DF
  // upper-cases to "SS"): try the input's size first, then once more with the length ICU reports.
  const auto source_length = static_cast<std::int32_t>(text.size());
  std::size_t room = text.size();
  for (int attempt = 0; attempt < 2; ++attempt) {
    out.resize(start + room);
    UErrorCode status = U_ZERO_ERROR;
    const auto mapper = upper ? ucasemap_utf8ToUpper : ucasemap_utf8ToLower;
    const std::int32_t length = mapper(map, out.data() + start, static_cast<std::int32_t>(room),
                                       text.data(), source_length, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0 && length > 0) {
      room = static_cast<std::size_t>(length);
      continue;
    }
    if (U_FAILURE(status) || length < 0) break;
    out.resize(start + static_cast<std::size_t>(length));
    return;
  }
  out.resize(start);
  out.append(text);
}

}  // namespace

void append_lower_case(std::string& out, std::string_view text) { append_case_mapped(out, text, false); }

std::string to_lower_case(std::string_view text) {
  std::string out;
  append_lower_case(out, text);
  return out;
}

std::string to_upper_case(std::string_view text) {
  std::string out;
  append_case_mapped(out, text, true);
  return out;
}

}  // namespace vantor
