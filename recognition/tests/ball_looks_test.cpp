// Balls drawn otherwise than the ring test expects: soft edges, shadows on any side, sprites up
// to two pixels larger or smaller, the highlight anywhere, on felts with grain, apart, touching,
// against the cushions and in the rack. The scan must find each within a pixel of its own disc's
// centre, with its colour class and a colour of its body, and invent nothing: not from a shadow, the
// cue stick, the dotted guide line, text or a score bar on a cushion, a line or our own rings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "artwork/ball_look.h"
#include "artwork/picture_pen.h"
#include "artwork/raster.h"
#include "artwork/scene.h"
#include "artwork/table_artwork.h"
#include "recognition/ball_recognition.h"
#include "recognition/disc_fit.h"
#include "recognition/reference_fit.h"
#include "recognition/tests/look_scenes.h"
#include "recognition/tests/variant_table.h"

namespace recognition {
namespace {

using artwork::BallLook;
using artwork::BallStyle;
using artwork::SceneBall;

struct LookCase {
  const char* name;
  BallLook look;
};
const LookCase kLooks[] = {
    {"soft edge of one pixel", {.edge = 1}},
    {"soft edge of two pixels", {.edge = 2}},
    {"shadow down and right", {.edge = 1, .shadowDx = 3, .shadowDy = 3, .shadowGrow = 1, .shadowDarkness = 110}},
    {"dark shadow up and left, 2 px larger", {.edge = 1, .shadowDx = -4, .shadowDy = -4, .shadowGrow = 2, .shadowDarkness = 220}},
    {"faint shadow to the left, crisp edge", {.shadowDx = -4, .shadowDarkness = 40}},
    {"black shadow below, edge of two", {.edge = 2, .shadowDy = 4, .shadowGrow = 2, .shadowDarkness = 256}},
    {"sprite 1 px larger", {.radiusChange = 1}},
    {"sprite 2 px larger, soft", {.radiusChange = 2, .edge = 1}},
    {"sprite 1 px smaller", {.radiusChange = -1}},
    {"sprite 2 px smaller, soft, shadowed", {.radiusChange = -2, .edge = 2, .shadowDx = 2, .shadowDy = 2, .shadowGrow = 1, .shadowDarkness = 120}},
    {"highlight at the lower right", {.edge = 1, .lightX = 600, .lightY = 560}},
    {"highlight in front, shadow to the right", {.edge = 1, .shadowDx = 4, .shadowDarkness = 90, .lightX = 0, .lightY = 0}},
};

struct Cloth {
  const char* name;
  std::function<core::Image(const core::TableLayout&)> draw;
};
const Cloth kCloths[] = {
    {"our table", [](const core::TableLayout& t) { return artwork::DrawTable(t); }},
    {"our table with a grain of 16", [](const core::TableLayout& t) { return artwork::WithGrain(artwork::DrawTable(t), 16); }},
    {"blue cloth with a grain of 25", [](const core::TableLayout& t) { return scenes::ShadedTable(t, 1, 25); }},
};

struct Layout {
  const char* name;
  core::TableLayout layout;
};
const Layout kLayouts[] = {{"800", core::Layout800(21.8)}, {"1024", core::Layout1024(27.9)}};

struct SceneCase {
  const char* name;
  std::function<std::vector<SceneBall>(const core::TableLayout&, const BallLook&)> balls;
};
const SceneCase kScenes[] = {
    {"apart",
     [](const core::TableLayout& t, const BallLook&) {
       std::mt19937 random(static_cast<uint32_t>(t.LayoutWidth));
       return scenes::SpreadBalls(random, t, 12);
     }},
    {"touching", [](const core::TableLayout& t, const BallLook& l) { return scenes::TouchingGroups(t, scenes::LookRadius(t, l)); }},
    {"against the cushions",
     [](const core::TableLayout& t, const BallLook& l) { return scenes::AgainstCushions(t, scenes::LookRadius(t, l), l.radiusChange); }},
    {"the rack and the colours on their spots",
     [](const core::TableLayout& t, const BallLook& l) { return scenes::LookBreakOff(t, scenes::LookRadius(t, l)); }},
};

struct Found {
  int32_t x, y, colour;
};

std::vector<Found> FoundBalls(const core::BallTable& table) {
  std::vector<Found> out;
  if (table.Cue.OnTable) out.push_back({static_cast<int32_t>(table.Cue.X), static_cast<int32_t>(table.Cue.Y), core::kWhite});
  for (int i = 0; i <= table.HighestIndex; ++i) {
    const core::BallRecord& b = table.Balls[static_cast<size_t>(i)];
    out.push_back({static_cast<int32_t>(b.X), static_cast<int32_t>(b.Y), b.Colour});
  }
  return out;
}

int32_t ColourDistance(uint32_t a, uint32_t b) {
  return std::abs(static_cast<int32_t>(core::RedOf(a)) - static_cast<int32_t>(core::RedOf(b))) +
         std::abs(static_cast<int32_t>(core::GreenOf(a)) - static_cast<int32_t>(core::GreenOf(b))) +
         std::abs(static_cast<int32_t>(core::BlueOf(a)) - static_cast<int32_t>(core::BlueOf(b)));
}

// The colour of a ball's body: the census of its pixels two or more in from its edge, with the
// ball drawn alone and without its shadow, so that neither its edge, its shadow, the cloth nor a
// neighbour counts.
int32_t BodyColour(const core::Image& table, const core::TableLayout& layout, const SceneBall& b, BallLook look, bool ours) {
  core::Image alone = table;
  look.shadowDarkness = 0;
  scenes::DrawLookScene(alone, layout, {b}, look, ours);
  const core::BallShape& shape = core::BallShapeOf(layout);
  const double cx = b.x + shape.offsetX2 / 2.0, cy = b.y + shape.offsetY2 / 2.0, inner = scenes::LookRadius(layout, look) - 2;
  BallCensus census;
  int32_t counted = 0;
  for (int32_t y = b.y - 16; y <= b.y + 16; ++y) {
    for (int32_t x = b.x - 16; x <= b.x + 16; ++x) {
      if (!alone.Contains(x, y) || std::hypot(x - cx, y - cy) > inner) continue;
      const BallCensus one = CensusAt(alone, x, y, 0);
      census.white += one.white, census.dark += one.dark, census.coloured += one.coloured;
      census.sumR += one.sumR, census.sumG += one.sumG, census.sumB += one.sumB;
      ++counted;
    }
  }
  census.white = census.white * 225 / counted, census.dark = census.dark * 225 / counted;
  return BallColour(census);
}

// The colour's class: the cue ball, the black or a coloured ball.
int ClassOf(int32_t colour) { return colour == core::kWhite ? 0 : (colour == 0 ? 1 : 2); }

// What the scan got wrong against the scene, ball by ball; empty when every ball was found once
// within a pixel of its centre pixel, and nothing else was found. `bodies` (one per ball, or
// empty) are the colours of their bodies: a ball found must be of the class of its body and, if
// coloured, close to it.
std::string Mismatches(const std::vector<SceneBall>& scene, const std::vector<Found>& found, const std::vector<int32_t>& bodies) {
  // Summed over the channels: a census of a square in the middle of the body, where the
  // highlight weighs more than on the whole body, lies up to 65 from the body's.
  constexpr int32_t kColourTolerance = 80;
  std::string out;
  std::vector<int> claimed(found.size(), 0);
  for (size_t k = 0; k < scene.size(); ++k) {
    const SceneBall& b = scene[k];
    const std::string name = std::string(artwork::BallStyleName(b.style)) + "@" + std::to_string(b.x) + "," + std::to_string(b.y);
    int matches = 0;
    for (size_t i = 0; i < found.size(); ++i) {
      if (std::abs(found[i].x - b.x) > 1 || std::abs(found[i].y - b.y) > 1) continue;
      ++matches, ++claimed[i];
      if (bodies.empty()) continue;
      const auto body = static_cast<uint32_t>(bodies[k]), colour = static_cast<uint32_t>(found[i].colour);
      const int32_t off = ColourDistance(colour, body);
      if (ClassOf(found[i].colour) != ClassOf(bodies[k]) || (ClassOf(bodies[k]) == 2 && off > kColourTolerance)) {
        out += " " + name + " of colour " + std::to_string(colour) + ", its body " + std::to_string(body);
      }
    }
    if (matches == 0) out += " missed " + name;
    if (matches > 1) out += " twice " + name;
  }
  for (size_t i = 0; i < found.size(); ++i) {
    if (claimed[i] == 0) out += " invented " + std::to_string(found[i].x) + "," + std::to_string(found[i].y);
  }
  return out;
}

core::BallTable Scan(const core::Image& capture, const core::Image& table, const core::TableLayout& layout) {
  core::BallTable found;
  ScanTable(ScanInput{capture, table, layout}, found);
  return found;
}

TEST(BallLooks, EveryBallOfEveryLookFoundAtItsCentreWithItsColour) {
  for (const Layout& l : kLayouts) {
    for (const Cloth& cloth : kCloths) {
      const core::Image table = cloth.draw(l.layout);
      for (const LookCase& look : kLooks) {
        for (const bool ours : {true, false}) {
          for (const SceneCase& s : kScenes) {
            SCOPED_TRACE(testing::Message() << l.name << ", " << cloth.name << ", " << look.name << ", "
                                            << (ours ? "our shading" : "another game's shading") << ", " << s.name);
            const std::vector<SceneBall> scene = s.balls(l.layout, look.look);
            core::Image capture = table;
            scenes::DrawLookScene(capture, l.layout, scene, look.look, ours);
            std::vector<int32_t> bodies;
            for (const SceneBall& b : scene) bodies.push_back(BodyColour(table, l.layout, b, look.look, ours));
            const core::BallTable found = Scan(capture, table, l.layout);
            EXPECT_EQ(Mismatches(scene, FoundBalls(found), bodies), "");
            EXPECT_TRUE(AssessReference(ScanInput{capture, table, l.layout}, found).fits) << "the table fits these balls";
          }
        }
      }
    }
  }
}

// What lies over a table besides its balls.
struct Overlay {
  const char* name;
  std::function<void(core::Image&, const core::TableLayout&, const std::vector<SceneBall>&, const BallLook&)> draw;
  bool ballsStayInSight;  // every ball can still be found
};

void DrawOurRings(core::Image& capture, const core::TableLayout& t, const std::vector<SceneBall>& scene) {
  artwork::PicturePen ring(capture);
  for (size_t i = 0; i < scene.size(); ++i) {
    const SceneBall& b = scene[i];
    const auto pen = static_cast<int16_t>(1 + i % 3);
    const auto radius = static_cast<int16_t>(t.BallRadius + static_cast<int32_t>(i % 2));
    ring.Circle(static_cast<int16_t>(b.x), static_cast<int16_t>(b.y), radius, pen, core::kWhite);
    // The ghost ball touching it, and the path to it from the cue ball.
    const double a = (20.0 + 47.0 * static_cast<double>(i)) * 3.14159265358979 / 180;
    const auto gx = static_cast<int16_t>(b.x + std::lround(t.BallDiameter * std::cos(a)));
    const auto gy = static_cast<int16_t>(b.y + std::lround(t.BallDiameter * std::sin(a)));
    ring.Circle(gx, gy, static_cast<int16_t>(t.BallRadius), pen, core::kWhite);
    ring.Line(static_cast<float>(scene[0].x), static_cast<float>(scene[0].y), gx, gy, core::kWhite);
  }
}

const Overlay kOverlays[] = {
    {"a ball's shadow without its ball",
     [](core::Image& c, const core::TableLayout& t, const std::vector<SceneBall>&, const BallLook& look) {
       BallLook dark = look;
       dark.shadowDarkness = 200, dark.shadowGrow = 2;
       const std::vector<SceneBall> ghosts{{t.InnerLeft + 250, t.InnerTop + 40, BallStyle::Red},
                                           {t.InnerRight - 60, t.InnerBottom - 30, BallStyle::Red}};
       artwork::DrawLookShadows(c, t, ghosts, dark);
     },
     true},
    {"the cue stick over the table and a ball",
     [](core::Image& c, const core::TableLayout& t, const std::vector<SceneBall>& scene, const BallLook&) {
       const double wide = t.IsLargeLayout ? 1.28 : 1.0;
       // Behind the cue ball, its tip a few pixels off, lying across a red.
       scenes::DrawCueStick(c, scene[0].x - 16, scene[0].y + 4, 170, 420, 5 * wide, 11 * wide);
       scenes::DrawCueStick(c, t.InnerRight - 30, t.InnerTop + 20, 135, 300, 4 * wide, 10 * wide);
     },
     true},
    {"the dotted guide line across the table and balls",
     [](core::Image& c, const core::TableLayout& t, const std::vector<SceneBall>& scene, const BallLook&) {
       scenes::DrawDottedLine(c, scene[0].x, scene[0].y, t.InnerRight, t.InnerTop, 2, 6, core::kWhite);
       scenes::DrawDottedLine(c, scene[0].x, scene[0].y, t.InnerLeft + 500, t.InnerBottom, 3, 5, 0xC0C0C0);
     },
     true},
    {"text and a score bar over the cushions",
     [](core::Image& c, const core::TableLayout& t, const std::vector<SceneBall>&, const BallLook&) {
       scenes::DrawScoreBar(c, t, t.InnerLeft + 60, t.InnerLeft + 460);
       const artwork::TableGeometry g = artwork::GeometryOf(t);
       artwork::DrawLabel(c, t.InnerLeft + 200, g.clothBottom + 3, "BREAK 48", 0xF0F0F0, 2);
       artwork::DrawLabel(c, g.clothRight + 2, t.InnerTop + 100, "0", 0xF0F0F0, 2);
     },
     true},
    {"lines drawn by hand",
     [](core::Image& c, const core::TableLayout& t, const std::vector<SceneBall>&, const BallLook&) {
       artwork::DrawLine(c, t.InnerLeft + 10, t.InnerBottom - 20, t.InnerRight - 10, t.InnerTop + 30, 3, 0x00FFFF);
       artwork::DrawLine(c, t.InnerLeft + 40, t.InnerTop + 10, t.InnerLeft + 300, t.InnerBottom - 10, 5, 0xFF40FF);
       for (int k = 0; k < 12; ++k) {  // a wobbly stroke
         artwork::DrawLine(c, t.InnerLeft + 400 + 20 * k, t.InnerTop + 60 + (k % 2) * 9, t.InnerLeft + 420 + 20 * k,
                           t.InnerTop + 60 + ((k + 1) % 2) * 9, 4, 0x2020F0);
       }
     },
     true},
    {"our own rings and paths",
     [](core::Image& c, const core::TableLayout& t, const std::vector<SceneBall>& scene, const BallLook&) { DrawOurRings(c, t, scene); },
     false},
};

// Balls apart and a few touching, with what the overlays leave in sight of them.
std::vector<SceneBall> OverlaidScene(const core::TableLayout& t, const BallLook& look) {
  std::vector<SceneBall> balls{{t.InnerLeft + 120, t.InnerTop + 150, BallStyle::Cue},
                               {t.InnerLeft + 60, t.InnerTop + 160, BallStyle::Red},
                               {t.InnerLeft + 330, t.InnerTop + 110, BallStyle::Blue},
                               {t.InnerLeft + 520, t.InnerTop + 70, BallStyle::Black},
                               {t.InnerRight - 80, t.InnerTop + 60, BallStyle::Yellow},
                               {t.InnerLeft + 260, t.InnerBottom - 60, BallStyle::Pink}};
  const SceneBall green{t.InnerLeft + 420, t.InnerBottom - 120, BallStyle::Green};
  balls.push_back(green);
  balls.push_back(scenes::AtDistance(green, 30, 2 * scenes::LookRadius(t, look) - 0.3, BallStyle::Brown));
  return balls;
}

TEST(BallLooks, InventsNoBallFromWhatElseLiesOverTheTable) {
  const LookCase looks[] = {{"the game's own balls", {}}, kLooks[2], kLooks[7], kLooks[9]};
  for (const Layout& l : kLayouts) {
    const core::Image table = scenes::ShadedTable(l.layout, 0, 16);
    for (const LookCase& look : looks) {
      const bool ours = look.look.edge == 0 && look.look.radiusChange == 0 && look.look.shadowDarkness == 0;
      for (const Overlay& o : kOverlays) {
        SCOPED_TRACE(testing::Message() << l.name << ", " << look.name << ": " << o.name);
        const std::vector<SceneBall> scene = OverlaidScene(l.layout, look.look);
        core::Image capture = table;
        if (ours) {
          for (const SceneBall& b : scene) artwork::DrawBall(capture, table, l.layout, b.x, b.y, b.style);
        } else {
          scenes::DrawLookScene(capture, l.layout, scene, look.look, true);
        }
        o.draw(capture, l.layout, scene, look.look);
        const std::string wrong = Mismatches(scene, FoundBalls(Scan(capture, table, l.layout)), {});
        EXPECT_EQ(wrong.find("invented"), std::string::npos) << wrong;
        EXPECT_EQ(wrong.find("twice"), std::string::npos) << wrong;
        if (o.ballsStayInSight) {
          EXPECT_EQ(wrong.find("missed"), std::string::npos) << wrong;
        }
      }
    }
  }
}

// The size the balls of a frame are drawn at is measured where their edge is half covered, so
// that neither a blended edge nor a shadow makes them look larger; a frame of balls drawn a pixel
// or more larger or smaller in radius than the layout's says so, one of the layout's size does not.
TEST(BallLooks, TheBallsSizeIsMeasuredFromTheFrame) {
  struct Case {
    const char* name;
    BallLook look;
  };
  const Case cases[] = {
      {"soft edge of two pixels", {.edge = 2}},
      {"dark shadow, soft edge", {.edge = 1, .shadowDx = 3, .shadowDy = 4, .shadowGrow = 2, .shadowDarkness = 200}},
      {"1 px larger", {.radiusChange = 1}},
      {"2 px larger, soft edge", {.radiusChange = 2, .edge = 1}},
      {"1 px smaller, shadowed", {.radiusChange = -1, .shadowDx = -2, .shadowDy = 3, .shadowGrow = 1, .shadowDarkness = 120}},
      {"2 px smaller, soft edge of two", {.radiusChange = -2, .edge = 2}},
  };
  // Pixels: a crisp sprite fits any disc within half a pixel or so of its own, and another game's
  // drawing leaves out the edge pixels whose middle lies off its disc.
  constexpr double kDiameterTolerance = 0.9;
  for (const Layout& l : kLayouts) {
    const core::Image table = scenes::ShadedTable(l.layout, 1, 16);
    for (const Case& c : cases) {
      for (const bool ours : {true, false}) {
        SCOPED_TRACE(testing::Message() << l.name << ", " << c.name << (ours ? ", our shading" : ", another game's shading"));
        std::mt19937 random(3);
        const std::vector<SceneBall> scene = scenes::SpreadBalls(random, l.layout, 12);
        core::Image capture = table;
        scenes::DrawLookScene(capture, l.layout, scene, c.look, ours);
        core::BallTable found;
        const ScanPasses passes = ScanTable(ScanInput{capture, table, l.layout}, found);
        // Another game's balls are as large as the layout's diameter setting, ours as drawn.
        const double across = 2 * (ours ? scenes::LookRadius(l.layout, c.look) : l.layout.BallDiameter / 2 + c.look.radiusChange);
        EXPECT_EQ(BallsOfAnotherSize(l.layout, passes), c.look.radiusChange != 0);
        // Balls of the layout's size may be the earlier passes', and then unmeasured.
        if (c.look.radiusChange == 0 && passes.measured == 0) continue;
        EXPECT_EQ(passes.measured, 7) << "the first seven balls tell the size";
        EXPECT_NEAR(passes.seenDiameter, across, kDiameterTolerance);
      }
    }
  }
}

// Balls of the layout's own drawing are the earlier passes': nothing is measured there, and their
// size is the setting's.
TEST(BallLooks, TheGamesOwnBallsLeaveTheSizeUnmeasured) {
  for (const Layout& l : kLayouts) {
    SCOPED_TRACE(l.name);
    std::mt19937 random(4);
    const std::vector<SceneBall> scene = scenes::SpreadBalls(random, l.layout, 12);
    const core::Image capture = artwork::RenderScene(l.layout, scene);
    core::BallTable found;
    const ScanPasses passes = ScanTable(ScanInput{capture, artwork::DrawTable(l.layout), l.layout}, found);
    EXPECT_EQ(passes.measured, 0);
    EXPECT_EQ(passes.seenDiameter, 0);
    EXPECT_FALSE(BallsOfAnotherSize(l.layout, passes));
  }
}

}  // namespace
}  // namespace recognition
