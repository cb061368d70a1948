// The time from the Enter of the humidity line to the last byte of the answer, measured on the
// real program in a pseudo-terminal, one evaluation per iteration. Its floor, measured in the
// same run and the same way: the round trip of one key echoed by a pseudo-terminal alone. The
// counter "vs_echo" is the answer's median time over the echo's: what the program adds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "pty_session.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string ANSWER_END = "\x1b[18;13fPlease select option";

// Medians: a pseudo-terminal's round trips have a long tail of scheduling delays.
double median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// A pseudo-terminal in its default modes, which echo every key at once, with a program on it
// that never wakes up for them (cat waits for a whole line). Each key's round trip is taken the
// way the answer is: sent by the session, waited for on the session's emulated terminal.
struct EchoingTerminal {
    PtySession session{"/bin/cat", "/"};

    double round_trip_seconds() {
        const std::string echoed = session.raw() + "x";
        const auto start = Clock::now();
        session.send("x");
        session.wait_until([&] { return session.raw() == echoed; });
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
};

void BM_AnswerAfterHumidityEnter(benchmark::State& state) {
    PtySession session(ADVISOR_EXECUTABLE, PICTURES_DIR);
    if (!session.wait_for_text(17, 13, "Please select option") ||
        !session.wait_until_waiting_for_input()) {
        state.SkipWithError("no menu");
        return;
    }
    // One line of a thousand keys at most: well within the terminal's line of 4095.
    EchoingTerminal echo;
    std::vector<double> answers;
    std::vector<double> echoes;
    for (auto _ : state) {
        session.send("e");
        session.wait_for_text(17, 15, "Temperature:");
        session.wait_until_waiting_for_input();
        session.send("97\r");
        session.wait_for_text(17, 15, "Humidity:");
        session.wait_until_waiting_for_input();
        session.send("88");
        session.wait_until([&] { return session.raw().ends_with("88"); });
        session.wait_until_waiting_for_input();

        const auto start = Clock::now();
        session.send("\r");
        // Until now the output ended with the typed humidity.
        session.wait_until([&] { return session.raw().ends_with(ANSWER_END); });
        const double answer = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(answer);
        answers.push_back(answer);
        echoes.push_back(echo.round_trip_seconds());
    }
    state.counters["median_us"] = median(answers) * 1e6;
    state.counters["echo_us"] = median(echoes) * 1e6;
    state.counters["vs_echo"] = median(answers) / median(echoes);
}
BENCHMARK(BM_AnswerAfterHumidityEnter)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(100)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
