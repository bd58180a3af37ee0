#include "main/aim/frm_real_time.h"

#include <algorithm>
#include <limits>

#include "core/ball_markers.h"
#include "core/ball_on.h"
#include "core/fine_step.h"
#include "core/geometry.h"
#include "core/shot_advisor.h"
#include "core/rounding.h"
#include "core/shot_simulation.h"
#include "core/virtual_keys.h"
#include "main/aim/aim_keys.h"
#include "main/aim/power_gauge.h"
#include "recognition/ball_recognition.h"
#include "recognition/disc_fit.h"

namespace vantelo::aim {

namespace {

int16_t Saturate16(int32_t v) {
  return static_cast<int16_t>(std::clamp<int32_t>(v, std::numeric_limits<int16_t>::min(),
                                                  std::numeric_limits<int16_t>::max()));
}

}  // namespace

FrmRealTime::FrmRealTime(const platform::Ports& ports, state::ProgramState& state, state::LinkReports& link,
                         core::PotMapWorker* potMap)
    : ports_(ports),
      state_(state),
      link_(link),
      timerDrawLines_(ports.timers.CreateTimer()),
      timerFineTurn_(ports.timers.CreateTimer()),
      overlay_(ports.drawing, state.ownDrawing),
      potMap_(potMap) {
  timerDrawLines_->SetInterval(kDrawLinesIntervalMs);
  timerFineTurn_->SetInterval(kFineTurnIntervalMs);
  timerDrawLines_->SetTickHandler([this] { TimerDrawLines_Timer(); });
  timerFineTurn_->SetTickHandler([this] { TimerFineTurn_Timer(); });
}

FrmRealTime::~FrmRealTime() { Unload(); }

void FrmRealTime::Form_Load() {
  if (window_) return;
  platform::FormOptions options;
  options.caption = "VanteloRealTime";
  options.visible = false;
  window_ = ports_.windows.CreateForm(options, [this](const platform::WindowEvent& e) { OnWindowEvent(e); });
}

void FrmRealTime::OnWindowEvent(const platform::WindowEvent& event) {
  switch (event.kind) {
    case platform::WindowEventKind::Close:
      Form_QueryUnload();
      // The platform destroys the window, and the form's timers with it, after this event.
      timerDrawLines_->SetEnabled(false);
      timerFineTurn_->SetEnabled(false);
      window_ = {};
      break;
    case platform::WindowEventKind::HotKey:
      break;  // the aim keys are read by polling their state; claiming them is all we want
    case platform::WindowEventKind::Click:
    case platform::WindowEventKind::DoubleClick:
    case platform::WindowEventKind::Notify:
      break;  // the form is never shown and has no controls that click
  }
}

void FrmRealTime::RegisterAimKeys() { aim::RegisterAimKeys(ports_.windows, window_, state_.settings); }

void FrmRealTime::UnregisterAimKeys() { aim::UnregisterAimKeys(ports_.windows, window_); }

void FrmRealTime::Form_QueryUnload() { overlay_.EndOverlayDrawing(); }

void FrmRealTime::Unload() {
  if (!window_) return;
  Form_QueryUnload();
  ports_.windows.DestroyWindow(window_);
  window_ = {};
  timerDrawLines_->SetEnabled(false);
  timerFineTurn_->SetEnabled(false);
}

// ------------------------------------------------------------------ start and teardown

state::ScanFound FrmRealTime::ScanForTargetBalls() {
  reset_all();
  overlay_.BeginOverlayDrawing(state_.gameWindow.GameWindow());
  const recognition::ScanPasses passes = recognition::ScanTable(
      recognition::ScanInput{state_.PicDeskCap, state_.emptyTables.Of(state_.layout), state_.layout}, state_.table);
  const state::ScanFound found{state_.table, recognition::BallsOfAnotherSize(state_.layout, passes) ? passes.seenDiameter : 0};
  potMap_.NewTable();
  // The power gauge starts at rest: full power until the left button is pressed.
  aimPower_ = state_.settings.FullPower;
  if (!state_.table.Cue.OnTable) {
    reset_all();
    return found;
  }
  RegisterAimKeys();
  if (!state_.IconHidden) timerFineTurn_->SetEnabled(true);
  // Dovrel must know the balls before the first position report of the live loop.
  if (state_.RemoteMode) link_.SendBallList();
  if (!state_.IconHidden || state_.RemoteMode) timerDrawLines_->SetEnabled(true);
  return found;
}

void FrmRealTime::reset_all() {
  pendingAimPoint_.reset();
  UnregisterAimKeys();
  timerDrawLines_->SetEnabled(false);
  timerFineTurn_->SetEnabled(false);
  overlay_.EndOverlayDrawing();
  core::ResetTable(state_.table, state_.aim);
  ResetPowerGauge(state_.gauge);
  if (state_.RemoteMode) link_.SendEnd();
}

// ------------------------------------------------------------------ live aim loop

void FrmRealTime::TimerDrawLines_Timer() {
  aimPointTaken_ = false;
  TakePendingAimPoint();
  core::IntPoint cursor = ports_.input.CursorPos();
  state_.aim.CursorPos = cursor;
  const platform::WindowHandle under = ports_.windows.WindowAtPoint(cursor.x, cursor.y);
  if (!under || under != state_.gameWindow.GameWindow()) return;
  state_.gameWindow.ScreenToGameWindow(state_.aim.CursorPos);

  const bool draws = !state_.IconHidden;
  if (draws) {
    DrawBallMarkers();
    UpdateAim();
  }
  link_.ReportPosition();
  state_.aim.LastCursorPos = state_.aim.CursorPos;
  if (draws) overlay_.FlushOverlayDrawing();
}

void FrmRealTime::DrawBallMarkers() {
  // Struck and CueHits are the previous tick's: the rings show what the last prediction hit.
  core::DrawBallMarkers(state_.layout, state_.table, state_.shot, overlay_);
}

core::BallMask FrmRealTime::BallsOn() const { return potMap_.BallsOn(state_.table); }

core::PocketContext FrmRealTime::Pockets() {
  return core::PocketContext{state_.layout, settings::PocketKeys(state_.settings), state_.aim, state_.table,
                             state_.shot,   ports_.input,                          overlay_,  BallsOn()};
}

void FrmRealTime::UpdateAim() {
  core::PocketContext pockets = Pockets();
  core::ReadPocketKeys(pockets);
  potMap_.Advisor().ReadKeys(ports_.input, state_.settings.BallOnKeyCode, state_.settings.PotStepKeyCode);
  core::DrawBallOnMarker(state_.layout, state_.table, potMap_.Advisor().Rule(), overlay_);
  const core::IntPoint cursor = state_.aim.CursorPos;
  if (state_.table.Cue.OnTable && core::InAimArea(state_.layout, cursor.x, cursor.y)) {
    AimAndPredict(cursor);
  }
  const bool mapShown = core::LivePotMap::KeyHeld(ports_.input, state_.settings.PotMapKeyCode);
  if (!mapShown) LockOnBestAim();
  const core::PotMapTick tick{state_.layout, state_.table, state_.aim, aimPower_, state_.settings.ReboundRate,
                              state_.settings.AnglePower, overlay_, overlay_, overlay_};
  const core::PotMapTargets to = potMap_.Tick(tick, mapShown);
  if (to.shownPot) MoveCursorToWindowPoint(*to.shownPot);
  if (to.step) MoveCursorToWindowPoint(*to.step);
}

void FrmRealTime::AimAndPredict(const core::IntPoint& cursor) {
  core::BallRecord& cue = state_.table.Cue;
  cue.Direction = core::AngleOf(static_cast<float>(cursor.x) - cue.X, static_cast<float>(cursor.y) - cue.Y);
  cue.Power = AdvancePowerGauge(state_.gauge, state_.settings.FullPower, state_.settings.FullPowerTime);
  aimPower_ = cue.Power;
  SampleLeftButton();
  core::ShotContext shot{state_.layout,  state_.settings.ReboundRate, state_.settings.AnglePower,
                         state_.table,   state_.shot,                 overlay_};
  core::SimulateShot(shot);
  core::DrawFoulMark(state_.layout, state_.table, state_.shot, BallsOn(), overlay_);
}

void FrmRealTime::SampleLeftButton() {
  // Down now, or pressed and released since the previous tick: either way a press was seen.
  if (!core::KeyActive(ports_.input.AsyncKeyState(core::kVkLeftButton))) return;
  state::PowerGauge& gauge = state_.gauge;
  if (gauge.PressStartTime == 0) gauge.PressStartTime = ports_.system.Milliseconds();
  gauge.PressLatestTime = ports_.system.Milliseconds();
}

void FrmRealTime::LockOnBestAim() {
  // A first ball that is not on is no pot, as a prediction that strikes nothing: the cursor
  // stays where the player put it.
  if (!core::IsOn(BallsOn(), state_.shot.CueHits[0]) || !state_.aim.PocketSearchActive) return;
  core::PocketContext pockets = Pockets();
  core::TrackBestAim(pockets);
  if (core::HasBestAim(state_.aim)) MoveCursorToWindowPoint(state_.aim.BestAimPoint);
}

void FrmRealTime::AimPointFromLink(core::IntPoint point) {
  if (!Aiming() || !core::InAimArea(state_.layout, point.x, point.y)) return;
  // One a tick: a later one waits for the next tick, the latest replacing the one that waited, so
  // that a flood moves the cursor no faster, and the last point asked for is never lost (a
  // capture that held the loop up lets several arrive before its next tick).
  pendingAimPoint_ = point;
  if (!aimPointTaken_) TakePendingAimPoint();
}

void FrmRealTime::TakePendingAimPoint() {
  if (!pendingAimPoint_) return;
  aimPointTaken_ = true;
  MoveCursorToWindowPoint(*pendingAimPoint_);
  pendingAimPoint_.reset();
}

void FrmRealTime::MoveCursorToWindowPoint(core::IntPoint point) {
  state_.gameWindow.GameWindowToScreen(point);
  ports_.input.SetCursorPos(point.x, point.y);
}

// ------------------------------------------------------------------ fine tuning

void FrmRealTime::TimerFineTurn_Timer() {
  core::IntPoint cursor = ports_.input.CursorPos();
  state_.gameWindow.ScreenToGameWindow(cursor);
  // Every test is a new query: a key down at this tick has its press used up by the tap test,
  // so only a key pressed and released between two ticks counts as tapped.
  if (core::KeyTapped(ports_.input.AsyncKeyState(core::kVkZ))) {
    FineTap(cursor, true);
  } else if (core::KeyTapped(ports_.input.AsyncKeyState(core::kVkX))) {
    FineTap(cursor, false);
  } else if (core::KeyHeld(ports_.input.AsyncKeyState(core::kVkZ))) {
    FineHold(cursor, true);
  } else if (core::KeyHeld(ports_.input.AsyncKeyState(core::kVkX))) {
    FineHold(cursor, false);
  } else {
    state_.aim.FineTuneHoldCount = 0;
    timerFineTurn_->SetInterval(kFineTurnIntervalMs);
  }
}

void FrmRealTime::FineTap(const core::IntPoint& cursor, bool clockwise) {
  timerFineTurn_->SetEnabled(false);
  timerFineTurn_->SetInterval(kFineTurnIntervalMs);
  FineStep(cursor, kFineTapRadius, clockwise);
  timerFineTurn_->SetEnabled(true);
}

void FrmRealTime::FineHold(const core::IntPoint& cursor, bool clockwise) {
  int32_t& count = state_.aim.FineTuneHoldCount;
  if (count < kFineTurnHoldLimit) ++count;
  timerFineTurn_->SetInterval(kFineTurnRepeatBaseMs - count);
  FineStep(cursor, kFineHoldRadius, clockwise);
}

void FrmRealTime::FineStep(const core::IntPoint& cursor, int16_t radius, bool clockwise) {
  const core::BallRecord& cue = state_.table.Cue;
  const int16_t px = Saturate16(cursor.x);
  const int16_t py = Saturate16(cursor.y);
  core::IntPoint target = core::FindFineStep(state_.layout, px, py, core::RoundPixel16(cue.X),
                                             core::RoundPixel16(cue.Y), radius, clockwise);
  // No pixel qualified: the search gives the cursor back, which stays where it is even when it
  // lies beyond the 16-bit range of the search (a second screen far to the side).
  if (target == core::IntPoint{px, py}) target = cursor;
  MoveCursorToWindowPoint(target);
}

}  // namespace vantelo::aim
