/*
 * Sends and receives IPv4 datagrams, with arrivals reported as messages on the GUI thread. A
 * socket asks Winsock to post kSocketMessage to the sink window and enters itself in
 * shared.sockets; Dispatch finds it there by its handle and calls Read, which hands each datagram
 * to the arrival handler. While a handler is running, Dispatch only notes that work is waiting,
 * and ResumeAll visits the sockets later. Win32Udp starts Winsock in its constructor and ends it
 * in its destructor, so sockets have to live between the two.
 */
#include <vector>

#include "platform/win32/win32_internal.h"
#include <iphlpapi.h>  // after <winsock2.h>
#include <mstcpip.h>

#ifndef SIO_UDP_CONNRESET
#define SIO_UDP_CONNRESET _WSAIOW(IOC_VENDOR, 12)
#endif

namespace platform::win32 {

// Owns one system socket. Its own address stands in shared.sockets from construction to
// destruction, so the object must not move in memory. If the system gave no socket, it is never
// registered, and Bind and SendText return false.
class Win32UdpSocket : public UdpSocketWithAddress {
 public:
  explicit Win32UdpSocket(Shared& shared) : shared_(shared) {
    socket_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (socket_ == INVALID_SOCKET) return;
    // Without this a datagram answered by "port unreachable" makes the next receive fail.
    BOOL reportReset = FALSE;
    DWORD returned = 0;
    WSAIoctl(socket_, SIO_UDP_CONNRESET, &reportReset, sizeof(reportReset), nullptr, 0, &returned, nullptr,
             nullptr);
    // This also makes the socket non-blocking, which Read relies on: once nothing is left,
    // recvfrom fails at once instead of freezing the GUI thread.
    WSAAsyncSelect(socket_, shared_.sink, kSocketMessage, FD_READ);
    shared_.sockets[socket_] = this;
  }
  ~Win32UdpSocket() override {
    if (socket_ == INVALID_SOCKET) return;
    // Removed before closing, since the system may give the same handle value to a later socket.
    // Messages still queued for this one then find no entry in Dispatch.
    shared_.sockets.erase(socket_);
    closesocket(socket_);
  }


