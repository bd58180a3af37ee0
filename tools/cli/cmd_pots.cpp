// vantelo-cli pots: the potting map of a table: the aim swept all the way round the cue ball in
// fine-tuning turns, and for every pocket the aims that pot their first object ball best.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "artwork/picture_pen.h"
#include "artwork/scene.h"
#include "core/ball_markers.h"
#include "core/ball_on.h"
#include "core/host.h"
#include "core/pocket_aiming.h"
#include "core/pot_map.h"
#include "core/pot_map_worker.h"
#include "core/shot_advisor.h"
#include "core/shot_simulation.h"
#include "picture_files/image_file.h"
#include "settings/program_settings.h"
#include "text/utf8_text.h"
#include "tools/cli/arguments.h"
#include "tools/cli/command.h"
#include "tools/cli/picture_args.h"
#include "tools/cli/recognise.h"
#include "tools/cli/table_args.h"

namespace cli {
namespace {

using nlohmann::ordered_json;

// Listed in the order of the pocket index, which RunPots uses for this array and for the map
// alike.
constexpr std::array<std::string_view, core::kPocketCount> kPocketNames{
    "top-left", "top-middle", "top-right", "bottom-left", "bottom-middle", "bottom-right"};

struct PotsArgs {
  std::string capture;  // a captured game window, or
  std::string tableFile;  // scan's JSON, or the numbers of TableOptions
  TableOptions numbers;
  std::optional<std::string> reference;
  std::string annotate;
  int threads = 0;  // 0: as many as the machine has, at most two
  core::BallOn ballOn = core::BallOn::AnyBall;
  bool escapes = false;
};

constexpr std::array<std::string_view, core::kBallClassCount> kClassNames{"red",  "yellow", "green", "brown",
                                                                           "blue", "pink",   "black"};

// What is on, as the player would say it.
std::string BallOnText(const core::BallTable& table, core::BallOn rule, core::BallMask on) {
  switch (rule) {
    case core::BallOn::AnyBall: return "any ball";
    case core::BallOn::AColour: return "a colour";
    case core::BallOn::ARed:
      for (int i = 0; i <= table.HighestIndex && i < core::kObjectBallSlots; ++i) {
        const core::BallClass c = core::ClassOfColour(table.Balls[static_cast<size_t>(i)].Colour);
        if (core::IsOn(on, static_cast<int16_t>(i)) && c != core::BallClass::Red) {
          return "the " + std::string(kClassNames[static_cast<size_t>(c)]) + " (no red left)";
        }
      }
      return "a red";
  }
  return "any ball";
}

// What the sweep runs on, and the picture to draw on when asked.
struct Source {
  core::TableLayout layout;
  core::BallTable table;
  // Empty when the table came as JSON or numbers; the annotated picture is then rendered from the
  // table.
  std::optional<core::Image> capture;
};

// A single as JSON text that reads back to the same single.
ordered_json Single(float v) { return std::stod(JsonSingle(v)); }

// A table file is scan's JSON, a few kilobytes three levels deep. Anything far beyond that is
// refused before it is parsed, or where its nesting goes too deep: 50 MB of "[" took 3.7 GB.
constexpr uintmax_t kMaxTableFileBytes = 1u << 20;
constexpr int kMaxTableDepth = 8;

/// Goes through JSON text without building anything and notes a nesting deeper than
/// kMaxTableDepth, which the parse would build at great cost. (The parser's own callback could
/// stop it too, but drops each value it was asked about from a search of its whole array.)
class DepthCheck final : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool TooDeep() const { return tooDeep_; }

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return Enter(); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return Leave(); }
  bool start_array(std::size_t) override { return Enter(); }
  bool end_array() override { return Leave(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) override { return false; }

 private:
  bool Enter() {
    tooDeep_ = ++depth_ > kMaxTableDepth;
    return !tooDeep_;
  }
  bool Leave() {
    --depth_;
    return true;
  }
  int depth_ = 0;
  bool tooDeep_ = false;
};

std::string ReadTableText(const std::string& path) {
  const std::string where = "--table " + path + ": ";
  std::error_code ec;
  const std::filesystem::path file = text::PathFromUtf8(path);
  if (const uintmax_t size = std::filesystem::file_size(file, ec); !ec && size > kMaxTableFileBytes) {
    throw UsageError(where + "larger than any table that scan prints (" + std::to_string(kMaxTableFileBytes >> 20) +
                     " MB at most)");
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) throw UsageError(where + "cannot be read");
  std::string bytes;
  char chunk[16 * 1024];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    bytes.append(chunk, static_cast<size_t>(in.gcount()));
    if (bytes.size() > kMaxTableFileBytes) throw UsageError(where + "larger than any table that scan prints");
  }
  if (in.bad()) throw UsageError(where + "cannot be read");
  return bytes;
}

