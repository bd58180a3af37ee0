// The capture cycle: TimerHotkey, TimerCursor, TimerDelay and TimerExit with showform, driven by
// keys, buttons and the clock on the fake desktop. Positions are window pixels of an 800-wide
// game (inner rectangle 33, 32, 766, 404). Remote mode is on so that every reset_all shows up
// as an end notice.
#include "main/shell/frm_tray.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "artwork/table_artwork.h"
#include "core/virtual_keys.h"
#include "main/shell/tests/tray_fixture.h"

namespace vantelo::shell::testing {
namespace {

enum class Op {
  Capture,      ///< the trigger key over the game at (400, 200)
  RightButton,  ///< the right button over the game at (400, 200)
  CaptureAway,  ///< the trigger key with the cursor off the game
  Click,        ///< the left button over (x, y) for one TimerHotkey tick
  Move,         ///< the mouse to (x, y)
  Escape,
  Wait,         ///< x milliseconds
};

struct Step {
  Op op;
  int32_t x = 0;
  int32_t y = 0;
};

Step Capture() { return {Op::Capture}; }
Step RightButton() { return {Op::RightButton}; }
Step CaptureAway() { return {Op::CaptureAway}; }
Step Click(int32_t x, int32_t y) { return {Op::Click, x, y}; }
Step Move(int32_t x, int32_t y) { return {Op::Move, x, y}; }
Step Escape() { return {Op::Escape}; }
Step Wait(int32_t ms) { return {Op::Wait, ms}; }

struct Want {
  bool aiming;
  bool delayOn;
  bool exitOn;
  int ends;  ///< reset_all calls after the last capture (or from the start without one)
  std::optional<int16_t> delayTicks = std::nullopt;
  std::optional<int16_t> exitTicks = std::nullopt;
  std::optional<core::IntPoint> clickPoint = std::nullopt;
};

struct Case {
  const char* name;
  bool cueBall;
  std::vector<Step> steps;
  Want want;
};

class CycleRun : public Program {
 public:
  explicit CycleRun(bool cueBall) {
    OpenGame(cueBall ? SceneWithCue() : SceneWithoutCue());
    EXPECT_EQ(Start(), StartResult::Running);
    state.RemoteMode = true;
  }

  void Run(const Step& s) {
    switch (s.op) {
      case Op::Capture:
        Program::Capture();
        endsAtCapture = reports.ends;
        break;
      case Op::RightButton:
        MoveMouseTo(400, 200);
        Tap(core::kVkRightButton);
        endsAtCapture = reports.ends;
        break;
      case Op::CaptureAway:
        desk.MoveMouse(1200, 1000);
        Tap(kF1);
        break;
      case Op::Click:
        ClickAt(s.x, s.y);
        break;
      case Op::Move:
        MoveMouseTo(s.x, s.y);
        break;
      case Op::Escape:
        Tap(core::kVkEscape);
        break;
      case Op::Wait:
        loop.RunFor(s.x);
        break;
    }
  }

