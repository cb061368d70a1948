// Events in an order nobody chose: keys, resizes that fit and that do not, storms of them, stops
// and continues, a screen that stops reading and reads again, now and then an ending signal, a
// few milliseconds apart, from a seed. Whatever came, the program then shows one whole screen of
// its own within a second, or has ended as it should; and the session's end checks the
// invariants of every run (see PtySession) over all it wrote.
//
// COMFORT_RANDOM_SEED=N runs that seed alone (in RandomEvents/0). Otherwise COMFORT_RANDOM_SEEDS
// seeds (4 by default) from COMFORT_RANDOM_FIRST_SEED (1 by default), shared out among the slots.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "advisor_run.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int SLOTS = 4;
constexpr milliseconds EVENTS_FOR{2500};
constexpr milliseconds WHOLE_SCREEN_WITHIN{1000};

long long from_environment(const char* name, long long otherwise) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::atoll(value) : otherwise;
}

struct Size {
    int rows;
    int columns;
};
// Sizes that fit and sizes that do not.
constexpr Size SIZES[] = {{24, 80}, {30, 100}, {40, 120}, {25, 81}, {23, 80}, {24, 79}, {20, 60}};

// Keys of every kind the program reads. No '[' alone: typed into the entry field, "[1m" would
// be echoed as text that looks like a sequence whose ESC was lost.
const char* const KEYS[] = {"e",  "E",    "i",      "b",      "B",         "x",        "7",
                            "0",  "5",    "9",      "-",      " ",         "\r",       "\x7f",
                            "\b", "\x1b", "\x1b[A", "\x1bOQ", "\x1b[1;5B", "\xc3\xa9", "\x9b"};
