#pragma once
// The narrow interfaces between Vantelo's forms. Each form implements the ones it answers and
// is handed the others, so the aim never depends on the shell or the link.
#include <string>

#include "core/table_model.h"

namespace vantelo::state {

/// What a scan found: the balls, and the diameter, pixels, that it saw them drawn at when that
/// plainly differs from the layout's diameter setting (recognition::BallsOfAnotherSize), else 0.
struct ScanFound {
  core::BallTable balls;
  double otherBallSize = 0;
};

/// What the shell asks of the aim (implemented by the aim form): the start and end of an aim.
class AimControl {
 public:
  virtual ~AimControl() = default;
  /// Scans the latest capture (ProgramState::PicDeskCap) against the active layout's empty table
  /// and, when the cue ball is found, starts the aim. Returns what the scan found, whether or not
  /// an aim started: whoever needs to judge the capture takes it from here.
  virtual ScanFound ScanForTargetBalls() = 0;
  /// Ends any aim; safe when none runs.
  virtual void reset_all() = 0;
  /// An aim runs.
  virtual bool Aiming() const = 0;
  /// Unloads the aim form, ending any aim and giving back what it holds.
  virtual void Unload() = 0;
};

/// What the aim cycle tells the link (implemented by the link, recorded by tests).
class LinkReports {
 public:
  virtual ~LinkReports() = default;
  /// After a scan that found the cue ball, in remote mode (the caller tests it): the address
  /// message, then the ball list.
  virtual void SendBallList() = 0;
  /// Step 4 of every live tick, whether or not the icon is hidden: the link decides from the
  /// cursor, the last cursor, the cue ball, remote mode and the aim area whether to send.
  virtual void ReportPosition() = 0;
  /// At the end of every reset_all, in remote mode (the caller tests it).
  virtual void SendEnd() = 0;
};

/// What the link asks of the aim (implemented by the aim form).
class RemoteAim {
 public:
  virtual ~RemoteAim() = default;
  /// Dovrel's aim point `point` (window pixels of the latest capture): while an aim runs and when
  /// the point lies in the aim area, the cursor goes there, at once if no other aim point moved it
  /// since the live loop's latest tick, else at the next tick if no later point came meanwhile.
  /// Otherwise nothing happens: a point from outside can steer an aim, never the cursor at large,
  /// and a flood of them moves it at most once per tick.
  virtual void AimPointFromLink(core::IntPoint point) = 0;
};

/// What the link asks of the shell (implemented by the tray form).
class CaptureRequests {
 public:
  virtual ~CaptureRequests() = default;
  /// A capture asked for by Dovrel: the trigger timer is off around showform and on again after
  /// it, even when the capture found nothing.
  virtual void CaptureFromLink() = 0;
};

/// The link settings window as the tray form uses it (implemented by the link).
class LinkSettingsWindow {
 public:
  virtual ~LinkSettingsWindow() = default;
  /// Loads the window if it is not loaded (which reads the link settings and binds the socket).
  virtual void Load() = 0;
  /// Loads it if the user closed it, then shows it topmost without moving it.
  virtual void Show() = 0;
  /// Hides it if it is loaded.
  virtual void Hide() = 0;
  /// Unloads it; the socket stays until the program ends.
  virtual void Unload() = 0;
};

enum class NoticeLevel { Information, Warning };

/// Telling the player something where he looks (implemented by the tray form: a balloon from the
/// tray icon). Never blocks and never asks anything back.
class PlayerNotices {
 public:
  virtual ~PlayerNotices() = default;
  /// Tells `text` (UTF-8, one or two short sentences) once per run for each `cause`: a later
  /// notice of a cause already told is dropped.
  virtual void Tell(const std::string& cause, const std::string& text, NoticeLevel level) = 0;
};

}  // namespace vantelo::state