  std::string LocalIp() const override {
    // The adapters' own list: no name lookup, nothing sent.
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer(size);
    const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    auto* list = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data());
    if (GetAdaptersAddresses(AF_INET, flags, nullptr, list, &size) == ERROR_BUFFER_OVERFLOW) {
      // The failed call has put the needed size into size. Resizing can move the storage, so list
      // must be taken again.
      buffer.resize(size);
      list = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data());
      if (GetAdaptersAddresses(AF_INET, flags, nullptr, list, &size) != NO_ERROR) return "127.0.0.1";
    }
    for (auto* a = list; a != nullptr; a = a->Next) {
      if (a->OperStatus != IfOperStatusUp || a->IfType == IF_TYPE_SOFTWARE_LOOPBACK) continue;
      for (auto* u = a->FirstUnicastAddress; u != nullptr; u = u->Next) {
        if (u->Address.lpSockaddr->sa_family != AF_INET) continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(u->Address.lpSockaddr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text)) != nullptr) return text;
      }
    }
    return "127.0.0.1";
  }

  // Lets the system's routing choose the address: a temporary socket is connected to the remote
  // and asked for its own end. On a machine with two networks this gives the address on the side
  // of the remote, where LocalIp gives the first one found. Any step that fails falls back to
  // LocalIp.
  std::string LocalIpTowardRemote() const override {
    if (remoteAddress_.empty()) return LocalIp();
    // A connected UDP socket takes the route's source address at once; connect sends nothing.
    // A socket of its own, so that this one never filters arrivals by a connected peer.
    sockaddr_in to{};
    to.sin_family = AF_INET;
    // Without a remote port a fixed one fills the address; nothing is sent to it.
    to.sin_port = htons(static_cast<u_short>(remotePort_ != 0 ? remotePort_ : 9));
    if (inet_pton(AF_INET, remoteAddress_.c_str(), &to.sin_addr) != 1) return LocalIp();
    const SOCKET probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (probe == INVALID_SOCKET) return LocalIp();
    std::string result;
    sockaddr_in local{};
    int len = sizeof(local);
    char text[INET_ADDRSTRLEN] = {};
    if (connect(probe, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) == 0 &&
        getsockname(probe, reinterpret_cast<sockaddr*>(&local), &len) == 0 && local.sin_addr.s_addr != 0 &&
        inet_ntop(AF_INET, &local.sin_addr, text, sizeof(text)) != nullptr) {
      result = text;
    }
    closesocket(probe);
    return result.empty() ? LocalIp() : result;
  }

  bool Bind() override {
    // A second Bind returns false, also when SendText has bound the socket in the meantime.
    if (bound_ || socket_ == INVALID_SOCKET) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(static_cast<u_short>(localPort_));
    if (bind(socket_, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0) return false;
    int len = sizeof(addr);
    // Port 0 lets the system pick a free one. Reading it back makes localPort_ the real port, for
    // example 50312 instead of 0.
    if (getsockname(socket_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) localPort_ = ntohs(addr.sin_port);
    bound_ = true;
    return true;
  }

  bool SendText(const std::string& text) override {
    if (remoteAddress_.empty() || remotePort_ == 0 || socket_ == INVALID_SOCKET) return false;
    if (!bound_) {
      // A socket not yet bound sends from a port the system picks, whatever localPort_ asked for.
      // The wanted number comes back only if binding fails; otherwise localPort_ holds the port in
      // use.
      const int32_t wanted = localPort_;
      localPort_ = 0;
      if (!Bind()) {
        localPort_ = wanted;
        return false;
      }
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<u_short>(remotePort_));
    // Takes dotted numbers only and looks up no names.
    if (inet_pton(AF_INET, remoteAddress_.c_str(), &to.sin_addr) != 1) return false;
    const int sent = sendto(socket_, text.data(), static_cast<int>(text.size()), 0,
                            reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    // True means the system took the whole datagram, not that it arrived.
    return sent == static_cast<int>(text.size());
  }

  void SetArrivalHandler(std::function<void(const Datagram&)> handler) override { handler_ = std::move(handler); }

 protected:
  // Returns the first IPv4 address found for the name, or nothing. The lookup is synchronous, so
  // the calling thread waits for the resolver.
  std::optional<std::string> ResolveIpv4(const std::string& name) const override {
    // The wide call, so that a machine named in characters outside the ANSI code page is found.
    ADDRINFOW hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    ADDRINFOW* found = nullptr;
    if (GetAddrInfoW(Widen(name).c_str(), nullptr, &hints, &found) != 0) return std::nullopt;
    std::optional<std::string> address;
    // Ends at the first address without returning from inside the loop, because the list must
    // still be freed.
    for (const ADDRINFOW* a = found; a != nullptr && !address; a = a->ai_next) {
      if (a->ai_family != AF_INET || a->ai_addr == nullptr) continue;
      char text[INET_ADDRSTRLEN] = {};
      const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
      if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text)) != nullptr) address = text;
    }
    FreeAddrInfoW(found);
    return address;
  }

 public:
  // Reads what has arrived, one handler call per datagram.
  void Read() {
    // The limit hands control back to the message loop under a steady stream. Datagrams dropped
    // for an error count toward it too.
    static constexpr int kReadsPerMessage = 64;  // the system posts again while data remains
    std::vector<char> buffer(kMaxDatagramBytes);
    const SOCKET self = socket_;
    for (int i = 0; i < kReadsPerMessage; ++i) {
      sockaddr_in from{};
      int fromLen = sizeof(from);
      const int n = recvfrom(socket_, buffer.data(), static_cast<int>(buffer.size()), 0,
                             reinterpret_cast<sockaddr*>(&from), &fromLen);
      if (n == SOCKET_ERROR) {
        const int error = WSAGetLastError();
        if (error == WSAEMSGSIZE || error == WSAECONNRESET) continue;  // too long: dropped whole
        // The usual way out: the error then only says that nothing more is waiting.
        return;
      }
      char host[INET_ADDRSTRLEN] = {};
      inet_ntop(AF_INET, &from.sin_addr, host, sizeof(host));
      Datagram d{std::string(buffer.data(), static_cast<size_t>(n)), host, ntohs(from.sin_port)};
      auto handler = handler_;
      if (handler) RunHandler(shared_, [&] { handler(d); });
      // The handler may have closed this very socket.
      auto it = shared_.sockets.find(self);
      if (it == shared_.sockets.end() || it->second != this) return;
    }
  }

 private:
  Shared& shared_;
  SOCKET socket_ = INVALID_SOCKET;
  std::function<void(const Datagram&)> handler_;
};

Win32Udp::Win32Udp(Shared& shared) : shared_(shared) {
  WSADATA data;
  started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

Win32Udp::~Win32Udp() {
  // Each successful WSAStartup needs one WSACleanup, a failed one none.
  if (started_) WSACleanup();
}

std::unique_ptr<UdpSocket> Win32Udp::CreateUdpSocket() { return std::make_unique<Win32UdpSocket>(shared_); }

void Win32Udp::Dispatch(Shared& shared, SOCKET socket) {
  auto it = shared.sockets.find(socket);
  // A message can outlive its socket in the queue, so an unknown handle is ignored.
  if (it == shared.sockets.end()) return;
  if (shared.handlerDepth > 0) {
    // Arrivals wait until the running handler has returned.
    shared.socketsDeferred = true;
    return;
  }
  it->second->Read();
}

void Win32Udp::ResumeAll(Shared& shared) {
  // Handles are collected first, because a handler run by Dispatch may open or close sockets and
  // so change the map. One closed on the way is skipped by Dispatch's lookup.
  std::vector<SOCKET> all;
  for (const auto& [s, socket] : shared.sockets) all.push_back(s);
  for (SOCKET s : all) Dispatch(shared, s);
}

}  // namespace platform::win32
