#pragma once
// Vantelo's end of the link to Dovrel: the socket WSVantelo, the link settings window and the
// messages of the aim cycle. The program's entry makes one and hands it to the forms through
// the interfaces it implements.
#include "main/state/program_state.h"
#include "main/state/seams.h"
#include "platform/ports/ports.h"
#include "settings/ini_service.h"

namespace vantelo::link {

class VanteloLink final : public state::LinkReports, public state::LinkSettingsWindow {
 public:
  /// Creates the socket (unbound) for the whole run; nothing is read or bound before Load.
  VanteloLink(const platform::Ports& ports, settings::IniService& ini, state::ProgramState& state);
  ~VanteloLink() override;
  VanteloLink(const VanteloLink&) = delete;
  VanteloLink& operator=(const VanteloLink&) = delete;

  /// Where a "[VTL]" sends its capture request; until this is called a "[VTL]" does nothing.
  void ConnectCapture(state::CaptureRequests& capture);

  // state::LinkReports
  void SendBallList() override;
  void ReportPosition() override;
  void SendEnd() override;

  // state::LinkSettingsWindow
  void Load() override;
  void Show() override;
  void Hide() override;
  void Unload() override;
};

}  // namespace vantelo::link
