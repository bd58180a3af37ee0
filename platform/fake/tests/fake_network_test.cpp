/*
 * Checks the in-memory UDP network: addressing, delivery, size limit, name lookup and port
 * binding. Each test gets a fresh loop, network and list of received datagrams, so ports and host
 * names do not carry over between tests. A send only queues the datagram; it reaches the receiving
 * handler when the test runs the loop, so assertions on received data must follow RunPending. The
 * network's own log of sends also shows datagrams that were not delivered.
 */
#include "platform/fake/fake_network.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::fake {
namespace {

class FakeNetworkTest : public ::testing::Test {
 protected:
  // Uses EXPECT rather than ASSERT because ASSERT returns without a value, which does not compile
  // in a function that returns a socket. The caller must keep the result alive, since destroying
  // the socket frees its port.
  std::unique_ptr<UdpSocket> Listener(const std::string& host, int32_t port) {
    auto s = network.CreateSocket(host);
    EXPECT_TRUE(s->SetLocalPort(port));
    EXPECT_TRUE(s->Bind());
    s->SetArrivalHandler([this](const Datagram& d) { got.push_back(d); });
    return s;
  }
  EventLoop loop;
  FakeNetwork network{loop};
  std::vector<Datagram> got;
};

TEST_F(FakeNetworkTest, DatagramArrivesThroughTheLoopWithItsSender) {
  auto listener = Listener("10.0.0.2", 3001);
  auto sender = network.CreateSocket("10.0.0.1");
  ASSERT_TRUE(sender->SetLocalPort(3000));
  ASSERT_TRUE(sender->Bind());
  ASSERT_TRUE(sender->SetRemoteHost("10.0.0.2"));
  ASSERT_TRUE(sender->SetRemotePort(3001));
  EXPECT_TRUE(sender->SendText("[END]"));
  EXPECT_TRUE(got.empty()) << "never inside the sender's handler";
  loop.RunPending();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, "[END]");
  EXPECT_EQ(got[0].senderHost, "10.0.0.1");
  EXPECT_EQ(got[0].senderPort, 3000);
}

// The sender never calls Bind, so the send itself has to give it a port.
TEST_F(FakeNetworkTest, UnboundSenderGetsAPortThatRepliesReach) {
  auto listener = Listener("127.0.0.1", 3001);
  auto sender = network.CreateSocket("127.0.0.1");
  sender->SetRemoteHost("localhost");
  sender->SetRemotePort(3001);
  std::vector<std::string> replies;
  sender->SetArrivalHandler([&](const Datagram& d) { replies.push_back(d.text); });
  ASSERT_TRUE(sender->SendText("[VTL]"));
  loop.RunPending();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NE(sender->LocalPort(), 0);
  EXPECT_EQ(got[0].senderPort, sender->LocalPort());

  // Replies to the address taken from the datagram, as a real peer would, which proves that the
  // reported port is usable and not merely non-zero.
  listener->SetRemoteHost(got[0].senderHost);
  listener->SetRemotePort(got[0].senderPort);
  listener->SendText("[BSP][1,2]");
  loop.RunPending();
  EXPECT_EQ(replies, std::vector<std::string>{"[BSP][1,2]"});
}

TEST_F(FakeNetworkTest, OverlongDatagramIsDroppedWholeAndTheNextArrives) {
  auto listener = Listener("127.0.0.1", 3001);
  auto sender = network.CreateSocket("127.0.0.1");
  sender->SetRemoteHost("127.0.0.1");
  sender->SetRemotePort(3001);
  // The two sizes straddle the limit: one byte over is lost whole, not truncated, while exactly
  // the limit arrives.
  sender->SendText(std::string(kMaxDatagramBytes + 1, 'x'));
  sender->SendText(std::string(kMaxDatagramBytes, 'y'));
  loop.RunPending();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, std::string(kMaxDatagramBytes, 'y'));
  // Both sends are logged, so a dropped datagram can still be inspected here although no handler
  // saw it.
  ASSERT_EQ(network.Sent().size(), 2u);
  EXPECT_FALSE(network.Sent()[0].delivered);
}

TEST_F(FakeNetworkTest, NamedHostIsResolvedOnceWhenSet) {
  network.SetHostName("vantelo-pc", "10.0.0.2");
  auto listener = Listener("10.0.0.2", 3001);
  auto sender = network.CreateSocket("10.0.0.5");
  // The lookup ignores case, yet RemoteHost gives back the spelling that was passed in, not the
  // resolved address.
  ASSERT_TRUE(sender->SetRemoteHost("Vantelo-PC"));
  ASSERT_TRUE(sender->SetRemotePort(3001));
  EXPECT_EQ(sender->RemoteHost(), "Vantelo-PC");
  network.SetHostName("vantelo-pc", "10.0.0.9");  // a later change is not seen until set again
  ASSERT_TRUE(sender->SendText("[VTL]"));
  loop.RunPending();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].senderHost, "10.0.0.5");
  EXPECT_EQ(network.Sent().back().toHost, "10.0.0.2");
}

TEST_F(FakeNetworkTest, BindingRules) {
  auto first = Listener("127.0.0.1", 3000);
  auto second = network.CreateSocket("127.0.0.1");
  // Choosing a port that is in use succeeds; the conflict shows only at Bind. The failed Bind
  // leaves the socket unbound, so it can pick 3002 and try again.
  ASSERT_TRUE(second->SetLocalPort(3000));
  EXPECT_FALSE(second->Bind()) << "port in use";
  EXPECT_TRUE(second->SetLocalPort(3002));
  EXPECT_TRUE(second->Bind());
  EXPECT_FALSE(second->Bind()) << "already bound";
  EXPECT_FALSE(second->SetLocalPort(3003)) << "the binding stays";
  EXPECT_EQ(second->LocalPort(), 3002);
  second.reset();
  EXPECT_FALSE(network.IsBound("127.0.0.1", 3002)) << "a closed socket frees its port";
}

TEST_F(FakeNetworkTest, RemoteAddressIsCheckedAndABadOneKeepsThePrevious) {
  struct Case {
    const char* host;
    bool ok;
  };
  const Case cases[] = {{"127.0.0.1", true},    {"192.168.1.1", true},    {"localhost", true},
                        {"vantelo-pc", true},   {"VANTELO-PC", true},     {"256.1.1.1", false},
                        {"1.2.3", false},       {"a.b.c.d", false},       {"", false},
                        {"1..2.3", false},      {"example.org", false},   {"vantelo pc", false},
                        {"vantelo-pc.", false}, {"host.123", false}};
  network.SetHostName("vantelo-pc", "10.0.0.2");
  network.SetHostName("host.123", "10.0.0.3");  // never asked: not a name
  auto s = network.CreateSocket("127.0.0.1");
  // Starts from a valid host so that a rejected one has a known value to fall back to.
  ASSERT_TRUE(s->SetRemoteHost("10.1.1.1"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    const std::string before = s->RemoteHost();
    EXPECT_EQ(s->SetRemoteHost(c.host), c.ok);
    EXPECT_EQ(s->RemoteHost(), c.ok ? std::string(c.host) : before);
  }
  // Valid remote ports run from 1 to 65535, so both neighbours of that range are tried.
  EXPECT_FALSE(s->SetRemotePort(0));
  EXPECT_FALSE(s->SetRemotePort(65536));
  EXPECT_TRUE(s->SetRemotePort(65535));
}

}  // namespace
}  // namespace platform::fake
