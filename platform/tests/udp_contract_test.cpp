/*
 * Exercises the UDP port over the loopback address with real sends and waits. Each test takes its
 * own port slot, binds a receiving socket, points a sender at it, then pumps the environment until
 * the expected datagrams have landed in an Inbox. Between them the tests cover addressing, name
 * lookup, the size limit, refused ports and bad addresses, and reception from strangers after a
 * remote host is set. A socket needs a remote host and port before it can send, but no explicit
 * bind.
 */
#include <string>
#include <vector>

#include "platform/tests/contract_fixture.h"

namespace platform::contract {
namespace {

VANTELO_CONTRACT_SUITE(UdpContract);

struct Inbox {
  std::vector<Datagram> got;
  void Listen(UdpSocket& s) {
    // The handler keeps a pointer to this Inbox, so the Inbox must stay at the same address and
    // alive for as long as the environment is pumped with the socket open.
    s.SetArrivalHandler([this](const Datagram& d) { got.push_back(d); });
  }
};

// Upper limit for datagrams that must arrive. Waits that expect silence use 300 or 200 ms instead,
// because they run to their full length whenever the test passes.
constexpr int32_t kWaitMs = 3000;

TEST_P(UdpContract, DatagramArrivesWithItsSenderAndTheReplyComesBack) {
  // Slots differ from test to test, so a port still held by one cannot make another fail. With a
  // base of 41000, a uses 41000 and b uses 41001.
  const int32_t base = env->PortBase(0);
  auto a = env->ports().udp.CreateUdpSocket();
  auto b = env->ports().udp.CreateUdpSocket();
  Inbox atA, atB;
  atA.Listen(*a);
  atB.Listen(*b);
  ASSERT_TRUE(a->SetLocalPort(base));
  ASSERT_TRUE(a->Bind());
  ASSERT_TRUE(b->SetLocalPort(base + 1));
  ASSERT_TRUE(b->Bind());
  ASSERT_TRUE(b->SetRemoteHost("127.0.0.1"));
  ASSERT_TRUE(b->SetRemotePort(base));
  ASSERT_TRUE(b->SendText("[POS][200,150]"));
  // This has to be an ASSERT: going on after a time-out would index an empty vector below.
  ASSERT_TRUE(env->PumpUntil([&] { return !atA.got.empty(); }, kWaitMs));
  EXPECT_EQ(atA.got[0].text, "[POS][200,150]");
  EXPECT_EQ(atA.got[0].senderHost, "127.0.0.1");
  EXPECT_EQ(atA.got[0].senderPort, base + 1);

  // The reply goes to the address taken from the datagram itself, which shows that senderHost and
  // senderPort can be fed straight back into the setters.
  ASSERT_TRUE(a->SetRemoteHost(atA.got[0].senderHost));
  ASSERT_TRUE(a->SetRemotePort(atA.got[0].senderPort));
  ASSERT_TRUE(a->SendText("[BSP][1,2]"));
  ASSERT_TRUE(env->PumpUntil([&] { return !atB.got.empty(); }, kWaitMs));
  EXPECT_EQ(atB.got[0].text, "[BSP][1,2]");
  // The reply went to b alone; a still holds just the first datagram.
  EXPECT_EQ(atA.got.size(), 1u);
}

TEST_P(UdpContract, ANamedHostIsResolvedAndReached) {
  const int32_t base = env->PortBase(5);
  auto listener = env->ports().udp.CreateUdpSocket();
  Inbox inbox;
  inbox.Listen(*listener);
  ASSERT_TRUE(listener->SetLocalPort(base));
  ASSERT_TRUE(listener->Bind());
  auto sender = env->ports().udp.CreateUdpSocket();
  ASSERT_TRUE(sender->SetRemoteHost("localhost"));
  // The getter returns the name as it was given, not the address it resolved to.
  EXPECT_EQ(sender->RemoteHost(), "localhost");
  ASSERT_TRUE(sender->SetRemotePort(base));
  ASSERT_TRUE(sender->SendText("[VTL]"));
  ASSERT_TRUE(env->PumpUntil([&] { return !inbox.got.empty(); }, kWaitMs));
  EXPECT_EQ(inbox.got[0].text, "[VTL]");
  EXPECT_EQ(inbox.got[0].senderHost, "127.0.0.1");

  // A failed lookup must change neither the reported name nor the real destination; the second is
  // proved by [END] still reaching the listener.
  EXPECT_FALSE(sender->SetRemoteHost("no-such-host.invalid"));
  EXPECT_EQ(sender->RemoteHost(), "localhost");
  ASSERT_TRUE(sender->SendText("[END]")) << "a name that does not resolve leaves the address as it was";
  ASSERT_TRUE(env->PumpUntil([&] { return inbox.got.size() >= 2; }, kWaitMs));
  EXPECT_EQ(inbox.got[1].text, "[END]");
}

TEST_P(UdpContract, OverlongDatagramIsDroppedWhole) {
  const int32_t base = env->PortBase(1);
  auto listener = env->ports().udp.CreateUdpSocket();
  Inbox inbox;
  inbox.Listen(*listener);
  ASSERT_TRUE(listener->SetLocalPort(base));
  ASSERT_TRUE(listener->Bind());
  auto sender = env->ports().udp.CreateUdpSocket();
  sender->SetRemoteHost("localhost");
  sender->SetRemotePort(base);
  // One byte over the limit is still reported as sent, so the loss shows only at the receiver: the
  // first arrival must be the full-size 'y' text, neither the 'x' text nor a shortened piece of
  // it.
  ASSERT_TRUE(sender->SendText(std::string(kMaxDatagramBytes + 1, 'x')));
  ASSERT_TRUE(sender->SendText(std::string(kMaxDatagramBytes, 'y')));
  ASSERT_TRUE(sender->SendText("[END]"));
  // Two arrivals are awaited out of three sends. Had the overlong one been delivered, it would
  // take index 0 and fail the comparison below.
  ASSERT_TRUE(env->PumpUntil([&] { return inbox.got.size() >= 2; }, kWaitMs));
  EXPECT_EQ(inbox.got[0].text, std::string(kMaxDatagramBytes, 'y'));
  EXPECT_EQ(inbox.got[1].text, "[END]");
  EXPECT_NE(sender->LocalPort(), 0) << "sending bound the sender to a free port";
  EXPECT_EQ(inbox.got[1].senderPort, sender->LocalPort());
}

TEST_P(UdpContract, PortsAndAddressesAreChecked) {
  const int32_t base = env->PortBase(2);
  auto first = env->ports().udp.CreateUdpSocket();
  ASSERT_TRUE(first->SetLocalPort(base));
  ASSERT_TRUE(first->Bind());
  auto second = env->ports().udp.CreateUdpSocket();
  ASSERT_TRUE(second->SetLocalPort(base));
  EXPECT_FALSE(second->Bind()) << "port in use";
  // A failed bind leaves the socket unbound, so it can be given another port and tried again.
  // After a successful bind the port is fixed, and the refused change to base + 2 must leave base
  // + 1 in place.
  ASSERT_TRUE(second->SetLocalPort(base + 1));
  EXPECT_TRUE(second->Bind());
  EXPECT_FALSE(second->Bind()) << "already bound";
  EXPECT_FALSE(second->SetLocalPort(base + 2));
  EXPECT_EQ(second->LocalPort(), base + 1);
  EXPECT_FALSE(second->LocalIp().empty());

  struct Case {
    const char* host;
    bool ok;
  };
  // Only "localhost" is ever resolved for real; ".invalid" names never resolve, by their standard.
  const Case cases[] = {{"127.0.0.1", true},  {"localhost", true},          {"256.1.1.1", false},
                        {"1.2.3", false},     {"", false},                  {"no-such-host.invalid", false},
                        {"bad name", false},  {"a..b", false}};
  ASSERT_TRUE(second->SetRemoteHost("127.0.0.1"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    const std::string before = second->RemoteHost();
    EXPECT_EQ(second->SetRemoteHost(c.host), c.ok);
    EXPECT_EQ(second->RemoteHost(), c.ok ? std::string(c.host) : before);
  }
  // The two values just outside the valid range of 1 to 65535.
  EXPECT_FALSE(second->SetRemotePort(0));
  EXPECT_FALSE(second->SetRemotePort(65536));
  EXPECT_FALSE(env->ports().udp.CreateUdpSocket()->SendText("x")) << "no remote address yet";
}

// On Windows a datagram answered by "port unreachable" makes the next receive fail; reception
// must go on for every socket. Wine does not pass the refusal on to the receive, so there this
// passes even without the adapter's protection; on Windows it checks it.
TEST_P(UdpContract, PortUnreachableNeverStopsReception) {
  const int32_t base = env->PortBase(3);
  auto socket = env->ports().udp.CreateUdpSocket();
  Inbox inbox;
  inbox.Listen(*socket);
  ASSERT_TRUE(socket->SetLocalPort(base));
  ASSERT_TRUE(socket->Bind());
  ASSERT_TRUE(socket->SetRemoteHost("127.0.0.1"));
  ASSERT_TRUE(socket->SetRemotePort(base + 1));  // nobody listens there
  ASSERT_TRUE(socket->SendText("[END]"));
  ASSERT_TRUE(socket->SendText("[END]"));
  // Time for the refusal to come back before anything arrives.
  EXPECT_FALSE(env->PumpUntil([&] { return !inbox.got.empty(); }, 300));

  auto peer = env->ports().udp.CreateUdpSocket();
  peer->SetRemoteHost("127.0.0.1");
  peer->SetRemotePort(base);
  ASSERT_TRUE(peer->SendText("[VTL]"));
  ASSERT_TRUE(env->PumpUntil([&] { return !inbox.got.empty(); }, kWaitMs));
  EXPECT_EQ(inbox.got[0].text, "[VTL]");
  // A further send to the closed port, now that one datagram has been received: the refusal it
  // provokes must not block the next arrival either.
  ASSERT_TRUE(socket->SendText("[END]"));
  ASSERT_TRUE(peer->SendText("[BSP][1,2]"));
  ASSERT_TRUE(env->PumpUntil([&] { return inbox.got.size() >= 2; }, kWaitMs));
  EXPECT_EQ(inbox.got[1].text, "[BSP][1,2]");
}

TEST_P(UdpContract, LocalAddressTowardTheRemoteHostSendsNothingAndFiltersNothing) {
  const int32_t base = env->PortBase(4);
  auto listener = env->ports().udp.CreateUdpSocket();
  Inbox atListener;
  atListener.Listen(*listener);
  ASSERT_TRUE(listener->SetLocalPort(base));
  ASSERT_TRUE(listener->Bind());

  auto socket = env->ports().udp.CreateUdpSocket();
  Inbox atSocket;
  atSocket.Listen(*socket);
  ASSERT_TRUE(socket->SetLocalPort(base + 1));
  ASSERT_TRUE(socket->Bind());
  EXPECT_EQ(socket->LocalIpTowardRemote(), socket->LocalIp()) << "no remote host yet";
  struct Case {
    const char* remote;
    const char* want;
  };
  const Case cases[] = {{"127.0.0.1", "127.0.0.1"}, {"localhost", "127.0.0.1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remote);
    ASSERT_TRUE(socket->SetRemoteHost(c.remote));
    // The remote port is the listener's, so a probe datagram sent to find the local address would
    // land in atListener and be caught by the silent wait after the loop.
    ASSERT_TRUE(socket->SetRemotePort(base));
    EXPECT_EQ(socket->LocalIpTowardRemote(), c.want);
  }
  EXPECT_FALSE(env->PumpUntil([&] { return !atListener.got.empty(); }, 200)) << "nothing was sent";

  // The socket still takes datagrams from anyone, not only from its remote host and port.
  auto third = env->ports().udp.CreateUdpSocket();
  third->SetRemoteHost("127.0.0.1");
  // third sends from a port of its own, not from base, which is the remote port set on socket. A
  // socket connected to its remote address would filter this datagram out.
  third->SetRemotePort(base + 1);
  ASSERT_TRUE(third->SendText("[BSP][3,4]"));
  ASSERT_TRUE(env->PumpUntil([&] { return !atSocket.got.empty(); }, kWaitMs));
  EXPECT_EQ(atSocket.got[0].text, "[BSP][3,4]");
}

}  // namespace
}  // namespace platform::contract
