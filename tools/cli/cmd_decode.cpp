// vantelo-cli decode: one link datagram taken apart as the receiving program does.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "linkmsg/link_codec.h"
#include "tools/cli/command.h"
#include "tools/cli/json_line.h"

namespace {

using Json = nlohmann::ordered_json;

// Writes the tag first and then lets the visitor add the fields of the message at hand.
// ordered_json keeps the keys in the order in which they are added.
Json MessageJson(const linkmsg::LinkMessage& message) {
  Json out;
  out["tag"] = std::string(linkmsg::TagOf(message));
  // std::visit needs a matching overload for each message type, so a type added to LinkMessage has
  // to get one here before this compiles.
  struct Fields {
    Json& out;
    void operator()(const linkmsg::AddressMessage& m) const {
      out["host"] = m.host;
      out["port"] = m.port;
    }
    void operator()(const linkmsg::BallListMessage& m) const {
      out["large"] = m.large;
      // Taken from the message as it stands, not counted from the balls listed below.
      out["n"] = m.n;
      out["cue"] = Json::array({m.cueX, m.cueY});
      Json balls = Json::array();
      for (const linkmsg::BallGroup& b : m.balls) balls.push_back(Json::array({b.x, b.y, b.colour}));
      out["balls"] = balls;
    }
    void operator()(const linkmsg::PositionMessage& m) const {
      out["x"] = m.x;
      out["y"] = m.y;
    }
    void operator()(const linkmsg::AimPointMessage& m) const {
      out["x"] = m.x;
      out["y"] = m.y;
    }
    // A message without fields prints just its tag.
    void operator()(const linkmsg::EndMessage&) const {}
    void operator()(const linkmsg::CaptureRequestMessage&) const {}
  };
  std::visit(Fields{out}, message);
  return out;
}

const cli::CommandRegistration kDecode{"decode", [](CLI::App& app, int& exitCode) {
  auto* cmd = app.add_subcommand(
      "decode", "Take one link datagram apart as the receiving program does and print it as JSON; "
                "an ignored datagram prints its reason on stderr and exits with 1");
  auto side = std::make_shared<std::string>();
  auto text = std::make_shared<std::string>();
  cmd->add_option("--side", *side, "the receiving program: vantelo or dovrel")
      ->required()
      ->check(CLI::IsMember({"vantelo", "dovrel"}));
  cmd->add_option("TEXT", *text, "the datagram text (put -- before it when it starts with -)")
      ->required();
  cmd->callback([side, text, &exitCode] {
    // The IsMember check has already refused other names, so anything but "vantelo" is "dovrel"
    // here.
    const linkmsg::Receiver receiver =
        *side == "vantelo" ? linkmsg::Receiver::Vantelo : linkmsg::Receiver::Dovrel;
    const linkmsg::DecodeResult result = linkmsg::Decode(*text, receiver);
    // An ignored datagram leaves stdout empty: the reason goes to stderr, and exit code 1 tells a
    // script that there is no JSON to read.
    if (!result.message) {
      std::fprintf(stderr, "ignored: %s\n", linkmsg::Describe(result.reason));
      exitCode = 1;
      return;
    }
    std::printf("%s\n", cli::JsonLine(MessageJson(*result.message)).c_str());
  });
}};

}  // namespace
