#pragma once
// The fake platform's UDP network: sockets of any number of fake machines, in memory.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/fake/event_loop.h"
#include "platform/ports/udp_socket.h"

namespace platform::fake {

/// One datagram handed to the network.
struct SentDatagram {
  std::string fromHost;  ///< sender's address as the receiver sees it
  int32_t fromPort = 0;
  std::string toHost;    ///< destination address after resolving "127.0.0.1"/"localhost"
  int32_t toPort = 0;
  std::string text;
  bool delivered = false;  ///< a socket was bound there and the datagram fitted its buffer
};

/// Datagrams arrive through the event loop (delay 0), never inside the sender's handler.
/// A datagram longer than kMaxDatagramBytes is dropped whole on arrival.
class FakeNetwork {
 public:
  explicit FakeNetwork(EventLoop& loop) : loop_(loop) {}

  /// A socket of the machine at `hostIp`; "127.0.0.1" and "localhost" reach that same machine.
  std::unique_ptr<UdpSocket> CreateSocket(const std::string& hostIp);

  /// Sends `text` as if from (fromHost, fromPort) to (toHost, toPort), e.g. a peer that is not
  /// modelled by a fake socket.
  void Inject(const std::string& fromHost, int32_t fromPort, const std::string& toHost,
              int32_t toPort, const std::string& text);

  /// Gives the machine at `machineHost` a further address `address` on another network: datagrams
  /// to `address` reach that machine's sockets, and it sends from `address` to every host whose
  /// dotted address begins with `networkPrefix` (such as "10.0.0.").
  void AddAddress(const std::string& machineHost, const std::string& address,
                  const std::string& networkPrefix);
  /// The address the machine at `machineHost` sends from to reach `toHost`: "127.0.0.1" for the
  /// loopback, `toHost` itself when it is one of the machine's addresses, the address of the
  /// network it lies on, else `machineHost`.
  std::string SourceToward(const std::string& machineHost, const std::string& toHost) const;
  /// Makes `name` (matched without regard to ASCII case) resolve to `ip` on every machine, as
  /// the network's name service would; "localhost" always resolves to "127.0.0.1".
  void SetHostName(const std::string& name, const std::string& ip);
  /// The address a name resolves to; empty for a name nobody set.
  std::optional<std::string> Resolve(const std::string& name) const;

  /// Every datagram sent so far, in order.
  const std::vector<SentDatagram>& Sent() const { return sent_; }
  /// True when a socket of `host` is bound to `port`.
  bool IsBound(const std::string& host, int32_t port) const;

  /// How often a socket was asked for this machine's addresses (LocalIp, LocalIpTowardRemote),
  /// which the real system answers slowly.
  int32_t AddressLookups() const { return addressLookups_; }

 private:
  friend class FakeUdpSocket;
  using Receiver = std::function<void(const Datagram&)>;
  struct Endpoint {
    uint64_t socketId = 0;
    std::shared_ptr<Receiver> receiver;
  };
  bool Claim(const std::string& host, int32_t& port, uint64_t socketId,
             std::shared_ptr<Receiver> receiver);
  void Unbind(const std::string& host, int32_t port, uint64_t socketId);
  void Deliver(const std::string& fromHost, int32_t fromPort, const std::string& toHost,
               int32_t toPort, const std::string& text);

  /// The machine an address belongs to: itself unless AddAddress gave it to one.
  std::string MachineOf(const std::string& host) const;

  struct ExtraAddress {
    std::string machine;
    std::string address;
    std::string networkPrefix;
  };

  EventLoop& loop_;
  std::vector<ExtraAddress> extraAddresses_;
  uint64_t nextSocketId_ = 1;
  int32_t addressLookups_ = 0;
  int32_t nextEphemeral_ = 49152;
  std::map<std::pair<std::string, int32_t>, Endpoint> bound_;
  std::vector<SentDatagram> sent_;
  std::map<std::string, std::string> hostNames_;  ///< lower-case name -> dotted address
};

/// The UDP port of one machine of the network: its sockets.
class FakeUdp : public UdpSocketFactory {
 public:
  FakeUdp(FakeNetwork& network, std::string hostIp) : network_(network), hostIp_(std::move(hostIp)) {}
  std::unique_ptr<UdpSocket> CreateUdpSocket() override { return network_.CreateSocket(hostIp_); }

 private:
  FakeNetwork& network_;
  std::string hostIp_;
};

}  // namespace platform::fake
