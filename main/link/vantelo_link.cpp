#include "main/link/vantelo_link.h"

#include <stdexcept>
#include <type_traits>
#include <variant>

#include "core/table_model.h"
#include "linkmsg/link_codec.h"
#include "linkmsg/sender_check.h"

namespace vantelo::link {

VanteloLink::VanteloLink(const platform::Ports& ports, settings::IniService& ini, state::ProgramState& state)
    : ports_(ports),
      state_(state),
      wsVantelo_(ports.udp.CreateUdpSocket()),
      frmLinkSettings_(ports, ini, *wsVantelo_) {
  wsVantelo_->SetArrivalHandler([this](const platform::Datagram& d) { WSVantelo_DataArrival(d); });
}

VanteloLink::~VanteloLink() {
  wsVantelo_->SetArrivalHandler(nullptr);
  frmLinkSettings_.Unload();
}

void VanteloLink::ConnectCapture(state::CaptureRequests& capture) { capture_ = &capture; }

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

void VanteloLink::SendPosition(int32_t x, int32_t y) { Send(linkmsg::BuildPosition(x, y)); }

void VanteloLink::SendEnd() {
  if (!state_.RemoteMode) return;
  Send(linkmsg::BuildEnd());
}

void VanteloLink::EnsureBound() {
  if (wsVantelo_->Bound() || wsVantelo_->Bind()) return;
  if (wsVantelo_->SetLocalPort(0)) wsVantelo_->Bind();
}

void VanteloLink::Send(const std::string& text) { wsVantelo_->SendText(text); }

// ------------------------------------------------------------------ arrivals

bool VanteloLink::FromDovrel(const platform::Datagram& datagram) {
  // The address the configured host had when it was set: a machine name counts by its address.
  const std::string dovrel = wsVantelo_->RemoteAddress();
  // Every program on this machine can send from its addresses: of those, only Dovrel's socket
  // (the port we send to) may steer. From another machine a router may change the port, so there
  // the address decides alone. A datagram from Dovrel's port needs no look at this machine's
  // addresses, which costs a question to the system.
  const bool fromDovrelsPort = datagram.senderPort == wsVantelo_->RemotePort();
  if (linkmsg::SentByMachine(dovrel, datagram.senderHost, {})) {
    if (fromDovrelsPort) return true;
    const bool loopback = linkmsg::SentByMachine("127.0.0.1", datagram.senderHost, {});
    return !loopback && !IsThisMachine(dovrel);
  }
  // This machine's own address toward a Dovrel configured as this machine.
  return fromDovrelsPort && linkmsg::SentByMachine(dovrel, datagram.senderHost,
                                                   {wsVantelo_->LocalIp(), wsVantelo_->LocalIpTowardRemote()});
}

bool VanteloLink::IsThisMachine(const std::string& dovrel) {
  const int32_t now = ports_.system.Milliseconds();
  if (ownAddressCheck_ && ownAddressCheck_->address == dovrel &&
      static_cast<uint32_t>(now) - static_cast<uint32_t>(ownAddressCheck_->checkedAtMs) <
          static_cast<uint32_t>(kOwnAddressRecheckMs)) {
    return ownAddressCheck_->ours;
  }
  // The loopback sender stands for "this machine": it matches when Dovrel's address is ours.
  const bool ours =
      linkmsg::SentByMachine(dovrel, "127.0.0.1", {wsVantelo_->LocalIp(), wsVantelo_->LocalIpTowardRemote()});
  ownAddressCheck_ = OwnAddressCheck{dovrel, ours, now};
  return ours;
}

void VanteloLink::WSVantelo_DataArrival(const platform::Datagram& datagram) {
  if (!state_.RemoteMode) return;
  const linkmsg::DecodeResult decoded = linkmsg::Decode(datagram.text, linkmsg::Receiver::Vantelo);
  if (!decoded.message || !FromDovrel(datagram)) return;
  std::visit(
      [&](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, linkmsg::AimPointMessage>) {
          core::IntPoint point{m.x, m.y};
          state_.gameWindow.GameWindowToScreen(point);
          ports_.input.SetCursorPos(point.x, point.y);
        } else if constexpr (std::is_same_v<M, linkmsg::CaptureRequestMessage>) {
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
