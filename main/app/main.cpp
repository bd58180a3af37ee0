// Vantelo.exe: the main program's entry point, wiring the Windows adapters to its forms.
#include <windows.h>

#include <filesystem>
#include <string>

#include "core/table_model.h"
#include "main/aim/frm_real_time.h"
#include "main/capture/reference_picture.h"
#include "main/link/vantelo_link.h"
#include "main/shell/frm_tray.h"
#include "main/state/program_state.h"
#include "platform/win32/win32_ini_service.h"
#include "platform/win32/win32_platform.h"

namespace vantelo::app {

/// The empty tables of both layouts: a picture file beside the executable, else the built-in
/// artwork. Only the size of a layout matters here, not its ball diameter.
aim::ReferencePictures LoadReferencePictures(const std::string& utf8Folder) {
  // The platform names folders in UTF-8; a plain string path would be read in the ANSI code page.
  const std::filesystem::path folder(std::u8string(utf8Folder.begin(), utf8Folder.end()));
  return aim::ReferencePictures{capture::LoadReferencePicture(folder, core::Layout800(0)).image,
                                capture::LoadReferencePicture(folder, core::Layout1024(0)).image};
}

}  // namespace vantelo::app

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  platform::win32::Win32Platform win32;
  platform::win32::Win32IniService ini;
  const platform::Ports ports = win32.ports();
  vantelo::state::ProgramState state(ports);
  vantelo::link::VanteloLink link(ports, ini, state);
  vantelo::aim::FrmRealTime aim(ports, state, link,
                                vantelo::app::LoadReferencePictures(ports.system.ProcessFolder()));
  vantelo::shell::FrmTray tray(ports, ini, state, aim, link);
  link.ConnectCapture(tray);
  if (tray.Form_Load() != vantelo::shell::StartResult::Running) return 0;
  return win32.Run();
}
