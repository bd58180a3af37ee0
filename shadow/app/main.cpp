// Dovrel.exe: the shadow display's entry point, wiring the Windows adapters to its form.
#include <windows.h>

#include <utility>

#include "artwork/table_artwork.h"
#include "core/table_model.h"
#include "platform/win32/win32_hmac.h"
#include "platform/win32/win32_ini_service.h"
#include "platform/win32/win32_platform.h"
#include "shadow/frm_real_time.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  platform::win32::Win32Platform win32;
  platform::win32::Win32IniService ini;
  platform::win32::Win32Hmac hmac;
  // The pictures only depend on the layouts' table geometry, not on the ball diameter.
  shadow::TablePictures pictures{artwork::DrawGreyTable(core::Layout800(0)),
                                 artwork::DrawGreyTable(core::Layout1024(0))};
  shadow::FrmRealTime form(win32.ports(), ini, hmac, std::move(pictures));
  switch (form.Form_Load()) {
    case shadow::StartResult::Running:
      return win32.Run();
    case shadow::StartResult::PreviousInstance:
      return 0;
    case shadow::StartResult::Failed:
      break;
  }
  return 1;
}
