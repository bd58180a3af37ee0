// The live aim loop, tick by tick: which window and area it aims in, the markers, the pocket
// lock, the icon switch and the power gauge as the form drives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/ball_on.h"
#include "core/pocket_aiming.h"
#include "core/pot_map_worker.h"
#include "core/rounding.h"
#include "core/virtual_keys.h"
#include "main/aim/power_gauge.h"
#include "main/aim/tests/aim_fixture.h"

namespace vantelo::aim::testing {
namespace {

using artwork::BallStyle;
using platform::fake::DrawKind;
using platform::fake::DrawOp;

constexpr int32_t kVkPocketQ = core::kVkQ;  // top-left pocket (default setting)
constexpr int32_t kVkPocketD = core::kVkD;  // bottom-right pocket (default setting)

class LiveAimTest : public AimTest {
 protected:
  // Clears the recorded drawing and then calls the timer's handler directly, so that DrawOps holds
  // what this one tick drew.
  void Tick() {
    desktop.ClearDrawOps();
    form.TimerDrawLines_Timer();
  }
  std::vector<DrawOp> Arcs() const {
    std::vector<DrawOp> out;
    for (const DrawOp& op : desktop.DrawOps()) {
      if (op.kind == DrawKind::Arc) out.push_back(op);
    }
    return out;
  }
  // The marker ring drawn around (x, y), if any.
  const DrawOp* RingAt(int32_t x, int32_t y) const {
    for (const DrawOp& op : desktop.DrawOps()) {
      // A ring's box runs from centre - r to centre + r + 1, so left + right - 1 is twice the
      // centre whatever the radius. Radius 10 around 100 gives 90 and 111, and 90 + 111 - 1 = 200.
      if (op.kind == DrawKind::Arc && op.box.left + op.box.right - 1 == 2 * x &&
          op.box.top + op.box.bottom - 1 == 2 * y) {
        // Points into the desktop's own list, so it is good only until the next Tick clears that
        // list.
        return &op;
      }
    }
    return nullptr;
  }
};

// The bounds lie 21 pixels outside the inner edges of the table and do not belong to the area
// themselves: x = InnerLeft - 21 gives no prediction, x = InnerLeft - 20 does.
TEST_F(LiveAimTest, AimsOnlyInsideTheAimAreaWhoseBoundsAreOutside) {
  const artwork::SceneBall scene[] = {{400, 218, BallStyle::Cue}, {500, 150, BallStyle::Red}};
  OpenGame(scene);
  CaptureAndScan();
  const core::TableLayout& t = state.layout;
  struct Case {
    const char* name;
    int32_t x, y;
    bool inside;
  };
  const Case cases[] = {
      {"left bound", t.InnerLeft - 21, 218, false},   {"left, one in", t.InnerLeft - 20, 218, true},
      {"right bound", t.InnerRight + 21, 218, false}, {"right, one in", t.InnerRight + 20, 218, true},
      {"top bound", 400, t.InnerTop - 21, false},     {"top, one in", 400, t.InnerTop - 20, true},
      {"bottom bound", 400, t.InnerBottom + 21, false}, {"bottom, one in", 400, t.InnerBottom + 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MoveMouseTo(c.x, c.y);
    constexpr double kUnset = -1;
    // Planted as a mark before each tick. An aim update overwrites it, so a tick that made no
    // update can be told by finding it unchanged.
    state.table.Cue.Direction = kUnset;
    Tick();
    EXPECT_EQ(state.aim.CursorPos, (core::IntPoint{c.x, c.y}));
    EXPECT_EQ(state.table.Cue.Direction != kUnset, c.inside);
    EXPECT_EQ(Lines(desktop.DrawOps()).empty(), !c.inside) << "the prediction draws only inside";
    // One ring for each of the two balls. The aim area limits the prediction, not the markers.
    EXPECT_EQ(Arcs().size(), 2u) << "the markers are drawn everywhere over the game";
  }
}

// Dovrel's aim points steer a running aim and nothing else: inside the aim area of the captured
// game window, at most one between two ticks of the live loop.
TEST_F(LiveAimTest, AnAimPointFromTheLinkMovesTheCursorOnlyWithinAnAimAndOncePerTick) {
  const artwork::SceneBall scene[] = {{400, 218, BallStyle::Cue}, {500, 150, BallStyle::Red}};
  OpenGame(scene);
  MoveMouseTo(600, 300);
  form.AimPointFromLink({300, 200});
  EXPECT_TRUE(ProgramMovesInGame().empty()) << "no aim yet";

  CaptureAndScan();
  ASSERT_TRUE(form.Aiming());
  const core::TableLayout& t = state.layout;
  struct Case {
    const char* name;
    core::IntPoint point;
    bool moves;
  };
  const Case cases[] = {
      {"inside", {300, 200}, true},
      {"the left bound", {t.InnerLeft - 21, 200}, false},
      {"one in from the left", {t.InnerLeft - 20, 200}, true},
      {"the bottom bound", {300, t.InnerBottom + 21}, false},
      {"the screen's corner", {32767, 32767}, false},
      {"off the window's top-left", {-1000, -1000}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tick();
    const size_t before = ProgramMovesInGame().size();
    form.AimPointFromLink(c.point);
    ASSERT_EQ(ProgramMovesInGame().size(), before + (c.moves ? 1 : 0));
    if (c.moves) {
      EXPECT_EQ(ProgramMovesInGame().back(), c.point) << "on the captured game window";
    }
  }

  // A flood between two ticks: the first point moves the cursor at once, the last waits for the
  // next tick, and those between never move it.
  Tick();
  const size_t before = ProgramMovesInGame().size();
  for (int i = 0; i < 50; ++i) form.AimPointFromLink({static_cast<int16_t>(300 + i), 200});
  EXPECT_EQ(ProgramMovesInGame().size(), before + 1);
  EXPECT_EQ(ProgramMovesInGame().back(), (core::IntPoint{300, 200}));
  Tick();
  EXPECT_EQ(ProgramMovesInGame().size(), before + 2);
  EXPECT_EQ(ProgramMovesInGame().back(), (core::IntPoint{349, 200}));
  EXPECT_EQ(state.aim.CursorPos, (core::IntPoint{349, 200})) << "the tick aims from where it put the cursor";
  form.AimPointFromLink({320, 210});
  EXPECT_EQ(ProgramMovesInGame().size(), before + 2) << "this tick has moved it";
  Tick();
  EXPECT_EQ(ProgramMovesInGame().back(), (core::IntPoint{320, 210}));

  form.AimPointFromLink({325, 210});
  form.AimPointFromLink({326, 210});  // waits for the next tick, which never comes
  form.reset_all();
  const size_t ended = ProgramMovesInGame().size();
  form.AimPointFromLink({330, 210});
  Tick();
  EXPECT_EQ(ProgramMovesInGame().size(), ended) << "the aim ended, and what waited with it";
}

// The window under the cursor is checked before the tick does any of its work, so drawing,
// sending, remembering the position and flushing all stay out together.
TEST_F(LiveAimTest, ForeignWindowOrNoWindowEndsTheTickAtOnce) {
  OpenGame(StandInScene800());
  CaptureAndScan();
  state.RemoteMode = true;
  // Lies wholly within the game's area. By coordinates alone the point tested below, (400, 200) in
  // the game, would be a good aim, so it is the window under the cursor that has to stop the tick.
  platform::fake::WindowSetup other{"Notepad", {kGameLeft + 300, kGameTop + 100, kGameLeft + 500, kGameTop + 300}};
  desktop.AddWindow(other);
  MoveMouseTo(250, 250);
  Tick();
  // One ordinary tick has to leave a position behind first, or the check that nothing new is
  // remembered would have nothing to compare with.
  ASSERT_EQ(state.aim.LastCursorPos, (core::IntPoint{250, 250}));
  link.calls.clear();
  const int32_t flushes = desktop.FlushCount();

  struct Case {
    const char* name;
    int32_t screenX, screenY;
  };
  const Case cases[] = {{"another program's window over the game", kGameLeft + 400, kGameTop + 200},
                        {"the bare desktop", 1200, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desktop.MoveMouse(c.screenX, c.screenY);
    Tick();
    EXPECT_TRUE(desktop.DrawOps().empty());
    EXPECT_TRUE(link.calls.empty()) << "nothing is sent";
    EXPECT_EQ(state.aim.LastCursorPos, (core::IntPoint{250, 250})) << "nothing is remembered";
    EXPECT_EQ(desktop.FlushCount(), flushes);
  }
}

// Within a tick the markers are drawn from the result of the tick before, and the new prediction
// replaces that result afterwards. The first tick therefore draws plain rings although its own
// prediction already strikes, and the hits show on the second.
TEST_F(LiveAimTest, MarkersShowWhatThePreviousPredictionStruck) {
  // The cue ball drives the first red straight into the second.
  const artwork::SceneBall scene[] = {{200, 218, BallStyle::Cue}, {300, 218, BallStyle::Red}, {400, 218, BallStyle::Red}};
  OpenGame(scene);
  CaptureAndScan();
  // The order in which the scan numbers the two reds is not taken for granted, so the index is
  // looked up by position.
  const int16_t first = state.table.Balls[0].X == 300 ? 0 : 1;
  const int32_t red = state.table.Balls[0].Colour;
  MoveMouseTo(300, 218);

  Tick();  // the first tick after a scan: nothing struck yet
  ASSERT_NE(RingAt(300, 218), nullptr);
  EXPECT_EQ(RingAt(300, 218)->box.Width(), 2 * 22 + 1) << "radius D rounded (21.8)";
  EXPECT_EQ(RingAt(300, 218)->colour, red);
  EXPECT_EQ(RingAt(400, 218)->box.Width(), 2 * 22 + 1);
  EXPECT_EQ(RingAt(200, 218)->box.Width(), 2 * 10 + 1) << "cue ball: radius r";
  EXPECT_EQ(RingAt(200, 218)->colour, core::kWhite);
  // The hit is known after the first tick, although the rings just checked do not show it yet.
  ASSERT_EQ(state.shot.CueHits[0], first);

  Tick();
  ASSERT_NE(RingAt(300, 218), nullptr);
  EXPECT_EQ(RingAt(300, 218)->box.Width(), 2 * 11 + 1) << "struck: radius r + 1";
  EXPECT_EQ(RingAt(300, 218)->colour, core::kWhite) << "the first object ball";
  EXPECT_EQ(RingAt(400, 218)->box.Width(), 2 * 11 + 1);
  EXPECT_EQ(RingAt(400, 218)->colour, core::kYellow) << "struck by another ball";
  for (const DrawOp& op : Arcs()) EXPECT_EQ(op.penWidth, 1);
}

// A red on the diagonal towards the top-left pocket, the cue ball behind it on the same line.
class PocketLockTest : public LiveAimTest {
 protected:
  PocketLockTest() {
    // Both balls and kPots lie on the line x - y = 1 (233 - 232, 133 - 132, 183 - 182), so that
    // aim sends the red along the diagonal. kCuts has x - y = 5 and turns the shot off that line.
    const artwork::SceneBall scene[] = {{233, 232, BallStyle::Cue}, {133, 132, BallStyle::Red}};
    OpenGame(scene);
    CaptureAndScan();
  }
  static constexpr core::IntPoint kPots{183, 182};    ///< straight at the red: it drops in the pocket
  static constexpr core::IntPoint kCuts{185, 180};    ///< still strikes the red, which misses
  static constexpr core::IntPoint kMisses{300, 300};  ///< strikes nothing
};

// While a pocket key is held, the first aim that pots becomes the best aim, and a worse one that
// still strikes a ball sends the cursor back to it. An aim that strikes nothing has no result to
// judge, so the user can move away without being pulled back.
TEST_F(PocketLockTest, HoldsTheCursorOnTheBestAimAndLeavesItWhenNothingIsStruck) {
  desktop.PressKey(kVkPocketQ);
  struct Step {
    const char* name;
    core::IntPoint mouse;
    bool strikes;
    std::vector<core::IntPoint> moves;  ///< all program moves so far, window pixels
  };
  // The expected moves pile up from step to step, because the desktop keeps its list of program
  // moves. The step outside the aim area makes no new prediction and still sees the result of
  // kMisses, which is why it does not move the cursor.
  const Step steps[] = {
      {"nothing struck, no best aim yet", kMisses, false, {}},
      {"a miss scores above 18: no lock", kCuts, true, {}},
      {"a pot: the cursor is held where it is", kPots, true, {kPots}},
      {"a worse aim: back to the pot", kCuts, true, {kPots, kPots}},
      {"nothing struck: the cursor stays", kMisses, false, {kPots, kPots}},
      {"outside the aim area: the last prediction, still nothing", {5, 5}, false, {kPots, kPots}},
      {"back on a worse aim", kCuts, true, {kPots, kPots, kPots}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    MoveMouseTo(s.mouse.x, s.mouse.y);
    Tick();
    EXPECT_EQ(state.shot.CueHits[0] != core::kNoBall, s.strikes);
    EXPECT_EQ(ProgramMovesInGame(), s.moves);
    if (s.strikes) {
      EXPECT_EQ(state.aim.LastAimScore > 18, s.mouse == kCuts);
    }
  }
  EXPECT_EQ(CursorInGame(), kPots);
  EXPECT_EQ(state.aim.BestAimPoint, kPots);

  // Released for one tick: the best aim is forgotten and the cursor is free.
  desktop.ReleaseKey(kVkPocketQ);
  MoveMouseTo(kCuts.x, kCuts.y);
  Tick();
  EXPECT_EQ(state.aim.BestAimPoint, (core::IntPoint{0, 0}));
  // Still the three moves of the steps above: with the key up, the same worse aim no longer brings
  // the cursor back.
  EXPECT_EQ(desktop.CursorMoves().size(), 3u);
}

// The score is measured against the pocket of the held key. A pot into the top-left pocket is
// therefore a miss for the bottom-right one, no best aim comes about, and there is nothing to move
// the cursor to.
TEST_F(PocketLockTest, AnotherPocketScoresTheSameAimAboveEighteenAndNeverMoves) {
  desktop.PressKey(kVkPocketD);
  for (const core::IntPoint& c : {kPots, kCuts, kPots}) {
    MoveMouseTo(c.x, c.y);
    Tick();
    EXPECT_NE(state.shot.CueHits[0], core::kNoBall);
    EXPECT_GT(state.aim.LastAimScore, 18);
  }
  EXPECT_TRUE(desktop.CursorMoves().empty());
}

// A hidden icon takes the prediction, the pocket lock, the drawing and the flush out of the tick.
// Reporting the position to the link and remembering the cursor stay in, as remote mode needs the
// loop to go on.
TEST_F(PocketLockTest, HiddenIconDrawsAndMovesNothingButTheLinkStillReports) {
  struct Case {
    const char* name;
    bool iconHidden;
  };
  for (const Case c : {Case{"icon shown", false}, Case{"icon hidden", true}}) {
    SCOPED_TRACE(c.name);
    state.IconHidden = c.iconHidden;
    state.RemoteMode = true;
    desktop.PressKey(kVkPocketQ);
    link.calls.clear();
    // Moves and flushes are counted over both cases, so each case compares with the count at its
    // start.
    const size_t moves = desktop.CursorMoves().size();
    const int32_t flushes = desktop.FlushCount();
    constexpr double kUnset = -1;
    state.table.Cue.Direction = kUnset;
    MoveMouseTo(kPots.x, kPots.y);
    Tick();
    EXPECT_EQ(desktop.DrawOps().empty(), c.iconHidden);
    EXPECT_EQ(desktop.CursorMoves().size() - moves, c.iconHidden ? 0u : 1u);
    EXPECT_EQ(state.table.Cue.Direction == kUnset, c.iconHidden) << "no aim update";
    EXPECT_EQ(desktop.FlushCount() - flushes, c.iconHidden ? 0 : 1) << "only a tick that drew flushes";
    EXPECT_EQ(link.calls, std::vector<std::string>{"ReportPosition"});
    EXPECT_EQ(state.aim.LastCursorPos, kPots);
    desktop.ReleaseKey(kVkPocketQ);
  }
}

// The potting map's key (Tab by default) over the same red: the map is asked for, drawn once a
// map of these balls is done, and with a pocket key the cursor goes to that pocket's shown pot.
class PotMapKeyTest : public PocketLockTest {
 protected:

  // Builds a request from the table, layout and settings as they stand at the call, so a test can
  // compute on its own the map that the form is expected to ask for. Call it again after a new
  // scan or a changed setting.
  core::PotMapRequest RequestAt(float power) const {
    return {form.TableId(), state.layout, state.table, power, state.settings.ReboundRate, state.settings.AnglePower};
  }
  // What the map of these balls at `power` draws.
  std::vector<DrawOp> MapOps(float power) const {
    ExpectedDrawing expected(game);
    // One recorder serves as all three drawing arguments, so the map's primitives land in a single
    // list in the order they are drawn.
    core::DrawPotMap(state.layout, core::ComputePotMap(RequestAt(power), 1).shown, expected, expected, expected);
    return expected.ops;
  }
  // The lists are compared in order, so putting the map second is what states that it is drawn
  // over the prediction. The first list is taken by value and extended without changing the
  // caller's.
  static std::vector<DrawOp> Joined(std::vector<DrawOp> a, const std::vector<DrawOp>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
};

// In these tests a map is computed when RunPending is called, which returns false if no request
// waits. That lets the test choose the tick from which a map is there, and see whether one was
// asked for at all.
TEST_F(PotMapKeyTest, HeldKeyDrawsTheLatestMapOverThePrediction) {
  MoveMouseTo(kMisses.x, kMisses.y);
  Tick();
  EXPECT_FALSE(potMap.RunPending()) << "no key, no map asked for";

  desktop.PressKey(core::kVkTab);
  // Worked out before the tick it describes, because the markers show the previous prediction and
  // the tick replaces it.
  std::vector<DrawOp> expected = ExpectedTick(4000);
  Tick();
  EXPECT_EQ(desktop.DrawOps(), expected) << "the first map is not done yet: the tick draws without it";
  ASSERT_TRUE(potMap.RunPending());

  const std::vector<DrawOp> map = MapOps(4000);
  ASSERT_FALSE(map.empty());
  // Two ticks in a row, since drawing a finished map must not use it up.
  for (int i = 0; i < 2; ++i) {
    expected = Joined(ExpectedTick(4000), map);
    Tick();
    EXPECT_EQ(desktop.DrawOps(), expected) << "the map over the prediction";
  }
  EXPECT_FALSE(potMap.RunPending()) << "the same balls at the same power: nothing new to compute";

  desktop.ReleaseKey(core::kVkTab);
  expected = ExpectedTick(4000);
  Tick();
  EXPECT_EQ(desktop.DrawOps(), expected);
}

// A map for another power but the same scan is shown until the new one is done. A map from an
// earlier scan is held back, even though the second scan here finds the same balls in the same
// places.
TEST_F(PotMapKeyTest, MapFollowsThePowerAndIsNeverShownForAnotherScan) {
  desktop.PressKey(core::kVkTab);
  MoveMouseTo(kMisses.x, kMisses.y);
  Tick();
  ASSERT_TRUE(potMap.RunPending());

  // The left button sweeps the gauge; released, the power stays where it came to.
  desktop.PressKey(core::kVkLeftButton);
  loop.RunFor(40 * kDrawLinesIntervalMs);
  desktop.ReleaseKey(core::kVkLeftButton);
  // The power of the next tick is found by advancing a copy, so the form's own gauge is not moved
  // on by the test.
  state::PowerGauge gauge = state.gauge;
  const float power = AdvancePowerGauge(gauge, state.settings.FullPower, state.settings.FullPowerTime);
  // At full power the finished map would still fit, no new one would be due, and the steps below
  // would prove nothing.
  ASSERT_LT(power, 4000);
  std::vector<DrawOp> expected = Joined(ExpectedTick(power), MapOps(4000));
  Tick();
  EXPECT_EQ(desktop.DrawOps(), expected) << "the full-power map until the one at this power is done";
  ASSERT_TRUE(potMap.RunPending());
  EXPECT_EQ(potMap.Latest()->request.power, power);
  expected = Joined(ExpectedTick(power), MapOps(power));
  Tick();
  EXPECT_EQ(desktop.DrawOps(), expected);

  // The scan also resets the gauge, which is why the expected power is back at 4000.
  CaptureAndScan();
  MoveMouseTo(kMisses.x, kMisses.y);
  expected = ExpectedTick(4000);
  Tick();
  EXPECT_EQ(desktop.DrawOps(), expected) << "the map of the previous scan is never shown";
  ASSERT_TRUE(potMap.RunPending());
  expected = Joined(ExpectedTick(4000), MapOps(4000));
  Tick();
  EXPECT_EQ(desktop.DrawOps(), expected);
}

// With both keys held, the cursor goes straight to a pot that the map has found, without the user
// having to find it first as the plain pocket lock requires.
TEST_F(PotMapKeyTest, WithAPocketKeyTheCursorGoesToThatPocketsShownPot) {
  // At full power every pocket has a pot for this red (off the cushions); a soft shot only
  // reaches the top-left pocket.
  constexpr float kSoft = 300;
  // Lowering the full power makes it the power of a tick without any button press, so the map is
  // computed for the soft shot.
  state.settings.FullPower = kSoft;
  CaptureAndScan();
  desktop.PressKey(core::kVkTab);
  MoveMouseTo(kMisses.x, kMisses.y);
  Tick();
  ASSERT_TRUE(potMap.RunPending());
  const core::FinishedPotMap done = core::ComputePotMap(RequestAt(kSoft), 1);
  const std::optional<core::PotPath>& topLeft = done.shown[static_cast<size_t>(core::Pocket::TopLeft)];
  ASSERT_TRUE(topLeft.has_value() && topLeft->cursor.has_value());
  const core::IntPoint pot = *topLeft->cursor;

  desktop.PressKey(kVkPocketQ);
  Tick();
  // The cursor stood at kMisses, where nothing is struck, so this move comes from the map and not
  // from the lock on a best aim.
  EXPECT_EQ(ProgramMovesInGame(), std::vector<core::IntPoint>{pot});
  ASSERT_NE(RingAt(34, 32), nullptr) << "the pocket marker stays";
  EXPECT_EQ(RingAt(34, 32)->colour, core::kBlue);
  Tick();  // the prediction from there pots the red into the top-left pocket
  EXPECT_EQ(state.shot.CueHits[0], 0);
  EXPECT_LE(core::PocketScore(state.layout, state.aim, core::RoundPixel16(state.table.Balls[0].RestX),
                              core::RoundPixel16(state.table.Balls[0].RestY)),
            core::kPotScoreLimit);
  desktop.ReleaseKey(kVkPocketQ);

  // A pocket the map has no pot for leaves the cursor where it is.
  int withoutPot = -1;
  // Stops at the first pocket without a pot. The assertion below fails if there is none, before -1
  // could be used as an index.
  for (int p = 0; p < core::kPocketCount && withoutPot < 0; ++p) withoutPot = done.shown[p] ? -1 : p;
  ASSERT_GE(withoutPot, 0);
  // Key codes in the order of the pocket indexes, so that keys[withoutPot] belongs to the pocket
  // just found.
  const int32_t keys[] = {kVkPocketQ, 87, 69, 65, 83, kVkPocketD};
  desktop.PressKey(keys[withoutPot]);
  MoveMouseTo(kMisses.x, kMisses.y);
  const size_t moves = desktop.CursorMoves().size();
  Tick();
  Tick();
  EXPECT_EQ(desktop.CursorMoves().size(), moves);
  EXPECT_EQ(CursorInGame(), kMisses);
}

// The shot advisor's keys over a red on the diagonal to the top-left pocket and a yellow to the
// cue ball's right: the ball-on key (F3) and the stepping key (F2).
class AdvisorKeyTest : public LiveAimTest {
 protected:
  AdvisorKeyTest() {
    const artwork::SceneBall scene[] = {
        {233, 232, BallStyle::Cue}, {133, 132, BallStyle::Red}, {333, 232, BallStyle::Yellow}};
    OpenGame(scene);
    CaptureAndScan();
  }
  void Press(int32_t key) {
    desktop.TapKey(key);
    Tick();
  }
  core::PotMapRequest RequestAt(float power, core::BallMask on) const {
    return {form.TableId(), state.layout, state.table, power, state.settings.ReboundRate, state.settings.AnglePower,
            on};
  }
  // Whether every call of core's drawing `draw` (into the game window) is among this tick's.
  template <typename Draw>
  bool Drew(Draw draw) const {
    ExpectedDrawing expected(game);
    draw(expected);
    if (expected.ops.empty()) return false;
    for (const DrawOp& op : expected.ops) {
      if (std::find(desktop.DrawOps().begin(), desktop.DrawOps().end(), op) == desktop.DrawOps().end()) return false;
    }
    return true;
  }
  bool DrewMagenta() const {
    return std::any_of(desktop.DrawOps().begin(), desktop.DrawOps().end(),
                       [](const DrawOp& op) { return op.colour == core::kFoulColour; });
  }
  static constexpr core::IntPoint kAtRed{183, 182};     ///< straight at the red
  static constexpr core::IntPoint kAtYellow{400, 232};  ///< straight at the yellow
};

TEST_F(AdvisorKeyTest, BallOnKeyShowsTheRuleAndCrossesAFoul) {
  ASSERT_EQ(state.table.HighestIndex, 1);
  MoveMouseTo(kAtYellow.x, kAtYellow.y);
  Tick();
  EXPECT_FALSE(DrewMagenta()) << "any ball: no foul";
  Press(core::kVkF3);
  const core::BallMask reds = core::BallsOn(state.table, core::BallOn::ARed);
  ASSERT_NE(reds, 0u);
  EXPECT_TRUE(Drew([&](ExpectedDrawing& d) { core::DrawBallOnMarker(state.layout, state.table, core::BallOn::ARed, d); }))
      << "six red dots round the cue ball";
  Tick();  // the yellow struck first: a foul, crossed out
  ASSERT_FALSE(core::IsOn(reds, state.shot.CueHits[0]));
  EXPECT_TRUE(Drew([&](ExpectedDrawing& d) { core::DrawFoulMark(state.layout, state.table, state.shot, reds, d); }));
  MoveMouseTo(kAtRed.x, kAtRed.y);
  Tick();
  Tick();
  EXPECT_TRUE(core::IsOn(reds, state.shot.CueHits[0]));
  EXPECT_FALSE(DrewMagenta()) << "the red is on";

  // The pocket search takes no foul: a pot of the yellow would not lock, the red's does.
  desktop.PressKey(kVkPocketQ);
  MoveMouseTo(kAtYellow.x, kAtYellow.y);
  Tick();
  Tick();
  EXPECT_TRUE(desktop.CursorMoves().empty());
  MoveMouseTo(kAtRed.x, kAtRed.y);
  Tick();
  EXPECT_EQ(ProgramMovesInGame(), std::vector<core::IntPoint>{kAtRed});
  desktop.ReleaseKey(kVkPocketQ);

  // The map is asked for the reds only, and shown only as the map of the reds.
  desktop.PressKey(core::kVkTab);
  Tick();
  ASSERT_TRUE(potMap.RunPending());
  EXPECT_EQ(potMap.Latest()->request.onBalls, reds);
  Press(core::kVkF3);  // a colour
  EXPECT_FALSE(Drew([&](ExpectedDrawing& d) {
    core::DrawPotMap(state.layout, potMap.Latest()->shown, d, d, d);
  })) << "the reds' map is not shown with a colour on";
  EXPECT_TRUE(Drew([&](ExpectedDrawing& d) { core::DrawBallOnMarker(state.layout, state.table, core::BallOn::AColour, d); }));
  ASSERT_TRUE(potMap.RunPending());
  EXPECT_EQ(potMap.Latest()->request.onBalls, core::BallsOn(state.table, core::BallOn::AColour));
  desktop.ReleaseKey(core::kVkTab);
  Press(core::kVkF3);  // any ball
  EXPECT_FALSE(Drew([&](ExpectedDrawing& d) { core::DrawBallOnMarker(state.layout, state.table, core::BallOn::AColour, d); }));
}

TEST_F(AdvisorKeyTest, StepKeyVisitsTheMapsOrderAndGoesRound) {
  MoveMouseTo(300, 300);
  Press(core::kVkF2);
  EXPECT_TRUE(desktop.CursorMoves().empty()) << "no map yet: the press waits";
  ASSERT_TRUE(potMap.RunPending());
  const core::FinishedPotMap done = core::ComputePotMap(RequestAt(4000, core::kEveryBall), 1);
  ASSERT_GE(done.order.size(), 2u);
  Tick();
  std::vector<core::IntPoint> want{done.order[0].cursor};
  EXPECT_EQ(ProgramMovesInGame(), want) << "the waiting press goes to the first stop";
  Tick();
  EXPECT_EQ(ProgramMovesInGame(), want) << "once per press";
  for (size_t k = 1; k <= done.order.size(); ++k) {
    desktop.PressKey(core::kVkF2);
    Tick();
    Tick();  // held: still one step
    desktop.ReleaseKey(core::kVkF2);
    Tick();
    want.push_back(done.order[k % done.order.size()].cursor);
    EXPECT_EQ(ProgramMovesInGame(), want) << "stop " << k;
  }
  state.settings.PotStepKeyCode = 0;
  desktop.TapKey(0);
  Tick();
  EXPECT_EQ(ProgramMovesInGame(), want) << "key code 0 names no key";
}

// After a long release the elapsed time spans several sweeps, and each tick works off just one of
// them. A turn flips the phase, moves the start on by 3500 ms and gives the power at the end of
// that sweep, so 0 and 4000 alternate until less than one sweep is left.
TEST_F(LiveAimTest, PressAfterALongReleaseAlternatesZeroAndFullPower) {
  const artwork::SceneBall scene[] = {{400, 218, BallStyle::Cue}, {500, 150, BallStyle::Red}};
  OpenGame(scene);
  CaptureAndScan();
  MoveMouseTo(600, 218);
  desktop.PressKey(core::kVkLeftButton);
  loop.RunFor(kDrawLinesIntervalMs);
  const int32_t start = state.gauge.PressStartTime;
  ASSERT_NE(start, 0);
  desktop.ReleaseKey(core::kVkLeftButton);
  // Less one interval, because the next press is sampled a tick later and must come exactly 20000
  // ms after the start.
  loop.RunFor(20000 - kDrawLinesIntervalMs);
  ASSERT_EQ(state.gauge.PressLatestTime, start) << "released: the clock is not followed";

  desktop.PressKey(core::kVkLeftButton);
  loop.RunFor(kDrawLinesIntervalMs);  // elapsed still 0: full power; the press is sampled
  ASSERT_EQ(state.gauge.PressLatestTime - start, 20000);
  struct Step {
    float power;
    bool rising;  ///< phase after the tick
  };
  // Five turns take 5 x 3500 = 17500 off the 20000 ms. The samples of the five ticks have added 5
  // x 10 ms by then, so the sixth tick finds 2550 ms elapsed and draws with 4000 x 2550 / 3500
  // while rising.
  const Step steps[] = {{0, true}, {4000, false}, {0, true}, {4000, false}, {0, true},
                        {static_cast<float>(4000.0 * 2550 / 3500), true}};
  int32_t turns = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message() << "power " << s.power);
    const auto expected = Lines(ExpectedTick(s.power));
    const bool before = state.gauge.PowerPhase;
    desktop.ClearDrawOps();
    loop.RunFor(kDrawLinesIntervalMs);
    EXPECT_EQ(Lines(desktop.DrawOps()), expected);
    EXPECT_EQ(state.gauge.PowerPhase, s.rising);
    turns += before != s.rising ? 1 : 0;
  }
  EXPECT_EQ(state.gauge.PressStartTime - start, 3500 * turns) << "each turn moves the start on by one sweep";
}

// A clock that moves on by 1 ms at every read, so that each read can be told apart.
class SteppingClock : public platform::System {
 public:
  explicit SteppingClock(platform::System& inner) : inner_(inner) {}
  bool ShellOpen(platform::WindowHandle owner, const std::string& target) override { return inner_.ShellOpen(owner, target); }
  bool FileExists(const std::string& path) override { return inner_.FileExists(path); }
  std::string ProcessFolder() override { return inner_.ProcessFolder(); }
  std::string CurrentDirectory() override { return inner_.CurrentDirectory(); }
  int32_t Milliseconds() override { return 5000 + reads++; }
  platform::LocalTime Now() override { return inner_.Now(); }
  int64_t UtcMicroseconds() override { return inner_.UtcMicroseconds(); }
  bool CreateFolder(const std::string& path) override { return inner_.CreateFolder(path); }
  std::vector<std::string> FilesIn(const std::string& folder) override { return inner_.FilesIn(folder); }
  bool RemoveFile(const std::string& path) override { return inner_.RemoveFile(path); }
  bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) override {
    return inner_.WriteWholeFile(path, bytes);
  }
  bool RenameFile(const std::string& from, const std::string& to) override { return inner_.RenameFile(from, to); }
  int32_t reads = 0;

 private:
  // Kept by reference, so the wrapped system must outlive this clock.
  platform::System& inner_;
};

TEST_F(LiveAimTest, ButtonSampleStartsTheSweepAndTakesTheLatestPressFromASecondRead) {
  SteppingClock clock(desktop);
  platform::Ports ports = desktop.ports();
  platform::Ports stepping{ports.input, ports.windows, ports.drawing, ports.timers, ports.udp, ports.tray, clock};
  FrmRealTime other(stepping, state, link);
  other.Form_Load();
  const artwork::SceneBall scene[] = {{400, 218, BallStyle::Cue}};
  OpenGame(scene);
  Capture();
  other.ScanForTargetBalls();
  MoveMouseTo(600, 218);

  other.TimerDrawLines_Timer();
  EXPECT_EQ(clock.reads, 0) << "no press, no clock";
  desktop.TapKey(core::kVkLeftButton);  // pressed and released between two ticks still counts
  other.TimerDrawLines_Timer();
  EXPECT_EQ(state.gauge.PressStartTime, 5000);
  EXPECT_EQ(state.gauge.PressLatestTime, 5001);
  desktop.PressKey(core::kVkLeftButton);
  other.TimerDrawLines_Timer();
  EXPECT_EQ(state.gauge.PressStartTime, 5000);
  EXPECT_EQ(state.gauge.PressLatestTime, 5002) << "one read once the sweep runs";
  other.reset_all();
}

}  // namespace
}  // namespace vantelo::aim::testing
