#pragma once
// One headless kupc process for a test, the counterpart of DosBoxRun: a fresh host folder as
// drive C:, a data folder of its own, the steps as -c lines at kupc's prompt (no AUTOEXEC.BAT),
// run under a timeout; what kupc printed and its exit code kept. Test code only.

#include <optional>
#include <string>
#include <vector>

namespace ku::test {

class KupcRun {
public:
    KupcRun(const std::string& name, const std::string& kupc);
    ~KupcRun();
    KupcRun(const KupcRun&) = delete;
    KupcRun& operator=(const KupcRun&) = delete;

    // Files of drive C:, by host-relative path; folders on the way are made.
    void CopyIn(const std::string& host_file);
    void WriteFile(const std::string& relative, const std::string& bytes);
    std::optional<std::string> ReadFile(const std::string& relative) const;
    const std::string& Drive() const { return drive_; }

    // Starts kupc with drive C: current and `steps` as its -c lines; `options` go before them.
    void Run(const std::vector<std::string>& steps, const std::vector<std::string>& options = {});
    bool Succeeded() const { return failure_.empty(); }
    const std::string& Failure() const { return failure_; }
    // kupc's standard output and error, and its exit code (the ERRORLEVEL of the last program).
    const std::string& Output() const { return output_; }
    int ExitCode() const { return exit_code_; }

private:
    std::string kupc_;
    std::string root_;
    std::string drive_;
    std::string output_;
    int exit_code_ = -1;
    std::string failure_ = "kupc has not run";
};

}  // namespace ku::test
