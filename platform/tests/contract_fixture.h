/*
 * Runs each test of a suite once per platform name, with an environment built afresh in SetUp; the
 * macro declares the suite and instantiates it for the listed names.
 */
#pragma once
// The fixture of every contract suite: one platform per test parameter.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/tests/contract_env.h"

namespace platform::contract {

class ContractTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    env = MakeContractEnv(GetParam());
    // A fatal failure here keeps the test body from running with a null env.
    ASSERT_NE(env, nullptr);
  }
  std::unique_ptr<ContractEnv> env;
};

inline std::string EnvName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

}  // namespace platform::contract

#define VANTELO_CONTRACT_SUITE(Suite)                   \
  class Suite : public ::platform::contract::ContractTest {}; \
  INSTANTIATE_TEST_SUITE_P(Platforms, Suite,                \
                           ::testing::ValuesIn(::platform::contract::ContractEnvNames()), \
                           ::platform::contract::EnvName)
