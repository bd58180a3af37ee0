#pragma once
// Vantelo's program-wide state: one home, owned by the program's entry and handed to every form
// by reference, so that no form reaches into another.
#include <cstdint>

#include "core/image.h"
#include "core/table_model.h"
#include "main/capture/game_window.h"
#include "main/capture/own_drawing.h"
#include "platform/ports/ports.h"
#include "settings/program_settings.h"

namespace vantelo::state {

/// The power gauge of the live aim loop: a triangle wave that follows how long the left button
/// is held.
struct PowerGauge {
  int32_t PressStartTime = 0;   ///< start of the current sweep, ms; 0 = not pressed since the last reset
  int32_t PressLatestTime = 0;  ///< latest tick with the left button down, ms
  bool PowerPhase = false;      ///< false = falling (full power towards 0), true = rising
};

/// Everything the tray, the aim and the link share. Lives on the GUI thread for the whole run;
/// not copyable, since the game window's capture refers to the settings held here.
struct ProgramState {
  explicit ProgramState(const platform::Ports& ports) : gameWindow(ports, settings, ownDrawing) {}
  ProgramState(const ProgramState&) = delete;
  ProgramState& operator=(const ProgramState&) = delete;

  settings::VanteloSettings settings;  ///< "Vantelo.ini", as read at start-up and by "ReLoad"
  core::TableLayout layout;            ///< the active layout: the game window's, set by each capture
  /// The copy of the game window that the latest capture made (the picture PicDeskCap), window
  /// pixels: the aim scans it, the tray saves it and learns from it.
  core::Image PicDeskCap;
  /// The empty tables that captures are compared with: PicDesk for the 800 layout, PicDeskMax for
  /// the 1024 layout. The program's entry puts them in; a table learned meanwhile replaces one.
  core::PerLayout<core::Image> emptyTables;
  core::BallTable table;               ///< the balls of the latest scan
  core::ShotState shot;                ///< hit lists of the latest prediction
  core::AimState aim;                  ///< cursor, pocket search and fine-tuning state
  PowerGauge gauge;
  /// The tray icon was removed by the key left of 1; nothing is drawn on the game window.
  bool IconHidden = false;
  /// Remote mode: the check mark of the tray item mnuTrayRemote. The menu item shows it; every
  /// send and arrival reads it here at that moment, and nobody keeps a copy.
  bool RemoteMode = false;
  /// The windows on which the aim's drawing may still show; the capture keeps it out of copies.
  capture::OwnDrawingRecord ownDrawing;
  /// The game window of the latest capture and its screen origin ((0, 0) before the first).
  capture::GameWindowCapture gameWindow;
};

}  // namespace vantelo::state
