/*
 * Runs the link settings form against a fake desktop, a fake network and a settings file held by
 * the rig. Each test puts a DOVREL section in place before Start, because the form reads it while
 * it loads: from the file into the boxes, then into the link key and the socket. Saving goes the
 * other way, so these tests type into the boxes, click Save and compare the socket, the key and
 * the stored values. Datagrams sent afterwards show what the socket and the key really hold. The
 * rig is built anew for each test and each table row, so no binding or stored value carries over.
 */
#include "main/link/frm_link_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linkmsg/link_key.h"
#include "main/link/tests/link_rig.h"
#include "settings/settings_access.h"

namespace {

using platform::ControlKind;
using vantelo::link::testing::DovrelSection;
using vantelo::link::testing::kHost;
using vantelo::link::testing::kIniPath;
using vantelo::link::testing::LinkRig;

/// The stored value of one key, as the next start reads it.
std::string Stored(LinkRig& rig, const char* key) {
  // The reader trims, so a value stored with blanks around it compares equal to the bare one here.
  return settings::ReadIniString(rig.ini, kIniPath, "DOVREL", key);
}

TEST(FrmLinkSettings, SevenControlsInOneRowWithTheirTextsSizesAndTabOrder) {
  LinkRig rig;
  rig.Start(DovrelSection("", "", "", "s3cret of the pair"));
  const vantelo::link::FrmLinkSettings& form = rig.Form();
  ASSERT_TRUE(form.Loaded());
  EXPECT_FALSE(rig.desk.IsWindowVisible(form.Window())) << "Load does not show";

  struct Want {
    ControlKind kind;
    std::string text;
    int32_t width, height;
  };
  // Left to right; the boxes hold the settings (no file: the defaults), not their initial texts.
  const std::vector<Want> want = {{ControlKind::Label, "DovrelIP", 81, 25},
                                  {ControlKind::TextBox, "192.168.1.1", 81, 18},
                                  {ControlKind::Label, "端口", 41, 25},
                                  {ControlKind::TextBox, "3001", 41, 18},
                                  {ControlKind::Label, "密钥", 41, 25},
                                  {ControlKind::MaskedTextBox, "s3cret of the pair", 81, 18},
                                  {ControlKind::Button, "保存", 49, 25}};
  std::vector<const platform::fake::FakeWindow*> controls;
  for (platform::WindowHandle h : rig.desk.OwnWindows()) {
    const platform::fake::FakeWindow* w = rig.desk.Find(h);
    if (w->isControl && w->parent == form.Window()) controls.push_back(w);
  }
  // Fatal on a mismatch, since the loop and the fixed positions 1, 3, 5 and 6 below index the list
  // unchecked.
  ASSERT_EQ(controls.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].text);
    EXPECT_EQ(controls[i]->controlKind, want[i].kind);
    EXPECT_EQ(controls[i]->text, want[i].text);
    EXPECT_EQ(controls[i]->outer.Width(), want[i].width);
    EXPECT_EQ(controls[i]->outer.Height(), want[i].height);
    if (i > 0) {
      EXPECT_GE(controls[i]->outer.left, controls[i - 1]->outer.right) << "left of the previous one";
      // One row: every control overlaps the row of the previous one.
      EXPECT_LT(controls[i]->outer.top, controls[i - 1]->outer.bottom);
      // An overlap needs both comparisons. The address label covers rows 11 to 36 and its box 8 to
      // 26, so 8 < 36 and 26 > 11. A box at rows 0 to 10 would pass the first and fail this one.
      EXPECT_GT(controls[i]->outer.bottom, controls[i - 1]->outer.top);
    }
  }
  // Tab moves through the controls that take focus in creation order.
  EXPECT_EQ(controls[1]->handle, form.TxtDovrelIP());
  EXPECT_EQ(controls[3]->handle, form.TxtDovrelPort());
  EXPECT_EQ(controls[5]->handle, form.TxtLinkKey());
  EXPECT_EQ(controls[6]->handle, form.CmdSaveIP());
  // Loading must hand the key to the link as well as to the masked box.
  EXPECT_TRUE(rig.link->Keyed());

  rig.link->Show();
  EXPECT_TRUE(rig.desk.IsWindowVisible(form.Window()));
  EXPECT_TRUE(rig.desk.Find(form.Window())->topmost);
  rig.link->Hide();
  EXPECT_FALSE(rig.desk.IsWindowVisible(form.Window()));
}

