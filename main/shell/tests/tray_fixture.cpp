/*
 * Wraps the fake desktop's tray and the in-memory settings in journaling doubles, and builds and
 * drives a whole tray program for the tests. The settings, tray icon and link window doubles
 * append to one shared journal, so its entries show the order of calls across all three. `Start`
 * must run before the helpers that use the tray form, because it creates the aim and the tray and
 * points the reports at them. The input helpers then act on the fake desktop and run the event
 * loop so that the forms' timers see the input.
 */
#include "core/virtual_keys.h"
#include "main/shell/tests/tray_fixture.h"

#include <stdexcept>

#include "artwork/table_artwork.h"
#include "platform/fake/game_window.h"

namespace vantelo::shell::testing {

uint32_t JournalIni::ReadKey(std::string_view file, std::string_view section, std::string_view key,
                             std::string_view defaultValue, std::span<char> buffer) {
  // The entry goes in before the call is forwarded, so a failed read or write is journaled too.
  journal_.push_back("read " + std::string(section) + "." + std::string(key));
  return files_.ReadKey(file, section, key, defaultValue, buffer);
}

bool JournalIni::WriteKey(std::string_view file, std::string_view section, std::string_view key,
                          std::string_view value) {
  journal_.push_back("write " + std::string(section) + "." + std::string(key) + "=" + std::string(value));
  return files_.WriteKey(file, section, key, value);
}

bool JournalTray::AddIcon(platform::WindowHandle owner, int32_t iconId, int32_t callbackMessage,
                          platform::IconHandle icon) {
  journal_.emplace_back("icon add");
  return tray_.AddIcon(owner, iconId, callbackMessage, icon);
}

bool JournalTray::SetIconTip(platform::WindowHandle owner, int32_t iconId, const std::string& tip) {
  journal_.push_back("icon tip " + tip);
  return tray_.SetIconTip(owner, iconId, tip);
}

bool JournalTray::ShowBalloon(platform::WindowHandle owner, int32_t iconId, const std::string& title,
                              const std::string& text, platform::BalloonIcon icon) {
  journal_.push_back("balloon " + text);
  return tray_.ShowBalloon(owner, iconId, title, text, icon);
}

bool JournalTray::DeleteIcon(platform::WindowHandle owner, int32_t iconId) {
  journal_.emplace_back("icon delete");
  return tray_.DeleteIcon(owner, iconId);
}

int32_t JournalTray::PopupMenu(platform::WindowHandle owner, const std::vector<platform::MenuItem>& items) {
  journal_.emplace_back("menu");
  return tray_.PopupMenu(owner, items);
}

void LinkWindowDouble::Load() {
  journal_.emplace_back("link Load");
  // Runs even when the window is already loaded, while `loads` counts only the change from closed
  // to loaded.
  if (onLoad) onLoad();
  if (loaded) return;
  loaded = true;
  ++loads;
}

void LinkWindowDouble::Show() {
  journal_.emplace_back("link Show");
  // Loading by way of Show counts in `loads` but does not run `onLoad`.
  if (!loaded) {
    loaded = true;
    ++loads;
  }
  visible = true;
}

void LinkWindowDouble::Hide() {
  journal_.emplace_back("link Hide");
  visible = false;
  if (onHide) onHide();
}

void LinkWindowDouble::Unload() {
  journal_.emplace_back("link Unload");
  loaded = false;
  visible = false;
  // Thrown last, so the journal entry and the closed state stand even when the caller catches the
  // failure.
  if (failUnload) throw std::runtime_error("the link window would not unload");
}

std::string BallListText(const core::BallTable& t) {
  // Piece by piece: GCC 12 warns, wrongly, of an overlapping copy in " " + std::string at -O3.
  std::string text = "cue " + std::to_string(t.Cue.X);
  text += ',';
  text += std::to_string(t.Cue.Y);
  // HighestIndex is the last used index, not a count: 0 means one object ball, and a negative
  // value leaves the cue part alone.
  for (int16_t i = 0; i <= t.HighestIndex; ++i) {
    const core::BallRecord& b = t.Balls[static_cast<size_t>(i)];
    text += ' ';
    text += std::to_string(b.X);
    text += ',';
    text += std::to_string(b.Y);
    text += ',';
    text += std::to_string(b.Colour);
  }
  return text;
}

void RecordingReports::SendBallList() {
  ++ballLists;
  // Recorded before the state check, so this list grows with `ballLists` even when no text can be
  // kept.
  hotkeyOnAtBallList.push_back(tray != nullptr && tray->TimerHotkey().Enabled());
  if (state == nullptr) return;
  ballListTexts.push_back(BallListText(state->table));
}

namespace {
constexpr artwork::SceneBall kWithCue[] = {{200, 200, artwork::BallStyle::Cue}, {500, 250, artwork::BallStyle::Red}};
constexpr artwork::SceneBall kWithoutCue[] = {{500, 250, artwork::BallStyle::Red}};
}  // namespace

std::span<const artwork::SceneBall> SceneWithCue() { return kWithCue; }
std::span<const artwork::SceneBall> SceneWithoutCue() { return kWithoutCue; }

Program::Program() {
  desk.SetProcessFolder(kFolder);
  desk.SetCurrentDirectory("C:\\Users\\player");
}

StartResult Program::Start(const std::string& iniText, const std::function<void()>& beforeLoad) {
  if (!iniText.empty()) files.PutFile(kIniPath, iniText);
  state.emptyTables = artwork::DrawTables();
  // The aim comes first because the tray's constructor takes a reference to it.
  aim = std::make_unique<aim::FrmRealTime>(ports, state, reports);
  aim->Form_Load();
  tray = std::make_unique<FrmTray>(ports, ini, state, *aim, linkWindow, learning);
  reports.tray = tray.get();
  reports.state = &state;
  // By now the reports know the tray and the state, so a ball list sent from here on is recorded
  // in full.
  if (beforeLoad) beforeLoad();
  const StartResult r = tray->Form_Load();
  loop.RunPending();
  return r;
}

void Program::OpenGame(std::span<const artwork::SceneBall> balls) {
  game = platform::fake::OpenGameWindow(desk, {kGameLeft, kGameTop}, artwork::RenderScene(core::Layout800(0), balls), 0);
}

platform::WindowHandle Program::OpenOwnWindowOverTable(int32_t x, int32_t y) {
  const int32_t left = kGameLeft + x;
  const int32_t top = kGameTop + y;
  // With (330, 216) the form spans 430 to 770 across and 316 to 384 down on the screen, which
  // covers a ball at game (500, 250), screen (600, 350).
  const platform::WindowHandle form =
      desk.CreateForm(platform::FormOptions{"ours", {left, top, left + 340, top + 68}, true, true}, {});
  desk.SetTopmost(form);
  return form;
}

core::IntPoint Program::CursorInGame() const {
  const core::IntPoint c = const_cast<platform::fake::FakeDesktop&>(desk).CursorPos();
  return {c.x - kGameLeft, c.y - kGameTop};
}

void Program::Tap(int32_t vk) {
  desk.TapKey(vk);
  loop.RunFor(100);
}

void Program::Capture() {
  MoveMouseTo(400, 200);
  Tap(kF1);
}

void Program::ClickAt(int32_t x, int32_t y) {
  MoveMouseTo(x, y);
  desk.PressKey(core::kVkLeftButton);
  // The button stays down across one 100 ms tick; releasing it afterwards does not advance the
  // clock, so the next tick finds it up.
  loop.RunFor(100);
  desk.ReleaseKey(core::kVkLeftButton);
}

void Program::TrayMouse(int32_t mouseMessage) {
  // A failed ASSERT leaves only this function, so a caller such as `Choose` still runs on.
  ASSERT_TRUE(desk.ClickTrayIcon(tray->Window(), kTrayIconId, mouseMessage)) << "no icon";
  loop.RunPending();
}

void Program::Choose(TrayMenuId id) {
  // The choice has to be set before the click, because the menu opens and is answered while
  // `TrayMouse` runs.
  desk.ChooseInNextMenu(id);
  TrayMouse(kTrayRightButtonUp);
}

}  // namespace vantelo::shell::testing
