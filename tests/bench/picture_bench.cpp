// How long painting a 4 KB picture, and each of the four real pictures, takes, written to a
// pseudo-terminal that another thread drains, as a terminal would.
// Run: build/.../tests/bench/picture_bench; PICTURE_FOLDER=... measures other pictures.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "screen/picture.h"

namespace {

// Paints `path` again and again into a pseudo-terminal whose other side is drained.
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
    for (auto _ : state) {
        show_picture(path.c_str());
    }
    dup2(saved, STDOUT_FILENO);
    close(saved);
    done = true;
    drain.join();
    close(slave);
    close(master);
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
BENCHMARK(BM_PaintFourKilobytePicture)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_PaintPicture)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
