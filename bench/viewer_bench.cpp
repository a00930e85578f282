// What the viewer's screen updates and its start cost. Cells: the bytes KuDir stores into video
// memory for one Down in the middle of a 700-entry list, next to one page redraw (End), counted
// by the program interface as characters drawn and as rows moved by block copies. Start: KuDir
// from its start to its quit with 700 entries (start-up, attach, copy, first page, quit question,
// exit), next to a program that only starts and ends, in the same PC.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "common/resident_layout.h"
#include "monitor/monitor.h"
#include "platform/program_stats.h"
#include "tests/support/test_pc.h"
#include "viewer/viewer.h"

namespace {

class Empty : public pc::Program {
public:
    uint8_t Main() override { return 0; }
};

// A PC with KuRes holding 700 records; the lock keeps the runs below from adding more.
class BenchPc {
public:
    BenchPc() {
        pc_.programs().Register<ku::monitor::Monitor>("KURES", ku::monitor::MonitorLayout);
        pc_.programs().Register<ku::viewer::Viewer>("KUDIR", ku::viewer::ViewerLayout);
        pc_.programs().Register<Empty>("EMPTY");
        pc_.AddProgramFile("C:\\KURES.COM", "KURES");
        pc_.AddProgramFile("C:\\KU\\KUDIR.EXE", "KUDIR");
        pc_.AddProgramFile("C:\\EMPTY.COM", "EMPTY");
        if (pc_.Run("C:\\KURES.COM", "700") != 0x0300) throw std::runtime_error("KuRes did not install");
        pc::FarPtr scratch(0x0050, 0);
        pc_.memory().WriteBlock(scratch, ku::resident::SignatureText, 8);
        pc::FarPtr header = ku::MultiplexProbeAt(scratch).Header;
        pc::FarPtr table = pc_.memory().ReadFar(header + 120);
        for (uint16_t i = 0; i < 700; ++i) {
            ku::DirEntry e{};
            e.AccessFlags = 1;
            e.UsageCount = uint16_t(i + 1);
            e.AccessMonth = 3;
            e.AccessDay = 5;
            std::memcpy(e.ProgramName, "EDIT", 4);
            e.Drive = 'C';
            std::memcpy(e.Directory, "\\DOCS\\LETTERS\\1994\\", 19);
            char name[9];
            std::snprintf(name, sizeof name, "L%05u", unsigned(i));
            std::memcpy(e.FileName, name, 6);
            std::memcpy(e.Extension, "TXT", 3);
            pc_.memory().WriteStruct(table + uint16_t(i * 93), e);
        }
        pc_.memory().Write16(header + 10, 700);
        pc_.memory().Write16(header + 12, 1);
    }
    ku::test::TestPc& pc() { return pc_; }

private:
    ku::test::TestPc pc_;
};

void BM_ListCells(benchmark::State& state) {
    BenchPc bench;
    ku::test::TestPc& pc = bench.pc();
    std::vector<pc::ProgramStats> marks;
    pc.OnScreen([&] { marks.push_back(pc::ProgramWrites()); });
    double down_drawn = 0, down_moved = 0, page_drawn = 0, page_moved = 0;
    for (auto _ : state) {
        marks.clear();
        std::string keys;
        for (int i = 0; i < 16; ++i) keys += "{PgDn}";
        pc.Keys(keys + "{Screen}{Down}{Screen}{End}{Screen}{Esc}Y");
        if (pc.Run("C:\\KU\\KUDIR.EXE") != 0) throw std::runtime_error("KuDir failed");
        down_drawn = double(marks[1].VideoCellBytes - marks[0].VideoCellBytes) / 2;
        down_moved = double(marks[1].VideoBlockBytes - marks[0].VideoBlockBytes) / 2;
        page_drawn = double(marks[2].VideoCellBytes - marks[1].VideoCellBytes) / 2;
        page_moved = double(marks[2].VideoBlockBytes - marks[1].VideoBlockBytes) / 2;
    }
    state.counters["down_cells_drawn"] = down_drawn;
    state.counters["down_cells_moved"] = down_moved;
    state.counters["page_cells_drawn"] = page_drawn;
    state.counters["page_cells_moved"] = page_moved;
    state.counters["drawn_ratio"] = down_drawn / page_drawn;
    state.counters["all_ratio"] = (down_drawn + down_moved) / (page_drawn + page_moved);
}
BENCHMARK(BM_ListCells)->Iterations(1)->Unit(benchmark::kMillisecond);

// Paired rounds: each iteration runs both, so machine noise hits both alike.
void BM_ViewerStartToQuitNextToEmptyProgram(benchmark::State& state) {
    BenchPc bench;
    ku::test::TestPc& pc = bench.pc();
    double viewer = 0, empty = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        pc.Keys("{Esc}Y");
        if (pc.Run("C:\\KU\\KUDIR.EXE") != 0) throw std::runtime_error("KuDir failed");
        auto t1 = std::chrono::steady_clock::now();
        if (pc.Run("C:\\EMPTY.COM") != 0) throw std::runtime_error("program failed");
        auto t2 = std::chrono::steady_clock::now();
        viewer += std::chrono::duration<double, std::micro>(t1 - t0).count();
        empty += std::chrono::duration<double, std::micro>(t2 - t1).count();
    }
    state.counters["viewer_us"] = viewer / double(state.iterations());
    state.counters["empty_program_us"] = empty / double(state.iterations());
    state.counters["x_empty_program"] = viewer / empty;
}
BENCHMARK(BM_ViewerStartToQuitNextToEmptyProgram)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