// Loading sets the address, the remote port and the local port and then binds, and it returns at
// the first port that fails. The socket's state in each row shows how far it came: with "abc" the
// remote port stays 0, with the local port "x" the remote port 4001 is already set, and neither is
// bound. A refused address does not end the sequence.
TEST(FrmLinkSettings, LoadFillsTheBoxesAndTheSocketAndStopsAtTheFirstFailure) {
  struct Case {
    const char* name;
    std::string ini;
    std::string ip, port;    // the boxes
    std::string remoteHost;  // the socket
    int32_t remotePort;
    bool bound;  // to the local port of the file (3000 unless the case says otherwise)
    int32_t localPort;
    // Only the last row sets it; the others leave it out and get false.
    bool portTaken = false;  // another program holds 3000
  };
  const Case cases[] = {
      {"no section: the defaults", "", "192.168.1.1", "3001", "192.168.1.1", 3001, true, 3000},
      {"all three set", DovrelSection("10.1.2.3", "4001", "3100"), "10.1.2.3", "4001", "10.1.2.3", 4001, true, 3100},
      {"empty values take the defaults", DovrelSection("", "", ""), "192.168.1.1", "3001", "192.168.1.1", 3001,
       true, 3000},
      {"remote port no number: nothing after it", DovrelSection("10.1.2.3", "abc"), "10.1.2.3", "abc",
       "10.1.2.3", 0, false, 3000},
      {"remote port out of range", DovrelSection("10.1.2.3", "70000"), "10.1.2.3", "70000", "10.1.2.3", 0, false,
       3000},
      {"local port no number: not bound", DovrelSection("10.1.2.3", "4001", "x"), "10.1.2.3", "4001", "10.1.2.3",
       4001, false, 3000},
      {"a name is not looked up, the binding goes on", DovrelSection("dovrel-pc", "4001"), "dovrel-pc", "4001", "",
       4001, true, 3000},
      {"port in use: start-up goes on unbound", "", "192.168.1.1", "3001", "192.168.1.1", 3001, false, 3000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkRig rig;
    // Declared outside the condition so that it lives to the end of the pass and still holds port
    // 3000 when Start tries to bind to it on the same host.
    auto other = rig.net.CreateSocket(kHost);
    if (c.portTaken) {
      other->SetLocalPort(3000);
      ASSERT_TRUE(other->Bind());
    }
    rig.Start(c.ini);
    EXPECT_EQ(rig.BoxText(rig.Form().TxtDovrelIP()), c.ip);
    EXPECT_EQ(rig.BoxText(rig.Form().TxtDovrelPort()), c.port);
    EXPECT_EQ(rig.Socket().RemoteHost(), c.remoteHost);
    EXPECT_EQ(rig.Socket().RemotePort(), c.remotePort);
    EXPECT_EQ(rig.Socket().Bound(), c.bound);
    if (c.bound) {
      EXPECT_EQ(rig.Socket().LocalPort(), c.localPort);
      EXPECT_TRUE(rig.net.IsBound(kHost, c.localPort));
    }
    // This covers message boxes only. The row with the unknown name does raise a notice, which the
    // next test checks.
    EXPECT_TRUE(rig.desk.MessageBoxes().empty()) << "nothing is reported";
  }
}

// Start-up goes on with an address the socket cannot use, and the player is told why Dovrel will
// show nothing; a name is repeated only when it is a well-formed host text.
TEST(FrmLinkSettings, AnAddressThatCannotBeUsedIsToldThePlayer) {
  // "RemoteIP" in front is the cause passed to Tell; the rest is the text of RemoteAddressNotice,
  // spelled out so that a changed wording fails here.
  const std::string notFound = "RemoteIP: 找不到“DovrelIP”中的计算机 ";
  const std::string noAddress =
      "RemoteIP: “DovrelIP”中不是可用的 IP 地址或计算机名，Dovrel 收不到数据。请在连接设置中改正后保存。";
  const std::string tail = "，Dovrel 收不到数据。请在连接设置中改正后保存。";
  struct Case {
    const char* name;
    std::string address;
    std::vector<std::string> want;
  };
  // A name is repeated in the notice only if it passes as host text and its bytes survive the way
  // to UTF-16 and back. The Chinese name does both. The last three rows fail one or the other and
  // get the text without a name.
  const Case cases[] = {
      {"an address", "192.168.1.9", {}},
      {"a name that is found", "dovrel-pc", {}},
      {"a name that is not found", "other-pc", {notFound + "other-pc" + tail}},
      {"a Chinese name that is not found", "台球室", {notFound + "台球室" + tail}},
      {"digits that are no address", "192.168.1", {noAddress}},
      {"no host text", "dovrel pc;rm", {noAddress}},
      {"bytes that are no UTF-8", "pc\xff\xfe", {noAddress}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkRig rig;
    // Has to come before Start, because the name is looked up while the form loads.
    rig.net.SetHostName("dovrel-pc", "192.168.1.7");
    rig.Start(DovrelSection(c.address, "3001"));
    EXPECT_EQ(rig.notices.told, c.want);
    EXPECT_TRUE(rig.Socket().Bound()) << "start-up went on";
    EXPECT_TRUE(rig.desk.MessageBoxes().empty()) << "no message box holds it up";
    if (!c.want.empty()) {
      EXPECT_EQ(rig.notices.levels, std::vector<vantelo::state::NoticeLevel>{vantelo::state::NoticeLevel::Warning});
    }
  }
}

TEST(FrmLinkSettings, SaveAppliesAndStoresBothBoxesAsTyped) {
  LinkRig rig;
  rig.Start(DovrelSection("127.0.0.1", "3001", "3000"));
  rig.state.RemoteMode = true;
  const vantelo::link::FrmLinkSettings& form = rig.Form();
  rig.desk.SetText(form.TxtDovrelIP(), "192.168.1.9");
  // The blanks separate the two uses of the box: the socket gets the number 4000 parsed from it,
  // the file gets the text itself.
  rig.desk.SetText(form.TxtDovrelPort(), " 4000 ");
  rig.ClickSave();

  rig.link->SendEnd();
  const auto sent = rig.SentByLink();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].toHost, "192.168.1.9");
  EXPECT_EQ(sent[0].toPort, 4000);
  EXPECT_EQ(sent[0].fromPort, 3000) << "the binding is not touched";
  EXPECT_EQ(Stored(rig, "RemoteIP"), "192.168.1.9");
  EXPECT_EQ(Stored(rig, "RemotePort"), "4000") << "as typed; the reader trims";
  EXPECT_EQ(Stored(rig, "LocalPort"), "3000") << "never written";
  EXPECT_TRUE(form.Loaded()) << "the window stays open";
  EXPECT_TRUE(rig.desk.MessageBoxes().empty());

  // The next start shows the saved values and sends there.
  rig.link.reset();
  // Start is given no section this time, so what it loads is what Save wrote.
  rig.Start();
  EXPECT_EQ(rig.BoxText(rig.Form().TxtDovrelIP()), "192.168.1.9");
  EXPECT_EQ(rig.BoxText(rig.Form().TxtDovrelPort()), "4000");
  EXPECT_EQ(rig.Socket().RemotePort(), 4000);

  // A machine name that resolves is taken and stored as typed; datagrams go to its address.
  rig.net.SetHostName("dovrel-pc", "192.168.1.20");
  // The socket resolves the name during Save and keeps the address, while the file keeps the name,
  // so it is looked up afresh at each load.
  rig.desk.SetText(rig.Form().TxtDovrelIP(), "dovrel-pc");
  rig.ClickSave();
  EXPECT_TRUE(rig.desk.MessageBoxes().empty());
  EXPECT_EQ(Stored(rig, "RemoteIP"), "dovrel-pc");
  rig.link->SendEnd();
  EXPECT_EQ(rig.SentByLink().back().toHost, "192.168.1.20");
}

