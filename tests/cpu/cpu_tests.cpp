// The x86 processor on the PC's memory: small real-mode programs (tests/cpu/programs, assembled
// by nasm) entered by far call and as interrupts, with a host that answers their INT n, ports,
// HLT and native stubs.

#include "platform/cpu/cpu.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using pc::Cpu;
using pc::CpuRegisters;
using pc::CpuStop;
using pc::FarPtr;
using pc::InterruptAction;

constexpr FarPtr ReturnAddress(0xF000, 0xFFF0);
constexpr FarPtr Program(0x1000, 0);
constexpr FarPtr Handler(0x2000, 0);
constexpr FarPtr TickCount(0, 0x500);

struct TestHost : pc::CpuHost {
    std::function<InterruptAction(uint8_t, CpuRegisters&)> interrupt = [](uint8_t, CpuRegisters&) {
        return InterruptAction::Vector;
    };
    std::function<void(FarPtr, CpuRegisters&)> native = [](FarPtr, CpuRegisters&) {};
    std::function<uint8_t(uint16_t)> in = [](uint16_t) { return uint8_t(0xFF); };
    std::function<void(uint16_t, uint8_t)> out = [](uint16_t, uint8_t) {};
    std::function<void()> wait = [] {};
    std::function<void(CpuRegisters&)> host_call = [](CpuRegisters&) {};

    InterruptAction OnInterrupt(uint8_t number, CpuRegisters& regs) override { return interrupt(number, regs); }
    void OnNativeCode(FarPtr at, CpuRegisters& regs) override { native(at, regs); }
    uint8_t In(uint16_t port) override { return in(port); }
    void Out(uint16_t port, uint8_t value) override { out(port, value); }
    void WaitForEvent() override { wait(); }
    void OnHostCall(CpuRegisters& regs) override { host_call(regs); }
};

class CpuTest : public ::testing::Test {
protected:
    void Load(const std::string& name, FarPtr at) {
        std::ifstream in(std::string(KU_CPU_PROGRAM_DIR) + "/" + name + ".bin", std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty()) << name;
        memory.WriteBlock(at, bytes.data(), uint32_t(bytes.size()));
    }
    // Registers of a program called from outside: its own stack, interrupts on.
    static CpuRegisters Fresh() {
        CpuRegisters regs;
        regs.SS = 0x9000;
        regs.ESP = 0xFFF0;
        return regs;
    }

    pc::Memory memory;
    TestHost host;
    Cpu cpu{memory, host, ReturnAddress};
};

TEST_F(CpuTest, ALoopOn32BitRegistersRunsToItsReturnAndKeepsTheOtherRegisters) {
    Load("loop32", Program);
    CpuRegisters regs = Fresh();
    regs.EAX = 0x12345678;
    regs.EDX = 0x0F0F0F0F;
    regs.ESI = 100000;
    regs.EDI = 0xDEADBEEF;
    regs.FS = 0x1234;
    regs.GS = 0x5678;
    uint32_t eax = regs.EAX, edx = regs.EDX;
    for (int i = 0; i < 100000; ++i) {
        edx += eax;
        eax ^= 0x5A5A5A5A;
    }
    auto result = cpu.CallFar(Program, regs);
    ASSERT_EQ(result.Stop, CpuStop::Returned);
    EXPECT_EQ(result.At, ReturnAddress);
    EXPECT_EQ(regs.EAX, eax);
    EXPECT_EQ(regs.EDX, edx);
    EXPECT_EQ(regs.ESI, 0u);
    EXPECT_EQ(regs.EDI, 0xDEADBEEFu);
    EXPECT_EQ(regs.FS, 0x1234);
    EXPECT_EQ(regs.GS, 0x5678);
    EXPECT_EQ(regs.SP(), 0xFFF0) << "RETF pops what the far call pushed";
    EXPECT_EQ(cpu.Depth(), 0);
}

