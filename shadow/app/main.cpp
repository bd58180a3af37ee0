// Dovrel.exe: the shadow display's entry point, wiring the Windows adapters to its form.
#include <windows.h>

#include "artwork/table_artwork.h"
#include "platform/win32/win32_hmac.h"
#include "platform/win32/win32_ini_service.h"
#include "platform/win32/win32_platform.h"
#include "shadow/frm_real_time.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // The adapters are declared before the form so that they are destroyed after it: the form keeps
  // a reference to ini, hands hmac to its link key, and still uses the window port in its
  // destructor.
  platform::win32::Win32Platform win32;
  platform::win32::Win32IniService ini;
  platform::win32::Win32Hmac hmac;
  shadow::FrmRealTime form(win32.ports(), ini, hmac, artwork::DrawGreyTables());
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
