// The time from the Enter of the humidity line to the last byte of the answer, measured on the
// real program in a pseudo-terminal, one evaluation per iteration.
#include <benchmark/benchmark.h>

#include <string>

#include "pty_session.h"

namespace {

const std::string ANSWER_END = "\x1b[18;13fPlease select option";

void BM_AnswerAfterHumidityEnter(benchmark::State& state) {
    PtySession session(ADVISOR_EXECUTABLE, PICTURES_DIR);
    if (!session.wait_for_text(17, 13, "Please select option") ||
        !session.wait_until_waiting_for_input()) {
        state.SkipWithError("no menu");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        session.send("e");
        session.wait_for_text(17, 15, "Temperature:");
        session.wait_until_waiting_for_input();
        session.send("97\r");
        session.wait_for_text(17, 15, "Humidity:");
        session.wait_until_waiting_for_input();
        state.ResumeTiming();
        session.send("88\r");
        // Until now the output ended with the humidity prompt.
        session.wait_until([&] { return session.raw().ends_with(ANSWER_END); });
    }
}
BENCHMARK(BM_AnswerAfterHumidityEnter)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