TEST_F(CpuTest, ANativeInt21hReturnsItsRegistersAndCarryAsIretWould) {
    Load("dos_call", Program);
    struct Case {
        bool caller_cf, handler_cf;
    };
    for (Case c : {Case{false, true}, Case{true, false}, Case{false, false}}) {
        SCOPED_TRACE(testing::Message() << "caller CF " << c.caller_cf << ", handler CF " << c.handler_cf);
        uint32_t seen_ebx = 0;
        FarPtr seen_at;
        host.interrupt = [&](uint8_t number, CpuRegisters& regs) {
            EXPECT_EQ(number, 0x21);
            EXPECT_EQ(regs.CF(), c.caller_cf) << "the handler starts from the caller's flags";
            seen_ebx = regs.EBX;
            seen_at = regs.CodeAt();
            regs.SetAX(0x0002);
            regs.EFlags = c.handler_cf ? regs.EFlags | pc::flags::Carry : regs.EFlags & ~uint32_t(pc::flags::Carry);
            return InterruptAction::Handled;
        };
        CpuRegisters regs = Fresh();
        regs.EAX = 0xABCD3D00;
        regs.EBX = 0x11112222;
        if (c.caller_cf) regs.EFlags |= pc::flags::Carry;
        ASSERT_EQ(cpu.CallFar(Program, regs).Stop, CpuStop::Returned);
        EXPECT_EQ(seen_ebx, 0x11112222u) << "the handler sees all 32 bits";
        EXPECT_EQ(seen_at, FarPtr(Program.Segment, 2)) << "IP past the INT";
        EXPECT_EQ(regs.EAX, 0xABCD0002u);
        EXPECT_EQ(regs.EDI & 0xFFFF, c.handler_cf ? 0xFFFFu : 0u);
    }
}

TEST_F(CpuTest, AnIntOfARealHandlerRunsThroughTheVectorAndChainsToTheNativeOldVector) {
    Load("chain_caller", Program);
    Load("chain_handler", Handler);
    // The old vector: a native handler's stub, an IRET, in the native code range.
    constexpr FarPtr native_stub(0xF000, 0x1000);
    memory.Write8(native_stub, 0xCF);
    cpu.SetNativeCodeRange(native_stub.Linear(), native_stub.Linear() + 16);
    memory.WriteFar(Handler + 0x20, native_stub);
    memory.WriteFar(FarPtr(0, 0x21 * 4), Handler);

    int vectored = 0, native_calls = 0;
    host.interrupt = [&](uint8_t number, CpuRegisters&) {
        vectored += number == 0x21;
        return InterruptAction::Vector;
    };
    host.native = [&](FarPtr at, CpuRegisters& regs) {
        ++native_calls;
        EXPECT_EQ(at, native_stub);
        EXPECT_EQ(regs.AX() >> 8, 0x3D);
        regs.SetAX(0x0002);
        regs.EFlags |= pc::flags::Carry;
    };
    CpuRegisters regs = Fresh();
    ASSERT_EQ(cpu.CallFar(Program, regs).Stop, CpuStop::Returned);
    EXPECT_EQ(vectored, 2);
    EXPECT_EQ(native_calls, 1);
    EXPECT_EQ(regs.ESI & 0xFFFF, 0x4242u) << "answered by the real handler";
    EXPECT_EQ(regs.AX(), 0x0002) << "answered by the native old handler";
    EXPECT_EQ(regs.EDI & 0xFFFF, 0xFFFFu) << "its CF came back through the real handler's RETF 2";
    EXPECT_EQ(regs.SP(), 0xFFF0);
}