// The key applies at once: the next datagram is sealed with it, and it is stored as typed; an
// empty box takes the key away.
TEST(FrmLinkSettings, SaveAppliesAndStoresTheKey) {
  LinkRig rig;
  rig.Start(DovrelSection("127.0.0.1", "3001", "3000"));
  rig.state.RemoteMode = true;
  EXPECT_FALSE(rig.link->Keyed());
  rig.desk.SetText(rig.Form().TxtLinkKey(), "correct horse battery");
  rig.ClickSave();
  EXPECT_TRUE(rig.desk.MessageBoxes().empty());
  EXPECT_EQ(Stored(rig, "LinkKey"), "correct horse battery");
  rig.link->SendEnd();
  // A second key object in the role of the receiver. It can verify the datagram only if the link
  // sealed it with the same key.
  linkmsg::LinkKey dovrel(linkmsg::testing::SystemHmac(), linkmsg::Receiver::Dovrel);
  dovrel.SetKey("correct horse battery");
  ASSERT_EQ(rig.SentTexts().size(), 1u);
  const std::string sent = rig.SentTexts()[0];
  const linkmsg::LinkKey::Opened opened = dovrel.Open(sent, rig.desk.UtcMicroseconds());
  EXPECT_EQ(opened.check, linkmsg::KeyCheck::Verified);
  EXPECT_EQ(opened.text, "[END]");

  rig.desk.SetText(rig.Form().TxtLinkKey(), "");
  rig.ClickSave();
  EXPECT_FALSE(rig.link->Keyed());
  EXPECT_EQ(Stored(rig, "LinkKey"), "");
  rig.link->SendEnd();
  // With no key the message goes out bare, so the raw datagram equals its text.
  EXPECT_EQ(rig.SentTexts().back(), "[END]");
}

