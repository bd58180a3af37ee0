// Vantelo.exe: the main program's entry point, wiring the Windows adapters to its forms.
#include <windows.h>

#include <string>
#include <utility>

#include "core/table_model.h"
#include "main/aim/frm_real_time.h"
#include "main/link/vantelo_link.h"
#include "main/shell/frm_tray.h"
#include "main/state/program_state.h"
#include "platform/win32/win32_hmac.h"
#include "platform/win32/win32_ini_service.h"
#include "platform/win32/win32_platform.h"
#include "recognition/reference_picture.h"
#include "text/utf8_text.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  platform::win32::Win32Platform win32;
  platform::win32::Win32IniService ini;
  platform::win32::Win32Hmac hmac;
  const platform::Ports ports = win32.ports();
  vantelo::state::ProgramState state(ports);
  vantelo::link::VanteloLink link(ports, ini, hmac, state);
  // The empty tables: a picture file beside the executable, else the built-in artwork. Only the
  // size of a layout matters here, not its ball diameter.
  const auto folder = text::PathFromUtf8(ports.system.ProcessFolder());
  const core::PerLayout<core::TableLayout> layouts{core::Layout800(0), core::Layout1024(0)};
  core::PerLayout<recognition::ReferencePicture> pictures{recognition::LoadReferencePicture(folder, layouts.for800),
                                                          recognition::LoadReferencePicture(folder, layouts.for1024)};
  state.emptyTables = {std::move(pictures.for800.image), std::move(pictures.for1024.image)};
  vantelo::aim::FrmRealTime aim(ports, state, link);
  aim.Form_Load();
  link.ConnectAim(aim);
  vantelo::shell::FrmTray tray(ports, ini, state, aim, link);
  link.ConnectCapture(tray);
  link.ConnectNotices(tray);
  // Told before the icon is there: it comes out once start-up has added it.
  for (const bool large : {false, true}) {
    if (pictures.Of(large).problem.empty()) continue;
    tray.Tell(vantelo::shell::RefusedTableCause(layouts.Of(large)), vantelo::shell::RefusedTableNotice(layouts.Of(large)),
              vantelo::state::NoticeLevel::Warning);
  }
  if (tray.Form_Load() != vantelo::shell::StartResult::Running) return 0;
  return win32.Run();
}
