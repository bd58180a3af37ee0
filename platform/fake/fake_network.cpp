/*
 * Carries datagrams between in-memory sockets through a table of bound endpoints keyed by machine
 * and port. A socket claims its entry in Bind, or on its first send, and gives it up when
 * destroyed. Deliver finds the entry for the destination, logs the datagram whether or not it
 * arrives, and posts the handler call to the event loop. The network is held by reference, so it
 * must outlive its sockets.
 */
#include "platform/fake/fake_network.h"

namespace platform::fake {

namespace {
bool IsLoopback(const std::string& address) { return address == "127.0.0.1"; }

std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}
}  // namespace

class FakeUdpSocket : public UdpSocketWithAddress {
 public:
  FakeUdpSocket(FakeNetwork& net, std::string hostIp)
      : net_(net), hostIp_(std::move(hostIp)), id_(net.nextSocketId_++),
        receiver_(std::make_shared<FakeNetwork::Receiver>()) {}
  ~FakeUdpSocket() override {
    if (bound_) net_.Unbind(hostIp_, localPort_, id_);
  }

  std::string LocalIp() const override {
    ++net_.addressLookups_;
    return hostIp_;
  }
  std::string LocalIpTowardRemote() const override {
    ++net_.addressLookups_;
    return remoteAddress_.empty() ? hostIp_ : net_.SourceToward(hostIp_, remoteAddress_);
  }
  // Works on a copy of the port, so a failed claim leaves localPort_ unchanged. On success
  // localPort_ holds the real port, also when 0 asked for an automatic one.
  bool Bind() override {
    if (bound_) return false;
    int32_t port = localPort_;
    if (!net_.Claim(hostIp_, port, id_, receiver_)) return false;
    localPort_ = port;
    bound_ = true;
    return true;
  }
  bool SendText(const std::string& text) override {
    if (remoteAddress_.empty() || remotePort_ == 0) return false;
    // An unbound sender gets an automatic port, whatever local port was set, and stays bound to
    // it; the earlier setting comes back only if binding fails.
    if (!bound_) {
      const int32_t wanted = localPort_;
      localPort_ = 0;
      if (!Bind()) {
        localPort_ = wanted;
        return false;
      }
    }
    const bool loopback = IsLoopback(remoteAddress_);
    net_.Deliver(net_.SourceToward(hostIp_, remoteAddress_), localPort_, loopback ? hostIp_ : remoteAddress_,
                 remotePort_, text);
    return true;
  }
  void SetArrivalHandler(std::function<void(const Datagram&)> handler) override {
    *receiver_ = std::move(handler);
  }

 protected:
  std::optional<std::string> ResolveIpv4(const std::string& name) const override { return net_.Resolve(name); }

 private:
  FakeNetwork& net_;
  std::string hostIp_;
  uint64_t id_;
  // Shared with the endpoint in the table, so a handler set after Bind takes effect too. Once the
  // destructor has unbound the socket and this pointer is gone, datagrams still on their way find
  // nothing to call.
  std::shared_ptr<FakeNetwork::Receiver> receiver_;
};

std::unique_ptr<UdpSocket> FakeNetwork::CreateSocket(const std::string& hostIp) {
  return std::make_unique<FakeUdpSocket>(*this, hostIp);
}

void FakeNetwork::AddAddress(const std::string& machineHost, const std::string& address,
                             const std::string& networkPrefix) {
  extraAddresses_.push_back({machineHost, address, networkPrefix});
}

std::string FakeNetwork::MachineOf(const std::string& host) const {
  for (const ExtraAddress& e : extraAddresses_) {
    if (e.address == host) return e.machine;
  }
  return host;
}

// The order of the tests matters: loopback, then the machine's own addresses, then the first added
// network whose prefix matches. If machine A has the address B for "10.0.0.", it sends from B to
// hosts that begin so and from A to others.
std::string FakeNetwork::SourceToward(const std::string& machineHost, const std::string& toHost) const {
  if (IsLoopback(toHost)) return "127.0.0.1";
  if (MachineOf(toHost) == machineHost) return toHost;
  for (const ExtraAddress& e : extraAddresses_) {
    if (e.machine == machineHost && toHost.starts_with(e.networkPrefix)) return e.address;
  }
  return machineHost;
}

void FakeNetwork::SetHostName(const std::string& name, const std::string& ip) {
  hostNames_[LowerAscii(name)] = ip;
}

std::optional<std::string> FakeNetwork::Resolve(const std::string& name) const {
  const std::string key = LowerAscii(name);
  if (key == "localhost") return "127.0.0.1";
  const auto it = hostNames_.find(key);
  if (it == hostNames_.end()) return std::nullopt;
  return it->second;
}

bool FakeNetwork::Claim(const std::string& host, int32_t& port, uint64_t socketId,
                        std::shared_ptr<Receiver> receiver) {
  // Port 0 asks for an automatic port, written back through the reference. The counter is shared
  // by all machines and only rises, so it does not hand out the same port twice.
  if (port == 0) {
    while (bound_.count({host, nextEphemeral_}) != 0) ++nextEphemeral_;
    port = nextEphemeral_++;
  }
  // try_emplace leaves an existing endpoint as it is, so a second socket on the same host and port
  // is refused and the first keeps its place.
  auto [it, inserted] = bound_.try_emplace({host, port}, Endpoint{socketId, std::move(receiver)});
  return inserted;
}

void FakeNetwork::Unbind(const std::string& host, int32_t port, uint64_t socketId) {
  auto it = bound_.find({host, port});
  // The id check lets a socket remove only its own entry.
  if (it != bound_.end() && it->second.socketId == socketId) bound_.erase(it);
}

bool FakeNetwork::IsBound(const std::string& host, int32_t port) const {
  return bound_.count({host, port}) != 0;
}

void FakeNetwork::Inject(const std::string& fromHost, int32_t fromPort, const std::string& toHost,
                         int32_t toPort, const std::string& text) {
  Deliver(fromHost, fromPort, toHost, toPort, text);
}

void FakeNetwork::Deliver(const std::string& fromHost, int32_t fromPort, const std::string& toHost,
                          int32_t toPort, const std::string& text) {
  // Whether the datagram arrives is settled at the time of sending: a socket bound before the loop
  // runs, but after this call, does not get it.
  auto it = bound_.find({MachineOf(toHost), toPort});
  const bool arrives = it != bound_.end() && text.size() <= kMaxDatagramBytes;
  sent_.push_back({fromHost, fromPort, toHost, toPort, text, arrives});
  // Nobody listening, or longer than the receive buffer: lost whole, as UDP loses it.
  if (!arrives) return;
  // The receiver is looked up again on arrival: a socket closed meanwhile gets nothing.
  std::weak_ptr<Receiver> weak = it->second.receiver;
  Datagram d{text, fromHost, fromPort};
  loop_.Post(0, [weak, d = std::move(d)] {
    // The locked pointer keeps the handler alive during the call, even if the handler destroys its
    // own socket. The second test skips a socket with no handler set.
    if (auto r = weak.lock(); r && *r) (*r)(d);
  });
}

}  // namespace platform::fake
