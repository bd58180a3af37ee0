/*
 * Drives one VanteloLink on a fake desktop and network and checks what it sends, whom it obeys,
 * which address and port it announces, and what a link key changes. A test sets the program state,
 * calls a report method or injects a datagram, and reads the outcome from the sent datagrams and
 * the capture, aim and notice recorders. The timing checks rely on the fake clock standing still
 * while datagrams are delivered, so RunFor can stop one millisecond short of a limit. Two tests
 * put a running shadow::FrmRealTime on a second fake desktop that shares the loop and the network,
 * so both ends answer each other.
 */
#include "main/link/vantelo_link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/table_model.h"
#include "linkmsg/link_key.h"
#include "main/link/tests/link_rig.h"
#include "shadow/frm_real_time.h"

namespace {

using vantelo::link::testing::DovrelSection;
using vantelo::link::testing::kHost;
using vantelo::link::testing::LinkRig;
using linkmsg::testing::SystemHmac;

using Texts = std::vector<std::string>;

constexpr double kDiameter = 15.0;

/// A link in remote mode that sends to Dovrel on this machine, after a scan that found the cue
/// ball at (300, 280) and no object ball on the 800-wide table.
struct RemoteRig : LinkRig {
  // The mode may be switched on after Start because the link reads it from `state` at each report
  // and arrival. HighestIndex is the index of the last object ball, so -1 stands for none and 0
  // would already mean one ball.
  explicit RemoteRig(const std::string& dovrelIp = "127.0.0.1") {
    Start(DovrelSection(dovrelIp, "3001"));
    state.RemoteMode = true;
    state.layout = core::Layout800(kDiameter);
    state.table.Cue.OnTable = true;
    state.table.Cue.X = 300;
    state.table.Cue.Y = 280;
    state.table.HighestIndex = -1;
  }
  /// Puts a game window at screen (left, top) under the cursor and captures its origin.
  void CaptureGameWindowAt(int32_t left, int32_t top) {
    desk.AddWindow(platform::fake::WindowSetup("AfxWnd42s", platform::Rect{left, top, left + 800, top + 600}));
    desk.MoveMouse(left + 10, top + 10);
    const std::optional<vantelo::capture::FoundGameWindow> found = state.gameWindow.FindGameWindow();
    // A fatal assertion leaves just this helper, not the test that called it: after a failure the
    // test runs on with the layout the constructor set.
    ASSERT_TRUE(found);
    state.layout = found->layout;
  }
};

TEST(VanteloLink, RemoteModeOffSendsNothingAndActsOnNothingAndIsReadEveryTime) {
  RemoteRig rig;
  rig.CaptureGameWindowAt(100, 50);
  rig.state.RemoteMode = false;
  // The cursor has moved by 10 pixels and the cue ball is on the table, so a resting cursor or a
  // missing cue ball cannot be what keeps ReportPosition silent.
  rig.state.aim.CursorPos = {400, 200};
  rig.state.aim.LastCursorPos = {390, 200};
  rig.link->SendBallList();
  rig.link->ReportPosition();
  rig.link->SendEnd();
  rig.Arrive("[BSP][100,100]");
  rig.Arrive("[VTL]");
  EXPECT_TRUE(rig.SentTexts().empty());
  EXPECT_TRUE(rig.aim.points.empty());
  EXPECT_EQ(rig.capture.calls, 0);

  // Switched on in the menu: the very next report and arrival see it.
  rig.state.RemoteMode = true;
  rig.link->SendEnd();
  rig.Arrive("[BSP][100,100]");
  // The clock has not moved since the "[VTL]" that was refused with the mode off. That this one
  // captures shows that a refused request does not start the capture interval.
  rig.Arrive("[VTL]");
  EXPECT_EQ(rig.SentTexts(), Texts{"[END]"});
  ASSERT_EQ(rig.aim.points.size(), 1u);
  EXPECT_EQ(rig.capture.calls, 1);
}

TEST(VanteloLink, BallListFollowsTheAddressWithTheTagOfTheLayout) {
  struct Case {
    const char* name;
    bool large;
    const char* list;
  };
  const Case cases[] = {{"800 wide", false, "[VLN][-1][300,280]"}, {"1024 wide", true, "[VLM][-1][300,280]"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoteRig rig;
    rig.state.layout = c.large ? core::Layout1024(kDiameter) : core::Layout800(kDiameter);
    rig.link->SendBallList();
    // The order matters as much as the texts: the address message goes out first, as a datagram of
    // its own, and the list follows.
    EXPECT_EQ(rig.SentTexts(), (Texts{"[IPP][127.0.0.1:3000]", c.list}));
    for (const auto& d : rig.SentByLink()) EXPECT_EQ(d.toPort, 3001);
  }

  RemoteRig two;
  // HighestIndex 1 means two object balls, at 0 and 1. The list carries that index, then the cue
  // ball as x,y, then each object ball as x,y,colour; ball 1 keeps its default colour and so ends
  // in 0.
  two.state.table.HighestIndex = 1;
  two.state.table.Balls[0].X = 512;
  two.state.table.Balls[0].Y = 200;
  two.state.table.Balls[0].Colour = 255;
  two.state.table.Balls[1].X = 600;
  two.state.table.Balls[1].Y = 250;
  two.link->SendBallList();
  EXPECT_EQ(two.SentTexts(), (Texts{"[IPP][127.0.0.1:3000]", "[VLN][1][300,280][512,200,255][600,250,0]"}));

  RemoteRig broken;  // no scan fills more than 21 balls; nothing goes out half
  // Index 21 would be a 22nd ball. Building the list throws before anything is sent, so the
  // address message stays back too.
  broken.state.table.HighestIndex = 21;
  broken.link->SendBallList();
  EXPECT_TRUE(broken.SentTexts().empty());
}

TEST(VanteloLink, PositionIsSentOnlyWhenMovedWithTheCueOnTheTableInsideTheAimArea) {
  const core::TableLayout l = core::Layout800(kDiameter);
  struct Case {
    const char* name;
    core::IntPoint cursor, last;
    bool cueOnTable;
    bool sent;
  };
  // The middle of the table keeps one coordinate well inside, so that in the edge cases the other
  // one alone decides.
  const int32_t midX = (l.InnerLeft + l.InnerRight) / 2;
  const int32_t midY = (l.InnerTop + l.InnerBottom) / 2;
  // The aim area is the inner table widened by 20 pixels, edge included: InnerRight + 20 is sent
  // and InnerRight + 21 is not. In the edge cases the last position is the middle, so the cursor
  // counts as moved and the area is what is tested.
  const Case cases[] = {
      {"moved inside", {midX, midY}, {midX - 1, midY}, true, true},
      {"moved in y only", {midX, midY}, {midX, midY + 1}, true, true},
      {"resting", {midX, midY}, {midX, midY}, true, false},
      {"no cue ball", {midX, midY}, {midX - 1, midY}, false, false},
      {"x at InnerRight + 21", {l.InnerRight + 21, midY}, {midX, midY}, true, false},
      {"x at InnerRight + 20", {l.InnerRight + 20, midY}, {midX, midY}, true, true},
      {"x at InnerLeft - 21", {l.InnerLeft - 21, midY}, {midX, midY}, true, false},
      {"x at InnerLeft - 20", {l.InnerLeft - 20, midY}, {midX, midY}, true, true},
      {"y at InnerTop - 21", {midX, l.InnerTop - 21}, {midX, midY}, true, false},
      {"y at InnerBottom + 21", {midX, l.InnerBottom + 21}, {midX, midY}, true, false},
      {"y at InnerBottom + 20", {midX, l.InnerBottom + 20}, {midX, midY}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoteRig rig;
    rig.state.table.Cue.OnTable = c.cueOnTable;
    rig.state.aim.CursorPos = c.cursor;
    rig.state.aim.LastCursorPos = c.last;
    rig.link->ReportPosition();
    const Texts want = c.sent ? Texts{"[POS][" + std::to_string(c.cursor.x) + "," + std::to_string(c.cursor.y) + "]"}
                              : Texts{};
    EXPECT_EQ(rig.SentTexts(), want);
  }
}

// The live loop's ticks as the aim runs them: step 4 reports, a later step keeps the cursor.
TEST(VanteloLink, RestingCursorSendsOnlyOnTheTickAfterItMoved) {
  // Traced: (400,200) differs from the starting (0,0) and is sent, the next two ticks equal the
  // last position and send nothing, (410,205) is sent once, and its repeat is not.
  RemoteRig rig;
  const core::IntPoint path[] = {{400, 200}, {400, 200}, {400, 200}, {410, 205}, {410, 205}};
  rig.state.aim.LastCursorPos = {0, 0};
  for (const core::IntPoint& p : path) {
    rig.state.aim.CursorPos = p;
    rig.link->ReportPosition();
    // The link does not write LastCursorPos itself. The caller must update it after the report;
    // done before, both positions would be equal and no move would ever be sent.
    rig.state.aim.LastCursorPos = p;
  }
  EXPECT_EQ(rig.SentTexts(), (Texts{"[POS][400,200]", "[POS][410,205]"}));
}

// Where the point may move the cursor is the aim's to decide (state::RemoteAim); the link hands
// on every aim point that counts, and captures at most once in kCaptureRequestIntervalMs.
TEST(VanteloLink, AimPointsGoToTheAimAndCaptureRequestsAreSpaced) {
  RemoteRig rig;
  rig.Arrive("[BSP][300,200]");
  rig.Arrive("[BSP][300]");  // malformed
  rig.Arrive("[POS][1,2]");  // not for Vantelo
  rig.Arrive("[bsp][1,2]");
  EXPECT_EQ(rig.aim.points, (std::vector<core::IntPoint>{{300, 200}}));
  EXPECT_EQ(rig.capture.calls, 0);

  rig.Arrive("[VTL]");
  // The first request captured at once, as there was none before it. These hundred arrive at the
  // same fake time, 0 ms after it, and fall within the interval.
  for (int i = 0; i < 100; ++i) rig.Arrive("[VTL]and more");
  EXPECT_EQ(rig.capture.calls, 1) << "a flood asks no faster";
  rig.loop.RunFor(vantelo::link::kCaptureRequestIntervalMs - 1);
  rig.Arrive("[VTL]");
  EXPECT_EQ(rig.capture.calls, 1);
  // With a 200 ms interval the request at 199 ms is ignored and the one at 200 ms captures. The
  // interval counts from the last accepted request: if ignored ones restarted it, the request at
  // 199 ms would have pushed the next capture to 399 ms.
  rig.loop.RunFor(1);
  rig.Arrive("[VTL]and more");
  EXPECT_EQ(rig.capture.calls, 2) << "trailing text is ignored";
}

TEST(VanteloLink, OnlyTheConfiguredDovrelMayMoveTheCursorOrAskForACapture) {
  struct Case {
    const char* name;
    const char* dovrelIp;  // RemoteIP of the settings
    const char* sender;
    bool acted;
  };
  const Case cases[] = {
      {"Dovrel on this machine, over loopback", "127.0.0.1", "127.0.0.1", true},
      {"Dovrel on this machine, from its address", "127.0.0.1", kHost, true},
      {"configured as this machine's address", kHost, "127.0.0.1", true},
      {"Dovrel on another machine", "192.168.1.9", "192.168.1.9", true},
      {"a third machine, Dovrel local", "127.0.0.1", "192.168.1.66", false},
      {"a third machine, Dovrel remote", "192.168.1.9", "192.168.1.66", false},
      {"a local program, Dovrel remote", "192.168.1.9", "127.0.0.1", false},
      {"a local program from this machine's address, Dovrel remote", "192.168.1.9", kHost, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both datagrams leave from port 3001, the default of Arrive and the port Dovrel is configured
    // with, so the sender's address alone decides here. The test after this one varies the port.
    RemoteRig rig(c.dovrelIp);
    rig.Arrive("[BSP][300,200]", c.sender);
    rig.Arrive("[VTL]", c.sender);
    EXPECT_EQ(rig.aim.points.size(), c.acted ? 1u : 0u);
    EXPECT_EQ(rig.capture.calls, c.acted ? 1 : 0);
  }

  RemoteRig unset("dovrel-pc");  // no address the socket can use: nobody is Dovrel
  unset.Arrive("[VTL]", "127.0.0.1");
  EXPECT_EQ(unset.capture.calls, 0);
}

TEST(VanteloLink, OnThisMachineOnlyDovrelsPortMaySteer) {
  struct Case {
    const char* name;
    const char* dovrelIp;
    const char* sender;
    int32_t senderPort;
    bool acted;
  };
  // The port counts only when Dovrel's address belongs to this machine, where other programs can
  // send from the same address. For a Dovrel elsewhere a changed port, here 61000, is accepted
  // because the address already tells it apart.
  const Case cases[] = {
      {"Dovrel's port over loopback", "127.0.0.1", "127.0.0.1", 3001, true},
      {"another local program over loopback", "127.0.0.1", "127.0.0.1", 3002, false},
      {"another local program from this machine's address", "127.0.0.1", kHost, 40000, false},
      {"Dovrel on another machine, its port changed on the way", "192.168.1.9", "192.168.1.9", 61000, true},
      {"Dovrel by this machine's address, its port", kHost, kHost, 3001, true},
      {"another local program, Dovrel by this machine's address", kHost, kHost, 40000, false},
      {"Dovrel by this machine's second address, its port", "10.0.0.5", "10.0.0.5", 3001, true},
      {"another local program, Dovrel by this machine's second address", "10.0.0.5", "10.0.0.5", 40000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoteRig rig(c.dovrelIp);
    rig.net.AddAddress(kHost, "10.0.0.5", "10.0.0.");
    rig.Arrive("[BSP][300,200]", c.sender, c.senderPort);
    rig.Arrive("[VTL]", c.sender, c.senderPort);
    EXPECT_EQ(rig.aim.points.size(), c.acted ? 1u : 0u);
    EXPECT_EQ(rig.capture.calls, c.acted ? 1 : 0);
  }
}

// A flood of requests from a foreign port at Dovrel's address costs one question to the system a
// second, not one a datagram; an address the machine gains counts from the next question on.
TEST(VanteloLink, DovrelsAddressIsCheckedAgainstThisMachineOnceASecond) {
  RemoteRig rig("10.0.0.5");
  rig.Arrive("[VTL]", "10.0.0.5", 40000);
  EXPECT_EQ(rig.capture.calls, 1) << "another machine's address: the port may have changed on the way";
  const int32_t asked = rig.net.AddressLookups();
  rig.net.AddAddress(kHost, "10.0.0.5", "10.0.0.");  // this machine's second network comes up
  for (int i = 0; i < 500; ++i) rig.Arrive("[BSP][300,200]", "10.0.0.5", 40000);
  EXPECT_EQ(rig.net.AddressLookups(), asked);
  rig.loop.RunFor(linkmsg::kOwnAddressRecheckMs);
  const size_t moves = rig.aim.points.size();
  rig.Arrive("[VTL]", "10.0.0.5", 40000);
  rig.Arrive("[BSP][300,200]", "10.0.0.5", 40000);
  EXPECT_EQ(rig.capture.calls, 1) << "now this machine's own address: only Dovrel's port steers";
  EXPECT_EQ(rig.aim.points.size(), moves);
  EXPECT_GT(rig.net.AddressLookups(), asked);
  // No time passes between the refused "[VTL]" and this one, which captures. The refusal therefore
  // came from port 40000 and not from the capture interval.
  rig.Arrive("[VTL]", "10.0.0.5", 3001);
  EXPECT_EQ(rig.capture.calls, 2);
}

TEST(VanteloLink, DovrelNamedByItsMachineNameCountsByItsAddress) {
  LinkRig rig;
  // The name must be known before Start, because the sender check uses the address that the host
  // had when the settings were applied.
  rig.net.SetHostName("dovrel-pc", "192.168.1.9");
  rig.Start(DovrelSection("dovrel-pc", "3001"));
  rig.state.RemoteMode = true;
  rig.Arrive("[VTL]", "192.168.1.66");
  EXPECT_EQ(rig.capture.calls, 0);
  rig.Arrive("[VTL]", "192.168.1.9");
  EXPECT_EQ(rig.capture.calls, 1);
}

TEST(VanteloLink, AddressMessageNamesTheAddressThatReachesDovrel) {
  struct Case {
    const char* name;
    const char* dovrelIp;
    const char* announced;
  };
  const Case cases[] = {
      {"same machine", "127.0.0.1", "127.0.0.1"},
      {"same machine by name", "localhost", "127.0.0.1"},
      {"first network", "192.168.1.9", kHost},
      {"second network", "10.0.0.9", "10.0.0.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoteRig rig(c.dovrelIp);
    rig.net.AddAddress(kHost, "10.0.0.5", "10.0.0.");
    rig.link->SendBallList();
    ASSERT_FALSE(rig.SentTexts().empty());
    EXPECT_EQ(rig.SentTexts()[0], "[IPP][" + std::string(c.announced) + ":3000]");
    EXPECT_EQ(rig.SentByLink()[0].fromHost, c.announced) << "the address Dovrel sees the message come from";
  }
}

// Dovrel on a second network of this machine takes the address message and its requests reach
// Vantelo; an address message naming the first network would be refused as a third machine's.
TEST(VanteloLink, DovrelOnASecondNetworkAnswersToTheAnnouncedAddress) {
  RemoteRig rig("10.0.0.9");
  rig.net.AddAddress(kHost, "10.0.0.5", "10.0.0.");
  // The second desktop uses the same loop and network as the rig, so one RunPending or RunFor
  // moves both programs forward.
  platform::fake::FakeDesktop dovrelDesk(rig.loop, rig.net, "10.0.0.9");
  dovrelDesk.SetProcessFolder("C:\\Dovrel");
  settings::MemoryIniService dovrelIni;
  // Vantelo's machine by its address on the network the two share.
  dovrelIni.PutFile("C:\\Dovrel\\Dovrel.ini", "[DOVREL]\r\nRemoteIP=10.0.0.5\r\n");
  shadow::FrmRealTime dovrel(dovrelDesk.ports(), dovrelIni, linkmsg::testing::SystemHmac(),
                             {core::Image(800, 436, 0x606060), core::Image(1024, 559, 0x707070)});
  ASSERT_EQ(dovrel.Form_Load(), shadow::StartResult::Running);

  rig.link->SendBallList();
  rig.loop.RunPending();
  EXPECT_EQ(dovrel.Socket()->RemoteHost(), "10.0.0.5");
  EXPECT_EQ(dovrel.Socket()->RemotePort(), 3000);
  EXPECT_EQ(dovrel.Table().HighestIndex, -1);

  dovrelDesk.PressKey(112);  // Dovrel's trigger key: "[VTL]"
  rig.loop.RunFor(shadow::kHotkeyIntervalMs);
  dovrelDesk.ReleaseKey(112);
  rig.loop.RunFor(2 * shadow::kHotkeyIntervalMs);
  // A lower bound is enough: the key is held for a whole polling interval, and the test is about
  // requests getting through, not about how many are made.
  EXPECT_GE(rig.capture.calls, 1);
}

TEST(VanteloLink, AddressMessageNamesThePortItReceivesOnWhenItsOwnWasTaken) {
  LinkRig rig;
  // The socket must stay alive until the end of the test, as it is what keeps port 3000 taken
  // while the link loads and sends.
  auto squatter = rig.net.CreateSocket(kHost);
  squatter->SetLocalPort(3000);
  ASSERT_TRUE(squatter->Bind());
  rig.Start(DovrelSection("127.0.0.1", "3001"));
  ASSERT_FALSE(rig.Socket().Bound());
  rig.state.RemoteMode = true;
  rig.state.table.Cue.OnTable = true;
  // Load left the socket unbound. SendBallList binds it to a free port before it builds the
  // address message, so the port is read from the socket only afterwards.
  rig.link->SendBallList();
  ASSERT_TRUE(rig.Socket().Bound());
  const int32_t port = rig.Socket().LocalPort();
  EXPECT_NE(port, 3000);
  EXPECT_EQ(rig.SentTexts()[0], "[IPP][127.0.0.1:" + std::to_string(port) + "]");
  rig.Arrive("[VTL]");
  EXPECT_EQ(rig.capture.calls, 1) << "Dovrel's replies reach the announced port";
}

// ------------------------------------------------------------------ the link key

constexpr const char* kKey = "correct horse battery";

/// Dovrel's end of the key, sealing what it sends at the fake desktop's clock (plus `aheadUs`).
struct DovrelKey {
  explicit DovrelKey(const std::string& key) { end.SetKey(key); }
  std::string Seal(LinkRig& rig, const std::string& text, int64_t aheadUs = 0) {
    // Seal returns no value when sealing failed, and value() then throws, so a test stops here
    // instead of going on with an empty datagram.
    return end.Seal(text, rig.desk.UtcMicroseconds() + aheadUs).value();
  }
  linkmsg::LinkKey end{SystemHmac(), linkmsg::Receiver::Dovrel};
};

struct KeyedRig : LinkRig {
  explicit KeyedRig(const std::string& key) {
    Start(DovrelSection("127.0.0.1", "3001", "3000", key));
    state.RemoteMode = true;
  }
};

TEST(VanteloLink, WithAKeyEverythingSentIsSealed) {
  KeyedRig rig(kKey);
  rig.state.table.Cue.OnTable = true;
  rig.link->SendBallList();
  rig.link->SendPosition(400, 200);
  rig.link->SendEnd();
  const Texts sent = rig.SentTexts();
  ASSERT_EQ(sent.size(), 4u);
  // One receiving end opens all four datagrams in turn. They were sealed at the same fake time, so
  // it is the numbering that must keep them apart; a new end for each would not notice a repeated
  // number.
  linkmsg::LinkKey dovrel(SystemHmac(), linkmsg::Receiver::Dovrel);
  dovrel.SetKey(kKey);
  const Texts want = {"[IPP][127.0.0.1:3000]", "[VLN][-1][0,0]", "[POS][400,200]", "[END]"};
  for (size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(want[i]);
    const linkmsg::LinkKey::Opened opened = dovrel.Open(sent[i], rig.desk.UtcMicroseconds());
    EXPECT_EQ(opened.check, linkmsg::KeyCheck::Verified) << "numbered in the order sent";
    EXPECT_EQ(opened.text, want[i]);
    EXPECT_EQ(sent[i].find(kKey), std::string::npos);
  }
}

// Each way a datagram from Dovrel's address can fail the key does nothing, and the player hears
// of each cause once; a stranger's datagram tells nothing.
TEST(VanteloLink, WithAKeyOnlyAVerifiedNewDatagramFromDovrelCountsAndThePlayerHearsWhy) {
  KeyedRig rig(kKey);
  DovrelKey dovrel(kKey);
  DovrelKey other("another key");
  // A separate end with the same key, so that sealing two minutes ahead leaves the numbering of
  // `dovrel` alone, whose next datagram must still be accepted.
  DovrelKey fastClock(kKey);
  // Kept in a variable because the replay step needs the very same bytes; sealing the text once
  // more would make a new datagram, which counts.
  const std::string sealed = dovrel.Seal(rig, "[BSP][300,200]");
  struct Step {
    const char* name;
    std::string datagram;
    int32_t senderPort;
    size_t points;                // aim points taken so far
    std::vector<std::string> told;  // causes told so far
  };
  using V = std::vector<std::string>;
  // One rig goes through all steps, and `points` and `told` are running totals, so the steps
  // cannot be reordered or dropped singly. The strangers come first, while both totals are still
  // empty, so that a notice caused by them would show.
  const Step steps[] = {
      {"a stranger's port, no key", "[BSP][300,200]", 3002, 0, V{}},
      {"a stranger's port, a key", other.Seal(rig, "[BSP][300,200]"), 3002, 0, V{}},
      {"no key", "[BSP][300,200]", 3001, 0, V{"LinkKeyMissing"}},
      {"no key again: told once", "[BSP][301,200]", 3001, 0, V{"LinkKeyMissing"}},
      {"another key", other.Seal(rig, "[BSP][300,200]"), 3001, 0, V{"LinkKeyMissing", "LinkKeyWrong"}},
      {"the key", sealed, 3001, 1, V{"LinkKeyMissing", "LinkKeyWrong"}},
      {"the same datagram again", sealed, 3001, 1, V{"LinkKeyMissing", "LinkKeyWrong"}},
      {"Dovrel's clock two minutes ahead", fastClock.Seal(rig, "[BSP][310,200]", 120'000'000), 3001, 1,
       V{"LinkKeyMissing", "LinkKeyWrong", "LinkClock"}},
      {"the next one", dovrel.Seal(rig, "[BSP][320,200]"), 3001, 2, V{"LinkKeyMissing", "LinkKeyWrong", "LinkClock"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    rig.Arrive(s.datagram, "127.0.0.1", s.senderPort);
    EXPECT_EQ(rig.aim.points.size(), s.points);
    // The tray tells each cause once (state::PlayerNotices); here each cause as first told.
    std::vector<std::string> causes;
    // The link reports a cause at each failing datagram, so the recorder holds LinkKeyMissing
    // twice after the second keyless one. Reducing the list to first occurrences gives what the
    // player would see.
    for (const std::string& t : rig.notices.told) {
      const std::string cause = t.substr(0, t.find(':'));
      if (std::find(causes.begin(), causes.end(), cause) == causes.end()) causes.push_back(cause);
    }
    EXPECT_EQ(causes, s.told);
  }
  EXPECT_EQ(rig.aim.points.back(), (core::IntPoint{320, 200}));
  // The datagram was sealed 120'000'000 microseconds ahead, which the link turns into 120 seconds.
  // It is still the last notice because the verified datagram after it tells nothing.
  EXPECT_EQ(rig.notices.told.back(), std::string("LinkClock: ") + vantelo::link::LinkClockNotice(120));
  for (const std::string& t : rig.notices.told) EXPECT_EQ(t.find(kKey), std::string::npos) << "never the key";
  EXPECT_EQ(rig.capture.calls, 0);
}

// Without a key here a sealed datagram reads as it always would; the player is told that Dovrel
// has a key, so that Vantelo's own messages, which carry none, reach it again.
TEST(VanteloLink, WithoutAKeyADovrelWithOneIsHeardAndThePlayerIsToldToSetIt) {
  KeyedRig rig("");
  DovrelKey dovrel(kKey);
  // This is the case where a datagram both raises a notice and counts: the point reaches the aim
  // although the player is told that the key is unset.
  rig.Arrive(dovrel.Seal(rig, "[BSP][300,200]"));
  EXPECT_EQ(rig.aim.points, (std::vector<core::IntPoint>{{300, 200}}));
  EXPECT_EQ(rig.notices.told, (Texts{std::string("LinkKeyUnset: ") + vantelo::link::kLinkKeyUnsetNotice}));
  rig.link->SendEnd();
  EXPECT_EQ(rig.SentTexts(), Texts{"[END]"}) << "the protocol without a key, byte for byte";
}

// Both programs with the key on two machines: the ball list is drawn and Dovrel's trigger
// captures; with different keys neither acts, and each side says so where its user looks.
TEST(VanteloLink, AKeyedPairWorksBothWaysAndAMismatchIsToldOnBothSides) {
  // The first pass gives both ends the same key, the second different ones; the expectations below
  // turn on `same` alone.
  for (const char* dovrelKey : {kKey, "another key"}) {
    SCOPED_TRACE(dovrelKey);
    const bool same = std::string(dovrelKey) == kKey;
    LinkRig rig;
    rig.Start(DovrelSection("192.168.1.9", "3001", "3000", kKey));
    rig.state.RemoteMode = true;
    rig.state.table.Cue.OnTable = true;
    rig.state.table.Cue.X = 300;
    rig.state.table.Cue.Y = 280;
    platform::fake::FakeDesktop dovrelDesk(rig.loop, rig.net, "192.168.1.9");
    dovrelDesk.SetProcessFolder("C:\\Dovrel");
    settings::MemoryIniService dovrelIni;
    dovrelIni.PutFile("C:\\Dovrel\\Dovrel.ini", std::string("[DOVREL]\r\nRemoteIP=") + kHost + "\r\nLinkKey=" +
                                                    dovrelKey + "\r\n");
    shadow::FrmRealTime dovrel(dovrelDesk.ports(), dovrelIni, SystemHmac(),
                               {core::Image(800, 436, 0x606060), core::Image(1024, 559, 0x707070)});
    ASSERT_EQ(dovrel.Form_Load(), shadow::StartResult::Running);

    rig.link->SendBallList();
    rig.loop.RunPending();
    EXPECT_EQ(dovrel.DrawingEnabled(), same);
    // The table that Dovrel holds takes the cue ball's 300 from the list, or stays at its initial
    // 0 when the list is refused.
    EXPECT_EQ(dovrel.Table().Cue.X, same ? 300 : 0);
    EXPECT_EQ(dovrelDesk.Text(dovrel.Window()), same ? "Dovrel" : std::string("Dovrel - ") + shadow::kVanteloKeyWrongText);

    // With different keys the click still sends: Dovrel refused the address message but has
    // Vantelo's address from its own settings. The request arrives, fails the key and yields
    // exactly one LinkKeyWrong notice.
    dovrelDesk.Click(dovrel.PicDesk());  // "[VTL]"
    rig.loop.RunPending();
    EXPECT_EQ(rig.capture.calls, same ? 1 : 0);
    EXPECT_EQ(rig.notices.told, same ? Texts{} : Texts{std::string("LinkKeyWrong: ") + vantelo::link::kLinkKeyWrongNotice});
  }
}

}  // namespace
