#pragma once
// All ports of one program, handed to its forms in their constructors.
#include "platform/ports/drawing.h"
#include "platform/ports/input.h"
#include "platform/ports/system.h"
#include "platform/ports/timer.h"
#include "platform/ports/tray.h"
#include "platform/ports/udp_socket.h"
#include "platform/ports/window_service.h"

namespace platform {

/// The platform as a form sees it; none of these is owned here.
struct Ports {
  Input& input;
  WindowService& windows;
  Drawing& drawing;
  TimerFactory& timers;
  UdpSocketFactory& udp;
  Tray& tray;
  System& system;
};

}  // namespace platform
