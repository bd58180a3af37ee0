/*
 * Fixes which pairs of named host and sender SentByMachine accepts, for a machine with no, one or
 * two own addresses. Each call passes the named host first and the sender second; swapping them
 * would change what a failing row means.
 */
#include "linkmsg/sender_check.h"

#include <gtest/gtest.h>

namespace {

TEST(SentByMachine, AcceptsOnlyTheSendersOwnAddressOrThisMachine) {
  struct Case {
    const char* name;
    const char* named;
    const char* sender;
    bool want;
  };
  constexpr const char* kOwn = "192.168.1.20";
  const Case cases[] = {
      {"loopback names itself", "127.0.0.1", "127.0.0.1", true},
      {"localhost is loopback", "localhost", "127.0.0.1", true},
      {"another machine names itself", "192.168.1.30", "192.168.1.30", true},
      {"own address sent over loopback", kOwn, "127.0.0.1", true},
      {"loopback sent from own address", "127.0.0.1", kOwn, true},
      {"any loopback address counts", "127.0.0.1", "127.1.2.3", true},
      {"leading zeros name the same address", "192.168.001.030", "192.168.1.30", true},
      {"another machine names a third", "192.168.1.99", "192.168.1.30", false},
      {"another machine names this one", "127.0.0.1", "192.168.1.30", false},
      {"another machine names our address", kOwn, "192.168.1.30", false},
      {"a local process names another machine", "10.0.0.1", "127.0.0.1", false},
      {"a name is not an address", "vantelo-pc", "192.168.1.30", false},
      {"trailing text is not an address", "192.168.1.30 ", "192.168.1.30", false},
      {"empty named host", "", "127.0.0.1", false},
      {"a part above 255", "192.168.1.300", "192.168.1.30", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(linkmsg::SentByMachine(c.named, c.sender, {kOwn}), c.want);
  }
}

TEST(SentByMachine, UnsetOwnAddressNamesNoMachine) {
  EXPECT_FALSE(linkmsg::SentByMachine("0.0.0.0", "127.0.0.1", {"0.0.0.0"}));
  EXPECT_FALSE(linkmsg::SentByMachine("0.0.0.0", "127.0.0.1", {}));
  // Equal addresses match before the own addresses are read, so an empty one changes nothing.
  EXPECT_TRUE(linkmsg::SentByMachine("127.0.0.1", "127.0.0.1", {""}));
}

// A machine with two networks: either of its addresses is this machine.
TEST(SentByMachine, AnyOfSeveralOwnAddressesIsThisMachine) {
  constexpr const char* kFirst = "192.168.1.20";
  constexpr const char* kSecond = "10.0.0.5";
  EXPECT_TRUE(linkmsg::SentByMachine(kSecond, "127.0.0.1", {kFirst, kSecond}));
  EXPECT_TRUE(linkmsg::SentByMachine(kSecond, kFirst, {kFirst, kSecond}));
  // The same pair as above, but with only kFirst listed the second address is foreign.
  EXPECT_FALSE(linkmsg::SentByMachine(kSecond, kFirst, {kFirst}));
  EXPECT_FALSE(linkmsg::SentByMachine(kSecond, "10.0.0.6", {kFirst, kSecond}));
}

}  // namespace