TEST(FrmLinkSettings, SaveWithABoxTheSocketCannotUseChangesNothingAndNamesTheBox) {
  struct Case {
    const char* name;
    const char* ip;
    const char* port;
    const char* boxName;  // the message names it
  };
  // Each row spoils one box only, as the checks run address, port, key and the first complaint is
  // the one shown. "dovrel-pc" is well-formed host text and fails later, at the lookup, which must
  // leave the old address in the socket too.
  const Case cases[] = {
      {"empty port", "192.168.1.9", "", "端口"},
      {"port no number", "192.168.1.9", "abc", "端口"},
      {"port with trailing text", "192.168.1.9", "40x", "端口"},
      {"port zero", "192.168.1.9", "0", "端口"},
      {"port above 65535", "192.168.1.9", "65536", "端口"},
      {"address a name nobody knows", "dovrel-pc", "4000", "DovrelIP"},
      {"address of three numbers", "192.168.1", "4000", "DovrelIP"},
      {"address empty", "", "4000", "DovrelIP"},
      {"a key that would not read back", "192.168.1.9", "4000", "密钥"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkRig rig;
    rig.Start(DovrelSection("127.0.0.1", "3001"));
    // A copy of the whole file, so that a write to any key shows up.
    const std::string before = *rig.ini.FileText(kIniPath);
    rig.desk.SetText(rig.Form().TxtDovrelIP(), c.ip);
    rig.desk.SetText(rig.Form().TxtDovrelPort(), c.port);
    // The other rows type a usable key, so an unkeyed link afterwards proves that Save held it
    // back. " key " is refused because its outer blanks would be lost on reading. The name is
    // wrapped in a std::string to compare the text and not the pointers.
    rig.desk.SetText(rig.Form().TxtLinkKey(), std::string(c.boxName) == "密钥" ? " key " : "a good key");
    rig.ClickSave();
    ASSERT_EQ(rig.desk.MessageBoxes().size(), 1u);
    EXPECT_NE(rig.desk.MessageBoxes()[0].text.find(c.boxName), std::string::npos);
    EXPECT_EQ(rig.desk.MessageBoxes()[0].owner, rig.Form().Window());
    EXPECT_EQ(rig.Socket().RemoteHost(), "127.0.0.1");
    EXPECT_EQ(rig.Socket().RemotePort(), 3001);
    EXPECT_FALSE(rig.link->Keyed());
    EXPECT_EQ(*rig.ini.FileText(kIniPath), before);
    EXPECT_EQ(rig.BoxText(rig.Form().TxtDovrelPort()), c.port) << "the box keeps the text to mend";
  }
}

TEST(FrmLinkSettings, ReloadAfterCloseReadsTheFileAgainAndKeepsTheBinding) {
  LinkRig rig;
  rig.Start(DovrelSection("127.0.0.1", "3001", "3000"));
  const platform::WindowHandle first = rig.Form().Window();
  rig.desk.SetText(rig.Form().TxtDovrelIP(), "10.9.9.9");  // never saved
  rig.desk.RequestClose(first);
  // The close takes effect when the loop runs: the form drops its handles on the event and the
  // platform then destroys the window.
  rig.loop.RunPending();
  EXPECT_FALSE(rig.Form().Loaded());
  EXPECT_EQ(rig.desk.Find(first), nullptr);
  EXPECT_TRUE(rig.net.IsBound(kHost, 3000)) << "closing the window keeps the socket";

  // Meanwhile the file changed; the local port in it cannot take effect before a restart.
  rig.ini.PutFile(kIniPath, DovrelSection("192.168.1.7", "3005", "3333"));
  // With the window gone, Show loads everything again. The new address and remote port are taken,
  // but the bound socket refuses local port 3333, so loading ends there and 3000 stays bound.
  rig.link->Show();
  ASSERT_TRUE(rig.Form().Loaded());
  EXPECT_TRUE(rig.desk.IsWindowVisible(rig.Form().Window()));
  EXPECT_EQ(rig.BoxText(rig.Form().TxtDovrelIP()), "192.168.1.7");
  EXPECT_EQ(rig.BoxText(rig.Form().TxtDovrelPort()), "3005");
  EXPECT_EQ(rig.Socket().RemoteHost(), "192.168.1.7");
  EXPECT_EQ(rig.Socket().RemotePort(), 3005);
  EXPECT_EQ(rig.Socket().LocalPort(), 3000);
  EXPECT_TRUE(rig.net.IsBound(kHost, 3000));
  EXPECT_FALSE(rig.net.IsBound(kHost, 3333));

  // Load on a loaded window reads nothing again.
  rig.desk.SetText(rig.Form().TxtDovrelIP(), "10.9.9.9");
  rig.link->Load();
  EXPECT_EQ(rig.BoxText(rig.Form().TxtDovrelIP()), "10.9.9.9");

  // Unload by the program: the socket stays as well.
  rig.link->Unload();
  EXPECT_FALSE(rig.Form().Loaded());
  EXPECT_TRUE(rig.net.IsBound(kHost, 3000));
}

}  // namespace
