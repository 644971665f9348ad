#pragma once
// X errors on the test support's own connections: a request about a window that is already gone
// fails for the caller instead of ending the test process (Xlib's default handler exits).

struct _XDisplay;

namespace vantor::testing::detail {

// From now until `forget_connection`, errors on `display` are ignored (the request that caused
// one has failed; its reply, if any, says so).
void tolerate_errors_on(_XDisplay* display);
void forget_connection(_XDisplay* display);

}  // namespace vantor::testing::detail