// Numbers are checked as JSON holds them, before any conversion: a conversion of a real beyond
// the range of its target is undefined, and one of an integer beyond it wraps (4294968096 would
// read as 800).

/// A whole number from `lo` to `hi`: an integer, or a real with nothing after the point.
int64_t WholeNumber(const nlohmann::json& v, const std::string& what, int64_t lo, int64_t hi) {
  if (v.is_number_unsigned()) {
    if (v.get<uint64_t>() <= static_cast<uint64_t>(hi)) return static_cast<int64_t>(v.get<uint64_t>());
  } else if (v.is_number_integer()) {
    if (v.get<int64_t>() >= lo && v.get<int64_t>() <= hi) return v.get<int64_t>();
  } else if (v.is_number_float()) {
    const double d = v.get<double>();
    if (d >= static_cast<double>(lo) && d <= static_cast<double>(hi) && std::floor(d) == d) return static_cast<int64_t>(d);
  }
  throw UsageError(what + " must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", not " +
                   v.dump());
}

/// A pixel coordinate: any number within the range a picture could have, as a single.
float Coordinate(const nlohmann::json& v, const std::string& what) {
  constexpr double kFarthest = 1e6;
  if (v.is_number()) {
    const double d = v.get<double>();
    if (d >= -kFarthest && d <= kFarthest) return static_cast<float>(d);
  }
  throw UsageError(what + " must be a number of pixels, not " + v.dump());
}

// The table as scan prints it: {"layout": 800|1024, "cue": {"on_table", "x", "y"},
// "balls": [{"x", "y", "colour"}, ...]}; other keys are ignored.
Source ReadTableFile(const std::string& path, const std::string& diameter) {
  const std::string text = ReadTableText(path);
  const std::string where = "--table " + path + ": ";
  DepthCheck depth;
  nlohmann::json::sax_parse(text, &depth);
  if (depth.TooDeep()) throw UsageError(where + "nested deeper than any table that scan prints");
  try {
    const nlohmann::json j = nlohmann::json::parse(text);
    // Compared as JSON numbers, never converted.
    const nlohmann::json& layout = j.at("layout");
    if (!layout.is_number() || (layout != 800 && layout != 1024)) {
      throw UsageError(where + "layout " + layout.dump() + " is not 800 or 1024");
    }
    const int32_t layoutWidth = layout == 1024 ? 1024 : 800;
    Source s;
    s.layout = ParseLayout(
        std::to_string(layoutWidth),
        DiameterOption(diameter.empty() ? std::nullopt : std::optional(ParseDouble(diameter, "--diameter")),
                       layoutWidth == 1024));
    const nlohmann::json& cue = j.at("cue");
    s.table.Cue.OnTable = cue.value("on_table", true);
    s.table.Cue.X = Coordinate(cue.at("x"), where + "cue x");
    s.table.Cue.Y = Coordinate(cue.at("y"), where + "cue y");
    if (s.table.Cue.OnTable) RequireInPicture(s.layout, s.table.Cue.X, s.table.Cue.Y, "--table cue");
    const nlohmann::json& balls = j.at("balls");
    if (balls.size() > static_cast<size_t>(core::kObjectBallSlots)) {
      throw UsageError(where + "at most 21 object balls, got " + std::to_string(balls.size()));
    }
    for (const nlohmann::json& b : balls) {
      const float x = Coordinate(b.at("x"), where + "ball x");
      const float y = Coordinate(b.at("y"), where + "ball y");
      const int32_t colour =
          b.contains("colour") ? static_cast<int32_t>(WholeNumber(b["colour"], where + "ball colour", 0, 0xFFFFFF))
                               : 0x0000FF;
      RequireInPicture(s.layout, x, y, "--table ball");
      ++s.table.HighestIndex;
      core::PlaceBall(s.table.Balls[static_cast<size_t>(s.table.HighestIndex)], s.table.HighestIndex, x, y, colour);
    }
    return s;
  } catch (const nlohmann::json::parse_error& e) {
    // Its own text quotes what it read, which may be most of the file.
    throw UsageError(where + "not JSON: a syntax error at byte " + std::to_string(e.byte));
  } catch (const nlohmann::json::exception& e) {
    throw UsageError(where + "not a table as scan prints it (" + e.what() + ")");
  }
}