  int endsAtCapture = 0;
};

std::vector<Case> Cases() {
  const Want shot{true, true, true, 0};
  const Want band{true, false, true, 0};
  const Want endedInCycle{false, false, true, 1};
  const Want idleAfterOneEnd{false, false, false, 1};
  return {
      // Where a left click lands, with the aim running.
      {"click on the table arms the delay", true, {Capture(), Click(400, 200)},
       {true, true, true, 0, 0, 0, core::IntPoint{400, 200}}},
      {"(815, 453) is on the table", true, {Capture(), Click(815, 453)}, shot},
      {"(816, 200) is the band", true, {Capture(), Click(816, 200)}, band},
      {"(400, 480) is the band", true, {Capture(), Click(400, 480)}, band},
      {"(-17, 200) is the band", true, {Capture(), Click(-17, 200)}, band},
      {"(400, -68) is the band", true, {Capture(), Click(400, -68)}, band},
      {"(400, 504) is the band", true, {Capture(), Click(400, 504)}, band},
      {"(817, 200) ends the aim", true, {Capture(), Click(817, 200)}, endedInCycle},
      {"(-18, 200) ends the aim", true, {Capture(), Click(-18, 200)}, endedInCycle},
      {"(400, -69) ends the aim", true, {Capture(), Click(400, -69)}, endedInCycle},
      {"(400, 505) ends the aim", true, {Capture(), Click(400, 505)}, endedInCycle},

      // TimerDelay after the shot.
      {"still mouse: 12 delay ticks keep the aim", true, {Capture(), Click(400, 200), Wait(6000)},
       {true, true, true, 0, 12}},
      {"still mouse: the 13th delay tick ends it", true, {Capture(), Click(400, 200), Wait(6500)},
       {false, false, false, 1, 0, 0}},
      {"one pixel off: nothing before the delay tick", true, {Capture(), Click(400, 200), Move(401, 200), Wait(400)},
       shot},
      {"one pixel off: the first delay tick ends it", true, {Capture(), Click(400, 200), Move(401, 200), Wait(500)},
       idleAfterOneEnd},
      {"one pixel down later: that tick ends it", true,
       {Capture(), Click(400, 200), Wait(2000), Move(400, 201), Wait(500)}, idleAfterOneEnd},
      {"a second click restarts the count", true, {Capture(), Click(400, 200), Wait(6000), Click(400, 200), Wait(6000)},
       {true, true, true, 0, 12}},
      // Every click while aiming moves ClickPoint, in the band as well.
      {"a band click after the shot moves the click point only", true,
       {Capture(), Click(400, 200), Click(816, 200), Wait(400)}, {true, true, true, 0, 1, 1, core::IntPoint{816, 200}}},
      // The click outside moved ClickPoint there, so the still cursor waits for the 13th tick.
      {"a click outside after the shot ends the aim, the delay the cycle", true,
       {Capture(), Click(400, 200), Click(817, 200), Wait(6300)}, {false, true, true, 1, 12}},
      {"... at the 13th delay tick, with a second reset", true,
       {Capture(), Click(400, 200), Click(817, 200), Wait(6400)}, {false, false, false, 2}},

      // Escape.
      {"Escape ends the aim and the cycle stays", true, {Capture(), Escape()}, endedInCycle},
      {"Escape after the shot leaves both timers", true, {Capture(), Click(400, 200), Escape()},
       {false, true, true, 1}},
      {"... until the 13th delay tick resets again", true, {Capture(), Click(400, 200), Escape(), Wait(6400)},
       {false, false, false, 2}},
      {"Escape with no cycle still resets", true, {Escape()}, {false, false, false, 1}},

      // TimerExit.
      {"160 exit ticks keep the cycle", true, {Capture(), Wait(80000)}, {true, false, true, 0, 0, 160}},
      {"the 161st exit tick ends it", true, {Capture(), Wait(80500)}, {false, false, false, 1, 0, 0}},

      // Captures.
      {"the right button captures", true, {RightButton()}, {true, false, true, 0, 0, 0}},
      {"a capture after the shot disarms the delay", true, {Capture(), Click(400, 200), Wait(1000), Capture()},
       {true, false, true, 0, 0, 0}},
      {"a capture in a cycle restarts the exit count", true, {Capture(), Wait(3000), Capture()},
       {true, false, true, 0, 0, 0}},
      {"a trigger off the game changes nothing", true, {Capture(), Wait(1000), CaptureAway()},
       {true, false, true, 0, 0, 2}},
      {"a trigger off the game starts no cycle", true, {CaptureAway()}, {false, false, false, 0}},
      {"no cue ball still enters the cycle", false, {Capture()}, {false, false, true, 0, 0, 0}},
      {"no cue ball: a click on the table arms nothing", false, {Capture(), Click(400, 200)},
       {false, false, true, 0}},
      {"no cue ball: the 161st exit tick ends the cycle", false, {Capture(), Wait(80500)}, idleAfterOneEnd},
  };
}

TEST(TrayTimers, CycleStateMachine) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    CycleRun run(c.cueBall);
    for (const Step& s : c.steps) run.Run(s);
    const FrmTray& t = *run.tray;
    EXPECT_EQ(run.aim->Aiming(), c.want.aiming);
    EXPECT_EQ(t.TimerDelay().Enabled(), c.want.delayOn);
    EXPECT_EQ(t.TimerExit().Enabled(), c.want.exitOn);
    EXPECT_EQ(run.reports.ends - run.endsAtCapture, c.want.ends);
    if (c.want.delayTicks) {
      EXPECT_EQ(t.DelayTicks(), *c.want.delayTicks);
    }
    if (c.want.exitTicks) {
      EXPECT_EQ(t.ExitTicks(), *c.want.exitTicks);
    }
    if (c.want.clickPoint) {
      EXPECT_EQ(t.ClickPoint(), *c.want.clickPoint);
    }
    EXPECT_TRUE(t.TimerHotkey().Enabled());
    if (!run.aim->Aiming()) {
      EXPECT_EQ(run.desk.LiveDcCount(), 0) << "an ended aim holds no drawing context";
    }
  }
}

// ------------------------------------------------------------------ TimerHotkey

