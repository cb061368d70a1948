/*
 * Forty fresh sessions each take a burst of window resizes while their output goes unread, then
 * the bytes that came after the first menu are checked; the faults are counted and printed, not
 * asserted.
 */
#include <chrono>
#include <iostream>
#include <thread>

#include "advisor_run.h"
#include "stream_check.h"

TEST(StormProbe, Rounds) {
    int faulty = 0;
    int orphan = 0;
    for (int round = 0; round < 40; ++round) {
        auto session = start_at_menu();
        const std::size_t from = session->raw().size();
        session->stop_reading();
        for (int i = 0; i < 60; ++i) {
            session->resize(i % 2 ? 30 : 24, i % 2 ? 100 : 80);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The unpaced part grows by 2 ms a round, from 50 ms in round 0 to 128 ms in round 39, so
        // the burst ends at a different moment each time.
        const auto storm_end = std::chrono::steady_clock::now() + std::chrono::milliseconds(50 + round * 2);
        for (int i = 0; std::chrono::steady_clock::now() < storm_end; ++i) {
            session->resize(i % 2 ? 30 : 24, i % 2 ? 100 : 80);
        }
        // The loop may end on either size; this makes the last one 24 by 80 in every round.
        session->resize(24, 80);
        session->resume_reading();
        session->wait_until([&] { return session->raw().ends_with(menu_bytes()); });
        session->wait_until_waiting_for_input();
        const StreamCheck check = check_stream(std::string_view(session->raw()).substr(from));
        faulty += !check.fault.empty();
        // A subset of faulty, since an empty fault cannot contain these words.
        orphan += check.fault.find("without its ESC") != std::string::npos;
    }
    std::cout << "rounds with a fault: " << faulty << " of 40, first fault a rest without its ESC: " << orphan << "\n";
}