Source ReadSource(const PotsArgs& a) {
  // The diameter is left out of this test because it may accompany a capture or a table file too.
  const bool numbers = !a.numbers.layout.empty() || !a.numbers.cue.empty() || !a.numbers.balls.empty();
  // Counts the sources: a capture together with --cue makes 2 and no table at all makes 0, and
  // both are refused.
  const int given = (a.capture.empty() ? 0 : 1) + (a.tableFile.empty() ? 0 : 1) + (numbers ? 1 : 0);
  if (given != 1) {
    throw UsageError("pots: give exactly one table: a CAPTURE, --table FILE, or --layout with --cue and --ball");
  }
  if (a.reference && a.capture.empty()) throw UsageError("pots: --reference goes with a CAPTURE");
  if (!a.capture.empty()) {
    Recognition r = RecogniseFile(a.capture, a.reference,
                                  a.numbers.diameter.empty()
                                      ? std::nullopt
                                      : std::optional(ParseDouble(a.numbers.diameter, "--diameter")));
    if (!r.warning.empty()) std::fprintf(stderr, "vantelo-cli: %s\n", r.warning.c_str());
    if (!r.fit.fits) std::fprintf(stderr, "vantelo-cli: %s\n", r.fit.advice.c_str());
    // The picture is moved out, since r ends here; the table and layout are copied.
    return {r.layout, r.table, std::move(r.capture)};
  }
  if (!a.tableFile.empty()) return ReadTableFile(a.tableFile, a.numbers.diameter);
  // --cue or --ball alone is enough to count as a table in numbers, so the layout can still be
  // absent here.
  if (a.numbers.layout.empty()) throw UsageError("pots: --layout is required with --cue and --ball");
  NumberTable t = ParseTable(a.numbers, "pots");
  return {t.layout, t.table, std::nullopt};
}

// The table as the game would show it, for a table given without a capture: the ball of the
// game whose colour a ball carries, a red for any other colour.
core::Image RenderTable(const Source& s) {
  std::vector<artwork::SceneBall> balls;
  // Adding a half and cutting off rounds halves up for positions from zero on: 10.4 becomes 10 and
  // 10.5 becomes 11.
  const auto at = [](float v) { return static_cast<int32_t>(v + 0.5f); };
  if (s.table.Cue.OnTable) balls.push_back({at(s.table.Cue.X), at(s.table.Cue.Y), artwork::BallStyle::Cue});
  for (int i = 0; i <= s.table.HighestIndex; ++i) {
    const core::BallRecord& b = s.table.Balls[i];
    artwork::BallStyle style = artwork::BallStyle::Red;
    // Starts at 1, so style 0 is not given to an object ball. The colour must match exactly;
    // without a match the style stays Red.
    for (int k = 1; k < artwork::kBallStyleCount; ++k) {
      const auto candidate = static_cast<artwork::BallStyle>(k);
      if (static_cast<int32_t>(artwork::NominalColour(candidate)) == b.Colour) style = candidate;
    }
    balls.push_back({at(b.X), at(b.Y), style});
  }
  return artwork::RenderScene(s.layout, balls);
}

// Draws, for every pocket with a pot, its marker, the prediction of the aim shown for it and its
// margin bar; the escapes, with their bars; the ball on at the cue ball.
void DrawMap(const Source& s, const core::FinishedPotMap& finished, const Tuning& tuning, core::BallOn rule,
             core::Image& picture) {
  const core::PotMap& map = finished.map;
  artwork::PicturePen pen(picture);
  core::BallTable table = s.table;
  const core::ShotState none;
  core::DrawBallMarkers(s.layout, table, none, pen);
  core::DrawBallOnMarker(s.layout, table, rule, pen);
  core::DrawEscapes(s.layout, finished.escapes, pen, pen, pen);
  for (int p = 0; p < core::kPocketCount; ++p) {
    const core::PotAim* shown = core::ShownPot(map.pockets[p], map.steps);
    if (shown == nullptr) continue;
    core::AimState aim;
    aim.PocketFlags[p] = true;
    core::ShotState shot;
    core::NullHost noKeys;  // the chosen pocket is set directly
    core::PocketContext pockets{s.layout, settings::PocketKeys(settings::KeyCodes{}), aim, table, shot, noKeys, pen};
    core::DrawPocketMarker(pockets);
    table.Cue.Direction = shown->direction;
    table.Cue.Power = tuning.power;
    core::ShotContext ctx{s.layout, tuning.reboundRate, tuning.anglePower, table, shot, pen};
    core::SimulateShot(ctx);
    if (finished.shown[static_cast<size_t>(p)]) core::DrawMarginBar(finished.shown[static_cast<size_t>(p)]->margin, pen, pen);
  }
}

