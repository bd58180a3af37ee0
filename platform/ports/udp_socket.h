#pragma once
// UDP socket port: one socket of the link, with its remote address, local port and arrivals.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "text/ipv4_text.h"

namespace platform {

/// Datagrams longer than this are dropped whole on arrival, never handed on in part.
inline constexpr size_t kMaxDatagramBytes = 8192;

/// True for a dotted IPv4 address of four decimal parts 0...255.
inline bool IsDottedIpv4(std::string_view host) { return text::ParseDottedIpv4(host).has_value(); }

/// True for the texts a socket takes as its remote host: a dotted IPv4 address, or a machine
/// name of at most 253 bytes made of labels separated by dots, each of 1...63 ASCII letters,
/// digits, "-", "_" or bytes of non-ASCII UTF-8 letters (Windows machines may carry Chinese
/// names). A text of digits and dots only is an address or nothing ("1.2.3" is refused, never
/// looked up), as is a name whose last label is all digits.
inline bool IsUdpHostText(std::string_view host) {
  if (IsDottedIpv4(host)) return true;
  if (host.empty() || host.size() > 253) return false;
  size_t labelStart = 0;
  bool labelAllDigits = true;
  for (size_t i = 0; i <= host.size(); ++i) {
    if (i == host.size() || host[i] == '.') {
      if (i == labelStart || i - labelStart > 63) return false;
      if (i == host.size() && labelAllDigits) return false;
      labelStart = i + 1;
      labelAllDigits = true;
      continue;
    }
    const auto c = static_cast<unsigned char>(host[i]);
    const bool digit = c >= '0' && c <= '9';
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
    if (!digit && !letter && c != '-' && c != '_') return false;
    labelAllDigits = labelAllDigits && digit;
  }
  return true;
}

/// One datagram as it arrived.
struct Datagram {
  std::string text;        ///< the bytes of the datagram, unchanged
  std::string senderHost;  ///< dotted IPv4 address of the sender
  int32_t senderPort = 0;  ///< UDP port of the sender
};

/// A UDP socket over IPv4. Its remote host is a host text (IsUdpHostText): a dotted address, or
/// a machine name such as "localhost" or "vantelo-pc" that is resolved to its IPv4 address.
class UdpSocket {
 public:
  virtual ~UdpSocket() = default;
  /// Sets the remote host. A name is resolved here, once (which may take a moment while the
  /// system asks the network); datagrams go to the address it had then. False (and the previous
  /// host stays) when `host` is no host text or no IPv4 address is found for it.
  virtual bool SetRemoteHost(const std::string& host) = 0;
  /// The host text as it was set.
  virtual std::string RemoteHost() const = 0;
  /// The dotted IPv4 address that the host text gave when it was set; empty before.
  virtual std::string RemoteAddress() const = 0;
  /// False (and the previous port stays) outside 1...65535.
  virtual bool SetRemotePort(int32_t port) = 0;
  virtual int32_t RemotePort() const = 0;
  /// The port Bind uses, 0...65535 (0: any free port); false once bound or out of range.
  virtual bool SetLocalPort(int32_t port) = 0;
  /// The local port: the bound one once bound, else the one set.
  virtual int32_t LocalPort() const = 0;
  /// This machine's address as the socket reports it.
  virtual std::string LocalIp() const = 0;
  /// The local address the system would send from to reach the remote host: the loopback address
  /// when the remote host is the loopback, one of this machine's addresses otherwise. On a machine
  /// with several networks this is the one the remote host can reach, which LocalIp need not be.
  /// Nothing is sent; LocalIp when no remote host is set or no route leads there.
  virtual std::string LocalIpTowardRemote() const = 0;
  /// Binds to the local port on every interface; false when the port is taken or the socket is
  /// already bound (an existing binding stays).
  virtual bool Bind() = 0;
  /// True once Bind succeeded or a send bound the socket to a free port.
  virtual bool Bound() const = 0;
  /// Sends one datagram to the remote host and port (binding to any free port first if the
  /// socket is not bound). True when it was handed to the network.
  virtual bool SendText(const std::string& text) = 0;
  /// Called from the event loop for every datagram that arrives while bound.
  virtual void SetArrivalHandler(std::function<void(const Datagram&)> handler) = 0;
};

/// The address properties that every socket keeps alike: the checks of the setters live here once,
/// so the fake and the system socket cannot drift apart. Name resolution, Bind and SendText stay
/// the adapter's.
class UdpSocketWithAddress : public UdpSocket {
 public:
  bool SetRemoteHost(const std::string& host) override {
    if (!IsUdpHostText(host)) return false;
    std::optional<std::string> address = IsDottedIpv4(host) ? std::optional<std::string>(host) : ResolveIpv4(host);
    if (!address) return false;
    remoteHost_ = host;
    remoteAddress_ = std::move(*address);
    return true;
  }
  std::string RemoteHost() const override { return remoteHost_; }
  std::string RemoteAddress() const override { return remoteAddress_; }
  bool SetRemotePort(int32_t port) override {
    if (port < 1 || port > 65535) return false;
    remotePort_ = port;
    return true;
  }
  int32_t RemotePort() const override { return remotePort_; }
  bool SetLocalPort(int32_t port) override {
    if (bound_ || port < 0 || port > 65535) return false;
    localPort_ = port;
    return true;
  }
  int32_t LocalPort() const override { return localPort_; }
  bool Bound() const override { return bound_; }

 protected:
  /// The dotted IPv4 address of the machine `name` (a host text that is not an address) names;
  /// empty when none is found.
  virtual std::optional<std::string> ResolveIpv4(const std::string& name) const = 0;

  std::string remoteHost_;     ///< the host text as set
  std::string remoteAddress_;  ///< its dotted IPv4 address, where datagrams go
  int32_t remotePort_ = 0;
  int32_t localPort_ = 0;  ///< the one set, then the bound one
  bool bound_ = false;
};

class UdpSocketFactory {
 public:
  virtual ~UdpSocketFactory() = default;
  virtual std::unique_ptr<UdpSocket> CreateUdpSocket() = 0;
};

}  // namespace platform
