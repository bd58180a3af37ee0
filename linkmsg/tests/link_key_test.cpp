#include "linkmsg/link_key.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linkmsg/link_codec.h"
#include "linkmsg/tests/system_hmac.h"

namespace linkmsg {
namespace {

using testing::SystemHmac;

constexpr const char* kKey = "correct horse battery";
constexpr int64_t kNow = 1781471730000000;  // microseconds since 1970: 2026-06-14 21:15:30 UTC
constexpr int64_t kSecond = 1'000'000;

LinkKey Keyed(Receiver self, const std::string& key = kKey) {
  LinkKey k(SystemHmac(), self);
  k.SetKey(key);
  return k;
}

std::string Sealed(LinkKey& k, std::string_view text, int64_t now = kNow) { return k.Seal(text, now).value(); }

// The literals were computed once outside the program (Python's hmac module): the format that a
// peer of another make must produce.
TEST(LinkKey, SealsWithTheCodeForTheReceiver) {
  LinkKey vantelo = Keyed(Receiver::Vantelo);
  EXPECT_EQ(Sealed(vantelo, "[END]"),
            "[END][#1781471730000000:d55dd807a2baa24db4c35dae530cf9555a62f492f8072db89239719ebcf6b73b]");
  LinkKey dovrel = Keyed(Receiver::Dovrel);
  EXPECT_EQ(Sealed(dovrel, "[BSP][398,241]"),
            "[BSP][398,241][#1781471730000000:b583c00279e153577222ccf4d14ac9e3fce7d0a64fb08cf9a93a373be0b7a2d9]");
}

TEST(LinkKey, WithoutAKeyEverythingStaysAsItWas) {
  LinkKey vantelo(SystemHmac(), Receiver::Vantelo);
  EXPECT_FALSE(vantelo.HasKey());
  EXPECT_EQ(vantelo.Seal("[POS][1,2]", kNow), "[POS][1,2]");
  const LinkKey::Opened plain = vantelo.Open("[BSP][1,2]", kNow);
  EXPECT_EQ(plain.check, KeyCheck::Plain);
  EXPECT_EQ(plain.text, "[BSP][1,2]");

  // A keyed peer: the datagram is read whole, as the decoder has always read it, and the check
  // says that the peer has a key.
  LinkKey dovrel = Keyed(Receiver::Dovrel);
  const std::string keyed = Sealed(dovrel, "[BSP][1,2]");
  const LinkKey::Opened opened = vantelo.Open(keyed, kNow);
  EXPECT_EQ(opened.check, KeyCheck::PeerKeyed);
  EXPECT_EQ(opened.text, keyed);
  EXPECT_TRUE(Counts(opened.check));
}

// The decoder of a program without a key reads every keyed message as the message it carries.
TEST(LinkKey, TheDecoderIgnoresTheTrailerOfEveryMessage) {
  core::BallTable full;
  full.HighestIndex = 20;
  for (int i = 0; i <= 20; ++i) {
    full.Balls[static_cast<size_t>(i)].X = static_cast<float>(1000 + i);
    full.Balls[static_cast<size_t>(i)].Y = 500;
    full.Balls[static_cast<size_t>(i)].Colour = 16777215;
  }
  core::BallTable cueOnly;
  cueOnly.Cue.X = 300;
  cueOnly.Cue.Y = 280;
  struct Case {
    Receiver to;
    std::string text;
  };
  const std::vector<Case> cases = {
      {Receiver::Dovrel, BuildAddress("192.168.1.5", 3000)},
      {Receiver::Dovrel, BuildBallList(full, true)},
      {Receiver::Dovrel, BuildBallList(cueOnly, false)},
      {Receiver::Dovrel, BuildPosition(412, 230)},
      {Receiver::Dovrel, BuildEnd()},
      {Receiver::Vantelo, BuildAimPoint(398, 241)},
      {Receiver::Vantelo, BuildCaptureRequest()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LinkKey sender = Keyed(c.to == Receiver::Dovrel ? Receiver::Vantelo : Receiver::Dovrel);
    const std::string keyed = Sealed(sender, c.text);
    ASSERT_GT(keyed.size(), c.text.size());
    const DecodeResult plain = Decode(c.text, c.to);
    ASSERT_TRUE(plain.message.has_value());
    const DecodeResult read = Decode(keyed, c.to);
    ASSERT_TRUE(read.message.has_value()) << Describe(read.reason);
    EXPECT_EQ(*read.message, *plain.message);
  }
}

TEST(LinkKey, TakesAVerifiedDatagramOnceAndItsTextAlone) {
  LinkKey vantelo = Keyed(Receiver::Vantelo);
  LinkKey dovrel = Keyed(Receiver::Dovrel);
  const std::string first = Sealed(vantelo, "[POS][1,2]");
  const std::string second = Sealed(vantelo, "[POS][3,4]");
  const LinkKey::Opened opened = dovrel.Open(first, kNow);
  EXPECT_EQ(opened.check, KeyCheck::Verified);
  EXPECT_EQ(opened.text, "[POS][1,2]");
  EXPECT_EQ(dovrel.Open(first, kNow).check, KeyCheck::Replayed) << "the same datagram again";
  EXPECT_EQ(dovrel.Open(second, kNow).check, KeyCheck::Verified) << "sent in the same microsecond, numbered above";
  EXPECT_EQ(dovrel.Open(first, kNow + kSecond).check, KeyCheck::Replayed) << "an older one after a newer";
}

TEST(LinkKey, RefusesWhatDoesNotVerify) {
  LinkKey vantelo = Keyed(Receiver::Vantelo);
  LinkKey other = Keyed(Receiver::Vantelo, "another key");
  const std::string good = Sealed(vantelo, "[END]");
  std::string alteredText = good;
  alteredText[1] = 'X';
  std::string alteredNumber = good;
  alteredNumber[good.find("[#") + 3] = '9';
  std::string alteredCode = good;
  alteredCode[good.size() - 2] = alteredCode[good.size() - 2] == '0' ? '1' : '0';
  struct Case {
    const char* name;
    std::string datagram;
    Receiver at;
    KeyCheck want;
  };
  const Case cases[] = {
      {"no trailer", "[END]", Receiver::Dovrel, KeyCheck::NoCode},
      {"another key", Sealed(other, "[END]"), Receiver::Dovrel, KeyCheck::WrongCode},
      {"altered text", alteredText, Receiver::Dovrel, KeyCheck::WrongCode},
      {"altered number", alteredNumber, Receiver::Dovrel, KeyCheck::WrongCode},
      {"altered code", alteredCode, Receiver::Dovrel, KeyCheck::WrongCode},
      {"sent back at its sender", good, Receiver::Vantelo, KeyCheck::WrongCode},
      {"upper-case code", good.substr(0, good.size() - 65) + std::string(64, 'D') + "]", Receiver::Dovrel,
       KeyCheck::NoCode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkKey receiver = Keyed(c.at);
    const LinkKey::Opened opened = receiver.Open(c.datagram, kNow);
    EXPECT_EQ(opened.check, c.want);
    EXPECT_FALSE(Counts(opened.check));
    EXPECT_TRUE(opened.text.empty());
  }
}

// Numbers from the clock: a restarted sender is taken at once, and whatever was recorded more
// than the window ago never counts again, at a receiver that restarted too.
TEST(LinkKey, RestartsOnEitherSide) {
  LinkKey dovrel = Keyed(Receiver::Dovrel);
  LinkKey firstRun = Keyed(Receiver::Vantelo);
  std::string recorded;
  for (int i = 0; i < 1000; ++i) recorded = Sealed(firstRun, "[POS][5,5]", kNow);  // 1000 in one microsecond
  ASSERT_EQ(dovrel.Open(recorded, kNow).check, KeyCheck::Verified);

  LinkKey secondRun = Keyed(Receiver::Vantelo);
  EXPECT_EQ(dovrel.Open(Sealed(secondRun, "[END]", kNow + 2 * kSecond), kNow + 2 * kSecond).check,
            KeyCheck::Verified);

  const int64_t later = kNow + kClockWindowUs + kSecond;
  LinkKey restartedDovrel = Keyed(Receiver::Dovrel);
  const LinkKey::Opened replay = restartedDovrel.Open(recorded, later);
  EXPECT_EQ(replay.check, KeyCheck::OutOfTime);
  EXPECT_LT(replay.aheadUs, -kClockWindowUs);
}

TEST(LinkKey, TheClocksMustAgreeWithinTheWindow) {
  struct Case {
    const char* name;
    int64_t senderAheadUs;
    KeyCheck want;
  };
  const Case cases[] = {
      {"the same clock", 0, KeyCheck::Verified},
      {"ahead by the window", kClockWindowUs, KeyCheck::Verified},
      {"behind by the window", -kClockWindowUs, KeyCheck::Verified},
      {"ahead by more", kClockWindowUs + 1, KeyCheck::OutOfTime},
      {"behind by more", -kClockWindowUs - 1, KeyCheck::OutOfTime},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkKey vantelo = Keyed(Receiver::Vantelo);
    LinkKey dovrel = Keyed(Receiver::Dovrel);
    const LinkKey::Opened opened = dovrel.Open(Sealed(vantelo, "[END]", kNow + c.senderAheadUs), kNow);
    EXPECT_EQ(opened.check, c.want);
    if (c.want == KeyCheck::OutOfTime) {
      EXPECT_EQ(opened.aheadUs, c.senderAheadUs);
    }
  }
}

TEST(LinkKey, AnotherKeyOrPeerForgetsThePeersNumber) {
  LinkKey vantelo = Keyed(Receiver::Vantelo);
  LinkKey dovrel = Keyed(Receiver::Dovrel);
  const std::string early = Sealed(vantelo, "[END]", kNow);
  ASSERT_EQ(dovrel.Open(Sealed(vantelo, "[END]", kNow + kSecond), kNow).check, KeyCheck::Verified);
  dovrel.SetKey(kKey);
  EXPECT_EQ(dovrel.Open(early, kNow).check, KeyCheck::Replayed) << "the same key again keeps the number";
  dovrel.SetKey("another key");
  dovrel.SetKey(kKey);
  EXPECT_EQ(dovrel.Open(early, kNow).check, KeyCheck::Verified);
  EXPECT_EQ(dovrel.Open(early, kNow).check, KeyCheck::Replayed);
  dovrel.ForgetPeer();
  EXPECT_EQ(dovrel.Open(early, kNow).check, KeyCheck::Verified);
}

struct FailingHmac final : Hmac {
  std::optional<Mac> Sha256(std::string_view, std::string_view) override { return std::nullopt; }
};

TEST(LinkKey, AFailingProviderSealsNothingAndVerifiesNothing) {
  FailingHmac failing;
  LinkKey k(failing, Receiver::Vantelo);
  k.SetKey(kKey);
  EXPECT_FALSE(k.Seal("[END]", kNow).has_value());
  LinkKey vantelo = Keyed(Receiver::Vantelo);
  LinkKey failingDovrel(failing, Receiver::Dovrel);
  failingDovrel.SetKey(kKey);
  EXPECT_EQ(failingDovrel.Open(Sealed(vantelo, "[END]"), kNow).check, KeyCheck::WrongCode);
}

TEST(FindTrailer, TakesOnlyAWellFormedTrailerAtTheEnd) {
  const std::string code(64, 'a');
  struct Case {
    const char* name;
    std::string datagram;
    bool found;
    int64_t number;
  };
  const Case cases[] = {
      {"well formed", "[END][#123:" + code + "]", true, 123},
      {"the largest number", "[END][#9223372036854775807:" + code + "]", true, 9223372036854775807},
      {"beyond 63 bits", "[END][#9223372036854775808:" + code + "]", false, 0},
      {"twenty digits", "[END][#12345678901234567890:" + code + "]", false, 0},
      {"a leading zero", "[END][#0123:" + code + "]", false, 0},
      {"zero", "[END][#0:" + code + "]", false, 0},
      {"no number", "[END][#:" + code + "]", false, 0},
      {"a short code", "[END][#123:" + code.substr(1) + "]", false, 0},
      {"a long code", "[END][#123:a" + code + "]", false, 0},
      {"upper-case code", "[END][#123:" + std::string(64, 'A') + "]", false, 0},
      {"text after it", "[END][#123:" + code + "] ", false, 0},
      {"no opening", "[END]#123:" + code + "]", false, 0},
      {"the trailer alone", "[#1:" + code + "]", true, 1},
      {"empty", "", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Trailer> t = FindTrailer(c.datagram);
    ASSERT_EQ(t.has_value(), c.found);
    if (t) {
      EXPECT_EQ(t->number, c.number);
      EXPECT_EQ(t->start, c.datagram.rfind("[#"));
      EXPECT_EQ(t->mac, code);
    }
  }
}

}  // namespace
}  // namespace linkmsg
