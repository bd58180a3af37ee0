/*
 * Runs the form on a fake desktop, network and event loop with in-memory settings, and checks what
 * it sends, draws and shows. A Rig starts the form; tests then inject datagrams, press keys and
 * advance the loop's clock, so that timer ticks fall on known milliseconds. Expected strokes are
 * compared with the desktop's record of drawing operations, and potting maps are computed when a
 * test runs the worker by hand. Injecting a datagram or reading what was sent needs a started
 * form, because both ask its socket for the local port.
 */
#include "shadow/frm_real_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/ball_on.h"
#include "core/pocket_aiming.h"
#include "core/pot_map_worker.h"
#include "core/rounding.h"
#include "core/virtual_keys.h"
#include "linkmsg/link_codec.h"
#include "linkmsg/link_key.h"
#include "linkmsg/tests/system_hmac.h"
#include "platform/fake/fake_desktop.h"
#include "settings/memory_ini_service.h"

namespace {

using platform::fake::DrawKind;
using platform::fake::DrawOp;
using shadow::FrmRealTime;
using shadow::StartResult;

// The two fills differ so that the single pixel read by ShownPicture tells which layout's picture
// the view holds.
constexpr uint32_t kGreyMin = 0x606060;  // fill of the 800-wide test picture
constexpr uint32_t kGreyMax = 0x707070;  // fill of the 1024-wide test picture
constexpr const char* kFolder = "C:\\Games\\Dovrel";
// This must be the path that InitShadow builds from the process folder set by Rig; with any other
// path the form would find no file and run on its defaults.
constexpr const char* kIniPath = "C:\\Games\\Dovrel\\Dovrel.ini";
constexpr int32_t kF1 = core::kVkF1;
constexpr int32_t kQ = core::kVkQ;
constexpr int32_t kTab = core::kVkTab;  // the potting map's key

core::PerLayout<core::Image> Pictures() {
  return {core::Image(800, 436, kGreyMin), core::Image(1024, 559, kGreyMax)};
}

/// One Dovrel on a fake desktop at `host`, with the main program's socket at port 3000.
struct Rig {
  // The host is both the fake desktop's address and the address to which FromVantelo injects. The
  // process folder is set here because InitShadow derives the settings path from it during
  // Form_Load.
  explicit Rig(std::string host = "127.0.0.1") : hostIp(host), desk(loop, net, host) {
    desk.SetProcessFolder(kFolder);
  }

  // An empty text puts no file, so the form runs on its defaults. The result is returned
  // unchecked, so that tests of failed starts can go on to look at the message box and the quit
  // code. RunPending handles whatever start-up has queued before the test goes on.
  StartResult Start(const std::string& iniText = "") {
    if (!iniText.empty()) ini.PutFile(kIniPath, iniText);
    form = std::make_unique<FrmRealTime>(desk.ports(), ini, linkmsg::testing::SystemHmac(), Pictures(), &potMap);
    const StartResult r = form->Form_Load();
    loop.RunPending();
    return r;
  }

  /// A datagram from the main program's socket on this machine (by default).
  void FromVantelo(const std::string& text, const std::string& sender = "127.0.0.1", int32_t senderPort = 3000) {
    // The target port is read from the socket, so tests that configure another LocalPort need no
    // change here. RunPending delivers the datagram before returning, without a timer period
    // having to pass, so the form's state can be checked at once.
    net.Inject(sender, senderPort, hostIp, form->Socket()->LocalPort(), text);
    loop.RunPending();
  }

  /// Texts Dovrel has sent so far.
  std::vector<std::string> Sent() const {
    std::vector<std::string> out;
    for (const auto& d : net.Sent()) {
      // The network's record also holds the datagrams that tests inject, so the source port picks
      // out Dovrel's own. An injected sender port equal to Dovrel's local port would be counted as
      // a message from Dovrel.
      if (d.fromPort == form->Socket()->LocalPort()) out.push_back(d.text);
    }
    return out;
  }
  size_t CountSent(const std::string& text) const {
    const auto all = Sent();
    return static_cast<size_t>(std::count(all.begin(), all.end(), text));
  }

  platform::Rect Outer() const { return *const_cast<platform::fake::FakeDesktop&>(desk).OuterRect(form->Window()); }
  uint32_t ShownPicture() const { return desk.Find(form->PicDesk())->pixels.At(0, 0); }

  /// Drawing operations of kinds other than Clear since the last ClearDrawOps.
  size_t Strokes() const {
    // Each repaint and each reset starts with or consists of a Clear, so Clear operations say
    // nothing about balls or lines. Zero strokes means that nothing was painted over the plain
    // table.
    return static_cast<size_t>(std::count_if(desk.DrawOps().begin(), desk.DrawOps().end(),
                                             [](const DrawOp& op) { return op.kind != DrawKind::Clear; }));
  }