// Keys that end the program, taken now and then.
const char* const ENDING_KEYS[] = {"q", "Q", "\x03"};
constexpr int ENDING_SIGNALS[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// One seed's run, with a log of its events for a failure.
class RandomRun {
  public:
    explicit RandomRun(unsigned seed) : random_(seed) {}

    void run() {
        PtySession::Options options;
        options.as_shell_job = true;  // a stop is taken and fg continues it, as in a shell
        PtySession session(PROGRAM, PICTURES, options);
        // Keys typed before the program has the terminal are the terminal's own to echo.
        ASSERT_TRUE(session.wait_until([&] {
            return !same_modes(session.modes(), session.modes_at_start());
        })) << "the program never set its modes";
        const auto end = Clock::now() + EVENTS_FOR;
        if (below(3) == 0) {
            end_at_ = Clock::now() + milliseconds(below(static_cast<int>(EVENTS_FOR.count())));
        }
        while (Clock::now() < end && !session.has_exited()) {
            one_event(session);
            maybe_end(session);
            if (stalled_until_ && Clock::now() >= *stalled_until_) {
                note("the screen reads again");
                session.resume_reading();
                stalled_until_.reset();
            }
            session.settle(milliseconds(below(6)));
        }
        finish(session);
    }

    const std::vector<std::string>& events() const {
        return events_;
    }

  private:
    int below(int bound) {
        return std::uniform_int_distribution<int>(0, bound - 1)(random_);
    }

    void note(const std::string& event) {
        events_.push_back(event);
    }

    void one_event(PtySession& session) {
        const int roll = below(1000);
        if (roll < 350) {
            // Keys that came while the terminal is not in the program's modes would be echoed
            // by the terminal itself: none during a stop, or once the end is under way.
            if (stop_sent_ || ending_sent_ ||
                same_modes(session.modes(), session.modes_at_start())) {
                return;
            }
            const char* key = KEYS[below(std::size(KEYS))];
            note("key " + ::testing::PrintToString(std::string(key)));
            session.send(key);
            last_key_ = Clock::now();
        } else if (roll < 600) {
            const Size& size = SIZES[below(std::size(SIZES))];
            note("resize " + std::to_string(size.columns) + "x" + std::to_string(size.rows));
            session.resize(size.rows, size.columns);
        } else if (roll < 640) {
            // A storm: the window dragged, a resize every millisecond or two.
            const int count = 10 + below(60);
            note("a storm of " + std::to_string(count) + " resizes");
            for (int i = 0; i < count; ++i) {
                const Size& size = SIZES[below(std::size(SIZES))];
                session.resize(size.rows, size.columns);
                std::this_thread::sleep_for(std::chrono::microseconds(below(2000)));
            }
        } else if (roll < 680 && !stalled_until_) {
            const milliseconds how_long(20 + below(300));
            note("the screen stops reading for " + std::to_string(how_long.count()) + " ms");
            session.stop_reading();
            stalled_until_ = Clock::now() + how_long;
        } else if (roll < 710 && !stop_sent_ && key_taken_in()) {
            const bool caught = below(3) != 0;
            note(caught ? "SIGTSTP" : "SIGSTOP");
            session.signal(caught ? SIGTSTP : SIGSTOP);
            stop_sent_ = true;
        } else if (roll < 780 && stop_sent_) {
            note("fg");
            session.continue_job();
            stop_sent_ = false;
        }
    }

    // The terminal takes a key in, echo or not, a moment after it is typed: a stop or an end
    // that gives it back its own modes first would have it echo the key itself, which is no
    // output of the program's. So neither comes until the last key has had that moment.
    bool key_taken_in() const {
        return Clock::now() - last_key_ > milliseconds(50);
    }

    // A third of the seeds end the program at some moment of theirs: by a key or a signal.
    void maybe_end(PtySession& session) {
        const auto now = Clock::now();
        if (!end_at_ || now < *end_at_ || !key_taken_in()) {
            return;
        }
        end_at_.reset();
        ending_sent_ = true;
        // A key ends it only in its own modes: in the shell's, Ctrl-C is the shell's signal.
        if (below(2) == 0 && !stop_sent_ &&
            !same_modes(session.modes(), session.modes_at_start())) {
            const char* key = ENDING_KEYS[below(std::size(ENDING_KEYS))];
            note("ending key " + ::testing::PrintToString(std::string(key)));
            session.send(key);
        } else {
            ending_signal_ = ENDING_SIGNALS[below(std::size(ENDING_SIGNALS))];
            note("ending signal " + std::to_string(ending_signal_));
            if (stalled_until_) {
                // The clean-up is given up on a screen that takes nothing, not waited on.
                session.exempt(PtySession::Invariant::SCREEN_RESTORED,
                               "an ending signal while the screen read nothing: the end's "
                               "sequences get none of its room");
                session.exempt(PtySession::Invariant::STREAM_COMPLETE,
                               "what the stalled screen holds may end inside a sequence");
            }
            session.signal(ending_signal_);
        }
    }

    // The screen reads again, a stopped job is continued and the terminal made 80x24: within a
    // second the program shows one whole screen of its own, or it has ended as it should.
    void finish(PtySession& session) {
        note("the end: the screen reads, fg, 80x24");
        session.resume_reading();
        session.resize(24, 80);
        auto continued_at = Clock::now() - milliseconds(100);
        std::string shown;
        const bool whole = session.wait_until(
            [&] {
                if (session.has_exited()) {
                    shown = "the end";
                    return true;
                }
                // A stop taken only now is continued as well.
                if (process_state(session.pid()) == 'T' &&
                    Clock::now() - continued_at > milliseconds(50)) {
                    session.continue_job();
                    continued_at = Clock::now();
                }
                shown = whole_screen(session.screen());
                return !shown.empty();
            },
            WHOLE_SCREEN_WITHIN);
        EXPECT_TRUE(whole) << "no whole screen within " << WHOLE_SCREEN_WITHIN.count()
                           << " ms of the last event; shown:\n"
                           << session.screen().contents();
        if (session.has_exited()) {
            const std::optional<int> status = session.wait_for_exit(milliseconds(0));
            EXPECT_TRUE(ended_normally(status) ||
                        (ending_signal_ != 0 && killed_by(status, ending_signal_)))
                << "ended with wait status " << status.value_or(-1);
        }
    }

    // Which of the program's screens the terminal shows whole, if any.
    static std::string whole_screen(const TerminalScreen& screen) {
        if (screen.row_text(1).starts_with("The advisor needs 80 columns")) {
            return "the notice";
        }
        // The panel's rows of the menu (the prompts, the answers, the entry field) and of the
        // title under I (its key hint) are the program's own to write.
        if (shows_picture(screen, MENU, {16, 17, 18})) {
            return MENU;
        }
        if (shows_picture(screen, TITLE, {20, 21})) {
            return TITLE;
        }
        if (shows_picture(screen, INFORMATION)) {
            return INFORMATION;
        }
        if (shows_picture(screen, FAREWELL)) {
            return FAREWELL;
        }
        return "";
    }

    std::mt19937 random_;
    std::vector<std::string> events_;
    std::optional<Clock::time_point> stalled_until_;
    std::optional<Clock::time_point> end_at_;
    bool stop_sent_ = false;
    Clock::time_point last_key_{};
    bool ending_sent_ = false;
    int ending_signal_ = 0;
};

class RandomEvents : public ::testing::TestWithParam<int> {};

TEST_P(RandomEvents, EndOnAWholeScreenUnderTheInvariants) {
    const int slot = GetParam();
    std::vector<unsigned> seeds;
    if (const long long one = from_environment("COMFORT_RANDOM_SEED", 0); one != 0) {
        if (slot != 0) {
            GTEST_SKIP() << "COMFORT_RANDOM_SEED runs in RandomEvents/0 alone";
        }
        seeds.push_back(static_cast<unsigned>(one));
    } else {
        const long long first = from_environment("COMFORT_RANDOM_FIRST_SEED", 1);
        const long long count = from_environment("COMFORT_RANDOM_SEEDS", SLOTS);
        for (long long seed = first + slot; seed < first + count; seed += SLOTS) {
            seeds.push_back(static_cast<unsigned>(seed));
        }
    }
    for (const unsigned seed : seeds) {
        SCOPED_TRACE("seed " + std::to_string(seed) +
                     ": run it again with COMFORT_RANDOM_SEED=" + std::to_string(seed));
        RandomRun run(seed);
        run.run();
        if (HasFailure()) {
            std::cout << "The last events of seed " << seed << ":\n";
            const auto& events = run.events();
            for (std::size_t i = events.size() > 40 ? events.size() - 40 : 0; i < events.size();
                 ++i) {
                std::cout << "  " << events[i] << '\n';
            }
            return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomEvents, ::testing::Range(0, SLOTS));

}  // namespace