TEST_F(CpuTest, ANativeHandlerRunsRealCodeThatCallsItAgainThreeLevelsDeep) {
    Load("nested", Program);
    std::vector<int> depths;
    int after_inner = 0;
    host.interrupt = [&](uint8_t number, CpuRegisters& regs) {
        if (number == 0x61) {
            ++after_inner;
            return InterruptAction::Handled;
        }
        EXPECT_EQ(number, 0x60);
        depths.push_back(cpu.Depth());
        if (regs.DX() == 0) {
            regs.EBX = 0;
            return InterruptAction::Handled;
        }
        // The native handler runs on the caller's stack, below the INT's return.
        CpuRegisters inner = regs;
        inner.EDX = regs.EDX - 1;
        inner.EBX = 0x99999999;
        auto result = cpu.CallFar(Program, inner);
        EXPECT_EQ(result.Stop, CpuStop::Returned);
        regs.EBX = (regs.EBX & 0xFFFF0000) | uint16_t(inner.BX() * 10);
        return InterruptAction::Handled;
    };
    CpuRegisters regs = Fresh();
    regs.EDX = 3;
    ASSERT_EQ(cpu.CallFar(Program, regs).Stop, CpuStop::Returned);
    EXPECT_EQ(regs.BX(), 123) << "each level adds its own after the inner one returned";
    EXPECT_EQ(regs.ESI, 3u) << "the outer run's 32-bit registers survive the inner runs";
    EXPECT_EQ(depths, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(after_inner, 4);
    EXPECT_EQ(cpu.Depth(), 0);
}

TEST_F(CpuTest, InAndOutReachTheHostsPortsByteByByte) {
    Load("ports", Program);
    std::vector<std::pair<uint16_t, uint8_t>> outs;
    host.in = [](uint16_t port) { return port == 0x60 ? uint8_t(0x1E) : uint8_t(port + 1); };
    host.out = [&](uint16_t port, uint8_t value) { outs.emplace_back(port, value); };
    CpuRegisters regs = Fresh();
    ASSERT_EQ(cpu.CallFar(Program, regs).Stop, CpuStop::Returned);
    EXPECT_EQ(regs.EBX & 0xFF, 0x1Eu);
    EXPECT_EQ(outs, (std::vector<std::pair<uint16_t, uint8_t>>{{0x20, 0x20}, {0x3D4, 0x34}, {0x3D5, 0x12}}));
    EXPECT_EQ(regs.AX(), 0xD6D5) << "a word IN reads the port and the next, low byte first";
}

TEST_F(CpuTest, AHardwareInterruptWaitsForIfAndGoesThroughTheVector) {
    Load("irq", Program);
    memory.WriteFar(FarPtr(0, 8 * 4), Program + 0x40);
    host.out = [&](uint16_t port, uint8_t) {
        if (port == 0x80) cpu.RequestInterrupt(8);
    };
    std::vector<FarPtr> delivered;
    host.interrupt = [&](uint8_t number, CpuRegisters& regs) {
        EXPECT_EQ(number, 8);
        delivered.push_back(regs.CodeAt());
        return InterruptAction::Vector;
    };
    CpuRegisters regs = Fresh();
    auto result = cpu.CallFar(Program, regs);
    ASSERT_EQ(result.Stop, CpuStop::Returned);
    EXPECT_EQ(regs.BX(), 0) << "not delivered while IF is clear";
    EXPECT_EQ(regs.DX(), 1) << "delivered once after STI";
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_GE(delivered[0].Offset, 0x0A) << "not before the STI";
    EXPECT_LT(delivered[0].Offset, 0x10);
    EXPECT_FALSE(cpu.InterruptRequested());
}

TEST_F(CpuTest, AnInterruptFromAnotherThreadReachesALoopThatCallsNothing) {
    Load("poll", Program);
    Load("irq", Handler);
    memory.WriteFar(FarPtr(0, 8 * 4), Handler + 0x40);
    std::thread ticker([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        cpu.RequestInterrupt(8);
    });
    CpuRegisters regs = Fresh();
    auto result = cpu.CallFar(Program, regs);
    ticker.join();
    ASSERT_EQ(result.Stop, CpuStop::Returned);
    EXPECT_EQ(regs.BX(), 1);
}

TEST_F(CpuTest, HltWithIfSetWaitsForTheHostAndWakesOnTheInterrupt) {
    Load("hlt", Program);
    Load("irq", Handler);  // its tick handler at offset 40h
    memory.WriteFar(FarPtr(0, 8 * 4), Handler + 0x40);
    int waits = 0;
    host.wait = [&] {
        // The first wait brings no event; the second a tick.
        if (++waits == 2) cpu.RequestInterrupt(8);
    };
    CpuRegisters regs = Fresh();
    ASSERT_EQ(cpu.CallFar(Program, regs).Stop, CpuStop::Returned);
    EXPECT_EQ(waits, 2);
    EXPECT_EQ(regs.BX(), 1);
}

TEST_F(CpuTest, HltInsideANestedRunWakesAndTheOuterRunGoesOn) {
    Load("nested", Program);
    Load("hlt", Handler);
    Load("irq", Handler + 0x100);  // its tick handler at 2000:0140
    memory.WriteFar(FarPtr(0, 8 * 4), Handler + 0x140);
    host.wait = [&] { cpu.RequestInterrupt(8); };
    host.interrupt = [&](uint8_t number, CpuRegisters& regs) {
        if (number == 8) return InterruptAction::Vector;
        if (number == 0x61) return InterruptAction::Handled;
        CpuRegisters inner = regs;
        EXPECT_EQ(cpu.CallFar(Handler, inner).Stop, CpuStop::Returned);
        regs.EBX = inner.EBX;
        return InterruptAction::Handled;
    };
    for (int round = 0; round < 3; ++round) {
        CpuRegisters regs = Fresh();
        regs.EDX = 5;
        ASSERT_EQ(cpu.CallFar(Program, regs).Stop, CpuStop::Returned);
        EXPECT_EQ(regs.BX(), round + 1 + 5) << "ticks so far, and the outer level's own";
    }
}

TEST_F(CpuTest, InterruptsRequestedFromAnotherThreadAreDelivered) {
    Load("hlt", Program);
    Load("irq", Handler);
    memory.WriteFar(FarPtr(0, 8 * 4), Handler + 0x40);
    std::thread ticker;
    host.wait = [&] {
        if (!ticker.joinable()) ticker = std::thread([this] { cpu.RequestInterrupt(8); });
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    CpuRegisters regs = Fresh();
    ASSERT_EQ(cpu.CallFar(Program, regs).Stop, CpuStop::Returned);
    ticker.join();
    EXPECT_EQ(regs.BX(), 1);
}

TEST_F(CpuTest, CodeThatCannotGoOnStopsWithWhereItStopped) {
    Load("faults", Program);
    struct Case {
        uint16_t entry;
        CpuStop stop;
        FarPtr at;
    };
    const Case cases[] = {
        {0x00, CpuStop::InvalidOpcode, FarPtr(Program.Segment, 0x01)},
        {0x10, CpuStop::Halted, FarPtr(Program.Segment, 0x11)},
        {0x20, CpuStop::UnmappedFetch, FarPtr(0xFFFF, 0x0000)},
        {0x40, CpuStop::UnmappedAccess, FarPtr(Program.Segment, 0x40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(pc::CpuStopText(c.stop));
        CpuRegisters regs = Fresh();
        auto result = cpu.CallFar(Program + c.entry, regs);
        EXPECT_EQ(result.Stop, c.stop);
        EXPECT_EQ(result.At, c.at);
        EXPECT_EQ(cpu.Depth(), 0);
    }
    EXPECT_STREQ(pc::CpuStopText(CpuStop::InvalidOpcode), "invalid opcode");
}

TEST_F(CpuTest, ADivisionByZeroEntersInt0AtTheDivide) {
    Load("divide", Program);
    memory.WriteFar(FarPtr(0, 0), Program + 0x40);
    FarPtr seen;
    host.interrupt = [&](uint8_t number, CpuRegisters& regs) {
        EXPECT_EQ(number, 0);
        seen = regs.CodeAt();
        return InterruptAction::Vector;
    };
    CpuRegisters regs = Fresh();
    ASSERT_EQ(cpu.CallFar(Program, regs).Stop, CpuStop::Returned);
    EXPECT_EQ(seen, Program + 7) << "the return address is the DIV";
    EXPECT_EQ(regs.ESI & 0xFFFF, 0xDEADu);
    EXPECT_EQ(regs.BX(), 0x77) << "the handler stepped over the DIV";
}

TEST_F(CpuTest, AnInterruptEntryClearsIfAndTfAndIretRestoresTheCallersFlags) {
    Load("interrupt_entry", Handler);
    int traps = 0;  // a TF left set would single-step the handler
    host.interrupt = [&](uint8_t, CpuRegisters&) {
        ++traps;
        return InterruptAction::Handled;
    };
    CpuRegisters regs = Fresh();
    regs.EFlags |= pc::flags::Carry | pc::flags::Trap;
    ASSERT_EQ(cpu.CallInterruptHandler(Handler, regs).Stop, CpuStop::Returned);
    EXPECT_EQ(regs.CX() & (pc::flags::Interrupt | pc::flags::Trap), 0) << "IF and TF clear in the handler";
    EXPECT_EQ(regs.EFlags & (pc::flags::Interrupt | pc::flags::Trap), uint32_t(pc::flags::Interrupt | pc::flags::Trap))
        << "IRET brought them back";
    EXPECT_TRUE(regs.CF());
    EXPECT_EQ(regs.SP(), 0xFFF0);
    EXPECT_EQ(traps, 0);
}

TEST_F(CpuTest, AStopFromAnotherThreadEndsALoopThatNeverCallsAnything) {
    Load("faults", Program);
    CpuRegisters regs = Fresh();
    std::thread stopper([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        cpu.RequestStop();
    });
    auto result = cpu.CallFar(Program + 0x30, regs);
    stopper.join();
    EXPECT_EQ(result.Stop, CpuStop::Stopped);
    EXPECT_EQ(result.At, Program + 0x30);

    // A stop asked for between runs ends the next one at its start; the one after runs.
    cpu.RequestStop();
    Load("loop32", Program);
    regs = Fresh();
    regs.ESI = 1;
    EXPECT_EQ(cpu.CallFar(Program, regs).Stop, CpuStop::Stopped);
    regs = Fresh();
    regs.ESI = 1;
    EXPECT_EQ(cpu.CallFar(Program, regs).Stop, CpuStop::Returned);
}

TEST_F(CpuTest, ANativeHandlerThatStopsTheRunEndsItRightAfterTheInt) {
    Load("int_loop", Program);
    int calls = 0;
    host.interrupt = [&](uint8_t, CpuRegisters&) {
        if (++calls == 3) cpu.RequestStop();
        return InterruptAction::Handled;
    };
    CpuRegisters regs = Fresh();
    regs.ESI = 1000;
    auto result = cpu.CallFar(Program, regs);
    EXPECT_EQ(result.Stop, CpuStop::Stopped);
    EXPECT_EQ(result.At, Program + 4) << "past the third INT";
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(regs.ESI, 998u);
}

TEST_F(CpuTest, CodeWrittenFromNativeCodeRunsAfterCodeWritten) {
    // mov ax, 1 / retf
    const uint8_t code[] = {0xB8, 0x01, 0x00, 0xCB};
    memory.WriteBlock(Program, code, sizeof code);
    CpuRegisters regs = Fresh();
    ASSERT_EQ(cpu.CallFar(Program, regs).Stop, CpuStop::Returned);
    ASSERT_EQ(regs.AX(), 1);
    memory.Write16(Program + 1, 2);
    cpu.CodeWritten(Program.Linear() + 1, 2);
    regs = Fresh();
    ASSERT_EQ(cpu.CallFar(Program, regs).Stop, CpuStop::Returned);
    EXPECT_EQ(regs.AX(), 2);
}

}  // namespace

// Requests from another thread land between instructions: at every stop, host call and
// hardware interrupt, lockstep's registers and memory agree on how far it got, so no
// instruction ran twice or was lost, however often the requests come.
TEST_F(CpuTest, RequestsFromAnotherThreadNeverSplitOrRepeatAnInstruction) {
    Load("lockstep", Program);
    constexpr FarPtr Counts(0x3000, 0x100);
    int broken = 0;
    auto check = [&](const CpuRegisters& regs) {
        uint16_t first = memory.Read16(Counts), second = memory.Read16(Counts + 2);
        bool agree = regs.CS == Program.Segment && uint16_t(regs.EBX) == first && uint16_t(regs.ESI) == second &&
                     ((regs.IP() == 0 && first == second) || (regs.IP() == 0x40 && first == uint16_t(second + 1)));
        if (!agree && ++broken <= 3)
            ADD_FAILURE() << "at " << std::hex << regs.CS << ":" << regs.IP() << " [counts] " << first << " BX "
                          << regs.BX() << " [counts+2] " << second << " SI " << uint16_t(regs.ESI);
    };
    int turns = 0;
    host.host_call = [&](CpuRegisters& regs) {
        ++turns;
        check(regs);
    };
    host.interrupt = [&](uint8_t number, CpuRegisters& regs) {
        EXPECT_EQ(number, 8);
        ++turns;
        check(regs);
        return InterruptAction::Handled;
    };
    enum class Kind { Stop, HostCall, Interrupt };
    for (Kind kind : {Kind::Stop, Kind::HostCall, Kind::Interrupt}) {
        SCOPED_TRACE(int(kind));
        constexpr int Requests = 3000;
        turns = 0;
        std::atomic<bool> finished{false};
        std::thread requester([&] {
            for (int i = 0; i < Requests; ++i) {
                if (kind == Kind::Stop) cpu.RequestStop();
                if (kind == Kind::HostCall) cpu.RequestHostCall();
                if (kind == Kind::Interrupt) cpu.RequestInterrupt(8);
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            }
            finished = true;
            cpu.RequestStop();
        });
        CpuRegisters regs = Fresh();
        regs.ES = Counts.Segment;
        regs.EBX = regs.ESI = 0;
        memory.Write16(Counts, 0);
        memory.Write16(Counts + 2, 0);
        int stops = 0;
        auto result = cpu.CallFar(Program, regs);
        while (result.Stop == CpuStop::Stopped) {
            ++stops;
            check(regs);
            if (finished) break;
            result = cpu.Run(regs);
        }
        requester.join();
        EXPECT_EQ(result.Stop, CpuStop::Stopped);
        EXPECT_GT(kind == Kind::Stop ? stops : turns, Requests / 10) << "the requests reached the run";
    }
    EXPECT_EQ(broken, 0);
}
