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

}  // namespace

std::string to_lower_case(std::string_view text) {
  std::string out(text);
  bool ascii = true;
  for (char& c : out) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (ascii) return out;

  UCaseMap* map = root_case_map();
  if (map == nullptr || text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    return std::string(text);
  }
  // Lower-casing grows a text by at most a factor of 3 in UTF-8 (U+0130 "İ", 2 bytes, becomes
  // "i̇", 3 bytes); try the input's size first and grow once when ICU asks for more.
  out.resize(text.size());
  const auto source_length = static_cast<std::int32_t>(text.size());
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t length =
        ucasemap_utf8ToLower(map, out.data(), static_cast<std::int32_t>(out.size()), text.data(),
                             source_length, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0 && length > 0) {
      out.resize(static_cast<std::size_t>(length));
      continue;
    }
    if (U_FAILURE(status) || length < 0) return std::string(text);
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
  return std::string(text);
}

}  // namespace vantor
