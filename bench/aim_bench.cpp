// One tick of the live aim loop on a full table: markers, pocket marker, prediction and pocket
// lock, drawn through a port that only counts its calls; the same with the potting map shown, and
// with the shot advisor too.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "artwork/scene.h"
#include "artwork/table_artwork.h"
#include "core/ball_on.h"
#include "core/pocket_aiming.h"
#include "core/pot_map_worker.h"
#include "main/aim/frm_real_time.h"
#include "platform/fake/fake_desktop.h"
#include "platform/fake/game_window.h"
#include "settings/program_settings.h"

namespace {

// Counts every call; hands out handles so that the overlay's pen bookkeeping runs as on a system.
class CountingDrawing : public platform::Drawing {
 public:
  platform::DcHandle GetClientDc(platform::WindowHandle) override { return Count(platform::DcHandle{7}); }
  bool ReleaseClientDc(platform::WindowHandle, platform::DcHandle) override { return Count(true); }
  platform::DcHandle PictureDc(platform::WindowHandle) override { return Count(platform::DcHandle{}); }
  void SetPictureImage(platform::WindowHandle, const core::Image&) override { ++calls; }
  void ClearPicture(platform::WindowHandle) override { ++calls; }
  int32_t SaveDc(platform::DcHandle) override { return Count(1); }
  bool RestoreDc(platform::DcHandle, int32_t) override { return Count(true); }
  platform::PenHandle CreateSolidPen(int32_t, int32_t) override { return Count(platform::PenHandle{++nextPen_}); }
  platform::PenHandle SelectPen(platform::DcHandle, platform::PenHandle pen) override {
    const platform::PenHandle previous = selected_;
    selected_ = pen;
    return Count(previous);
  }
  bool DeletePen(platform::PenHandle) override { return Count(true); }
  bool MoveTo(platform::DcHandle, int32_t, int32_t) override { return Count(true); }
  bool LineTo(platform::DcHandle, int32_t, int32_t) override { return Count(true); }
  bool Arc(platform::DcHandle, const platform::Rect&, int32_t, int32_t, int32_t, int32_t) override { return Count(true); }
  bool CopyToImage(platform::DcHandle, int32_t, int32_t, int32_t, int32_t, core::Image&) override { return Count(false); }
  std::optional<uint32_t> Pixel(platform::DcHandle, int32_t, int32_t) override { return Count(std::optional<uint32_t>{}); }
  void Flush(platform::DcHandle) override { ++calls; }

  int64_t calls = 0;

 private:
  template <class T>
  T Count(T value) {
    ++calls;
    return value;
  }
  uint64_t nextPen_ = 100;
  platform::PenHandle selected_{1};  ///< the context's own pen
};

// A cursor that stays where it is put and keys that stay as set, without any record.
class QuietInput : public platform::Input {
 public:
  core::IntPoint CursorPos() override { return cursor; }
  void SetCursorPos(int32_t x, int32_t y) override {
    cursor = {x, y};
    ++moves;
  }
  int16_t AsyncKeyState(int32_t virtualKey) override {
    return virtualKey >= 0 && virtualKey < 256 ? keys[static_cast<size_t>(virtualKey)] : int16_t{0};
  }
  core::IntPoint cursor;
  std::array<int16_t, 256> keys{};
  int64_t moves = 0;
};

constexpr int32_t kLeft = 100, kTop = 50;  // game window origin, screen pixels

// The stand-in scene of the end-to-end runs: the cue ball and 21 object balls.
const artwork::SceneBall kScene[] = {
    {722, 288, artwork::BallStyle::Cue}, {640, 58, artwork::BallStyle::Black},  {519, 265, artwork::BallStyle::Yellow},
    {558, 194, artwork::BallStyle::Green}, {756, 50, artwork::BallStyle::Brown}, {539, 142, artwork::BallStyle::Blue},
    {663, 143, artwork::BallStyle::Pink}, {93, 309, artwork::BallStyle::Red},    {182, 316, artwork::BallStyle::Red},
    {387, 255, artwork::BallStyle::Red},  {213, 211, artwork::BallStyle::Red},   {343, 197, artwork::BallStyle::Red},
    {390, 56, artwork::BallStyle::Red},   {210, 119, artwork::BallStyle::Red},   {501, 322, artwork::BallStyle::Red},
    {260, 84, artwork::BallStyle::Red},   {216, 401, artwork::BallStyle::Red},   {658, 111, artwork::BallStyle::Red},
    {693, 300, artwork::BallStyle::Red},  {290, 338, artwork::BallStyle::Red},   {310, 254, artwork::BallStyle::Red},
    {651, 384, artwork::BallStyle::Red},
};

// The form aiming at the stand-in scene through the counting port, its map worker computing only
// when asked.
struct LiveAimRig {
  platform::fake::EventLoop loop;
  platform::fake::FakeNetwork network{loop};
  platform::fake::FakeDesktop desktop{loop, network};
  CountingDrawing drawing;
  QuietInput input;
  const platform::Ports ports{input, desktop, drawing, loop, desktop, desktop, desktop};
  vantelo::state::ProgramState state{ports};
  struct : vantelo::state::LinkReports {
    void SendBallList() override {}
    void ReportPosition() override {}
    void SendEnd() override {}
  } link;
  core::PotMapWorker potMap{core::PotMapWorker::Threading::Manual};
  vantelo::aim::FrmRealTime form{ports, state, link, &potMap};

