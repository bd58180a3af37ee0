#pragma once
// The link settings window: Dovrel's address and port and the link key in one row, the Save
// button, and the set-up of the link socket and key from section "DOVREL" of the settings file.
#include <cstdint>
#include <string>

#include "linkmsg/link_key.h"
#include "main/state/seams.h"
#include "platform/ports/ports.h"
#include "settings/ini_service.h"

namespace vantelo::link {

/// Texts and sizes of the window's controls, left to right.
inline constexpr const char* kLinkSettingsCaption = "连接设置";
inline constexpr const char* kAddressLabelText = "DovrelIP";
inline constexpr const char* kPortLabelText = "端口";
inline constexpr const char* kLinkKeyLabelText = "密钥";
inline constexpr const char* kSaveButtonText = "保存";
inline constexpr const char* kInitialAddressText = "127.0.0.1";
inline constexpr const char* kInitialPortText = "3001";
/// The controls in creation order, which is also the tab order of the two boxes and the button.
inline constexpr platform::Rect kAddressLabelRect{8, 11, 8 + 81, 11 + 25};
inline constexpr platform::Rect kTxtDovrelIPRect{93, 8, 93 + 81, 8 + 18};
inline constexpr platform::Rect kPortLabelRect{182, 11, 182 + 41, 11 + 25};
inline constexpr platform::Rect kTxtDovrelPortRect{227, 8, 227 + 41, 8 + 18};
inline constexpr platform::Rect kLinkKeyLabelRect{276, 11, 276 + 41, 11 + 25};
inline constexpr platform::Rect kTxtLinkKeyRect{321, 8, 321 + 81, 8 + 18};
inline constexpr platform::Rect kCmdSaveIPRect{410, 5, 410 + 49, 5 + 25};
/// Outer rectangle of the window on the screen, frame included.
inline constexpr platform::Rect kLinkSettingsOuter{200, 200, 200 + 474, 200 + 68};

/// Shown when Save finds a box that the socket cannot use; nothing was applied or stored.
inline constexpr const char* kBadPortMessage = "“端口”中不是端口号（1～65535），未保存。";
inline constexpr const char* kBadAddressMessage =
    "“DovrelIP”中不是可用的 IP 地址或计算机名（如 192.168.1.2），未保存。";
inline constexpr const char* kBadLinkKeyMessage =
    "“密钥”中只能有英文字母、数字、符号和空格（至多 254 个，首尾不是空格，不用引号括起），未保存。";

/// The cause under which the player is told that Dovrel's address from the settings is of no use.
inline constexpr const char* kRemoteAddressCause = "RemoteIP";
/// What the player is told when Dovrel's address `address` from the settings cannot be used: a
/// machine name that is not found (named when it is a well-formed host text), or no address.
std::string RemoteAddressNotice(const std::string& address);

/// The form `FrmLinkSettings`. States: not loaded (no window) and loaded (window, shown or
/// hidden). The socket and the link key belong to the caller and outlive the form; loading
/// configures them and binds the socket, unloading leaves them as they are. The key's box is
/// masked, and the key goes nowhere but into the link key and the settings file.
class FrmLinkSettings {
 public:
  /// `wsVantelo` is the link socket WSVantelo and `linkKey` the key of its datagrams, kept by the
  /// caller for the whole run.
  FrmLinkSettings(const platform::Ports& ports, settings::IniService& ini, platform::UdpSocket& wsVantelo,
                  linkmsg::LinkKey& linkKey);
  ~FrmLinkSettings();
  FrmLinkSettings(const FrmLinkSettings&) = delete;
  FrmLinkSettings& operator=(const FrmLinkSettings&) = delete;

  /// Creates the window (hidden) and runs LoadLinkSettings; nothing when it is loaded.
  void Form_Load();
  /// Loads the window if needed, shows it and places it topmost without moving it.
  void Show();
  void Hide();
  /// Destroys the window; the socket keeps its settings and binding.
  void Unload();

  /// Where the player is told of an address that cannot be used; none: nobody is told.
  void ConnectNotices(state::PlayerNotices& notices) { notices_ = &notices; }

  /// Reads the link settings into the boxes, the link key and the socket, then binds the socket;
  /// a port that fails ends it silently (see the .cpp), an address that cannot be used is told
  /// the player.
  void LoadLinkSettings();
  /// Applies the three boxes to the socket and the link key and stores them, or, when a box holds
  /// nothing they can use, says which and changes nothing. A new Dovrel address forgets the
  /// number of Dovrel's last keyed datagram.
  void CmdSaveIP_Click();

  // ---- read-only views (tests, tools) ----
  bool Loaded() const { return static_cast<bool>(window_); }
  platform::WindowHandle Window() const { return window_; }
  platform::WindowHandle TxtDovrelIP() const { return txtDovrelIP_; }
  platform::WindowHandle TxtDovrelPort() const { return txtDovrelPort_; }
  platform::WindowHandle TxtLinkKey() const { return txtLinkKey_; }
  platform::WindowHandle CmdSaveIP() const { return cmdSaveIP_; }

 private:
  void CreateWindowAndControls();
  void OnWindowEvent(const platform::WindowEvent& event);
  std::string IniFile() const;

  platform::Ports ports_;
  settings::IniService& ini_;
  platform::UdpSocket& wsVantelo_;  // we don't own it
  linkmsg::LinkKey& linkKey_;        // we don't own it
  state::PlayerNotices* notices_ = nullptr;  // we don't own it

  // Controls; all none while not loaded.
  platform::WindowHandle window_;
  platform::WindowHandle lblDovrelIP_;
  platform::WindowHandle txtDovrelIP_;
  platform::WindowHandle lblDovrelPort_;
  platform::WindowHandle txtDovrelPort_;
  platform::WindowHandle lblLinkKey_;
  platform::WindowHandle txtLinkKey_;
  platform::WindowHandle cmdSaveIP_;
};

}  // namespace vantelo::link
