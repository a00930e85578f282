#pragma once
// One headless DOSBox start for a test: a fresh host folder mounted as drive C: (and others, or
// diskette images, as further drives), a generated
// configuration whose autoexec runs the given steps and ends with EXIT, and DOSBox run under a
// timeout. Test code only.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ku::test {

class DosBoxRun {
public:
    explicit DosBoxRun(const std::string& name);
    ~DosBoxRun();
    DosBoxRun(const DosBoxRun&) = delete;
    DosBoxRun& operator=(const DosBoxRun&) = delete;

    // Another host folder of the run mounted as drive `letter` (not C:); its path on the host.
    std::string Mount(char letter);
    // A copy of the 1.44 MB diskette image `image` mounted as the diskette drive `letter`.
    void MountImage(char letter, const std::string& image);

    // Files of drive C:, by host-relative path ("DATA/OLD.TXT"); folders on the way are made.
    void CopyIn(const std::string& host_file);
    void WriteFile(const std::string& relative, const std::string& bytes);
    std::optional<std::string> ReadFile(const std::string& relative) const;
    std::string HostPath(const std::string& relative) const { return drive_ + "/" + relative; }

    // The CPU core DOSBox uses ("normal" unless set; "dynamic" for speed).
    void SetCore(const std::string& core) { core_ = core; }

    // Starts DOSBox with drive C: current and `steps` as the autoexec's lines.
    void Run(const std::vector<std::string>& steps);
    bool Succeeded() const { return failure_.empty(); }
    const std::string& Failure() const { return failure_; }

private:
    std::string root_;
    std::string drive_;
    std::vector<std::pair<char, std::string>> mounts_;
    std::vector<std::pair<char, std::string>> images_;
    std::string core_ = "normal";
    std::string failure_ = "DOSBox has not run";
};

}  // namespace ku::test
