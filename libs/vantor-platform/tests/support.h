#pragma once
// Helpers of the platform tests: environment variables set for one test, names of table cases.

#include <gtest/gtest.h>

#include <string>

#include "vantor/testing/environment.h"

namespace vantor::platform::testing {

using vantor::testing::EnvGuard;

// Names a parameterised case after its `name` field.
struct CaseName {
  template <class T>
  std::string operator()(const ::testing::TestParamInfo<T>& param_info) const {
    return std::string(param_info.param.name);
  }
};

}  // namespace vantor::platform::testing