TEST(TrayTimers, TriggerTimerIsOffDuringEveryCapture) {
  CycleRun run(true);
  run.Run(Capture());
  run.tray->CaptureFromLink();
  EXPECT_EQ(run.reports.hotkeyOnAtBallList, (std::vector<bool>{false, false}));
  EXPECT_TRUE(run.tray->TimerHotkey().Enabled());

  // A capture that finds no game window turns the timer on again as well.
  run.desk.MoveMouse(1200, 1000);
  run.tray->CaptureFromLink();
  EXPECT_TRUE(run.tray->TimerHotkey().Enabled());
  EXPECT_EQ(run.reports.ballLists, 2);

  // After the exit a late request starts nothing.
  run.tray->Unload();
  run.MoveMouseTo(400, 200);
  run.tray->CaptureFromLink();
  EXPECT_FALSE(run.tray->TimerHotkey().Enabled());
  EXPECT_FALSE(run.tray->TimerExit().Enabled());
  EXPECT_EQ(run.reports.ballLists, 2);
}

TEST(TrayTimers, TheFirstActiveTestEndsTheTick) {
  CycleRun run(true);
  run.MoveMouseTo(400, 200);
  run.desk.TapKey(kF1);
  run.desk.TapKey(core::kVkEscape);
  const int32_t rightQueries = run.desk.KeyQueryCount(core::kVkRightButton);
  const int32_t escapeQueries = run.desk.KeyQueryCount(core::kVkEscape);
  run.loop.RunFor(100);
  EXPECT_TRUE(run.aim->Aiming()) << "the trigger captured";
  EXPECT_EQ(run.desk.KeyQueryCount(core::kVkRightButton), rightQueries + 1) << "both capture keys are read";
  EXPECT_EQ(run.desk.KeyQueryCount(core::kVkEscape), escapeQueries) << "Escape waits for the next tick";
  run.loop.RunFor(100);
  EXPECT_FALSE(run.aim->Aiming()) << "and then ends the aim";
}

TEST(TrayTimers, AHeldTriggerCapturesOnEveryTick) {
  CycleRun run(true);
  run.MoveMouseTo(400, 200);
  run.desk.PressKey(kF1);
  run.loop.RunFor(300);
  EXPECT_EQ(run.reports.ballLists, 3);
}

// ------------------------------------------------------------------ copies free of our own

// The game repaints only when asked. Every capture of a held trigger comes after the aim drew on
// the game, and every one must see the game's own pixels: the same balls each time.
TEST(TrayTimers, AHeldTriggerCapturesTheGameAndNeverTheAim) {
  for (const int32_t vk : {kF1, core::kVkRightButton}) {
    SCOPED_TRACE(vk == kF1 ? "F1" : "right button");
    CycleRun run(true);
    run.MoveMouseTo(300, 150);  // on the table: the live loop draws rings and paths
    run.desk.PressKey(vk);
    run.loop.RunFor(1500);
    run.desk.ReleaseKey(vk);
    ASSERT_EQ(run.reports.ballLists, 15);
    for (const std::string& list : run.reports.ballListTexts) EXPECT_EQ(list, run.reports.ballListTexts[0]);
    EXPECT_TRUE(run.state.PicDeskCap.pixels == artwork::RenderScene(core::Layout800(0), SceneWithCue()).pixels)
        << "the last capture holds the game's own pixels";
    EXPECT_EQ(run.desk.Find(run.game)->paints, 14) << "asked to repaint before each copy after the first";
    EXPECT_TRUE(run.tray->LastCaptureVerdict().Clean());
  }
}

TEST(TrayTimers, AGameThatDoesNotRepaintKeepsTheRunningAimAndNeverHolds) {
  CycleRun run(true);
  run.MoveMouseTo(300, 150);
  run.desk.TapKey(kF1);
  run.loop.RunFor(1000);  // the aim drew on the game for a while
  ASSERT_TRUE(run.aim->Aiming());
  const int endsBefore = run.reports.ends;
  const int16_t exitTicksBefore = run.tray->ExitTicks();
  run.desk.SetAnswerDelay(run.game, -1);
  run.desk.PressKey(kF1);
  run.loop.RunFor(1000);
  EXPECT_EQ(run.reports.ballLists, 1) << "no capture while the game does not answer";
  EXPECT_EQ(run.reports.ends, endsBefore) << "and no teardown of the aim";
  EXPECT_TRUE(run.aim->Aiming());
  EXPECT_FALSE(run.tray->LastCaptureVerdict().FreeOfOurs());
  EXPECT_EQ(run.tray->ExitTicks(), exitTicksBefore + 2) << "the cycle's time-out counts on from the capture";
  EXPECT_EQ(run.desk.BlockedMilliseconds(), 10 * capture::kRepaintBoundMs) << "ten triggers, each waits its bound";

  run.desk.SetAnswerDelay(run.game, 0);  // the game answers again
  run.loop.RunFor(100);
  run.desk.ReleaseKey(kF1);
  EXPECT_EQ(run.reports.ballLists, 2);
  EXPECT_EQ(run.reports.ballListTexts[1], run.reports.ballListTexts[0]);
  EXPECT_TRUE(run.tray->LastCaptureVerdict().Clean());
}

