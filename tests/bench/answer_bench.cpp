// The time from the Enter of the humidity line to the last byte of the answer, measured on the
// real program in a pseudo-terminal, one evaluation per iteration. Its floor, measured in the
// same run: the round trip of one key echoed by a pseudo-terminal alone. The counter "vs_echo"
// is the answer's median time over the echo's: what the program itself adds.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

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

// A pseudo-terminal in its default modes, which echo every key at once.
struct EchoingTerminal {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    int slave = -1;
    EchoingTerminal() {
        grantpt(master);
        unlockpt(master);
        slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    }
    ~EchoingTerminal() {
        close(slave);
        close(master);
    }
    EchoingTerminal(const EchoingTerminal&) = delete;
    EchoingTerminal& operator=(const EchoingTerminal&) = delete;

    // Sends a key and waits for its echo, as the session waits for the program's output.
    double round_trip_seconds() const {
        const auto start = Clock::now();
        (void)!write(master, "x", 1);
        char echoed = 0;
        for (;;) {
            pollfd watch{master, POLLIN, 0};
            if (poll(&watch, 1, 20) > 0 && read(master, &echoed, 1) == 1) {
                break;
            }
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // Keep the line short: what was typed is never read.
        tcflush(slave, TCIFLUSH);
        return seconds;
    }
};

void BM_AnswerAfterHumidityEnter(benchmark::State& state) {
    PtySession session(ADVISOR_EXECUTABLE, PICTURES_DIR);
    if (!session.wait_for_text(17, 13, "Please select option") ||
        !session.wait_until_waiting_for_input()) {
        state.SkipWithError("no menu");
        return;
    }
    const EchoingTerminal echo;
    std::vector<double> answers;
    std::vector<double> echoes;
    for (auto _ : state) {
        session.send("e");
        session.wait_for_text(17, 15, "Temperature:");
        session.wait_until_waiting_for_input();
        session.send("97\r");
        session.wait_for_text(17, 15, "Humidity:");
        session.wait_until_waiting_for_input();

        const auto start = Clock::now();
        session.send("88\r");
        // Until now the output ended with the humidity prompt.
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
    ->Iterations(200)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