ordered_json Point(const core::PointF& p) { return {Single(p.x), Single(p.y)}; }
ordered_json Cursor(const std::optional<core::IntPoint>& c) { return c ? ordered_json{c->x, c->y} : ordered_json(); }

// A run of aims round a shown one: its ends, how many aims it holds either side of the shown
// one, and the angles they make.
ordered_json RunJson(const core::AimRun& run, double turn) {
  return {{"first", run.first},
          {"last", run.last},
          {"before", run.before},
          {"after", run.after},
          {"steps", run.Steps()},
          {"degrees", core::RunDegrees(run.Steps(), turn)},
          {"before_degrees", core::RunDegrees(run.before, turn)},
          {"after_degrees", core::RunDegrees(run.after, turn)},
          {"first_ghost", Point(run.firstGhost)},
          {"last_ghost", Point(run.lastGhost)}};
}

ordered_json EscapeJson(const core::Escape& e, double turn) {
  ordered_json cushions = ordered_json::array();
  for (size_t i = 0; i + 1 < e.cuePath.size(); ++i) cushions.push_back({Single(e.cuePath[i].x2), Single(e.cuePath[i].y2)});
  return {{"object_ball", e.objectBall}, {"cushions", e.cushions},  {"step", e.step},
          {"direction", e.direction},    {"ghost", Point(e.ghost)}, {"cursor", Cursor(e.cursor)},
          {"via", cushions},             {"margin", RunJson(e.run, turn)}};
}

// The rest point goes through Single to print in its short form: a single of 10.1 widened directly
// to double would print as 10.100000381469727.
ordered_json AimJson(const core::PotAim& a) {
  return {{"step", a.step},
          {"direction", a.direction},
          {"object_ball", a.objectBall},
          {"rest", {Single(a.restX), Single(a.restY)}}};
}

// The shown aim as the programs show it: where the cue ball meets the object ball (the ghost
// ball's ring, drawn at this point rounded half to even) and the cursor that the map key and the
// pocket key move to.
ordered_json ShownJson(const core::PotPath& path, double turn) {
  ordered_json best = AimJson(path.aim);
  best["ghost"] = Point(path.ghost);
  best["cursor"] = Cursor(path.cursor);
  best["margin"] = RunJson(path.margin, turn);
  best["travel"] = Single(path.travel);
  return best;
}

void RunPots(const PotsArgs& a) {
  if (!a.annotate.empty() && !picture_files::IsPngName(a.annotate)) {
    throw UsageError(a.annotate + ": --annotate writes a PNG; the name must end in .png");
  }
  Source s = ReadSource(a);
  const Tuning tuning = ParseTuning(a.numbers);
  const int threads = a.threads > 0 ? a.threads : std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 2);
  // The map as the programs' worker computes it.
  core::PotMapRequest request;
  request.layout = s.layout;
  request.table = s.table;
  request.power = tuning.power;
  request.ReboundRate = tuning.reboundRate;
  request.AnglePower = tuning.anglePower;
  request.onBalls = core::BallsOn(s.table, a.ballOn);
  const core::FinishedPotMap finished = core::ComputePotMap(request, threads);
  const core::PotMap& map = finished.map;
  const core::ShownPots& shownPots = finished.shown;
  if (!s.table.Cue.OnTable) std::fprintf(stderr, "vantelo-cli: no cue ball on the table: no aim to sweep\n");

  ordered_json out;
  out["layout"] = s.layout.LayoutWidth;
  out["power"] = Single(tuning.power);
  out["turn"] = map.turn;
  out["aims"] = map.steps;
  out["cue"] = s.table.Cue.OnTable ? ordered_json{Single(s.table.Cue.X), Single(s.table.Cue.Y)} : ordered_json();
  out["ball_on"] = BallOnText(s.table, a.ballOn, request.onBalls);
  out["on"] = ordered_json::array();
  for (int i = 0; i <= s.table.HighestIndex && i < core::kObjectBallSlots; ++i) {
    if (core::IsOn(request.onBalls, static_cast<int16_t>(i))) out["on"].push_back(i);
  }
  out["pockets"] = ordered_json::array();
  for (int p = 0; p < core::kPocketCount; ++p) {
    const core::PocketPots& pots = map.pockets[p];
    const core::PotAim* shown = core::ShownPot(pots, map.steps);
    ordered_json entry;
    entry["pocket"] = kPocketNames[p];
    entry["score"] = shown ? ordered_json(pots.score) : ordered_json();
    entry["object_ball"] = shown ? ordered_json(shown->objectBall) : ordered_json();
    entry["best"] = shownPots[p] ? ShownJson(*shownPots[p], map.turn) : ordered_json();
    entry["aims"] = ordered_json::array();
    for (const core::PotAim& aim : pots.aims) entry["aims"].push_back(AimJson(aim));
    out["pockets"].push_back(entry);
  }
  out["snookered"] = finished.escapes.snookered;
  if (a.escapes) {
    out["escapes"] = ordered_json::array();
    for (const core::Escape& e : finished.escapes.shown) out["escapes"].push_back(EscapeJson(e, map.turn));
  }
  out["order"] = ordered_json::array();
  for (const core::StepTarget& stop : finished.order) {
    const core::AimRun& run = stop.escape ? finished.escapes.shown[static_cast<size_t>(stop.index)].run
                                          : shownPots[static_cast<size_t>(stop.index)]->margin;
    ordered_json entry;
    if (stop.escape) {
      entry["escape"] = stop.index;
    } else {
      entry["pot"] = kPocketNames[static_cast<size_t>(stop.index)];
    }
    entry["cursor"] = {stop.cursor.x, stop.cursor.y};
    entry["steps"] = run.Steps();
    entry["degrees"] = core::RunDegrees(run.Steps(), map.turn);
    out["order"].push_back(entry);
  }
  if (!a.annotate.empty()) {
    core::Image picture = s.capture ? *s.capture : RenderTable(s);
    DrawMap(s, finished, tuning, a.ballOn, picture);
    WritePicture(a.annotate, picture);
    out["annotated"] = a.annotate;
  }
  std::printf("%s\n", out.dump(2).c_str());
}

