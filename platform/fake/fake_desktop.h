#pragma once
// The fake platform: a deterministic desktop in memory that implements every port, with the
// controls and records a test needs (windows, cursor, scripted keys, drawing, tray, logs). Each
// port is a part of its own, over one shared window model, except UDP, whose part stands over the
// network that the desktops of a test share; the desktop puts them together, so that a test
// reaches every part's controls on one object.
#include <cstdint>
#include <string>

#include "platform/fake/event_loop.h"
#include "platform/fake/fake_drawing.h"
#include "platform/fake/fake_input.h"
#include "platform/fake/fake_network.h"
#include "platform/fake/fake_system.h"
#include "platform/fake/fake_tray.h"
#include "platform/fake/fake_windows.h"
#include "platform/fake/window_model.h"
#include "platform/ports/ports.h"

namespace platform::fake {

namespace detail {
/// Makes the model before the parts that hold it (bases are made in the order they are listed).
struct WindowModelHolder {
  WindowModelHolder(EventLoop& loop, int32_t screenWidth, int32_t screenHeight)
      : model(loop, screenWidth, screenHeight) {}
  WindowModel model;
};
}  // namespace detail

class FakeDesktop : private detail::WindowModelHolder,
                    public FakeInput,
                    public FakeWindows,
                    public FakeDrawing,
                    public FakeUdp,
                    public FakeTray,
                    public FakeSystem {
 public:
  /// A desktop of `screenWidth` x `screenHeight` pixels at address `hostIp` of `network`.
  FakeDesktop(EventLoop& loop, FakeNetwork& network, std::string hostIp = "127.0.0.1",
              int32_t screenWidth = 1280, int32_t screenHeight = 1024)
      : WindowModelHolder(loop, screenWidth, screenHeight), FakeInput(model), FakeWindows(model),
        FakeDrawing(model), FakeUdp(network, std::move(hostIp)), FakeTray(model), FakeSystem(model) {}
  FakeDesktop(const FakeDesktop&) = delete;
  FakeDesktop& operator=(const FakeDesktop&) = delete;

  /// The ports of this desktop, with its loop as the timers.
  Ports ports() { return Ports{*this, *this, *this, model.loop, *this, *this, *this}; }
  EventLoop& loop() { return model.loop; }
};

}  // namespace platform::fake
