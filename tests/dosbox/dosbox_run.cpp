#include "tests/dosbox/dosbox_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ku::test {

namespace fs = std::filesystem;

namespace {
constexpr const char* TimeoutSeconds = "60";

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}
}  // namespace

DosBoxRun::DosBoxRun(const std::string& name) {
    std::string pattern = (fs::temp_directory_path() / ("ku-dosbox-" + name + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder for DOSBox");
    root_ = pattern;
    drive_ = root_ + "/c";
    fs::create_directories(drive_);
    fs::create_directories(root_ + "/home");
}

DosBoxRun::~DosBoxRun() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

std::string DosBoxRun::Mount(char letter) {
    std::string folder = root_ + "/" + char(std::tolower(static_cast<unsigned char>(letter)));
    fs::create_directories(folder);
    mounts_.emplace_back(letter, folder);
    return folder;
}

void DosBoxRun::MountImage(char letter, const std::string& image) {
    std::string copy = root_ + "/" + char(std::tolower(static_cast<unsigned char>(letter))) + ".ima";
    fs::copy_file(image, copy, fs::copy_options::overwrite_existing);
    images_.emplace_back(letter, copy);
}

void DosBoxRun::CopyIn(const std::string& host_file) {
    fs::copy_file(host_file, fs::path(drive_) / fs::path(host_file).filename(), fs::copy_options::overwrite_existing);
}

void DosBoxRun::WriteFile(const std::string& relative, const std::string& bytes) {
    fs::path path = fs::path(drive_) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::optional<std::string> DosBoxRun::ReadFile(const std::string& relative) const {
    fs::path path = fs::path(drive_) / relative;
    if (!fs::exists(path)) return std::nullopt;
    return ReadAll(path);
}

void DosBoxRun::Run(const std::vector<std::string>& steps) {
    std::string conf = root_ + "/dosbox.conf";
    {
        std::ofstream out(conf);
        out << "[sdl]\nfullscreen=false\noutput=surface\n"
            << "[cpu]\ncore=" << core_ << "\ncputype=386\ncycles=max\n"
            << "[mixer]\nnosound=true\n"
            << "[autoexec]\nmount c \"" << drive_ << "\"\n";
        for (const auto& [letter, folder] : mounts_) out << "mount " << letter << " \"" << folder << "\"\n";
        for (const auto& [letter, image] : images_) out << "imgmount " << letter << " \"" << image << "\" -t floppy\n";
        out << "c:\n";
        for (const std::string& step : steps) out << step << "\n";
        out << "exit\n";
    }
    std::string log = root_ + "/dosbox.log";
    pid_t child = fork();
    if (child < 0) {
        failure_ = "cannot start DOSBox";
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
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // DOSBox keeps its own configuration under HOME: give it one of the run's own.
        setenv("HOME", (root_ + "/home").c_str(), 1);
        execlp("timeout", "timeout", TimeoutSeconds, "dosbox", "-conf", conf.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (code == 0) {
        failure_.clear();
    } else if (code == 127) {
        failure_ = "dosbox is not installed (tools/install-deps.sh installs it)";
    } else if (code == 124) {
        failure_ = std::string("DOSBox did not finish within ") + TimeoutSeconds + " s";
    } else {
        failure_ = "DOSBox ended with status " + std::to_string(code) + ":\n" + ReadAll(log);
    }
}

}  // namespace ku::test
