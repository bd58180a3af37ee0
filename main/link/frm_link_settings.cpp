#include "main/link/frm_link_settings.h"

#include <optional>

#include "text/utf8_text.h"
#include "settings/link_settings.h"
#include "settings/program_settings.h"
#include "settings/settings_access.h"

namespace vantelo::link {

std::string RemoteAddressNotice(const std::string& address) {
  // Named only when it can do no harm in the text: a host text of well-formed UTF-8.
  const bool nameable = platform::IsUdpHostText(address) && text::Utf8FromUtf16(text::Utf16FromUtf8(address)) == address;
  if (nameable) return "找不到“DovrelIP”中的计算机 " + address + "，Dovrel 收不到数据。请在连接设置中改正后保存。";
  return "“DovrelIP”中不是可用的 IP 地址或计算机名，Dovrel 收不到数据。请在连接设置中改正后保存。";
}

FrmLinkSettings::FrmLinkSettings(const platform::Ports& ports, settings::IniService& ini,
                                 platform::UdpSocket& wsVantelo, linkmsg::LinkKey& linkKey)
    : ports_(ports), ini_(ini), wsVantelo_(wsVantelo), linkKey_(linkKey) {}

FrmLinkSettings::~FrmLinkSettings() { Unload(); }

void FrmLinkSettings::Form_Load() {
  if (Loaded()) return;
  CreateWindowAndControls();
  LoadLinkSettings();
}

void FrmLinkSettings::Show() {
  Form_Load();
  ports_.windows.ShowWindow(window_, true);
  ports_.windows.SetTopmost(window_);
}

void FrmLinkSettings::Hide() {
  if (Loaded()) ports_.windows.ShowWindow(window_, false);
}

void FrmLinkSettings::Unload() {
  if (!Loaded()) return;
  const platform::WindowHandle window = window_;
  window_ = lblDovrelIP_ = txtDovrelIP_ = lblDovrelPort_ = txtDovrelPort_ = lblLinkKey_ = txtLinkKey_ = cmdSaveIP_ = {};
  ports_.windows.DestroyWindow(window);
}

void FrmLinkSettings::CreateWindowAndControls() {
  platform::FormOptions options;
  options.caption = kLinkSettingsCaption;
  options.outer = kLinkSettingsOuter;
  options.visible = false;
  window_ = ports_.windows.CreateForm(options, [this](const platform::WindowEvent& e) { OnWindowEvent(e); });
  if (!window_) return;
  // Creation order is the tab order: Tab moves from the address box to the port box, the key's
  // box and Save.
  using platform::ControlKind;
  lblDovrelIP_ = ports_.windows.CreateControl(window_, ControlKind::Label, kAddressLabelRect, kAddressLabelText);
  txtDovrelIP_ = ports_.windows.CreateControl(window_, ControlKind::TextBox, kTxtDovrelIPRect, kInitialAddressText);
  lblDovrelPort_ = ports_.windows.CreateControl(window_, ControlKind::Label, kPortLabelRect, kPortLabelText);
  txtDovrelPort_ = ports_.windows.CreateControl(window_, ControlKind::TextBox, kTxtDovrelPortRect, kInitialPortText);
  lblLinkKey_ = ports_.windows.CreateControl(window_, ControlKind::Label, kLinkKeyLabelRect, kLinkKeyLabelText);
  txtLinkKey_ = ports_.windows.CreateControl(window_, ControlKind::MaskedTextBox, kTxtLinkKeyRect, "");
  cmdSaveIP_ = ports_.windows.CreateControl(window_, ControlKind::Button, kCmdSaveIPRect, kSaveButtonText);
}

void FrmLinkSettings::OnWindowEvent(const platform::WindowEvent& event) {
  switch (event.kind) {
    case platform::WindowEventKind::Click:
      if (event.source == cmdSaveIP_) CmdSaveIP_Click();
      break;
    case platform::WindowEventKind::Close:
      // The platform destroys the window once this returns; the socket is not touched.
      window_ = lblDovrelIP_ = txtDovrelIP_ = lblDovrelPort_ = txtDovrelPort_ = lblLinkKey_ = txtLinkKey_ = cmdSaveIP_ = {};
      break;
    default:
      break;
  }
}

std::string FrmLinkSettings::IniFile() const {
  return settings::AppFolder(ports_.system.ProcessFolder()) + std::string(settings::kVanteloIniName);
}

void FrmLinkSettings::LoadLinkSettings() {
  const settings::LinkSettings link = settings::ReadLinkSettings(ini_, IniFile(), settings::kVanteloLinkDefaults);
  ports_.windows.SetText(txtDovrelIP_, link.RemoteIP);
  ports_.windows.SetText(txtDovrelPort_, link.RemotePort);
  ports_.windows.SetText(txtLinkKey_, link.LinkKey);
  // The key holds whatever becomes of the socket below.
  linkKey_.SetKey(link.LinkKey);

  // An address the socket refuses (no host text, or a name not found) leaves the socket without a
  // destination, so nothing is sent; it does not stop the binding, since receiving and the
  // replies to "[IPP]" do not depend on it. Start-up goes on, and the player learns why Dovrel
  // shows nothing.
  const std::string address = ports_.windows.Text(txtDovrelIP_);
  if (!wsVantelo_.SetRemoteHost(address) && notices_ != nullptr) {
    notices_->Tell(kRemoteAddressCause, RemoteAddressNotice(address), state::NoticeLevel::Warning);
  }
  const std::optional<int32_t> remotePort = settings::PortFromText(ports_.windows.Text(txtDovrelPort_));
  if (!remotePort || !wsVantelo_.SetRemotePort(*remotePort)) return;
  const std::optional<int32_t> localPort = settings::PortFromText(link.LocalPort);
  // Once bound the local port cannot change: a reload ends here and keeps the binding.
  if (!localPort || !wsVantelo_.SetLocalPort(*localPort)) return;
  wsVantelo_.Bind();
}

void FrmLinkSettings::CmdSaveIP_Click() {
  const std::string address = ports_.windows.Text(txtDovrelIP_);
  const std::string portText = ports_.windows.Text(txtDovrelPort_);
  const std::string key = ports_.windows.Text(txtLinkKey_);
  // Checked before anything changes, so that a bad box neither half-applies nor reaches the file,
  // whose RemotePort must stay readable at the next start and whose key must read back as typed.
  const std::optional<int32_t> port = settings::PortFromText(portText);
  const char* complaint = !platform::IsUdpHostText(address)   ? kBadAddressMessage
                          : !port                             ? kBadPortMessage
                          : !settings::IsStorableLinkKey(key) ? kBadLinkKeyMessage
                                                              : nullptr;
  const std::string previousAddress = wsVantelo_.RemoteAddress();
  const int32_t previousPort = wsVantelo_.RemotePort();
  // A machine name is looked up here; one that is not found changes nothing either.
  if (complaint == nullptr && !wsVantelo_.SetRemoteHost(address)) complaint = kBadAddressMessage;
  if (complaint != nullptr) {
    ports_.windows.ShowMessageBox(window_, complaint, kLinkSettingsCaption, platform::MessageBoxIcon::Error);
    return;
  }
  wsVantelo_.SetRemotePort(*port);
  // Another Dovrel numbers its datagrams by its own clock, which may lag behind this one's last
  // number: forgotten, the new one is heard at once. The same Dovrel keeps its number, so that
  // none of its recorded datagrams counts again.
  if (wsVantelo_.RemoteAddress() != previousAddress || *port != previousPort) linkKey_.ForgetPeer();
  linkKey_.SetKey(key);
  settings::WriteRemoteAddress(ini_, IniFile(), address, portText);
  settings::WriteLinkKey(ini_, IniFile(), key);
}

}  // namespace vantelo::link
