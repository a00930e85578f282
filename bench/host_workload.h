#pragma once
// The host workload of the watching benchmarks: small files in a folder of their own beneath a
// temporary base folder (which has room for a benchmark's other files), and a child process that
// opens, reads and closes each of them (or the first of them as many times). A child, since
// watchers leave out their own process.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ku::bench {

constexpr int Files = 10000;

struct WorkloadFolder {
    std::filesystem::path base;
    std::filesystem::path files;  // base/c: the folder the workload uses
    std::vector<std::string> names;

    WorkloadFolder() {
        char pattern[] = "/tmp/ku-watch-bench-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        base = pattern;
        files = base / "c";
        std::filesystem::create_directories(files);
        for (int i = 0; i < Files; ++i) {
            names.push_back((files / ("f" + std::to_string(i) + ".txt")).string());
            std::ofstream(names.back()) << "small file\n";
        }
    }
    ~WorkloadFolder() { std::filesystem::remove_all(base); }
};

inline WorkloadFolder& TheWorkloadFolder() {
    static WorkloadFolder folder;
    return folder;
}

// Each file once, or one file Files times (whose events the kernel merges while they queue).
enum class Opens { EachFileOnce, OneFileAgain };

// Runs the workload: milliseconds from the fork to the child's end.
inline double Workload(Opens opens = Opens::EachFileOnce) {
    const WorkloadFolder& folder = TheWorkloadFolder();
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        char buffer[64];
        for (size_t i = 0; i < folder.names.size(); ++i) {
            const std::string& name = folder.names[opens == Opens::EachFileOnce ? i : 0];
            int fd = open(name.c_str(), O_RDONLY);
            if (fd < 0 || read(fd, buffer, sizeof buffer) < 0) _exit(1);
            close(fd);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace ku::bench
