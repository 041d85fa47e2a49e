// Names parameterised tests after their table rows, each of which has a `name`.
#pragma once

#include <gtest/gtest.h>

#include <string>

struct case_name {
  template <typename Row>
  std::string operator()(const testing::TestParamInfo<Row>& info) const {
    return info.param.name;
  }
};
