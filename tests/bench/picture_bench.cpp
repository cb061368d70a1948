// How long painting a 4 KB picture, and each of the four real pictures, takes, written to a
// pseudo-terminal that another thread drains, as a terminal would. Its floor, measured in the
// same run: the same file copied to the same terminal by a bare loop of one read and one write
// per byte, the least that copying byte by byte can cost. The counter "vs_copy" is the
// picture's time over the bare copy's.
// Run: build/.../tests/bench/picture_bench; PICTURE_FOLDER=... measures other pictures.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "screen/picture.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void copy_byte_by_byte(const char* path) {
    const int file = open(path, O_RDONLY);
    char byte = 0;
    while (read(file, &byte, 1) == 1) {
        (void)!write(STDOUT_FILENO, &byte, 1);
    }
    close(file);
}

// Paints `path` again and again into a pseudo-terminal whose other side is drained, each time
// followed by the bare copy.
void paint_into_terminal(benchmark::State& state, const std::string& path) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master);
    unlockpt(master);
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    std::atomic<bool> done{false};
    std::thread drain([&] {
        char chunk[4096];
        while (!done) {
            pollfd watch{master, POLLIN, 0};
            if (poll(&watch, 1, 50) > 0 && read(master, chunk, sizeof chunk) <= 0) {
                break;
            }
        }
    });
    const int saved = dup(STDOUT_FILENO);
    dup2(slave, STDOUT_FILENO);
    double paints = 0;
    double copies = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        show_picture(path.c_str());
        const double paint = seconds_since(start);
        state.SetIterationTime(paint);
        paints += paint;
        start = Clock::now();
        copy_byte_by_byte(path.c_str());
        copies += seconds_since(start);
    }
    dup2(saved, STDOUT_FILENO);
    close(saved);
    done = true;
    drain.join();
    close(slave);
    close(master);
    state.counters["copy_ms"] = copies / static_cast<double>(state.iterations()) * 1e3;
    state.counters["vs_copy"] = paints / copies;
}

void BM_PaintFourKilobytePicture(benchmark::State& state) {
    char folder[] = "/tmp/picture-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        state.SkipWithError("mkdtemp");
        return;
    }
    const std::string path = std::string(folder) + "/screen.pix";
    {
        std::ofstream file(path, std::ios::binary);
        for (int i = 0; i < 4096; ++i) {
            file << static_cast<char>(i % 80 == 79 ? '\n' : 'a' + i % 26);
        }
    }
    paint_into_terminal(state, path);
    std::system(("rm -rf '" + std::string(folder) + "'").c_str());
    state.SetBytesProcessed(state.iterations() * 4096);
}
BENCHMARK(BM_PaintFourKilobytePicture)->Unit(benchmark::kMillisecond)->UseManualTime();

// The real pictures: title, menu, farewell, information.
void BM_PaintPicture(benchmark::State& state) {
    const char* names[] = {"screen01.pix", "screen02.pix", "screen03.pix", "screen04.pix"};
    const char* folder = std::getenv("PICTURE_FOLDER");
    const std::string path =
        std::string(folder != nullptr ? folder : PICTURES_DIR) + "/" + names[state.range(0)];
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        state.SkipWithError("no picture");
        return;
    }
    const auto size = static_cast<std::int64_t>(file.tellg());
    state.SetLabel(names[state.range(0)]);
    paint_into_terminal(state, path);
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_PaintPicture)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