// A copy the system refuses (the screen cannot be read) is no capture: the aim that runs goes
// on, with the icon shown (the aim draws, so each copy follows a repaint) and hidden in remote
// mode (nothing drawn, one plain copy).
TEST(TrayTimers, ACopyThatCannotBeMadeKeepsTheRunningAim) {
  for (const bool iconHidden : {false, true}) {
    SCOPED_TRACE(iconHidden ? "icon hidden" : "icon shown");
    CycleRun run(true);
    if (iconHidden) run.Tap(core::kVkOem3);
    ASSERT_EQ(run.state.IconHidden, iconHidden);
    run.MoveMouseTo(300, 150);
    run.desk.TapKey(kF1);
    run.loop.RunFor(500);
    ASSERT_TRUE(run.aim->Aiming());
    ASSERT_EQ(run.reports.ballLists, 1);
    const int endsBefore = run.reports.ends;

    run.desk.FailNextWindowCopies(1000);
    run.desk.PressKey(kF1);
    run.loop.RunFor(500);
    EXPECT_EQ(run.reports.ballLists, 1) << "no ball list from a copy that was not made";
    EXPECT_EQ(run.reports.ends, endsBefore) << "and no teardown of the aim";
    EXPECT_TRUE(run.aim->Aiming());
    EXPECT_FALSE(run.tray->LastCaptureVerdict().copied);
    EXPECT_FALSE(run.tray->LastCaptureVerdict().FreeOfOurs());

    run.desk.FailNextWindowCopies(0);
    run.loop.RunFor(100);
    run.desk.ReleaseKey(kF1);
    ASSERT_EQ(run.reports.ballLists, 2);
    EXPECT_EQ(run.reports.ballListTexts[1], run.reports.ballListTexts[0]);
    EXPECT_TRUE(run.tray->LastCaptureVerdict().Clean());
  }
}

// A window of ours over a ball (the link settings window, dragged there) steps aside for every
// copy and comes back where it was.
TEST(TrayTimers, OurWindowOverABallStepsAsideForTheCopy) {
  CycleRun run(true);
  const platform::WindowHandle form = run.OpenOwnWindowOverTable(330, 216);  // over the red at (500, 250)
  run.Run(Capture());
  ASSERT_EQ(run.reports.ballLists, 1);
  EXPECT_NE(run.reports.ballListTexts[0].find(" 500.000000,250.000000,"), std::string::npos)
      << run.reports.ballListTexts[0];
  EXPECT_EQ(run.tray->LastCaptureVerdict().ownWindowsHidden, 1);
  EXPECT_TRUE(run.tray->LastCaptureVerdict().Clean());
  EXPECT_TRUE(run.desk.IsWindowVisible(form));
  EXPECT_EQ(run.desk.Find(form)->outer, (platform::Rect{430, 316, 770, 384}));
}

// ------------------------------------------------------------------ TimerCursor

class CursorKeys : public ::testing::Test {
 protected:
  CursorKeys() : run(true) {}

  /// Runs to the next tick of TimerCursor when the clock stands on one of its ticks.
  void NextCursorTick() { run.loop.RunFor(run.tray->TimerCursor().Interval()); }
  /// Runs to the next multiple of 250 ms, where TimerCursor ticks while no key moved it.
  void AlignToCursorTick() { run.loop.RunUntil((run.loop.Now() / 250 + 1) * 250); }

  CycleRun run;
};

TEST_F(CursorKeys, IdleIgnoresThemWithoutReadingThem) {
  run.desk.TapKey(core::kVkUp);
  run.desk.TapKey(core::kVkV);
  run.loop.RunFor(2000);
  EXPECT_TRUE(run.desk.CursorMoves().empty());
  EXPECT_EQ(run.desk.KeyQueryCount(core::kVkUp), 0);
  EXPECT_EQ(run.desk.KeyQueryCount(core::kVkV), 0);
}

