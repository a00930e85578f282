#include "tests/dosbox/kupc_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ku::test {

namespace fs = std::filesystem;

namespace {
constexpr const char* TimeoutSeconds = "120";
// kupc's own bound, below the timeout's, so that a program that never ends shows kupc's screen.
constexpr const char* TimeLimitSeconds = "100";

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}
}  // namespace

KupcRun::KupcRun(const std::string& name, const std::string& kupc) : kupc_(kupc) {
    std::string pattern = (fs::temp_directory_path() / ("ku-kupc-" + name + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder for kupc");
    root_ = pattern;
    drive_ = root_ + "/c";
    fs::create_directories(drive_);
    fs::create_directories(root_ + "/data");
}

KupcRun::~KupcRun() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

void KupcRun::CopyIn(const std::string& host_file) {
    fs::copy_file(host_file, fs::path(drive_) / fs::path(host_file).filename(), fs::copy_options::overwrite_existing);
}

void KupcRun::WriteFile(const std::string& relative, const std::string& bytes) {
    fs::path path = fs::path(drive_) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::optional<std::string> KupcRun::ReadFile(const std::string& relative) const {
    fs::path path = fs::path(drive_) / relative;
    if (!fs::exists(path)) return std::nullopt;
    return ReadAll(path);
}

void KupcRun::Run(const std::vector<std::string>& steps, const std::vector<std::string>& options) {
    std::vector<std::string> args = {"timeout",      TimeoutSeconds,   kupc_,        "--headless",    "--no-autoexec",
                                     "--time-limit", TimeLimitSeconds, "--data-dir", root_ + "/data", "--drive",
                                     "C=" + drive_};
    args.insert(args.end(), options.begin(), options.end());
    for (const std::string& step : steps) {
        args.push_back("-c");
        args.push_back(step);
    }
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::string log = root_ + "/kupc.log";
    pid_t child = fork();
    if (child < 0) {
        failure_ = "cannot start kupc";
        return;
    }
    if (child == 0) {
        int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        int null_in = open("/dev/null", O_RDONLY);
        if (null_in >= 0) dup2(null_in, 0);
        execvp("timeout", argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    output_ = ReadAll(log);
    if (exit_code_ == 124)
        failure_ = std::string("kupc did not finish within ") + TimeoutSeconds + " s:\n" + output_;
    else if (exit_code_ == 127)
        failure_ = "cannot run " + kupc_;
    else
        failure_.clear();
}

}  // namespace ku::test
