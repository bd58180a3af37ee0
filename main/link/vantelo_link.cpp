/*
 * Sends the aim cycle's reports to Dovrel over one UDP socket and acts on the requests that come
 * back. A report is built as text, and Send seals it with the link key before it leaves. An
 * arrival has to pass the remote mode, the sender check, the key and the decoder, in that order,
 * before its message reaches the aim or the capture. The program state is shared with the rest of
 * the program and read afresh at each event, so a change of mode takes effect at once.
 */
#include "main/link/vantelo_link.h"

#include <stdexcept>
#include <type_traits>
#include <variant>

#include "core/table_model.h"
#include "linkmsg/link_codec.h"

namespace vantelo::link {

std::string LinkClockNotice(int64_t seconds) {
  // The sign picks the word and the number is printed without it: 120 gives "快 120" and -120 gives
  // "慢 120".
  const std::string how = seconds > 0 ? "快 " + std::to_string(seconds) : "慢 " + std::to_string(-seconds);
  return "Dovrel 所在计算机的时钟比本机" + how + " 秒，超过 " + std::to_string(linkmsg::kClockWindowUs / 1'000'000) +
         " 秒，其数据已忽略：请校准两台计算机的时间。";
}

// The settings window and the address lambda use the socket, so wsVantelo_ must stay declared
// before them. The lambda reads the addresses when called, not now, which lets it see an address
// gained later. The handler is set last, when all members exist.
VanteloLink::VanteloLink(const platform::Ports& ports, settings::IniService& ini, linkmsg::Hmac& hmac,
                         state::ProgramState& state)
    : ports_(ports),
      state_(state),
      wsVantelo_(ports.udp.CreateUdpSocket()),
      linkKey_(hmac, linkmsg::Receiver::Vantelo),
      peerCheck_([this] { return std::vector<std::string>{wsVantelo_->LocalIp(), wsVantelo_->LocalIpTowardRemote()}; }),
      frmLinkSettings_(ports, ini, *wsVantelo_, linkKey_) {
  wsVantelo_->SetArrivalHandler([this](const platform::Datagram& d) { WSVantelo_DataArrival(d); });
}

VanteloLink::~VanteloLink() {
  // The handler captures `this`, so it is removed before anything is taken down; a later arrival
  // would otherwise run on a dying object.
  wsVantelo_->SetArrivalHandler(nullptr);
  frmLinkSettings_.Unload();
}

void VanteloLink::ConnectCapture(state::CaptureRequests& capture) { capture_ = &capture; }

void VanteloLink::ConnectNotices(state::PlayerNotices& notices) {
  notices_ = &notices;
  frmLinkSettings_.ConnectNotices(notices);
}

// ------------------------------------------------------------------ reports

void VanteloLink::SendBallList() {
  if (!state_.RemoteMode) return;
  std::string list;
  try {
    list = linkmsg::BuildBallList(state_.table, state_.layout.IsLargeLayout);
  } catch (const std::out_of_range&) {
    return;  // a table no scan can produce; nothing half-sent
  }
  EnsureBound();
  Send(linkmsg::BuildAddress(wsVantelo_->LocalIpTowardRemote(), wsVantelo_->LocalPort()));
  Send(list);
}

void VanteloLink::ReportPosition() {
  const core::AimState& aim = state_.aim;
  const bool moved = aim.CursorPos.x != aim.LastCursorPos.x || aim.CursorPos.y != aim.LastCursorPos.y;
  if (moved && state_.table.Cue.OnTable && state_.RemoteMode &&
      core::InAimArea(state_.layout, aim.CursorPos.x, aim.CursorPos.y)) {
    SendPosition(aim.CursorPos.x, aim.CursorPos.y);
  }
}

// Does not look at the remote mode; ReportPosition does that before it calls.
void VanteloLink::SendPosition(int32_t x, int32_t y) { Send(linkmsg::BuildPosition(x, y)); }

void VanteloLink::SendEnd() {
  if (!state_.RemoteMode) return;
  Send(linkmsg::BuildEnd());
}

void VanteloLink::EnsureBound() {
  // The configured port is tried once more first, so a port that has become free since Load is
  // used again; port 0 then lets the system choose.
  if (wsVantelo_->Bound() || wsVantelo_->Bind()) return;
  if (wsVantelo_->SetLocalPort(0)) wsVantelo_->Bind();
}

void VanteloLink::Send(const std::string& text) {
  // Without a key the text goes as it is; with one, sealed, or not at all when the system's HMAC
  // failed, since Dovrel would drop it unsealed.
  const std::optional<std::string> datagram = linkKey_.Seal(text, ports_.system.UtcMicroseconds());
  if (datagram) wsVantelo_->SendText(*datagram);
}

// ------------------------------------------------------------------ arrivals

bool VanteloLink::FromDovrel(const platform::Datagram& datagram) {
  // The address the configured host had when it was set: a machine name counts by its address.
  return peerCheck_.SentByPeer(wsVantelo_->RemoteAddress(), wsVantelo_->RemotePort(), datagram.senderHost,
                               datagram.senderPort, ports_.system.Milliseconds());
}

void VanteloLink::Tell(const char* cause, const std::string& text) {
  if (notices_ != nullptr) notices_->Tell(cause, text, state::NoticeLevel::Warning);
}

void VanteloLink::TellKeyProblem(const linkmsg::LinkKey::Opened& opened) {
  switch (opened.check) {
    case linkmsg::KeyCheck::NoCode: Tell(kLinkKeyMissingCause, kLinkKeyMissingNotice); break;
    case linkmsg::KeyCheck::WrongCode: Tell(kLinkKeyWrongCause, kLinkKeyWrongNotice); break;
    case linkmsg::KeyCheck::PeerKeyed: Tell(kLinkKeyUnsetCause, kLinkKeyUnsetNotice); break;
    // The division drops the fraction toward zero: 120'900'000 microseconds are told as 120
    // seconds.
    case linkmsg::KeyCheck::OutOfTime: Tell(kLinkClockCause, LinkClockNotice(opened.aheadUs / 1'000'000)); break;
    // A replay, or one of two datagrams that crossed on the way: nothing the player can mend.
    case linkmsg::KeyCheck::Replayed:
    case linkmsg::KeyCheck::Plain:
    case linkmsg::KeyCheck::Verified: break;
  }
}

void VanteloLink::WSVantelo_DataArrival(const platform::Datagram& datagram) {
  // The sender is checked before the key, so a stranger's datagram neither reaches the key's
  // record of numbers nor causes a notice.
  if (!state_.RemoteMode || !FromDovrel(datagram)) return;
  const linkmsg::LinkKey::Opened opened = linkKey_.Open(datagram.text, ports_.system.UtcMicroseconds());
  // Told before the check below, since a keyed Dovrel without a key here counts and still needs
  // its notice.
  TellKeyProblem(opened);
  if (!linkmsg::Counts(opened.check)) return;
  const linkmsg::DecodeResult decoded = linkmsg::Decode(opened.text, linkmsg::Receiver::Vantelo);
  if (!decoded.message) return;
  std::visit(
      [&](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, linkmsg::AimPointMessage>) {
          if (aim_ != nullptr) aim_->AimPointFromLink(core::IntPoint{m.x, m.y});
        } else if constexpr (std::is_same_v<M, linkmsg::CaptureRequestMessage>) {
          const int32_t now = ports_.system.Milliseconds();
          // Unsigned subtraction keeps the gap right when the millisecond counter wraps: from
          // 2147483600 to -2147483596 it gives 100, which is below 200.
          if (lastCaptureRequestMs_ && static_cast<uint32_t>(now) - static_cast<uint32_t>(*lastCaptureRequestMs_) <
                                           static_cast<uint32_t>(kCaptureRequestIntervalMs)) {
            return;
          }
          // Set for accepted requests only, so a steady flood still gets one capture per interval.
          lastCaptureRequestMs_ = now;
          if (capture_ != nullptr) capture_->CaptureFromLink();
        }
        // The other tags never decode for Vantelo.
      },
      *decoded.message);
}

// ------------------------------------------------------------------ settings window

void VanteloLink::Load() { frmLinkSettings_.Form_Load(); }
void VanteloLink::Show() { frmLinkSettings_.Show(); }
void VanteloLink::Hide() { frmLinkSettings_.Hide(); }
void VanteloLink::Unload() { frmLinkSettings_.Unload(); }

}  // namespace vantelo::link
