#pragma once
// One Vantelo link on a fake desktop, with its settings file in memory and the datagrams of the
// fake network: the set-up that every test of main/link shares.
#include <memory>
#include <string>
#include <vector>

#include "linkmsg/tests/system_hmac.h"
#include "main/link/vantelo_link.h"
#include "main/state/program_state.h"
#include "platform/fake/fake_desktop.h"
#include "settings/memory_ini_service.h"

namespace vantelo::link::testing {

inline constexpr const char* kFolder = "C:\\Games\\Vantelo";
inline constexpr const char* kIniPath = "C:\\Games\\Vantelo\\Vantelo.ini";
/// This machine's address on the fake network; the loopback address is another.
inline constexpr const char* kHost = "192.168.1.5";

/// Counts the captures that "[VTL]" asks for.
struct CaptureRecorder final : state::CaptureRequests {
  void CaptureFromLink() override { ++calls; }
  int calls = 0;
};

/// The aim points that "[BSP]" hands to the aim.
struct AimRecorder final : state::RemoteAim {
  void AimPointFromLink(core::IntPoint point) override { points.push_back(point); }
  std::vector<core::IntPoint> points;
};

/// What the link tells the player: "cause: text".
struct NoticeRecorder final : state::PlayerNotices {
  void Tell(const std::string& cause, const std::string& text, state::NoticeLevel level) override {
    told.push_back(cause + ": " + text);
    levels.push_back(level);
  }
  std::vector<std::string> told;
  std::vector<state::NoticeLevel> levels;
};

struct LinkRig {
  LinkRig() { desk.SetProcessFolder(kFolder); }

  /// Makes the link over `iniText` (none: no file) and loads its window, as start-up does.
  void Start(const std::string& iniText = "") {
    if (!iniText.empty()) ini.PutFile(kIniPath, iniText);
    link = std::make_unique<VanteloLink>(desk.ports(), ini, linkmsg::testing::SystemHmac(), state);
    link->ConnectCapture(capture);
    link->ConnectAim(aim);
    link->ConnectNotices(notices);
    link->Load();
    loop.RunPending();
  }

  const platform::UdpSocket& Socket() const { return link->WSVantelo(); }
  /// A click on the window's Save button, handled.
  void ClickSave() {
    desk.Click(link->SettingsWindow().CmdSaveIP());
    loop.RunPending();
  }
  const FrmLinkSettings& Form() const { return link->SettingsWindow(); }
  std::string BoxText(platform::WindowHandle box) { return desk.Text(box); }

  /// A datagram to the link's socket from (`sender`, `senderPort`), delivered.
  void Arrive(const std::string& text, const std::string& sender = "127.0.0.1", int32_t senderPort = 3001) {
    net.Inject(sender, senderPort, kHost, Socket().LocalPort(), text);
    loop.RunPending();
  }

  /// Datagrams the link's socket has sent so far.
  std::vector<platform::fake::SentDatagram> SentByLink() const {
    std::vector<platform::fake::SentDatagram> out;
    for (const auto& d : net.Sent()) {
      if (d.fromPort == Socket().LocalPort()) out.push_back(d);
    }
    return out;
  }
  std::vector<std::string> SentTexts() const {
    std::vector<std::string> out;
    for (const auto& d : SentByLink()) out.push_back(d.text);
    return out;
  }

  platform::fake::EventLoop loop;
  platform::fake::FakeNetwork net{loop};
  platform::fake::FakeDesktop desk{loop, net, kHost};
  settings::MemoryIniService ini;
  state::ProgramState state{desk.ports()};
  CaptureRecorder capture;
  AimRecorder aim;
  NoticeRecorder notices;
  std::unique_ptr<VanteloLink> link;
};

/// A "DOVREL" section.
inline std::string DovrelSection(const std::string& ip, const std::string& remotePort,
                                 const std::string& localPort = "3000", const std::string& linkKey = "") {
  return "[DOVREL]\r\nRemoteIP=" + ip + "\r\nRemotePort=" + remotePort + "\r\nLocalPort=" + localPort +
         "\r\nLinkKey=" + linkKey + "\r\n";
}

}  // namespace vantelo::link::testing