const CommandRegistration kPots("pots", [](CLI::App& app, int&) {
  auto a = std::make_shared<PotsArgs>();
  CLI::App* cmd = app.add_subcommand(
      "pots",
      "Sweep the aim all the way round the cue ball in fine-tuning turns, predict every aim, and print for every "
      "pocket the aims that pot their first object ball with the best score (JSON). A pot is a rest point that "
      "scores 18 or less for the pocket, as the pocket keys take it; \"best\" is the middle aim of the longest run "
      "of neighbouring best aims, with \"ghost\", where the cue ball meets the object ball, \"cursor\", the "
      "pixel the potting map's key with the pocket key moves the cursor to, and \"margin\", the run of aims round "
      "it that pot the same ball into the same pocket (its width in aims and degrees, and its ends' ghost balls). "
      "\"order\" is where the stepping key goes: the escapes first when \"snookered\" (no ball on can be struck in a "
      "straight line), then the pots, widest margin first (a tie to the shorter travel of the object ball)");
  cmd->add_option("CAPTURE", a->capture, "a captured game window (BMP or PNG, 800 or 1024 wide); its balls are recognised");
  cmd->add_option("--table", a->tableFile, "a table as JSON, as scan prints it");
  AddTableOptions(*cmd, a->numbers);
  cmd->add_option("--reference", a->reference, "picture of the empty table for a CAPTURE (as for scan)");
  AddTuningOptions(*cmd, a->numbers);
  cmd->add_option("--threads", a->threads, "1 or 2 threads (default: 2 on a machine with two cores); the result is the same")
      ->check(CLI::Range(1, 2));
  cmd->add_option("--ball-on", a->ballOn,
                  "what is on, as the ball-on key sets it: any (every ball, the default), red (the reds; once none is "
                  "left, the lowest colour) or colour (every colour); only aims that strike a ball on first pot")
      ->transform(CLI::CheckedTransformer(std::map<std::string, core::BallOn>{{"any", core::BallOn::AnyBall},
                                                                              {"red", core::BallOn::ARed},
                                                                              {"colour", core::BallOn::AColour}}));
  cmd->add_flag("--escapes", a->escapes,
                "also print the escapes: when no ball on can be struck in a straight line, the widest runs of aims "
                "that reach one after one or two cushions, each with its ball, cushions, shown aim, ghost ball, "
                "cursor and margin");
  cmd->add_option("--annotate", a->annotate,
                  "also draw the best aim of every pocket (its marker and the predicted shot) on the capture, or on "
                  "the table drawn with the balls, as a PNG");
  cmd->callback([a] { RunPots(*a); });
});

}  // namespace
}  // namespace cli