TEST_F(CursorKeys, HeldUpSpeedsUpToFiveMillisecondsAndATapResetsTheInterval) {
  run.Run(Capture());
  AlignToCursorTick();
  run.desk.PressKey(core::kVkUp);
  const core::IntPoint start = run.CursorInGame();

  std::vector<int32_t> intervals;
  NextCursorTick();  // the 250 ms period that was running
  intervals.push_back(run.tray->TimerCursor().Interval());
  for (int i = 1; i < 37; ++i) {
    NextCursorTick();
    intervals.push_back(run.tray->TimerCursor().Interval());
  }
  std::vector<int32_t> want;
  for (int count = 1; count <= 37; ++count) want.push_back(40 - std::min(count, 35));
  EXPECT_EQ(intervals, want);
  EXPECT_EQ(run.tray->KeyRepeatCount(), 35);
  EXPECT_EQ(run.CursorInGame(), (core::IntPoint{start.x, start.y - 37})) << "one pixel per tick";

  // Right tapped while Up is still held: the tap comes first, one pixel, 250 ms, the count kept.
  run.desk.TapKey(core::kVkRight);
  NextCursorTick();
  EXPECT_EQ(run.CursorInGame(), (core::IntPoint{start.x + 1, start.y - 37}));
  EXPECT_EQ(run.tray->TimerCursor().Interval(), 250);
  EXPECT_EQ(run.tray->KeyRepeatCount(), 35);
  NextCursorTick();
  EXPECT_EQ(run.tray->TimerCursor().Interval(), 5) << "the held key goes on at full speed";

  run.desk.ReleaseKey(core::kVkUp);
  NextCursorTick();
  EXPECT_EQ(run.tray->TimerCursor().Interval(), 250);
  EXPECT_EQ(run.tray->KeyRepeatCount(), 0);
  EXPECT_EQ(run.CursorInGame(), (core::IntPoint{start.x + 1, start.y - 38}));
}

TEST_F(CursorKeys, EachArrowTapMovesOnePixel) {
  struct Case {
    int32_t vk;
    core::IntPoint step;
  };
  run.Run(Capture());
  AlignToCursorTick();
  for (const Case c : {Case{core::kVkUp, {0, -1}}, Case{core::kVkDown, {0, 1}}, Case{core::kVkLeft, {-1, 0}}, Case{core::kVkRight, {1, 0}}}) {
    SCOPED_TRACE(c.vk);
    const core::IntPoint before = run.CursorInGame();
    run.desk.TapKey(c.vk);
    NextCursorTick();
    EXPECT_EQ(run.CursorInGame(), (core::IntPoint{before.x + c.step.x, before.y + c.step.y}));
    EXPECT_EQ(run.tray->TimerCursor().Interval(), 250);
  }
}

TEST_F(CursorKeys, VBeforeAnyCGoesToTheScreenCorner) {
  run.Run(Capture());
  run.desk.TapKey(core::kVkV);
  run.loop.RunFor(250);
  EXPECT_EQ(run.desk.CursorPos(), (core::IntPoint{0, 0}));
}

TEST_F(CursorKeys, TheStoredPointSurvivesIntoTheNextCycle) {
  run.Run(Capture());
  run.MoveMouseTo(300, 150);
  run.desk.TapKey(core::kVkC);
  run.loop.RunFor(300);
  EXPECT_EQ(run.tray->SavedCursorPoint(), (core::IntPoint{run.kGameLeft + 300, run.kGameTop + 150}));

  // The shot, a moved mouse and the delay end the cycle; a new capture starts the next.
  for (const Step& s : {Click(400, 200), Move(401, 200), Wait(500)}) run.Run(s);
  ASSERT_FALSE(run.tray->TimerExit().Enabled());
  run.Run(Capture());
  run.MoveMouseTo(600, 300);
  run.desk.TapKey(core::kVkV);
  run.loop.RunFor(300);
  EXPECT_EQ(run.CursorInGame(), (core::IntPoint{300, 150}));
}

TEST_F(CursorKeys, ArrowsWorkAfterEscapeUntilTheExitTimerEndsTheCycle) {
  run.Run(Capture());
  run.Run(Escape());
  ASSERT_FALSE(run.aim->Aiming());
  const core::IntPoint before = run.CursorInGame();
  run.desk.TapKey(core::kVkDown);
  run.loop.RunFor(300);
  EXPECT_EQ(run.CursorInGame(), (core::IntPoint{before.x, before.y + 1}));

  run.loop.RunFor(81000);
  ASSERT_FALSE(run.tray->TimerExit().Enabled());
  run.desk.TapKey(core::kVkDown);
  run.loop.RunFor(300);
  EXPECT_EQ(run.CursorInGame(), (core::IntPoint{before.x, before.y + 1}));
}

}  // namespace
}  // namespace vantelo::shell::testing