  /// Empty when the aim started; else why not.
  const char* Start() {
    form.Form_Load();
    const core::Image scene = artwork::RenderScene(core::Layout800(0), kScene);
    platform::fake::OpenGameWindow(desktop, {kLeft, kTop}, scene, platform::fake::kGamePanelRows);
    input.cursor = {kLeft + 400, kTop + 200};
    const std::optional<vantelo::capture::FoundGameWindow> found = state.gameWindow.FindGameWindow();
    if (!found) return "no game window";
    state.layout = found->layout;
    state.emptyTables.for800 = artwork::DrawTable(core::Layout800(0));
    state.PicDeskCap = scene;  // what the copy of the window gives
    form.ScanForTargetBalls();
    if (!form.Aiming() || state.table.HighestIndex != 20) return "the scan did not find the 22 balls";
    return nullptr;
  }
  void Hold(int16_t key) { input.keys[static_cast<size_t>(key)] = static_cast<int16_t>(0x8000); }
  void Release(int16_t key) { input.keys[static_cast<size_t>(key)] = 0; }
};

// The keys the programs start with.
const core::PocketKeyCodes kPocketKeys = settings::PocketKeys(settings::KeyCodes{});
constexpr int16_t kPotMapKey = settings::KeyCodes{}.PotMapKeyCode;

// Holds the potting map's key, has the map computed and holds the first pocket key with a shown
// pot; the number of pockets with a pot, or an error.
const char* HoldTheMapAndAPotsPocketKey(LiveAimRig& rig, int& pots) {
  rig.Hold(kPotMapKey);
  rig.form.TimerDrawLines_Timer();
  if (!rig.potMap.RunPending() || !rig.potMap.Latest()) return "no map was asked for";
  pots = 0;
  const int16_t* pocketKey = nullptr;
  for (int p = 0; p < core::kPocketCount; ++p) {
    if (!rig.potMap.Latest()->shown[static_cast<size_t>(p)]) continue;
    ++pots;
    if (!pocketKey) pocketKey = &kPocketKeys[p];
  }
  if (!pocketKey) return "the map has no pot";
  rig.Hold(*pocketKey);
  return nullptr;
}

// The timed ticks, `beforeTick` run ahead of each; reports the drawing calls and cursor moves per
// tick and the first ball struck, and ends the aim.
template <typename BeforeTick>
void TimeTicks(benchmark::State& bench, LiveAimRig& rig, BeforeTick beforeTick) {
  const int64_t callsBefore = rig.drawing.calls;
  const int64_t movesBefore = rig.input.moves;
  for (auto _ : bench) {
    beforeTick();
    rig.form.TimerDrawLines_Timer();
    benchmark::DoNotOptimize(rig.state.table.Cue.Power);
  }
  const auto ticks = static_cast<double>(bench.iterations());
  bench.counters["drawing_calls"] = static_cast<double>(rig.drawing.calls - callsBefore) / ticks;
  bench.counters["cursor_moves"] = static_cast<double>(rig.input.moves - movesBefore) / ticks;
  bench.counters["first_ball"] = rig.state.shot.CueHits[0];
  rig.form.reset_all();
}

void BM_LiveAimTickFullTable(benchmark::State& bench) {
  LiveAimRig rig;
  if (const char* failed = rig.Start()) {
    bench.SkipWithError(failed);
    return;
  }
  // Looks round the cue ball for an aim that pots the first object ball in one of the pockets,
  // so that the timed ticks run the whole pocket lock, cursor move included.
  bool locked = false;
  for (int16_t key : kPocketKeys) {
    rig.Hold(key);
    for (int32_t dx = -60; dx <= 60 && !locked; ++dx) {
      for (int32_t dy = -60; dy <= 60 && !locked; dy += 2) {
        rig.input.cursor = {kLeft + 722 + dx, kTop + 288 + dy};
        const int64_t before = rig.input.moves;
        rig.form.TimerDrawLines_Timer();
        locked = rig.input.moves > before;
      }
    }
    if (locked) break;
    rig.Release(key);
    rig.form.TimerDrawLines_Timer();  // a tick without the key forgets the search
  }

  TimeTicks(bench, rig, [] {});
}
BENCHMARK(BM_LiveAimTickFullTable)->Unit(benchmark::kMicrosecond);

// The same tick with the potting map's key held and a pocket key with a pot: the map of every
// pocket drawn over the prediction and the cursor moved to the pocket's shown pot. The map is
// computed once before the timed ticks, which only ask for it again.
void BM_LiveAimTickFullTableWithPotMap(benchmark::State& bench) {
  LiveAimRig rig;
  if (const char* failed = rig.Start()) {
    bench.SkipWithError(failed);
    return;
  }
  int pots = 0;
  if (const char* failed = HoldTheMapAndAPotsPocketKey(rig, pots)) {
    bench.SkipWithError(failed);
    return;
  }

  bench.counters["pockets_with_pots"] = pots;
  TimeTicks(bench, rig, [] {});
}
BENCHMARK(BM_LiveAimTickFullTableWithPotMap)->Unit(benchmark::kMicrosecond);

// The same with the shot advisor shown as well: a red on (the ball-on key pressed once), so that
// the tick draws the rule at the cue ball, the map of the reds with every pot's margin bar, and
// the cursor goes to a pocket's shown pot; the stepping key is pressed on every tick.
void BM_LiveAimTickFullTableWithTheAdvisor(benchmark::State& bench) {
  LiveAimRig rig;
  if (const char* failed = rig.Start()) {
    bench.SkipWithError(failed);
    return;
  }
  constexpr settings::KeyCodes kKeys;
  rig.input.keys[static_cast<size_t>(kKeys.BallOnKeyCode)] = 1;  // pressed since the previous tick
  rig.form.TimerDrawLines_Timer();
  rig.Release(kKeys.BallOnKeyCode);
  int pots = 0;
  if (const char* failed = HoldTheMapAndAPotsPocketKey(rig, pots)) {
    bench.SkipWithError(failed);
    return;
  }
  if (rig.potMap.Latest()->request.onBalls != core::BallsOn(rig.state.table, core::BallOn::ARed)) {
    bench.SkipWithError("the map is not the reds'");
    return;
  }

  bench.counters["stops"] = static_cast<double>(rig.potMap.Latest()->order.size());
  bench.counters["pockets_with_pots"] = pots;
  TimeTicks(bench, rig, [&] { rig.input.keys[static_cast<size_t>(kKeys.PotStepKeyCode)] = 1; });
}
BENCHMARK(BM_LiveAimTickFullTableWithTheAdvisor)->Unit(benchmark::kMicrosecond);

}  // namespace
