/*
 * Checks key state and cursor through the input port, with key presses driven by the environment.
 * The key steps share one key and run in order, each starting from the state the last one left.
 */
#include <vector>

#include "platform/tests/contract_fixture.h"

namespace platform::contract {
namespace {

VANTELO_CONTRACT_SUITE(KeyStateContract);

TEST_P(KeyStateContract, QueryConsumesThePressedSinceBit) {
  constexpr int32_t kKey = 0x78;  // F9: nothing here reacts to it
  Input& input = env->ports().input;
  input.AsyncKeyState(kKey);  // forget earlier presses
  struct Step {
    const char* name;
    bool press, release;
    std::vector<int16_t> want;
  };
  // As 16-bit values, -32767 is 0x8001, down and newly pressed, and -32768 is 0x8000, down only,
  // because the first query consumed the low bit.
  const Step steps[] = {
      {"pressed and held", true, false, {-32767, -32768}},
      {"released", false, true, {0}},
      {"pressed and released between queries", true, true, {1, 0}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    if (s.press) env->DriveKey(kKey, true);
    if (s.release) env->DriveKey(kKey, false);
    std::vector<int16_t> got;
    for (size_t i = 0; i < s.want.size(); ++i) got.push_back(input.AsyncKeyState(kKey));
    EXPECT_EQ(got, s.want);
  }
}

TEST_P(KeyStateContract, CursorMovesWhereItIsSent) {
  Input& input = env->ports().input;
  input.SetCursorPos(433, 282);
  EXPECT_EQ(input.CursorPos(), (core::IntPoint{433, 282}));
}

}  // namespace
}  // namespace platform::contract
