#pragma once
// Vantelo's end of the link to Dovrel: the socket WSVantelo, the link settings window and the
// messages of the aim cycle. The program's entry makes one and hands it to the forms through
// the interfaces it implements.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "main/link/frm_link_settings.h"
#include "main/state/program_state.h"
#include "main/state/seams.h"
#include "platform/ports/ports.h"
#include "settings/ini_service.h"

namespace vantelo::link {

/// How long the answer to "is Dovrel's address one of this machine's" stands. Asking the
/// system costs milliseconds (about 4 ms under Wine), too much for every datagram of a flood;
/// asked again after this, an address that the machine gained or lost since counts as it now is.
inline constexpr int32_t kOwnAddressRecheckMs = 1000;

class VanteloLink final : public state::LinkReports, public state::LinkSettingsWindow {
 public:
  /// Creates the socket (unbound) for the whole run; nothing is read or bound before Load.
  VanteloLink(const platform::Ports& ports, settings::IniService& ini, state::ProgramState& state);
  ~VanteloLink() override;
  VanteloLink(const VanteloLink&) = delete;
  VanteloLink& operator=(const VanteloLink&) = delete;

  /// Where a "[VTL]" sends its capture request; until this is called a "[VTL]" does nothing.
  void ConnectCapture(state::CaptureRequests& capture);
  /// Where the link settings window tells the player of an address it cannot use.
  void ConnectNotices(state::PlayerNotices& notices) { frmLinkSettings_.ConnectNotices(notices); }

  // state::LinkReports
  void SendBallList() override;
  void ReportPosition() override;
  void SendEnd() override;

  // state::LinkSettingsWindow
  void Load() override;
  void Show() override;
  void Hide() override;
  void Unload() override;

  /// "[POS][x,y]" with the cursor in window pixels.
  void SendPosition(int32_t x, int32_t y);
  /// The socket's arrival event. In remote mode, and only from Dovrel: from the configured
  /// Dovrel address, and, when that address is this machine's (loopback or one of its own), from
  /// Dovrel's port alone, since every program of this machine can send from its addresses.
  /// "[BSP]" moves the cursor to the point on the game window of the latest capture, "[VTL]" asks
  /// for a capture. Everything else is ignored.
  void WSVantelo_DataArrival(const platform::Datagram& datagram);

  // ---- read-only views (tests, tools) ----
  const platform::UdpSocket& WSVantelo() const { return *wsVantelo_; }
  /// The window FrmLinkSettings, loaded or not.
  const FrmLinkSettings& SettingsWindow() const { return frmLinkSettings_; }

 private:
  /// The address message names the port Vantelo receives on: a socket whose binding failed is
  /// bound to any free port first, since a send would do that anyway, after the message that
  /// named the other port.
  void EnsureBound();
  bool FromDovrel(const platform::Datagram& datagram);
  /// True when `dovrel` (a dotted address, not loopback) is one of this machine's addresses.
  /// The system is asked at most once per kOwnAddressRecheckMs for the same address.
  bool IsThisMachine(const std::string& dovrel);
  void Send(const std::string& text);

  platform::Ports ports_;
  state::ProgramState& state_;
  state::CaptureRequests* capture_ = nullptr;  // we don't own it
  std::unique_ptr<platform::UdpSocket> wsVantelo_;
  FrmLinkSettings frmLinkSettings_;
  /// The latest answer of IsThisMachine, with the address and the time it was taken.
  struct OwnAddressCheck {
    std::string address;
    bool ours = false;
    int32_t checkedAtMs = 0;
  };
  std::optional<OwnAddressCheck> ownAddressCheck_;
};

}  // namespace vantelo::link
