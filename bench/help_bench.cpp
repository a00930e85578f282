// What the help viewer costs. Paired rounds in one PC: KuDir opening the help on the shipped
// manual and leaving it, next to the same run that also pages to the end and 20 pages back, and
// next to that paging on a 184,320-byte file without a line end (every row a continuation, the
// worst case for stepping back), and KuDir started and ended without the help.

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "monitor/monitor.h"
#include "tests/support/test_pc.h"
#include "viewer/viewer.h"

namespace {

std::string ShippedManual() {
    std::ifstream in(std::string(KU_PACKAGE_DIR) + "/KUDIR.HLP", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class HelpPc {
public:
    HelpPc() {
        pc_.programs().Register<ku::monitor::Monitor>("KURES", ku::monitor::MonitorLayout);
        pc_.programs().Register<ku::viewer::Viewer>("KUDIR", ku::viewer::ViewerLayout);
        pc_.AddProgramFile("C:\\KURES.COM", "KURES");
        pc_.AddProgramFile("C:\\KU\\KUDIR.EXE", "KUDIR");
        if (pc_.Run("C:\\KURES.COM", "100") != 0x0300) throw std::runtime_error("KuRes did not install");
    }
    // KuDir run from C:\ with `help` as its help file and `keys` before the quit.
    double Run(const std::string& help, const std::string& keys) {
        pc_.WriteHostFile('C', "KUDIR.HLP", help);
        auto t0 = std::chrono::steady_clock::now();
        pc_.Keys(keys + "{Esc}Y");
        if (pc_.Run("C:\\KU\\KUDIR.EXE") != 0) throw std::runtime_error("KuDir failed");
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    }

private:
    ku::test::TestPc pc_;
};

void BM_HelpOpenAndPaging(benchmark::State& state) {
    HelpPc bench;
    std::string paging = "{F1}{End}";
    for (int i = 0; i < 20; ++i) paging += "{PgUp}";
    paging += "{Esc}";
    double plain = 0, open = 0, pages = 0, worst = 0;
    const std::string manual = ShippedManual();
    const std::string no_line_ends(184320, 'x');
    for (auto _ : state) {
        plain += bench.Run(manual, "");
        open += bench.Run(manual, "{F1}{Esc}");
        pages += bench.Run(manual, paging);
        worst += bench.Run(no_line_ends, paging);
    }
    double n = double(state.iterations());
    state.counters["viewer_us"] = plain / n;
    state.counters["help_open_us"] = open / n;
    state.counters["manual_paging_us"] = pages / n;
    state.counters["x_viewer_open"] = open / plain;
    state.counters["x_viewer_paging"] = pages / plain;
    state.counters["x_manual_no_line_ends"] = worst / pages;
}
BENCHMARK(BM_HelpOpenAndPaging)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