  // The order of these members matters. The network is built on the loop and the desktop on both,
  // so they follow it. The form comes last and is destroyed first, while the ports, the settings
  // and the worker that it refers to still exist; its destructor disables timers and destroys the
  // window.
  std::string hostIp;
  platform::fake::EventLoop loop;
  platform::fake::FakeNetwork net{loop};
  platform::fake::FakeDesktop desk;
  settings::MemoryIniService ini;
  /// The potting map's worker computes only when a test calls RunPending.
  core::PotMapWorker potMap{core::PotMapWorker::Threading::Manual};
  std::unique_ptr<FrmRealTime> form;
};

class FrmRealTimeTest : public ::testing::Test {
 protected:
  // Every test gets a fresh rig at 127.0.0.1. Tests that need another host address, or one rig per
  // table row, are plain TESTs that build their own.
  Rig rig;
};

DrawOp Circle(platform::WindowHandle view, int32_t cx, int32_t cy, int32_t r, int32_t width,
              int32_t colour) {
  // Mirrors the arc that DrawTableCircle promises: start and end are both the box's top-left
  // corner, which gives a full circle, and right and bottom are exclusive, hence the + 1.
  // Circle(v, 200, 218, 5, 10, ...) has the box (195, 213) to (206, 224).
  return DrawOp{DrawKind::Arc, view, cx - r, cy - r, cx - r, cy - r, {cx - r, cy - r, cx + r + 1, cy + r + 1},
                width, colour};
}
DrawOp Line(platform::WindowHandle view, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
            int32_t width, int32_t colour) {
  // The end points are whole pixels, so a caller writes them as they stand after rounding. The
  // empty braces are the arc's box, which a line does not have.
  return DrawOp{DrawKind::Line, view, x1, y1, x2, y2, {}, width, colour};
}

// ------------------------------------------------------------------ start-up

TEST_F(FrmRealTimeTest, StartsIdleOnDefaultsWithoutASettingsFile) {
  ASSERT_EQ(rig.Start(), StartResult::Running);
  const FrmRealTime& f = *rig.form;
  EXPECT_TRUE(rig.net.IsBound("127.0.0.1", 3001));
  EXPECT_EQ(f.Socket()->RemoteHost(), "127.0.0.1");
  EXPECT_EQ(f.Socket()->RemotePort(), 3000);
  EXPECT_FALSE(f.Layout().IsLargeLayout);
  EXPECT_EQ(f.Layout().BallDiameter, settings::kStartingDiameter800);
  // The outer size is the view plus the frame: 800 + 6 = 806 wide and 436 + 25 = 461 high.
  EXPECT_EQ(rig.Outer(), (platform::Rect{shadow::kStartLeft, shadow::kStartTop,
                                         shadow::kStartLeft + 806, shadow::kStartTop + 461}));
  EXPECT_EQ(rig.ShownPicture(), kGreyMin);
  EXPECT_EQ(rig.desk.Text(f.Window()), "Dovrel");
  EXPECT_TRUE(rig.desk.Find(f.Window())->topmost);
  EXPECT_TRUE(rig.desk.IsWindowVisible(f.Window()));
  EXPECT_EQ(rig.desk.TaskListVisible(), false);
  // Of the form's three timers, only the hotkey timer runs from Form_Load, since a capture can be
  // asked for before any balls are known. The other two start in ApplyBallList.
  EXPECT_TRUE(f.HotkeyTimerEnabled());
  EXPECT_FALSE(f.DrawingEnabled());
  EXPECT_FALSE(f.ExitTimerEnabled());
  EXPECT_EQ(f.Settings().HotKeyCode, kF1);
  EXPECT_TRUE(rig.desk.MessageBoxes().empty());
  EXPECT_FALSE(rig.desk.QuitCode().has_value());
}

TEST_F(FrmRealTimeTest, ReadsItsOwnSettingsFile) {
  ASSERT_EQ(rig.Start("[DOVREL]\nRemoteIP=127.0.0.1\nRemotePort=4000\nLocalPort=4001\n"
                      "[SETTINGS]\nHotKeyCode=113\nHotHoleCodeQ=49\n"
                      "[DEBUG]\nDiameter_Min=20\nDiameter_Max=26\nFullPower=3000\n"),
            StartResult::Running);
  const FrmRealTime& f = *rig.form;
  EXPECT_TRUE(rig.net.IsBound("127.0.0.1", 4001));
  EXPECT_EQ(f.Socket()->RemotePort(), 4000);
  EXPECT_EQ(f.Settings().HotKeyCode, 113);
  EXPECT_EQ(f.Settings().HotHoleCodeQ, 49);
  EXPECT_EQ(f.Settings().FullPower, 3000.0f);
  // The layout chosen before the file was read keeps the starting diameter until a list arrives.
  EXPECT_EQ(f.Layout().BallDiameter, settings::kStartingDiameter800);
  // The configured RemotePort makes 4000 the port known as Vantelo's. From port 3000, the default
  // of FromVantelo, this list would be dropped as that of another program on this machine.
  rig.FromVantelo("[VLN][-1][300,280]", "127.0.0.1", 4000);
  // The list's tag picks the layout, and SelectLayout reads the matching diameter setting each
  // time: "[VLN]" takes Diameter_Min, "[VLM]" below takes Diameter_Max.
  EXPECT_EQ(f.Layout().BallDiameter, 20.0);
  rig.FromVantelo("[VLM][-1][300,280]", "127.0.0.1", 4000);
  EXPECT_EQ(f.Layout().BallDiameter, 26.0);
}

TEST(FrmRealTimeStartUp, AMachineNameInRemoteIpIsResolvedSoTheFirstRequestGoesOut) {
  Rig rig("192.168.1.20");
  rig.net.SetHostName("vantelo-pc", "192.168.1.30");
  ASSERT_EQ(rig.Start("[DOVREL]\nRemoteIP=vantelo-pc\n"), StartResult::Running);
  // The socket reports the name as configured, while the datagram sent below goes to the address
  // behind it, 192.168.1.30.
  EXPECT_EQ(rig.form->Socket()->RemoteHost(), "vantelo-pc");
  EXPECT_TRUE(rig.desk.MessageBoxes().empty());
  rig.desk.Click(rig.form->PicDesk());
  rig.loop.RunPending();
  // The network's whole record can be counted here because this test injects nothing; the one
  // entry is Dovrel's.
  ASSERT_EQ(rig.net.Sent().size(), 1u);
  EXPECT_EQ(rig.net.Sent()[0].text, "[VTL]");
  EXPECT_EQ(rig.net.Sent()[0].toHost, "192.168.1.30");
  EXPECT_EQ(rig.net.Sent()[0].toPort, 3000);
}

TEST(FrmRealTimeStartUp, FailureShowsItsCauseAndEnds) {
  struct Case {
    const char* name;
    std::string ini;
    bool portTaken;
    const char* wantInText;
  };
  std::string large = "[DOVREL]\nLocalPort=4001\n";
  // The settings are valid and the padding is blank lines, one byte past the limit, so the size
  // alone can make the start fail.
  large.resize(settings::kMaxIniFileBytes + 1, '\n');
  // Each row stops InitShadow at one of its checks, and the text looked for names the cause. A
  // port text must be a number as a whole, so "30o1" is refused and not read as 30; 70000 lies
  // above 65535, the highest UDP port. The address "10.0.0" has three parts, so it is no dotted
  // IPv4 address, and no machine of that name is known.
  const Case cases[] = {
      {"settings file beyond the limit", large, false, "Dovrel.ini is larger than 64 KB"},
      {"remote port not a number", "[DOVREL]\nRemotePort=abc\n", false, "RemotePort"},
      {"local port not a number", "[DOVREL]\nLocalPort=30o1\n", false, "LocalPort"},
      {"local port out of range", "[DOVREL]\nLocalPort=70000\n", false, "LocalPort"},
      {"local port taken", "", true, "UDP port 3001"},
      {"remote machine not found", "[DOVREL]\nRemoteIP=no-such-host.invalid\n", false,
       "RemoteIP in Dovrel.ini is neither an IPv4 address nor the name of a machine that can be found: "
       "\"no-such-host.invalid\""},
      {"remote address broken", "[DOVREL]\nRemoteIP=10.0.0\n", false, "RemoteIP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    // The holder lives until the end of the row, so the port is still taken when the form tries to
    // bind. In the other rows it stays unbound and has no effect.
    auto holder = rig.net.CreateSocket("127.0.0.1");
    if (c.portTaken) {
      holder->SetLocalPort(3001);
      ASSERT_TRUE(holder->Bind());
    }
    EXPECT_EQ(rig.Start(c.ini), StartResult::Failed);
    ASSERT_EQ(rig.desk.MessageBoxes().size(), 1u);
    EXPECT_NE(rig.desk.MessageBoxes()[0].text.find(c.wantInText), std::string::npos)
        << rig.desk.MessageBoxes()[0].text;
    EXPECT_EQ(rig.desk.MessageBoxes()[0].icon, platform::MessageBoxIcon::Error);
    EXPECT_EQ(rig.desk.QuitCode(), 1);
    // The window exists even after a failed start, because Form_Load creates it before InitShadow
    // runs. It is shown only after InitShadow succeeds, and the hotkey timer is enabled after
    // that.
    EXPECT_FALSE(rig.desk.IsWindowVisible(rig.form->Window()));
    EXPECT_FALSE(rig.form->HotkeyTimerEnabled());
    // In the row with the taken port, 3001 is bound by the holder, so the check would say nothing
    // about Dovrel.
    if (!c.portTaken) {
      EXPECT_FALSE(rig.net.IsBound("127.0.0.1", 3001));
    }
  }
}

TEST_F(FrmRealTimeTest, SecondInstanceEndsSilentlyBeforeTouchingAnything) {
  ASSERT_EQ(rig.Start(), StartResult::Running);
  const size_t windows = rig.desk.OwnWindows().size();
  // The second form shares the first one's desktop, where the first window already carries the
  // caption "Dovrel" that the check for a previous instance looks for. It gets no worker from
  // outside, so it makes its own.
  FrmRealTime second(rig.desk.ports(), rig.ini, linkmsg::testing::SystemHmac(), Pictures());
  EXPECT_EQ(second.Form_Load(), StartResult::PreviousInstance);
  EXPECT_EQ(rig.desk.QuitCode(), 0);
  EXPECT_TRUE(rig.desk.MessageBoxes().empty());
  // Form_Load returns before CreateWindowAndControls, so there is neither a socket nor a new
  // window; the window count below stays as it was.
  EXPECT_EQ(second.Socket(), nullptr);
  EXPECT_EQ(rig.desk.OwnWindows().size(), windows);
  EXPECT_FALSE(second.HotkeyTimerEnabled());
}

// ------------------------------------------------------------------ state

TEST_F(FrmRealTimeTest, BallListRebuildsTheTable) {
  ASSERT_EQ(rig.Start(), StartResult::Running);
  // After the tag comes the highest object ball index, so 1 announces two balls and -1 none. The
  // cue ball's x and y follow, then x, y and colour for each object ball.
  rig.FromVantelo("[VLN][1][400,218][512,200,255][600,250,0]");
  const core::BallTable& t = rig.form->Table();
  EXPECT_EQ(t.HighestIndex, 1);
  EXPECT_TRUE(t.Cue.OnTable);
  EXPECT_EQ(t.Cue.Number, -1);
  EXPECT_EQ(t.Cue.Colour, core::kWhite);
  // The segment's start and end both lie on the ball itself: a ball taken from a list has not
  // moved in any prediction yet.
  EXPECT_EQ((std::array{t.Cue.X, t.Cue.Y, t.Cue.SegStartX, t.Cue.SegStartY, t.Cue.SegEndX, t.Cue.SegEndY}),
            (std::array{400.f, 218.f, 400.f, 218.f, 400.f, 218.f}));
  const core::BallRecord& b1 = t.Balls[1];
  EXPECT_EQ(b1.Number, 1);
  EXPECT_TRUE(b1.OnTable);
  EXPECT_EQ(b1.Colour, 0);
  EXPECT_EQ((std::array{b1.X, b1.Y, b1.SegStartX, b1.SegStartY, b1.SegEndX, b1.SegEndY}),
            (std::array{600.f, 250.f, 600.f, 250.f, 600.f, 250.f}));
  EXPECT_EQ(t.Balls[0].Colour, 255);
  EXPECT_TRUE(rig.form->DrawingEnabled());
  EXPECT_TRUE(rig.form->ExitTimerEnabled());

  rig.FromVantelo("[VLN][-1][300,280]");  // the cue ball alone
  EXPECT_EQ(rig.form->Table().HighestIndex, -1);
  EXPECT_EQ(rig.form->Table().Cue.X, 300.f);
  EXPECT_TRUE(rig.form->DrawingEnabled());
}

TEST_F(FrmRealTimeTest, PositionBeforeAnyListIsKeptAndNothingIsDrawn) {
  ASSERT_EQ(rig.Start(), StartResult::Running);
  rig.desk.ClearDrawOps();
  rig.FromVantelo("[POS][200,150]");
  // One second would hold 20 drawing ticks, but the drawing timer stays off until a ball list
  // arrives. The position is stored all the same, so the first tick after a list could aim at it.
  rig.loop.RunFor(1000);
  EXPECT_EQ(rig.form->Aim().CursorPos, (core::IntPoint{200, 150}));
  EXPECT_EQ(rig.Strokes(), 0u);
  EXPECT_FALSE(rig.form->DrawingEnabled());
}

TEST_F(FrmRealTimeTest, TableClearsOnThe161stExitTickWhilePositionsKeepComing) {
  ASSERT_EQ(rig.Start(), StartResult::Running);
  const int64_t t0 = rig.loop.Now();
  rig.FromVantelo("[VLN][0][200,200][300,200,255]");
  // A position arrives every 10 ms, with x running through 300 to 349, to show that only ball
  // lists restart the exit count. Without that rule a steady stream of positions would keep the
  // old table up for good.
  for (int i = 0; rig.loop.Now() < t0 + 80'490; ++i) {
    rig.FromVantelo(linkmsg::BuildPosition(300 + i % 50, 220));
    rig.loop.RunFor(10);
  }
  rig.loop.RunUntil(t0 + 80'499);
  EXPECT_TRUE(rig.form->DrawingEnabled());
  // Ticks come every 500 ms, so the 160th falls at 80,000 ms. TimerExit_Timer clears when the
  // count is greater than 160, which first happens on the 161st tick, at 161 x 500 = 80,500 ms.
  EXPECT_EQ(rig.form->ExitTicks(), 160);
  EXPECT_EQ(rig.form->Table().HighestIndex, 0);

  rig.loop.RunUntil(t0 + 80'500);
  EXPECT_FALSE(rig.form->DrawingEnabled());
  EXPECT_FALSE(rig.form->ExitTimerEnabled());
  EXPECT_EQ(rig.form->ExitTicks(), 0);
  EXPECT_EQ(rig.form->Table().HighestIndex, -1);
  EXPECT_FALSE(rig.form->Table().Cue.OnTable);
  // The reset stops the drawing timer before it clears the picture, so no later tick paints the
  // old balls again and the Clear is the last operation.
  EXPECT_EQ(rig.desk.DrawOps().back().kind, DrawKind::Clear);
}

TEST_F(FrmRealTimeTest, EndClearsAtOnceAndTheExitTimerResetsOnceMoreAt80AndAHalfSeconds) {
  ASSERT_EQ(rig.Start(), StartResult::Running);
  const int64_t t0 = rig.loop.Now();
  rig.FromVantelo("[VLN][0][200,200][300,200,255]");
  rig.FromVantelo("[POS][300,200]");
  rig.loop.RunUntil(t0 + 10'000);
  rig.desk.ClearDrawOps();
  rig.FromVantelo("[END]");
  EXPECT_FALSE(rig.form->DrawingEnabled());
  EXPECT_EQ(rig.form->Table().HighestIndex, -1);
  EXPECT_EQ(rig.form->Aim().CursorPos, (core::IntPoint{300, 200}));  // kept
  // ResetAll leaves TimerExit running, so the count still goes back to the list at t0 and not to
  // this "[END]".
  EXPECT_TRUE(rig.form->ExitTimerEnabled());
  ASSERT_EQ(rig.desk.DrawOps().size(), 1u);
  EXPECT_EQ(rig.desk.DrawOps()[0].kind, DrawKind::Clear);

  rig.loop.RunUntil(t0 + 80'499);
  EXPECT_EQ(rig.desk.DrawOps().size(), 1u);  // idle: nothing drawn in between
  EXPECT_EQ(rig.form->ExitTicks(), 160);
  // The 161st tick runs ResetAll on a table that is already empty, which adds a second Clear and
  // nothing else. The timer then switches itself off, so ten more seconds bring no further
  // operation.
  rig.loop.RunUntil(t0 + 80'500);
  EXPECT_EQ(rig.desk.DrawOps().size(), 2u);
  EXPECT_EQ(rig.desk.DrawOps()[1].kind, DrawKind::Clear);
  EXPECT_FALSE(rig.form->ExitTimerEnabled());
  rig.loop.RunFor(10'000);
  EXPECT_EQ(rig.desk.DrawOps().size(), 2u);
}

TEST_F(FrmRealTimeTest, EveryBallListRestartsTheExitCount) {
  ASSERT_EQ(rig.Start(), StartResult::Running);
  const int64_t t0 = rig.loop.Now();
  rig.FromVantelo("[VLN][-1][200,200]");
  // The second list arrives halfway between the ticks at 40,000 and 40,500 ms. Restarting the
  // timer puts the next tick at 40,750 and the 161st at 120,750. If only the count were set to
  // zero, the old rhythm would clear the table at 120,500, which is 250 ms early, and the check
  // just before the limit would fail.
  rig.loop.RunUntil(t0 + 40'250);  // between two exit ticks
  rig.FromVantelo("[VLN][-1][210,200]");
  rig.loop.RunUntil(t0 + 40'250 + 80'499);
  EXPECT_TRUE(rig.form->DrawingEnabled());
  rig.loop.RunUntil(t0 + 40'250 + 80'500);
  EXPECT_FALSE(rig.form->DrawingEnabled());
}

// ------------------------------------------------------------------ layout

TEST_F(FrmRealTimeTest, BallListTagSelectsLayoutPictureAndWindowSize) {
  ASSERT_EQ(rig.Start("[DEBUG]\nDiameter_Min=21\nDiameter_Max=27\n"), StartResult::Running);
  // The window is moved away from its start position so that the steps can tell a resize in place
  // from a jump back to (40, 40).
  rig.desk.MoveWindowTo(rig.form->Window(), 120, 80);
  struct Step {
    const char* list;
    bool large;
    int32_t width, height;
    uint32_t picture;
    double diameter;
  };
  // Sizes are the table picture plus the frame: 1024 + 6 by 559 + 25, and 800 + 6 by 436 + 25. The
  // repeated "[VLM]" shows that choosing the active layout again leaves size, place and picture as
  // they are.
  const Step steps[] = {
      {"[VLM][-1][300,280]", true, 1030, 584, kGreyMax, 27},
      {"[VLM][-1][300,280]", true, 1030, 584, kGreyMax, 27},
      {"[VLN][-1][300,280]", false, 806, 461, kGreyMin, 21},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.list);
    rig.FromVantelo(s.list);
    EXPECT_EQ(rig.form->Layout().IsLargeLayout, s.large);
    EXPECT_EQ(rig.form->Layout().BallDiameter, s.diameter);
    EXPECT_EQ(rig.Outer(), (platform::Rect{120, 80, 120 + s.width, 80 + s.height}));
    EXPECT_EQ(rig.ShownPicture(), s.picture);
  }
}

TEST_F(FrmRealTimeTest, DoubleClickSendsOneCaptureRequestThenSwitchesLayout) {
  ASSERT_EQ(rig.Start(), StartResult::Running);
  rig.desk.ClearDrawOps();
  // The double click reaches the form as a click followed by a double click. The click sends the
  // capture request and the double click switches the layout, so one gesture does both.
  rig.desk.DoubleClick(rig.form->PicDesk());
  rig.loop.RunPending();
  EXPECT_EQ(rig.Sent(), std::vector<std::string>{"[VTL]"});
  EXPECT_TRUE(rig.form->Layout().IsLargeLayout);
  EXPECT_EQ(rig.Outer().Width(), 1030);
  EXPECT_EQ(rig.Outer().Height(), 584);
  EXPECT_EQ(rig.ShownPicture(), kGreyMax);
  // Ten drawing periods pass, but switching the layout does not start the drawing timer.
  rig.loop.RunFor(500);
  EXPECT_EQ(rig.Strokes(), 0u);  // no list yet: nothing drawn on the picture

  rig.desk.DoubleClick(rig.form->PicDesk());
  rig.loop.RunPending();
  EXPECT_FALSE(rig.form->Layout().IsLargeLayout);
  EXPECT_EQ(rig.Outer().Width(), 806);
  EXPECT_EQ(rig.CountSent("[VTL]"), 2u);
}

// ------------------------------------------------------------------ drawing

class DrawingTick : public FrmRealTimeTest {
 protected:
  // Cue ball, a red ball straight ahead and a green one behind it: the cue ball strikes the
  // red, which strikes the green.
  static constexpr const char* kList = "[VLN][1][200,218][300,218,255][400,218,65280]";

  // The aim lies on the red ball's centre, so the prediction runs straight along y = 218. The
  // record is cleared last; no drawing tick has run by then, so its first entry comes from the
  // first tick.
  void SetUp() override {
    ASSERT_EQ(rig.Start("[DEBUG]\nDiameter_Min=22\nFullPower=2000\n"), StartResult::Running);
    rig.FromVantelo(kList);
    rig.FromVantelo("[POS][300,218]");
    rig.desk.ClearDrawOps();
  }
};

TEST_F(DrawingTick, FirstTickDrawsInOrderWithTheSharedPrediction) {
  rig.loop.RunFor(shadow::kDrawIntervalMs);
  const platform::WindowHandle v = rig.form->PicDesk();
  // A disc is an arc whose pen is as wide as the ball's radius: radius 5 with pen 10 covers
  // everything from the centre out to 10. The aim ring has that ball radius plus one, 11. A ball
  // stops one diameter short of the next one's centre, the cue ball at 300 - 22 = 278 and the red
  // at 400 - 22 = 378.
  const std::vector<DrawOp> want = {
      DrawOp{DrawKind::Clear, v, 0, 0, 0, 0, {}, 0, 0},
      Circle(v, 200, 218, 5, 10, core::kWhite),       // cue ball
      Circle(v, 300, 218, 11, 1, core::kWhite),       // aim point ring
      Line(v, 297, 218, 303, 218, 1, core::kWhite),   // aim point cross
      Line(v, 300, 215, 300, 221, 1, core::kWhite),
      Circle(v, 300, 218, 22, 1, 255),                // red: nothing struck yet, ring of D
      Circle(v, 300, 218, 5, 10, 255),
      Circle(v, 400, 218, 22, 1, 65280),              // green
      Circle(v, 400, 218, 5, 10, 65280),
      // The prediction at full power 2000 with D = 22: the cue ball runs to the red and stops at
      // the contact distance, the red to the green, the green off both cushions (inner 33 and
      // 766), losing speed at each, until its travel is spent; where the red and the cue ball
      // stop, a line of no length.
      Line(v, 200, 218, 278, 218, 3, core::kWhite),
      Line(v, 300, 218, 378, 218, 3, 255),
      Line(v, 400, 218, 766, 218, 3, 65280),
      Line(v, 766, 218, 33, 218, 3, 65280),
      Line(v, 33, 218, 319, 218, 3, 65280),
      Line(v, 378, 218, 378, 218, 3, 255),
      Line(v, 278, 218, 278, 218, 3, core::kWhite),
  };
  EXPECT_EQ(rig.desk.DrawOps(), want);
  // One flush per tick, at its very end, after all strokes have been made.
  EXPECT_EQ(rig.desk.FlushCount(), 1);
}

TEST_F(DrawingTick, NextTickRingsTheBallsStruckByThePreviousPrediction) {
  rig.loop.RunFor(shadow::kDrawIntervalMs);
  // Index 0 is the red. The tick draws the balls before it simulates the shot, so the result of
  // this prediction reaches the rings one tick later.
  ASSERT_EQ(rig.form->Shot().CueHits[0], 0);
  ASSERT_TRUE(rig.form->Table().Balls[1].Struck);
  rig.desk.ClearDrawOps();
  rig.loop.RunFor(shadow::kDrawIntervalMs);
  const platform::WindowHandle v = rig.form->PicDesk();
  const auto& ops = rig.desk.DrawOps();
  // The order within a tick fixes these places: 0 is the Clear, 1 the cue ball, 2 to 4 the aim
  // ring and its cross, then two operations for each object ball, ring first.
  ASSERT_GE(ops.size(), 9u);
  EXPECT_EQ(ops[5], Circle(v, 300, 218, 11, 1, core::kWhite));   // the first object ball
  EXPECT_EQ(ops[6], Circle(v, 300, 218, 5, 10, 255));
  EXPECT_EQ(ops[7], Circle(v, 400, 218, 11, 1, core::kYellow));  // struck by the red
  EXPECT_EQ(ops[8], Circle(v, 400, 218, 5, 10, 65280));
}

TEST_F(FrmRealTimeTest, CueBallDiscFollowsTheLayoutRadius) {
  struct Case {
    const char* list;
    DrawOp (*want)(platform::WindowHandle);
  };
  // The disc's radius is half the ball radius, rounded half to even. The small layout has 10 / 2 =
  // 5; the large one has 13 / 2 = 6.5, which becomes 6 and not 7, while the pen keeps the full 13.
  const Case cases[] = {
      {"[VLN][-1][300,280]", [](platform::WindowHandle v) { return Circle(v, 300, 280, 5, 10, core::kWhite); }},
      {"[VLM][-1][300,280]", [](platform::WindowHandle v) { return Circle(v, 300, 280, 6, 13, core::kWhite); }},
  };
  ASSERT_EQ(rig.Start(), StartResult::Running);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    rig.FromVantelo(c.list);
    rig.desk.ClearDrawOps();
    rig.loop.RunFor(shadow::kDrawIntervalMs);
    ASSERT_GE(rig.desk.DrawOps().size(), 2u);
    // Operation 0 is the Clear that opens each tick, and the cue ball follows it.
    EXPECT_EQ(rig.desk.DrawOps()[1], c.want(rig.form->PicDesk()));
  }
}

TEST_F(DrawingTick, PensStayBoundedAndAllAreReturnedWhenTheWindowCloses) {
  // A held pocket key adds the pocket marker, so its strokes take part in the pen count as well.
  rig.desk.PressKey(kQ);
  for (int i = 0; i < 40; ++i) {
    rig.loop.RunFor(shadow::kDrawIntervalMs);
    // At most two pens may exist: the one selected into the view and the one it replaced, which
    // the next stroke deletes.
    ASSERT_LE(rig.desk.LivePenCount(), 2);
  }
  // This makes the bound above meaningful: more than ten pens were created per tick on average, so
  // pens that were not given back would have shown up quickly.
  EXPECT_GT(rig.desk.PensCreated(), 40 * 10);
  rig.FromVantelo("[END]");
  // ResetAll deletes the held pen but not the selected one, which stays with the view until the
  // next stroke replaces it or the window closes.
  EXPECT_EQ(rig.desk.LivePenCount(), 1);  // the one still selected into the view
  rig.FromVantelo(kList);
  rig.loop.RunFor(shadow::kDrawIntervalMs * 3);
  EXPECT_EQ(rig.desk.LivePenCount(), 2);

  const size_t sent = rig.Sent().size();
  // Closing stops the timers and then gives the pens back. The second that follows shows that no
  // tick comes along afterwards to create new ones.
  rig.desk.RequestClose(rig.form->Window());
  rig.loop.RunFor(1000);
  EXPECT_EQ(rig.desk.LivePenCount(), 0);
  EXPECT_EQ(rig.desk.QuitCode(), 0);
  EXPECT_EQ(rig.Sent().size(), sent);  // closing tells the main program nothing
  // The message with front() is evaluated only when the check fails, and then the list has an
  // entry.
  EXPECT_TRUE(rig.desk.DrawingFaults().empty()) << rig.desk.DrawingFaults().front();
}

// ------------------------------------------------------------------ aiming input

TEST_F(FrmRealTimeTest, PocketKeyLocksTheBestAimAndReportsIt) {
  // The red lies on the diagonal from the top-left corner pocket (33, 32) to the cue ball, so
  // aiming at its centre pots it; aiming straight up misses it; a thin cut leaves it far away.
  ASSERT_EQ(rig.Start("[DEBUG]\nDiameter_Min=22\n"), StartResult::Running);
  // Pocket (33, 32), red (133, 132) and cue ball (233, 232) are 100 pixels apart in both x and y,
  // so one straight line runs through all three.
  rig.FromVantelo("[VLN][0][233,232][133,132,255]");
  rig.loop.RunFor(shadow::kDrawIntervalMs);
  rig.desk.PressKey(kQ);

  struct Step {
    const char* name;
    const char* pos;
    std::vector<std::string> wantSent;
  };
  // The steps build on one another, since the best aim is kept while the key stays down. The last
  // one depends on it: its own aim at (165, 150) scores worse, so the report repeats the point
  // from the second step.
  const Step steps[] = {
      {"miss while searching: nothing to report", "[POS][233,100]", {}},
      {"potting aim becomes the best aim", "[POS][133,132]", {"[BSP][133,132]"}},
      {"a miss scores nothing and sends nothing", "[POS][233,100]", {}},
      {"a worse hit keeps and repeats the best aim", "[POS][165,150]", {"[BSP][133,132]"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    // Each step compares only what was sent after this mark. One drawing tick runs per step, so a
    // step can add at most one report.
    const size_t before = rig.Sent().size();
    rig.desk.ClearDrawOps();
    rig.FromVantelo(s.pos);
    rig.loop.RunFor(shadow::kDrawIntervalMs);
    const auto sent = rig.Sent();
    EXPECT_EQ(std::vector<std::string>(sent.begin() + static_cast<long>(before), sent.end()), s.wantSent);
    // The blue marker of the top-left pocket: radius 22 / 4 = 5.5 -> 6, pen 22 / 2 = 11.
    const auto& ops = rig.desk.DrawOps();
    EXPECT_NE(std::find(ops.begin(), ops.end(), Circle(rig.form->PicDesk(), 34, 32, 6, 11, core::kBlue)), ops.end());
  }
  // A lower score is better here, so the last aim's higher value confirms that the cut was scored
  // and rejected, not skipped.
  EXPECT_GT(rig.form->Aim().LastAimScore, rig.form->Aim().BestAimScore);  // the cut did score worse

  rig.desk.ReleaseKey(kQ);
  const size_t before = rig.Sent().size();
  // The aim returns to the point that pots the ball, so the silence over the next four ticks comes
  // from the released key and not from a poor aim.
  rig.FromVantelo("[POS][133,132]");
  rig.loop.RunFor(shadow::kDrawIntervalMs * 4);
  EXPECT_EQ(rig.Sent().size(), before);
  EXPECT_FALSE(rig.form->Aim().PocketSearchActive);
  EXPECT_EQ(rig.form->Aim().BestAimPoint, (core::IntPoint{0, 0}));
  EXPECT_TRUE(rig.desk.CursorMoves().empty());  // Dovrel's own cursor is left alone
}

// The map that Dovrel must draw for its balls at full power.
std::vector<DrawOp> MapOps(const FrmRealTime& form, float fullPower) {
  // Takes the place of the view's drawing code: it receives the map's strokes through the same
  // three interfaces and turns them into the operations that the fake desktop records, with pen 3
  // for lines, pen 1 for thin lines and coordinates rounded to pixels.
  struct Recorder : core::LinePrimitive, core::ThinLinePrimitive, core::CirclePrimitive {
    explicit Recorder(platform::WindowHandle v) : view(v) {}
    void Line(float x1, float y1, float x2, float y2, int32_t colour) override { Add(x1, y1, x2, y2, 3, colour); }
    void ThinLine(float x1, float y1, float x2, float y2, int32_t colour) override { Add(x1, y1, x2, y2, 1, colour); }
    void Circle(int16_t cx, int16_t cy, int16_t r, int16_t pen, int32_t colour) override {
      // The :: is needed because the members named Circle and Line hide the file's helper
      // functions of the same names.
      ops.push_back(::Circle(view, cx, cy, r, pen, colour));
    }
    void Add(float x1, float y1, float x2, float y2, int32_t width, int32_t colour) {
      ops.push_back(::Line(view, core::RoundPixel16(x1), core::RoundPixel16(y1), core::RoundPixel16(x2),
                           core::RoundPixel16(y2), width, colour));
    }
    platform::WindowHandle view;
    std::vector<DrawOp> ops;
  } recorder(form.PicDesk());
  // The request is built from the form's present table and layout, so this has to be called while
  // they are the ones under test. The power must match the form's FullPower, which is 4000 in the
  // tests that leave that setting out.
  const core::PotMapRequest request{form.TableId(), form.Layout(), form.Table(), fullPower,
                                    form.Settings().ReboundRate, form.Settings().AnglePower};
  core::DrawPotMap(form.Layout(), core::ComputePotMap(request, 1).shown, recorder, recorder, recorder);
  return recorder.ops;
}

bool EndsWith(const std::vector<DrawOp>& ops, const std::vector<DrawOp>& tail) {
  // The size is compared first, because stepping back from the end by more than the length would
  // leave the vector. An empty tail matches any list, so a map must be known to have strokes
  // before a match means anything.
  return ops.size() >= tail.size() && std::equal(tail.begin(), tail.end(), ops.end() - static_cast<long>(tail.size()));
}

TEST_F(FrmRealTimeTest, PotMapKeyDrawsTheLatestMapOfTheseBallsLast) {
  ASSERT_EQ(rig.Start("[DEBUG]\nDiameter_Min=22\n"), StartResult::Running);
  rig.FromVantelo("[VLN][0][233,232][133,132,255]");
  rig.FromVantelo("[POS][233,100]");
  rig.loop.RunFor(shadow::kDrawIntervalMs);
  // RunPending returns false when no request is waiting: a tick without the key asks for nothing.
  EXPECT_FALSE(rig.potMap.RunPending()) << "no key, no map asked for";

  rig.desk.PressKey(kTab);
  // The first tick with the key down files the request. RunPending then computes the map on the
  // test's own thread, and the tick after that is the first that can draw it.
  rig.loop.RunFor(shadow::kDrawIntervalMs);
  ASSERT_TRUE(rig.potMap.RunPending());
  const std::vector<DrawOp> map = MapOps(*rig.form, 4000);
  ASSERT_FALSE(map.empty());
  EXPECT_FALSE(EndsWith(rig.desk.DrawOps(), map)) << "not before it is done";
  rig.desk.ClearDrawOps();
  rig.loop.RunFor(shadow::kDrawIntervalMs);
  EXPECT_TRUE(EndsWith(rig.desk.DrawOps(), map)) << "over the prediction";

  // Another ball list: the map of the earlier one is never shown.
  rig.FromVantelo("[VLN][0][240,232][133,132,255]");
  rig.desk.ClearDrawOps();
  rig.loop.RunFor(shadow::kDrawIntervalMs);
  EXPECT_FALSE(EndsWith(rig.desk.DrawOps(), map));
  // This is how many operations a tick makes with no map on it. It serves as the baseline twice:
  // with the new map added, and at the end with the key released.
  const size_t withoutMap = rig.desk.DrawOps().size();
  ASSERT_TRUE(rig.potMap.RunPending());
  const std::vector<DrawOp> next = MapOps(*rig.form, 4000);
  rig.desk.ClearDrawOps();
  rig.loop.RunFor(shadow::kDrawIntervalMs);
  EXPECT_TRUE(EndsWith(rig.desk.DrawOps(), next));
  EXPECT_EQ(rig.desk.DrawOps().size(), withoutMap + next.size());

  // The other layout by a double click: the map of this one is never shown on it.
  rig.desk.DoubleClick(rig.form->PicDesk());
  rig.loop.RunPending();
  ASSERT_TRUE(rig.form->Layout().IsLargeLayout);
  rig.desk.ClearDrawOps();
  rig.loop.RunFor(shadow::kDrawIntervalMs);
  // The tick with the key held is compared with one where it is released. Equal counts mean that
  // the held key added no strokes while the large layout's map was still unfinished.
  const size_t whileComputing = rig.desk.DrawOps().size();
  rig.desk.ReleaseKey(kTab);
  rig.desk.ClearDrawOps();
  rig.loop.RunFor(shadow::kDrawIntervalMs);
  EXPECT_EQ(whileComputing, rig.desk.DrawOps().size()) << "no map while the new layout's is computed";
  rig.desk.PressKey(kTab);
  // No tick is needed between the key press and this call: the request that the earlier tick made
  // for the large layout is still waiting.
  ASSERT_TRUE(rig.potMap.RunPending());
  const std::vector<DrawOp> large = MapOps(*rig.form, 4000);
  rig.desk.ClearDrawOps();
  rig.loop.RunFor(shadow::kDrawIntervalMs);
  EXPECT_TRUE(EndsWith(rig.desk.DrawOps(), large));
  rig.desk.DoubleClick(rig.form->PicDesk());
  rig.loop.RunPending();

  rig.desk.ReleaseKey(kTab);
  rig.desk.ClearDrawOps();
  rig.loop.RunFor(shadow::kDrawIntervalMs);
  // Layout, balls and aim are those of the baseline again and the key is up, so the tick must make
  // the same number of operations.
  EXPECT_EQ(rig.desk.DrawOps().size(), withoutMap);
}

TEST_F(FrmRealTimeTest, PotMapKeyWithAPocketKeySendsThatPocketsShownPot) {
  // A soft full power, so that only the top-left pocket has a pot for the red.
  ASSERT_EQ(rig.Start("[DEBUG]\nDiameter_Min=22\nFullPower=300\n"), StartResult::Running);
  rig.FromVantelo("[VLN][0][233,232][133,132,255]");
  rig.FromVantelo("[POS][133,132]");  // the straight pot, which the search would report
  rig.desk.PressKey(kTab);
  rig.loop.RunFor(shadow::kDrawIntervalMs);
  ASSERT_TRUE(rig.potMap.RunPending());
  const core::PotMapRequest request{rig.form->TableId(), rig.form->Layout(), rig.form->Table(), 300,
                                    rig.form->Settings().ReboundRate, rig.form->Settings().AnglePower};
  // The same request is computed here directly, so the expected pot comes from the map and not
  // from what the form has sent.
  const core::FinishedPotMap done = core::ComputePotMap(request, 1);
  const std::optional<core::PotPath>& topLeft = done.shown[static_cast<size_t>(core::Pocket::TopLeft)];
  // Both levels are optional: a pocket may have no pot, and a pot may have no cursor point to
  // report.
  ASSERT_TRUE(topLeft.has_value() && topLeft->cursor.has_value());
  ASSERT_FALSE(done.shown[static_cast<size_t>(core::Pocket::BottomRight)].has_value());
  const std::string pot = "[BSP][" + std::to_string(topLeft->cursor->x) + "," + std::to_string(topLeft->cursor->y) + "]";
  ASSERT_NE(pot, "[BSP][133,132]") << "the shown pot must differ from the search's best aim to tell them apart";

  struct Case {
    const char* name;
    int32_t key;
    size_t want;  ///< the pot sent this often over three ticks
  };
  const Case cases[] = {{"top-left: its pot on every tick", kQ, 3}, {"bottom-right: no pot, nothing sent", 68, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = rig.Sent().size();
    rig.desk.PressKey(c.key);
    // The map key stays down throughout. The pot is sent again on each of the three ticks, unlike
    // a stepping key press, which sends its stop once.
    rig.loop.RunFor(shadow::kDrawIntervalMs * 3);
    rig.desk.ReleaseKey(c.key);
    const std::vector<std::string> sent = rig.Sent();
    EXPECT_EQ(sent.size() - before, c.want);
    EXPECT_EQ(static_cast<size_t>(std::count(sent.begin() + static_cast<long>(before), sent.end(), pot)), c.want);
  }
  // ReportBestAim is skipped while the map is shown, so the best aim keeps its initial value.
  EXPECT_EQ(rig.form->Aim().BestAimPoint, (core::IntPoint{0, 0})) << "the search for the best aim did not run";
}

// Dovrel's own ball-on key (F3) and stepping key (F2): the rule at the cue ball and a foul
// crossed out in the view; each press of the stepping key sends the next stop of the map's
// order, for the balls on, to the main program.
TEST_F(FrmRealTimeTest, AdvisorKeysRuleTheBallOnAndSendTheMapsStops) {
  ASSERT_EQ(rig.Start("[DEBUG]\nDiameter_Min=22\n"), StartResult::Running);
  rig.FromVantelo("[VLN][1][233,232][133,132,2762403][333,232,2795459]");  // a red and the yellow
  rig.FromVantelo("[POS][400,232]");                                      // straight at the yellow
  // The ball mask is what changes between the two halves of this test. Table and layout are read
  // when the lambda is called, so the request describes the form as it is then.
  const auto request = [&](core::BallMask on) {
    return core::PotMapRequest{rig.form->TableId(), rig.form->Layout(), rig.form->Table(), 4000,
                               rig.form->Settings().ReboundRate, rig.form->Settings().AnglePower, on};
  };
  const auto aimPoint = [](const core::StepTarget& stop) {
    return "[BSP][" + std::to_string(stop.cursor.x) + "," + std::to_string(stop.cursor.y) + "]";
  };
  const auto sentSince = [&](size_t before) {
    const std::vector<std::string> sent = rig.Sent();
    return std::vector<std::string>(sent.begin() + static_cast<long>(before), sent.end());
  };
  // A foul is marked with strokes of pen 3 in a colour of its own, so counting these finds the
  // cross and nothing of the balls or the prediction.
  const auto magenta = [&] {
    return std::count_if(rig.desk.DrawOps().begin(), rig.desk.DrawOps().end(),
                         [](const DrawOp& op) { return op.colour == core::kFoulColour && op.penWidth == 3; });
  };

  const core::FinishedPotMap any = core::ComputePotMap(request(core::kEveryBall), 1);
  ASSERT_GE(any.order.size(), 2u);
  size_t before = rig.Sent().size();
  // The key is tapped before any map exists. The press is remembered, the tick asks for the map,
  // and the stop is sent once the map is there.
  rig.desk.TapKey(core::kVkF2);
  rig.loop.RunFor(shadow::kDrawIntervalMs);
  EXPECT_TRUE(sentSince(before).empty()) << "the map is not done yet";
  ASSERT_TRUE(rig.potMap.RunPending());
  // Two ticks run after the map is done but one message is expected: a press is used up by the
  // stop it sends.
  rig.loop.RunFor(shadow::kDrawIntervalMs * 2);
  EXPECT_EQ(sentSince(before), std::vector<std::string>{aimPoint(any.order[0])}) << "once, when the map is there";
  rig.desk.TapKey(core::kVkF2);
  rig.loop.RunFor(shadow::kDrawIntervalMs);
  EXPECT_EQ(sentSince(before), (std::vector<std::string>{aimPoint(any.order[0]), aimPoint(any.order[1])}));
  rig.desk.ClearDrawOps();
  rig.loop.RunFor(shadow::kDrawIntervalMs);
  EXPECT_EQ(magenta(), 0) << "any ball: no foul";

  // A red on: the rule shows at the cue ball, the yellow struck first is crossed out, and the
  // stops are the reds' map's.
  rig.desk.TapKey(core::kVkF3);
  // The first tick after the tap takes in the new rule and its strokes are dropped. The counts
  // below cover one later tick that was drawn wholly under that rule.
  rig.desk.ClearDrawOps();
  rig.loop.RunFor(shadow::kDrawIntervalMs);
  rig.desk.ClearDrawOps();
  rig.loop.RunFor(shadow::kDrawIntervalMs);
  const core::BallMask reds = core::BallsOn(rig.form->Table(), core::BallOn::ARed);
  // Bit i of the mask stands for object ball i, so 0b01 holds ball 0, the red, and leaves out ball
  // 1, the yellow at which the shot is aimed.
  ASSERT_EQ(reds, 0b01u);
  EXPECT_EQ(magenta(), 2) << "a cross over the yellow";
  const int32_t red = core::ClassColour(core::BallClass::Red);
  EXPECT_EQ(std::count_if(rig.desk.DrawOps().begin(), rig.desk.DrawOps().end(),
                          [&](const DrawOp& op) { return op.colour == red && op.penWidth == 3; }),
            6)
      << "six red dots round the cue ball";
  const core::FinishedPotMap onRed = core::ComputePotMap(request(reds), 1);
  ASSERT_FALSE(onRed.order.empty());
  before = rig.Sent().size();
  // The rule is part of the request, so the map for every ball no longer fits and a new one has to
  // be computed. Stepping then begins at the first stop of the new order.
  rig.desk.TapKey(core::kVkF2);
  rig.loop.RunFor(shadow::kDrawIntervalMs);
  ASSERT_TRUE(rig.potMap.RunPending());
  EXPECT_EQ(rig.potMap.Latest()->request.onBalls, reds);
  rig.loop.RunFor(shadow::kDrawIntervalMs);
  EXPECT_EQ(sentSince(before), std::vector<std::string>{aimPoint(onRed.order[0])}) << "the reds' first stop";
  // Stops that are not escapes point into the shown pots by their index, and each of those pots
  // must be for a ball that is on.
  for (const core::StepTarget& stop : onRed.order) {
    if (!stop.escape) {
      EXPECT_TRUE(core::IsOn(reds, onRed.shown[static_cast<size_t>(stop.index)]->aim.objectBall));
    }
  }
}

TEST(FrmRealTimeInput, TriggerKeySendsOneCaptureRequestPerTick) {
  struct Case {
    const char* name;
    const char* ini;
    int32_t key;
    bool hold;  ///< held one second; otherwise tapped once
    size_t want;
  };
  // The trigger is polled every 200 ms. Held from 10 to 1010 ms, the key is seen by the ticks at
  // 200, 400, 600, 800 and 1000, which makes five requests.
  const Case cases[] = {
      {"held one second", "", kF1, true, 5},
      {"tapped between two ticks", "", kF1, false, 1},
      {"another key", "", kQ, true, 0},
      {"configured key", "[SETTINGS]\nHotKeyCode=113\n", 113, true, 5},
      {"key code 0 never reads as pressed", "[SETTINGS]\nHotKeyCode=0\n", 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    ASSERT_EQ(rig.Start(c.ini), StartResult::Running);
    // Pressing and releasing 10 ms after a tick keeps both moments clear of a tick, so the count
    // does not depend on which event the loop handles first.
    rig.loop.RunFor(10);  // off the tick boundary
    if (c.hold) {
      rig.desk.PressKey(c.key);
      rig.loop.RunFor(1000);
      rig.desk.ReleaseKey(c.key);
    } else {
      // The key is already up again when the next tick polls it. The request still goes out
      // because the key state also tells of a press since the previous poll, and it goes out once
      // because that poll uses it up.
      rig.desk.TapKey(c.key);
    }
    rig.loop.RunFor(1000);
    EXPECT_EQ(rig.CountSent("[VTL]"), c.want);
    // The total equals the number of capture requests, so the key has caused no other message.
    EXPECT_EQ(rig.Sent().size(), c.want);
  }
}

TEST_F(FrmRealTimeTest, ClickSendsExactlyOneCaptureRequestToTheCurrentAddress) {
  ASSERT_EQ(rig.Start(), StartResult::Running);
  rig.desk.Click(rig.form->PicDesk());
  // The second of waiting shows that a click is not repeated by a timer.
  rig.loop.RunFor(1000);
  ASSERT_EQ(rig.net.Sent().size(), 1u);
  EXPECT_EQ(rig.net.Sent()[0].text, "[VTL]");
  EXPECT_EQ(rig.net.Sent()[0].toPort, 3000);
  EXPECT_FALSE(rig.form->Layout().IsLargeLayout);
}

// ------------------------------------------------------------------ datagrams

TEST_F(FrmRealTimeTest, IgnoresDatagramsItDoesNotAccept) {
  ASSERT_EQ(rig.Start(), StartResult::Running);
  rig.FromVantelo("[VLN][0][200,200][300,200,255]");
  rig.FromVantelo("[POS][250,210]");
  // Three drawing ticks take 150 ms, short of the first exit tick at 500 ms. The loop below runs
  // only pending events, so neither the clock nor the exit count can move on its own.
  rig.loop.RunFor(shadow::kDrawIntervalMs * 3);
  const core::BallTable table = rig.form->Table();
  const int16_t ticks = rig.form->ExitTicks();
  const size_t sent = rig.net.Sent().size();

  // The texts fail in different ways: messages meant for the main program, a tag in lower case,
  // missing or broken numbers, ports outside 1 to 65535 and datagrams beyond the size limit. 40000
  // does not fit the 16-bit coordinate, whose highest value is 32767, and "[VLN][2]" announces
  // three object balls but brings one.
  const std::string texts[] = {
      "[BSP][10,20]", "[VTL]", "[pos][10,20]", "[POS]", "[POS][1x,2]", "[POS][40000,2]", "ab", "",
      "[VLN][2][300,280][1,2,3]", "[VLM][21][1,1]", "[VLN][-2][1,1]", "[IPP][127.0.0.1:0]",
      "[IPP][127.0.0.1:70000]", "[IPP][127.0.0.1]", "[IPP][no-such-host:3000]",
      std::string(platform::kMaxDatagramBytes + 1, '['),
      "[VLN][0][1,1][" + std::string(platform::kMaxDatagramBytes, '9') + ",1,1]",
  };
  for (const std::string& t : texts) {
    SCOPED_TRACE(t.substr(0, 40));
    rig.FromVantelo(t);
    EXPECT_EQ(rig.form->Aim().CursorPos, (core::IntPoint{250, 210}));
    EXPECT_EQ(rig.form->Table().HighestIndex, table.HighestIndex);
    EXPECT_EQ(rig.form->Table().Cue.X, table.Cue.X);
    EXPECT_FALSE(rig.form->Layout().IsLargeLayout);
    EXPECT_TRUE(rig.form->DrawingEnabled());
    EXPECT_EQ(rig.form->ExitTicks(), ticks);
    EXPECT_EQ(rig.form->Socket()->RemoteHost(), "127.0.0.1");
    EXPECT_EQ(rig.form->Socket()->RemotePort(), 3000);
  }
  // Only the arrivals were added to the network's record; Dovrel answered none of them.
  EXPECT_EQ(rig.Sent().size(), 0u);
  EXPECT_GT(rig.net.Sent().size(), sent);
}

TEST(FrmRealTimeAddress, AddressMessageCountsOnlyFromVanteloNamingItsOwnMachine) {
  // Two conditions decide each row. The sender must count as Vantelo: its machine must match
  // RemoteIP, and if that is this machine, its port must match too. Then the address in the
  // message must be the sender's own machine, given as a number. In the refused rows the expected
  // host and port are the configured ones.
  struct Case {
    const char* name;
    const char* remoteIp;  // Dovrel.ini's RemoteIP; RemotePort is 3000
    const char* ipp;
    const char* sender;
    int32_t senderPort;
    const char* wantHost;
    int32_t wantPort;
  };
  // Dovrel's machine is 192.168.1.20.
  const Case cases[] = {
      {"Vantelo on another machine", "192.168.1.30", "[IPP][192.168.1.30:3100]", "192.168.1.30", 3000,
       "192.168.1.30", 3100},
      {"Vantelo on another machine, its port changed on the way", "192.168.1.30", "[IPP][192.168.1.30:3000]",
       "192.168.1.30", 61000, "192.168.1.30", 3000},
      {"Vantelo on this machine naming its own address", "127.0.0.1", "[IPP][192.168.1.20:3100]", "127.0.0.1", 3000,
       "192.168.1.20", 3100},
      {"Vantelo on this machine naming loopback", "127.0.0.1", "[IPP][127.0.0.1:3100]", "192.168.1.20", 3000,
       "127.0.0.1", 3100},
      {"a stranger's port on this machine", "127.0.0.1", "[IPP][127.0.0.1:5555]", "127.0.0.1", 34497, "127.0.0.1",
       3000},
      {"a machine that is not Vantelo's", "127.0.0.1", "[IPP][192.168.1.30:3100]", "192.168.1.30", 3000,
       "127.0.0.1", 3000},
      {"Vantelo's machine names a third", "192.168.1.30", "[IPP][192.168.1.99:3100]", "192.168.1.30", 3000,
       "192.168.1.30", 3000},
      {"Vantelo's machine names this one", "192.168.1.30", "[IPP][127.0.0.1:3100]", "192.168.1.30", 3000,
       "192.168.1.30", 3000},
      {"a name, even one that resolves to the sender", "192.168.1.30", "[IPP][vantelo-pc:3100]", "192.168.1.30",
       3000, "192.168.1.30", 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig("192.168.1.20");
    rig.net.SetHostName("vantelo-pc", "192.168.1.30");
    ASSERT_EQ(rig.Start(std::string("[DOVREL]\nRemoteIP=") + c.remoteIp + "\n"), StartResult::Running);
    rig.FromVantelo(c.ipp, c.sender, c.senderPort);
    EXPECT_EQ(rig.form->Socket()->RemoteHost(), c.wantHost);
    EXPECT_EQ(rig.form->Socket()->RemotePort(), c.wantPort);
    EXPECT_EQ(rig.Sent().size(), 0u);
  }
}

// Balls, positions and ends count only from Vantelo: a stranger's list is never drawn, whether it
// comes from another port of this machine or from another machine.
TEST(FrmRealTimeAddress, OnlyVanteloMayShowBallsMoveTheAimOrEndIt) {
  struct Case {
    const char* name;
    const char* remoteIp;
    const char* sender;
    int32_t senderPort;
    bool taken;
  };
  const Case cases[] = {
      {"Vantelo over loopback", "127.0.0.1", "127.0.0.1", 3000, true},
      {"Vantelo from this machine's address", "127.0.0.1", "192.168.1.20", 3000, true},
      {"another program of this machine", "127.0.0.1", "127.0.0.1", 34497, false},
      {"another program from this machine's address", "127.0.0.1", "192.168.1.20", 3002, false},
      {"another machine, Vantelo local", "127.0.0.1", "192.168.1.30", 3000, false},
      {"Vantelo on another machine, any port", "192.168.1.30", "192.168.1.30", 61000, true},
      {"a third machine, Vantelo remote", "192.168.1.30", "192.168.1.31", 3000, false},
      {"a program of this machine, Vantelo remote", "192.168.1.30", "127.0.0.1", 3000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig("192.168.1.20");
    ASSERT_EQ(rig.Start(std::string("[DOVREL]\nRemoteIP=") + c.remoteIp + "\n"), StartResult::Running);
    rig.FromVantelo("[VLN][0][300,280][400,200,255]", c.sender, c.senderPort);
    EXPECT_EQ(rig.form->DrawingEnabled(), c.taken);
    EXPECT_EQ(rig.form->Table().HighestIndex, c.taken ? 0 : -1);
    rig.FromVantelo("[POS][410,220]", c.sender, c.senderPort);
    EXPECT_EQ(rig.form->Aim().CursorPos, (c.taken ? core::IntPoint{410, 220} : core::IntPoint{0, 0}));
    // Whether or not the row's sender was accepted, this list from the configured Vantelo turns
    // drawing on. Only then can the "[END]" that follows show a difference.
    rig.FromVantelo("[VLN][0][300,280][400,200,255]", c.remoteIp, 3000);  // the genuine one's list
    ASSERT_TRUE(rig.form->DrawingEnabled());
    rig.FromVantelo("[END]", c.sender, c.senderPort);
    // An accepted "[END]" stops the drawing, and a refused one leaves it running, so the
    // expectation is the reverse of the row's flag.
    EXPECT_EQ(rig.form->DrawingEnabled(), !c.taken);
  }
}

// The port known as Vantelo's follows an "[IPP]" from Vantelo's port; the old port is then a
// stranger's like any other.
TEST(FrmRealTimeAddress, VantelosPortFollowsItsAddressMessage) {
  Rig rig("192.168.1.20");
  ASSERT_EQ(rig.Start(), StartResult::Running);
  EXPECT_EQ(rig.form->VanteloPort(), 3000);
  // The same text is sent twice and only the sender's port differs. A new port has to be announced
  // from the port already known; otherwise another program on this machine could name itself as
  // Vantelo.
  rig.FromVantelo("[IPP][127.0.0.1:3100]", "127.0.0.1", 3100);
  EXPECT_EQ(rig.form->VanteloPort(), 3000) << "announced from a port that is not Vantelo's";
  rig.FromVantelo("[IPP][127.0.0.1:3100]", "127.0.0.1", 3000);
  EXPECT_EQ(rig.form->VanteloPort(), 3100);
  rig.FromVantelo("[VLN][-1][300,280]", "127.0.0.1", 3000);
  EXPECT_FALSE(rig.form->DrawingEnabled());
  rig.FromVantelo("[VLN][-1][300,280]", "127.0.0.1", 3100);
  EXPECT_TRUE(rig.form->DrawingEnabled());
}

TEST_F(FrmRealTimeTest, RepliesFollowTheLatestAcceptedAddress) {
  ASSERT_EQ(rig.Start(), StartResult::Running);
  // This comes from port 3000, still Vantelo's at that moment, and moves the destination of
  // replies to 3100. Dovrel's own port 3001 is not affected.
  rig.FromVantelo("[IPP][127.0.0.1:3100]");
  rig.FromVantelo("[END]");  // neither an end nor a position changes the address
  rig.FromVantelo("[POS][1,1]");
  rig.desk.Click(rig.form->PicDesk());
  rig.loop.RunPending();
  ASSERT_FALSE(rig.net.Sent().empty());
  EXPECT_EQ(rig.net.Sent().back().text, "[VTL]");
  EXPECT_EQ(rig.net.Sent().back().toPort, 3100);
  EXPECT_TRUE(rig.net.IsBound("127.0.0.1", 3001));  // the binding stays
}

// ------------------------------------------------------------------ the link key

constexpr const char* kKey = "correct horse battery";

/// Vantelo's end of the key, sealing at the fake desktop's clock (plus `aheadUs`).
struct VanteloKey {
  explicit VanteloKey(const std::string& key = kKey) { end.SetKey(key); }
  std::string Seal(Rig& rig, const std::string& text, int64_t aheadUs = 0) {
    // The time comes from the rig's clock, the one by which the form judges the message, so
    // without an offset the two agree. If sealing failed, value() would throw and stop the test
    // here, before an unsealed text could be injected.
    return end.Seal(text, rig.desk.UtcMicroseconds() + aheadUs).value();
  }
  // This end is set up as the receiver Vantelo, the counterpart of the form's own, so it can also
  // open what Dovrel seals.
  linkmsg::LinkKey end{linkmsg::testing::SystemHmac(), linkmsg::Receiver::Vantelo};
};

// The caption says what is wrong with the key of Vantelo's messages until one counts.
TEST(FrmRealTimeLinkKey, WithAKeyOnlyVerifiedNewMessagesCountAndTheCaptionSaysWhy) {
  Rig rig;
  ASSERT_EQ(rig.Start(std::string("[DOVREL]\nLinkKey=") + kKey + "\n"), StartResult::Running);
  ASSERT_TRUE(rig.form->Keyed());
  // slowClock holds the same key as vantelo, so its offset of two minutes is the one thing wrong
  // with its message.
  VanteloKey vantelo, other("another key"), slowClock;
  // The list is sealed once and its datagram sent twice, so the second arrival is an exact repeat.
  const std::string list = vantelo.Seal(rig, "[VLN][-1][300,280]");
  const std::string end = vantelo.Seal(rig, "[END]");
  struct Step {
    const char* name;
    std::string datagram;
    int32_t senderPort;
    bool drawing;
    std::string caption;
  };
  const std::string dovrel = "Dovrel";
  // The order of the steps matters, because the caption and the drawing state carry over. The
  // stranger's port is turned away before the key is looked at, so the caption stays as it was.
  // The replay comes after a good message and leaves both the name alone and the table cleared.
  // The offset of -120,000,000 microseconds is 120 seconds behind.
  const Step steps[] = {
      {"a stranger's port leaves the caption alone", "[VLN][-1][300,280]", 34497, false, dovrel},
      {"no key", "[VLN][-1][300,280]", 3000, false, dovrel + " - " + shadow::kVanteloKeyMissingText},
      {"another key", other.Seal(rig, "[VLN][-1][300,280]"), 3000, false,
       dovrel + " - " + shadow::kVanteloKeyWrongText},
      {"the key", list, 3000, true, dovrel},
      {"its end", end, 3000, false, dovrel},
      {"the list replayed", list, 3000, false, dovrel},
      {"Vantelo's clock two minutes behind", slowClock.Seal(rig, "[VLN][-1][300,280]", -120'000'000), 3000,
       false, dovrel + " - " + shadow::VanteloClockText(-120)},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.name);
    rig.FromVantelo(st.datagram, "127.0.0.1", st.senderPort);
    EXPECT_EQ(rig.form->DrawingEnabled(), st.drawing);
    EXPECT_EQ(rig.desk.Text(rig.form->Window()), st.caption);
  }

  // What Dovrel sends carries the key.
  rig.desk.Click(rig.form->PicDesk());
  rig.loop.RunPending();
  ASSERT_EQ(rig.Sent().size(), 1u);
  const std::string sent = rig.Sent()[0];
  // The check runs on Vantelo's side with the shared key, so it shows that Dovrel's message is
  // sealed for that receiver and that the text inside is unchanged.
  const linkmsg::LinkKey::Opened opened = vantelo.end.Open(sent, rig.desk.UtcMicroseconds());
  EXPECT_EQ(opened.check, linkmsg::KeyCheck::Verified);
  EXPECT_EQ(opened.text, "[VTL]");
}

TEST(FrmRealTimeLinkKey, WithoutAKeyAKeyedVanteloIsShownAndTheCaptionAsksForTheKey) {
  Rig rig;
  ASSERT_EQ(rig.Start(), StartResult::Running);
  VanteloKey vantelo;
  // A form without a key cannot check the code but still takes the text, so the balls are shown
  // while the caption asks for the key.
  rig.FromVantelo(vantelo.Seal(rig, "[VLN][-1][300,280]"));
  EXPECT_TRUE(rig.form->DrawingEnabled()) << "read as it stands";
  EXPECT_EQ(rig.desk.Text(rig.form->Window()), std::string("Dovrel - ") + shadow::kVanteloKeyedText);
  rig.FromVantelo("[END]");
  EXPECT_EQ(rig.desk.Text(rig.form->Window()), "Dovrel") << "a plain message: the pair agrees again";
  rig.desk.Click(rig.form->PicDesk());
  rig.loop.RunPending();
  EXPECT_EQ(rig.Sent(), std::vector<std::string>{"[VTL]"}) << "the protocol without a key, byte for byte";
}

}  // namespace
