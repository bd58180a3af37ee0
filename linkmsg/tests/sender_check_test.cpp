#include "linkmsg/sender_check.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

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

// The peer at `peer`:3001; this machine is 192.168.1.20 besides loopback.
TEST(PeerCheck, TakesThePeersAddressAndOnThisMachineOnlyItsPort) {
  constexpr const char* kOwn = "192.168.1.20";
  struct Case {
    const char* name;
    const char* peer;
    const char* sender;
    int32_t senderPort;
    bool want;
  };
  const Case cases[] = {
      {"another machine from its port", "192.168.1.30", "192.168.1.30", 3001, true},
      {"another machine from another port (a router's)", "192.168.1.30", "192.168.1.30", 40000, true},
      {"a third machine from the peer's port", "192.168.1.30", "192.168.1.31", 3001, false},
      {"this machine from the peer's port", "127.0.0.1", "127.0.0.1", 3001, true},
      {"this machine from another port: another program", "127.0.0.1", "127.0.0.1", 3002, false},
      {"another loopback address from the peer's port", "127.0.0.1", "127.0.0.2", 3001, true},
      {"our own address from the peer's port", "127.0.0.1", kOwn, 3001, true},
      {"our own address from another port", "127.0.0.1", kOwn, 3002, false},
      {"the peer named by our address, reached over loopback", kOwn, "127.0.0.1", 3001, true},
      {"the peer named by our address, another port", kOwn, kOwn, 3002, false},
      {"another machine poses as this one", "127.0.0.1", "192.168.1.30", 3001, false},
      {"this machine poses as another", "192.168.1.30", "127.0.0.1", 3001, false},
      {"a name is no address", "vantelo-pc", "192.168.1.30", 3001, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    linkmsg::PeerCheck check([] { return std::vector<std::string>{"0.0.0.0", "", kOwn}; });
    EXPECT_EQ(check.SentByPeer(c.peer, 3001, c.sender, c.senderPort, 0), c.want);
  }
}

TEST(PeerCheck, AsksForThisMachinesAddressesOnlyWhenNeededAndAtMostOnceASecond) {
  int asked = 0;
  std::vector<std::string> own{"192.168.1.20"};
  linkmsg::PeerCheck check([&] {
    ++asked;
    return own;
  });
  EXPECT_TRUE(check.SentByPeer("127.0.0.1", 3001, "127.0.0.1", 3001, 0));
  EXPECT_TRUE(check.SentByPeer("192.168.1.30", 3001, "192.168.1.30", 3001, 0));
  EXPECT_EQ(asked, 0) << "the peer's own address and port need no question";
  EXPECT_FALSE(check.SentByPeer("127.0.0.1", 3001, "192.168.1.20", 3002, 0));
  EXPECT_EQ(asked, 0) << "another port decides without a question";
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(check.SentByPeer("127.0.0.1", 3001, "192.168.1.20", 3001, i));
  EXPECT_TRUE(check.SameMachine("192.168.1.20", "127.0.0.1", 500));
  EXPECT_EQ(asked, 1);

  // The machine lost that address: it counts as it now is once the answer is a second old.
  own = {"10.0.0.5"};
  EXPECT_TRUE(check.SameMachine("192.168.1.20", "127.0.0.1", linkmsg::kOwnAddressRecheckMs - 1));
  EXPECT_FALSE(check.SameMachine("192.168.1.20", "127.0.0.1", linkmsg::kOwnAddressRecheckMs));
  EXPECT_TRUE(check.SameMachine("10.0.0.5", "127.0.0.1", linkmsg::kOwnAddressRecheckMs));
  EXPECT_EQ(asked, 2);
  // The millisecond clock wraps around.
  linkmsg::PeerCheck wrapping([&] {
    ++asked;
    return own;
  });
  EXPECT_TRUE(wrapping.SameMachine("10.0.0.5", "127.0.0.1", INT32_MAX));
  EXPECT_TRUE(wrapping.SameMachine("10.0.0.5", "127.0.0.1", INT32_MIN + 10));
  EXPECT_EQ(asked, 3);
}

}  // namespace
