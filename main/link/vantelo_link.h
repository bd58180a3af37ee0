#pragma once
// Vantelo's end of the link to Dovrel: the socket WSVantelo, the link key, the link settings
// window and the messages of the aim cycle. The program's entry makes one and hands it to the
// forms through the interfaces it implements.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "linkmsg/hmac.h"
#include "linkmsg/link_key.h"
#include "linkmsg/sender_check.h"
#include "main/link/frm_link_settings.h"
#include "main/state/program_state.h"
#include "main/state/seams.h"
#include "platform/ports/ports.h"
#include "settings/ini_service.h"

namespace vantelo::link {

/// "[VTL]" starts at most one capture per this many milliseconds: Dovrel's trigger key asks
/// every 200 ms while held, and a flood asks no faster.
inline constexpr int32_t kCaptureRequestIntervalMs = 200;

/// The causes under which the player is told why Dovrel's messages do nothing, once per run each.
inline constexpr const char* kLinkKeyMissingCause = "LinkKeyMissing";
inline constexpr const char* kLinkKeyWrongCause = "LinkKeyWrong";
inline constexpr const char* kLinkKeyUnsetCause = "LinkKeyUnset";
inline constexpr const char* kLinkClockCause = "LinkClock";
inline constexpr const char* kLinkKeyMissingNotice =
    "Dovrel 发来的数据不带连接密钥，已忽略：请在 Dovrel.ini 的 [DOVREL] 中设置与连接设置相同的 LinkKey。";
inline constexpr const char* kLinkKeyWrongNotice =
    "从 Dovrel 的地址发来的数据与连接密钥不符，已忽略：请确认两边的密钥相同。";
inline constexpr const char* kLinkKeyUnsetNotice =
    "Dovrel 使用连接密钥，本机却没有：请在连接设置中填入与 Dovrel.ini 相同的密钥后保存。";
/// Dovrel's clock is `seconds` ahead of this machine's (behind when negative), beyond the window.
std::string LinkClockNotice(int64_t seconds);

class VanteloLink final : public state::LinkReports, public state::LinkSettingsWindow {
 public:
  /// Creates the socket (unbound) for the whole run; nothing is read or bound before Load.
  /// `hmac` seals and checks the datagrams once a key is set; it outlives the link.
  VanteloLink(const platform::Ports& ports, settings::IniService& ini, linkmsg::Hmac& hmac,
              state::ProgramState& state);
  ~VanteloLink() override;
  VanteloLink(const VanteloLink&) = delete;
  VanteloLink& operator=(const VanteloLink&) = delete;

  /// Where a "[VTL]" sends its capture request; until this is called a "[VTL]" does nothing.
  void ConnectCapture(state::CaptureRequests& capture);
  /// Where a "[BSP]" sends its aim point; until this is called a "[BSP]" does nothing.
  void ConnectAim(state::RemoteAim& aim) { aim_ = &aim; }
  /// Where the player is told of an address that cannot be used and of a link key that the two
  /// programs do not share.
  void ConnectNotices(state::PlayerNotices& notices);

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
  /// Dovrel's port alone, since every program of this machine can send from its addresses. With
  /// a link key only a datagram whose code verifies on a new number counts (linkmsg/link_key.h);
  /// one that does not is told the player once per cause. "[BSP]" hands its point to the aim,
  /// which moves the cursor only within a running aim (state::RemoteAim); "[VTL]" asks for a
  /// capture, at most once per kCaptureRequestIntervalMs. Everything else is ignored.
  void WSVantelo_DataArrival(const platform::Datagram& datagram);

  // ---- read-only views (tests, tools) ----
  const platform::UdpSocket& WSVantelo() const { return *wsVantelo_; }
  /// The window FrmLinkSettings, loaded or not.
  const FrmLinkSettings& SettingsWindow() const { return frmLinkSettings_; }
  /// A link key is in force.
  bool Keyed() const { return linkKey_.HasKey(); }

 private:
  /// The address message names the port Vantelo receives on: a socket whose binding failed is
  /// bound to any free port first, since a send would do that anyway, after the message that
  /// named the other port.
  void EnsureBound();
  bool FromDovrel(const platform::Datagram& datagram);
  /// Tells the player, once per cause, why Dovrel's datagrams do not count or that Dovrel has a
  /// key this end lacks.
  void TellKeyProblem(const linkmsg::LinkKey::Opened& opened);
  void Tell(const char* cause, const std::string& text);
  void Send(const std::string& text);

  platform::Ports ports_;
  state::ProgramState& state_;
  state::CaptureRequests* capture_ = nullptr;  // we don't own it
  state::RemoteAim* aim_ = nullptr;            // we don't own it
  state::PlayerNotices* notices_ = nullptr;    // we don't own it
  std::unique_ptr<platform::UdpSocket> wsVantelo_;
  linkmsg::LinkKey linkKey_;
  linkmsg::PeerCheck peerCheck_;
  FrmLinkSettings frmLinkSettings_;
  std::optional<int32_t> lastCaptureRequestMs_;  ///< when a "[VTL]" last started a capture
};

}  // namespace vantelo::link
