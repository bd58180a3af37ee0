// What the link key costs per datagram: sealing and checking the longest message, a full ball
// list, with the system's HMAC (libcrypto here, CNG in the Windows build).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "core/table_model.h"
#include "linkmsg/libcrypto_hmac.h"
#include "linkmsg/link_codec.h"
#include "linkmsg/link_key.h"

namespace {

constexpr const char* kKey = "correct horse battery staple";
constexpr int64_t kNow = 1781471730000000;

std::string FullBallList() {
  core::BallTable table;
  table.Cue.X = 100;
  table.Cue.Y = 222;
  table.HighestIndex = 20;
  for (int i = 0; i <= 20; ++i) {
    core::BallRecord& b = table.Balls[static_cast<size_t>(i)];
    b.X = static_cast<float>(1000 + i);
    b.Y = 500;
    b.Colour = 16777215;
  }
  return linkmsg::BuildBallList(table, true);
}

void BM_LinkKeySealFullBallList(benchmark::State& state) {
  linkmsg::LibcryptoHmac hmac;
  linkmsg::LinkKey vantelo(hmac, linkmsg::Receiver::Vantelo);
  vantelo.SetKey(kKey);
  const std::string list = FullBallList();
  int64_t now = kNow;
  for (auto _ : state) benchmark::DoNotOptimize(vantelo.Seal(list, ++now));
}
BENCHMARK(BM_LinkKeySealFullBallList);

// Each datagram a new number, as the receiver sees them in a run.
void BM_LinkKeyOpenFullBallList(benchmark::State& state) {
  linkmsg::LibcryptoHmac hmac;
  linkmsg::LinkKey vantelo(hmac, linkmsg::Receiver::Vantelo);
  linkmsg::LinkKey dovrel(hmac, linkmsg::Receiver::Dovrel);
  vantelo.SetKey(kKey);
  dovrel.SetKey(kKey);
  const std::string list = FullBallList();
  int64_t now = kNow;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string sealed = *vantelo.Seal(list, ++now);
    state.ResumeTiming();
    benchmark::DoNotOptimize(dovrel.Open(sealed, now));
  }
}
BENCHMARK(BM_LinkKeyOpenFullBallList);

// A forger's datagram with a code of the right form: one HMAC each, then dropped.
void BM_LinkKeyRefuseForgedAimPoint(benchmark::State& state) {
  linkmsg::LibcryptoHmac hmac;
  linkmsg::LinkKey vantelo(hmac, linkmsg::Receiver::Vantelo);
  vantelo.SetKey(kKey);
  const std::string forged = "[BSP][300,200][#1781471730000000:" + std::string(64, 'a') + "]";
  for (auto _ : state) benchmark::DoNotOptimize(vantelo.Open(forged, kNow));
}
BENCHMARK(BM_LinkKeyRefuseForgedAimPoint);

}  // namespace
