/*
 * Pins down the texts that the builders give and what Decode makes of correct, damaged and cut
 * datagrams. The table-driven tests name each case through SCOPED_TRACE and use EXPECT, so a
 * failing case is reported by name and the rest still run. Accepted messages are also rebuilt with
 * BuildMessage and decoded again, which ties the two directions together. Refused ones are checked
 * for their exact reason, so a change in which check of Decode comes first can fail a case here.
 */
#include "linkmsg/link_codec.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace linkmsg {
namespace {

// HighestIndex 1 means two object balls, 0 and 1. Colour 255 is pure red in the 0x00BBGGRR order
// of the messages, 0 is black.
core::BallTable TwoBallTable() {
  core::BallTable t;
  t.Cue.X = 400;
  t.Cue.Y = 218;
  t.HighestIndex = 1;
  t.Balls[0].X = 512;
  t.Balls[0].Y = 200;
  t.Balls[0].Colour = 255;
  t.Balls[1].X = 600;
  t.Balls[1].Y = 250;
  t.Balls[1].Colour = 0;
  return t;
}

// A ball list with groups 0...groups-1 announced as n.
std::string ListText(int n, int groups) {
  // The count and the number of groups are separate so that a test can make them disagree:
  // ListText(0, 3) gives "[VLM][0][300,280][100,200,0][101,200,1][102,200,2]".
  std::string s = "[VLM][";
  s.append(std::to_string(n)).append("][300,280]");
  for (int i = 0; i < groups; ++i) {
    s.append("[").append(std::to_string(100 + i)).append(",200,").append(std::to_string(i)).append("]");
  }
  return s;
}

TEST(LinkCodec, BuildsEveryMessage) {
  // Left without object balls, this table must build with the count -1 and no ball group.
  core::BallTable empty;
  empty.Cue.X = 300;
  empty.Cue.Y = 280;
  core::BallTable fractional = TwoBallTable();
  // Ball 1 stays in the table but lies above HighestIndex, so it must not appear in the text.
  fractional.HighestIndex = 0;
  fractional.Cue.X = 10.5f;
  // A negative zero has to come out as "0"; a plain float conversion would keep the sign and write
  // "-0".
  fractional.Balls[0].Y = -0.0f;
  fractional.Balls[0].Colour = 16777215;
  struct Case {
    const char* name;
    std::string got;
    std::string want;
  };
  const Case cases[] = {
      {"Address", BuildAddress("127.0.0.1", 3000), "[IPP][127.0.0.1:3000]"},
      {"BallList", BuildBallList(TwoBallTable(), false), "[VLN][1][400,218][512,200,255][600,250,0]"},
      {"EmptyLargeBallList", BuildBallList(empty, true), "[VLM][-1][300,280]"},
      {"FractionalCoordinates", BuildBallList(fractional, false), "[VLN][0][10.5,218][512,0,16777215]"},
      {"Position", BuildPosition(412, 230), "[POS][412,230]"},
      {"NegativePosition", BuildPosition(-1, 0), "[POS][-1,0]"},
      {"End", BuildEnd(), "[END]"},
      {"AimPoint", BuildAimPoint(398, 241), "[BSP][398,241]"},
      {"CaptureRequest", BuildCaptureRequest(), "[VTL]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.want);
  }
}

TEST(LinkCodec, BallListRefusesAnImpossibleCount) {
  core::BallTable t;
  // 21 and -2 are the nearest counts outside -1...20. The limit 20 itself must build, and Decode
  // must accept the result.
  t.HighestIndex = 21;
  EXPECT_THROW(BuildBallList(t, false), std::out_of_range);
  t.HighestIndex = -2;
  EXPECT_THROW(BuildBallList(t, false), std::out_of_range);
  t.HighestIndex = 20;
  EXPECT_EQ(Decode(BuildBallList(t, false), Receiver::Dovrel).reason, IgnoreReason::None);
}

// A received list placed into a table that held more balls: the cue ball white, each ball its
// number, place and colour, and what lay beyond the list as it was.
TEST(LinkCodec, TakeBallListPlacesTheListedBallsAndLeavesTheRest) {
  core::BallTable table = TwoBallTable();
  // Marks on a ball that the list does not name: clearing or rebuilding the whole table would lose
  // them.
  table.Balls[1].Struck = true;
  table.Balls[1].Power = 7;
  // The count 0 goes with exactly one ball, as TakeBallList requires, and must lower HighestIndex
  // from 1 to 0.
  TakeBallList(BallListMessage{false, 0, 300, 280, {{100, 200, 0x0000FF}}}, table);
  EXPECT_EQ(table.HighestIndex, 0);
  // Comparing the whole record also catches a field left over from the earlier cue ball at
  // 400,218. The new place is expected in three pairs of fields, not just in X and Y.
  const core::BallRecord cue{core::kCueNumber, 300, 280, 300, 280, 300, 280, 0, 0, core::kWhite, true, false, 0, 0};
  EXPECT_EQ(table.Cue, cue);
  const core::BallRecord red{0, 100, 200, 100, 200, 100, 200, 0, 0, 0x0000FF, true, false, 0, 0};
  EXPECT_EQ(table.Balls[0], red);
  EXPECT_EQ(table.Balls[1].X, 600);
  EXPECT_TRUE(table.Balls[1].Struck);
  EXPECT_EQ(table.Balls[1].Power, 7);
}

TEST(LinkCodec, CoordinateTextIsShortestWithoutExponent) {
  struct Case {
    const char* name;
    float in;
    const char* want;
  };
  // 1e-5f is there because the usual shortest form would be "1e-05", with an exponent. 0.1f must
  // not show the further digits of its stored value, about 0.100000001. 16777216 is 2^24, the end
  // of the range in which a float holds every whole number.
  const Case cases[] = {
      {"Whole", 400.0f, "400"},         {"NegativeZero", -0.0f, "0"},
      {"Half", 10.5f, "10.5"},          {"Tenth", 0.1f, "0.1"},
      {"Small", 0.0001f, "0.0001"},     {"Smaller", 1e-5f, "0.00001"},
      {"Lowest", -32768.0f, "-32768"},  {"NearTop", 32767.5f, "32767.5"},
      {"Largest", 16777216.0f, "16777216"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FormatCoordinate(c.in), c.want);
  }
}

TEST(LinkCodec, CoordinateTextReadsBackInTheTableRange) {
  // Every whole value and, around each, a half, a tenth and the neighbouring floats.
  for (int i = -32768; i <= 32767; ++i) {
    const float whole = static_cast<float>(i);
    // Neighbouring floats are the hardest to tell apart: next to 400 they differ by 2^-15, about
    // 0.00003, so a text cut too short reads back as the wrong one. Next to 0 they are about
    // 1.4e-45, which takes 45 decimals without an exponent.
    for (const float v : {whole, whole + 0.5f, whole + 0.1f, std::nextafter(whole, 1e9f),
                          std::nextafter(whole, -1e9f)}) {
      const std::string text = FormatCoordinate(v);
      float back = 0;
      const auto r = std::from_chars(text.data(), text.data() + text.size(), back);
      // ASSERT ends the test at the first bad value; with over 300000 values, EXPECT could bury
      // the cause in output.
      ASSERT_EQ(text.find_first_of("eE"), std::string::npos) << text;
      // The end pointer shows that the whole text was read as one number, not just a leading part
      // of it.
      ASSERT_EQ(r.ptr, text.data() + text.size()) << text;
      ASSERT_EQ(back, v) << text;
      if (v == whole) {
        ASSERT_EQ(text, std::to_string(i));
      }
    }
  }
}

TEST(LinkCodec, DecodesAcceptedMessages) {
  const BallListMessage twoBalls{false, 1, 400, 218, {{512, 200, 255}, {600, 250, 0}}};
  std::vector<BallGroup> twentyOne;
  // Must match what ListText(20, 21) writes: x from 100 to 120, y 200 and the index as colour.
  for (int16_t i = 0; i <= 20; ++i) twentyOne.push_back({static_cast<int16_t>(100 + i), 200, i});
  struct Case {
    const char* name;
    Receiver to;
    std::string in;
    LinkMessage want;
  };
  // ListText(20, 21) starts "[VLM][20]", so replace(6, 2, "20.5") swaps the digits of the count;
  // 20.5 rounds to the even 20 and the 21 groups still fit. The fractional list shows the same
  // rounding in both directions: 10.5 gives 10, 11.5 gives 12, -2.5 gives -2 and 254.5 gives 254.
  // The cases with extra text show that Decode skips what stands before a group and ignores what
  // follows the last one it needs.
  const Case cases[] = {
      {"Address", Receiver::Dovrel, "[IPP][127.0.0.1:3000]", AddressMessage{"127.0.0.1", 3000}},
      {"AddressHostUnchanged", Receiver::Dovrel, "[IPP][ my host :65535]", AddressMessage{" my host ", 65535}},
      {"AddressLowestPort", Receiver::Dovrel, "[IPP][10.0.0.1:1]", AddressMessage{"10.0.0.1", 1}},
      {"BallList", Receiver::Dovrel, "[VLN][1][400,218][512,200,255][600,250,0]", twoBalls},
      {"CueAlone", Receiver::Dovrel, "[VLN][-1][300,280]", BallListMessage{false, -1, 300, 280, {}}},
      {"LargeList", Receiver::Dovrel, "[VLM][-1][300,280]", BallListMessage{true, -1, 300, 280, {}}},
      {"FullList", Receiver::Dovrel, ListText(20, 21), BallListMessage{true, 20, 300, 280, twentyOne}},
      {"CountRoundsHalfToEven", Receiver::Dovrel, ListText(20, 21).replace(6, 2, "20.5"),
       BallListMessage{true, 20, 300, 280, twentyOne}},
      {"ExtraGroupsIgnored", Receiver::Dovrel, ListText(0, 3),
       BallListMessage{true, 0, 300, 280, {{100, 200, 0}}}},
      {"TextBetweenGroupsSkipped", Receiver::Dovrel, "[VLN]x[1]y[400,218]z[512,200,255]w[600,250,0]v",
       twoBalls},
      {"FractionalCoordinatesRounded", Receiver::Dovrel, "[VLN][0][10.5,11.5][-2.5,0.5,254.5]",
       BallListMessage{false, 0, 10, 12, {{-2, 0, 254}}}},
      {"Position", Receiver::Dovrel, "[POS][412,230]", PositionMessage{412, 230}},
      {"HalfRoundsDown", Receiver::Dovrel, "[POS][10.5,20]", PositionMessage{10, 20}},
      {"HalfRoundsUp", Receiver::Dovrel, "[POS][11.5,20]", PositionMessage{12, 20}},
      {"NumeralsWithBlanksSignsAndHex", Receiver::Dovrel, "[POS][ 7 ,+3]", PositionMessage{7, 3}},
      {"ExponentAndHex", Receiver::Dovrel, "[POS][1e2,&H1F]", PositionMessage{100, 31}},
      {"Range16", Receiver::Dovrel, "[POS][-32768,32767]", PositionMessage{-32768, 32767}},
      {"TextBeforeGroupSkipped", Receiver::Dovrel, "[POS]abc[1,2]", PositionMessage{1, 2}},
      {"TrailingTextIgnored", Receiver::Dovrel, "[POS][1,2][3,4]xyz", PositionMessage{1, 2}},
      {"End", Receiver::Dovrel, "[END]", EndMessage{}},
      {"EndWithExtraText", Receiver::Dovrel, "[END][1,2]junk", EndMessage{}},
      {"AimPoint", Receiver::Vantelo, "[BSP][398,241]", AimPointMessage{398, 241}},
      {"CaptureRequest", Receiver::Vantelo, "[VTL]", CaptureRequestMessage{}},
      {"CaptureRequestWithExtraText", Receiver::Vantelo, "[VTL]again", CaptureRequestMessage{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodeResult got = Decode(c.in, c.to);
    EXPECT_EQ(got.reason, IgnoreReason::None) << Describe(got.reason);
    // The variant compares the kind of message as well as its fields, so a position never passes
    // for an aim point with the same numbers.
    EXPECT_EQ(got.message, std::optional<LinkMessage>(c.want));
    // The built text of a decoded message decodes to the same message.
    EXPECT_EQ(Decode(BuildMessage(c.want), c.to).message, std::optional<LinkMessage>(c.want));
  }
}

TEST(LinkCodec, IgnoresWithAReason) {
  using R = IgnoreReason;
  struct Case {
    const char* name;
    Receiver to;
    std::string in;
    IgnoreReason want;
  };
  // Several reasons follow from where a field ends. In "[POS][10][20,30]" the first "," lies in
  // the second group, so the field is "10][20" and no number. "[IPP][fe80::1:3000]" splits at its
  // first ":", leaving ":1:3000" as the port. Rounding comes before the range check: 32767.5
  // becomes 32768 and no longer fits 16 bits, and a count of -1.5 becomes -2. Port 65536 fits 32
  // bits and is a BadPort, while 99999999999 does not fit and is OutOfRange.
  const Case cases[] = {
      {"Empty", Receiver::Dovrel, "", R::TooShort},
      {"ThreeCharacters", Receiver::Dovrel, "[EN", R::TooShort},
      {"LowerCaseTag", Receiver::Dovrel, "[pos][10,20]", R::TagNotAccepted},
      {"LeadingBlank", Receiver::Dovrel, " [POS][10,20]", R::TagNotAccepted},
      {"UnknownTag", Receiver::Dovrel, "[ABC][1,2]", R::TagNotAccepted},
      {"PositionAtMainProgram", Receiver::Vantelo, "[POS][10,20]", R::TagNotAccepted},
      {"EndAtMainProgram", Receiver::Vantelo, "[END]", R::TagNotAccepted},
      {"AddressAtMainProgram", Receiver::Vantelo, "[IPP][127.0.0.1:3000]", R::TagNotAccepted},
      {"AimPointAtDovrel", Receiver::Dovrel, "[BSP][1,2]", R::TagNotAccepted},
      {"CaptureRequestAtDovrel", Receiver::Dovrel, "[VTL]", R::TagNotAccepted},
      {"PositionWithoutGroup", Receiver::Dovrel, "[POS]", R::MissingGroup},
      {"PositionWithoutComma", Receiver::Dovrel, "[POS][10]", R::MissingField},
      {"PositionUnclosed", Receiver::Dovrel, "[POS][10,20", R::MissingGroup},
      {"EmptyCoordinate", Receiver::Dovrel, "[POS][,20]", R::NotANumber},
      {"WordCoordinate", Receiver::Dovrel, "[POS][a,20]", R::NotANumber},
      {"TrailingTextInField", Receiver::Dovrel, "[POS][10,20x]", R::NotANumber},
      {"CommaFoundInLaterGroup", Receiver::Dovrel, "[POS][10][20,30]", R::NotANumber},
      {"PositionWithThreeFields", Receiver::Dovrel, "[POS][1,2,3]", R::NotANumber},
      {"BlankInsideField", Receiver::Vantelo, "[BSP][1 2,3]", R::NotANumber},
      {"LeadingNumberOnly", Receiver::Vantelo, "[BSP][12abc,3]", R::NotANumber},
      {"CoordinatePast16Bits", Receiver::Dovrel, "[POS][32768,0]", R::OutOfRange},
      {"CoordinateRoundsPast16Bits", Receiver::Dovrel, "[POS][32767.5,0]", R::OutOfRange},
      {"HexCoordinateNeverWraps", Receiver::Vantelo, "[BSP][&HFFFF,0]", R::OutOfRange},
      {"AimPointWord", Receiver::Vantelo, "[BSP][1,two]", R::NotANumber},
      {"PortZero", Receiver::Dovrel, "[IPP][10.0.0.1:0]", R::BadPort},
      {"PortTooHigh", Receiver::Dovrel, "[IPP][10.0.0.1:65536]", R::BadPort},
      {"PortPast32Bits", Receiver::Dovrel, "[IPP][10.0.0.1:99999999999]", R::OutOfRange},
      {"PortWord", Receiver::Dovrel, "[IPP][10.0.0.1:http]", R::NotANumber},
      {"AddressWithoutColon", Receiver::Dovrel, "[IPP][10.0.0.1]", R::MissingField},
      {"AddressSplitAtFirstColon", Receiver::Dovrel, "[IPP][fe80::1:3000]", R::NotANumber},
      {"AddressUnclosed", Receiver::Dovrel, "[IPP][10.0.0.1:3000", R::MissingGroup},
      {"ListWithoutGroups", Receiver::Dovrel, "[VLN]", R::MissingGroup},
      {"ListWithoutCue", Receiver::Dovrel, "[VLN][0]", R::MissingGroup},
      {"CountWord", Receiver::Dovrel, "[VLN][x][1,2]", R::NotANumber},
      {"CountTooHigh", Receiver::Dovrel, ListText(21, 22), R::BadBallCount},
      {"CountTooLow", Receiver::Dovrel, "[VLN][-2][300,280]", R::BadBallCount},
      {"CountRoundsTooLow", Receiver::Dovrel, "[VLN][-1.5][300,280]", R::BadBallCount},
      {"CueWithoutComma", Receiver::Dovrel, "[VLN][0][300][1,2,3]", R::MissingField},
      {"CueWithThreeFields", Receiver::Dovrel, "[VLN][-1][1,2,3]", R::NotANumber},
      {"FewerGroupsThanAnnounced", Receiver::Dovrel, "[VLN][2][300,280][1,2,3]", R::MissingBallGroup},
      {"LastGroupUnclosed", Receiver::Dovrel, "[VLN][0][300,280][1,2,3", R::MissingBallGroup},
      {"BallWithTwoFields", Receiver::Dovrel, "[VLN][0][300,280][1,2]", R::MissingField},
      {"BallWithFourFields", Receiver::Dovrel, "[VLN][0][300,280][1,2,3,4]", R::NotANumber},
      {"ColourWord", Receiver::Dovrel, "[VLN][0][300,280][1,2,red]", R::NotANumber},
      {"ColourPast32Bits", Receiver::Dovrel, "[VLN][0][300,280][1,2,2147483648]", R::OutOfRange},
      {"BallCoordinatePast16Bits", Receiver::Dovrel, "[VLN][0][300,280][40000,2,3]", R::OutOfRange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodeResult got = Decode(c.in, c.to);
    // A refused datagram must give no message at all, not one filled up to the bad field.
    EXPECT_FALSE(got.message.has_value());
    EXPECT_EQ(got.reason, c.want) << Describe(got.reason);
  }
}

TEST(LinkCodec, EveryPrefixOfAMessageIsSafe) {
  // Cut anywhere, a valid ball list must decode to nothing or to a message, and reading must
  // stop at the cut: the bytes after it differ from what the message needs.
  const std::string full = ListText(20, 21);
  // Runs from the empty text to the full one; the last round is the only one in which a message
  // may come out.
  for (size_t cut = 0; cut <= full.size(); ++cut) {
    // A read past the cut would meet a "]" at once. With just the final "]" cut off, that would
    // complete the message, and a decode that has to fail would succeed.
    std::string buffer = full.substr(0, cut) + std::string(16, ']');
    // The view is shortened without copying, so the padding really lies in memory right behind the
    // text that Decode is given.
    const DecodeResult got = Decode(std::string_view(buffer).substr(0, cut), Receiver::Dovrel);
    // All 21 groups are needed and the text ends with the "]" of the last one, so losing even one
    // character must leave no message.
    EXPECT_EQ(got.message.has_value(), cut == full.size()) << cut;
  }
}

}  // namespace
}  // namespace linkmsg
