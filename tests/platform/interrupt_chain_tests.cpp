// Dispatch through handler chains: bindings changing while a chain runs.
#include <gtest/gtest.h>

#include "platform/interrupts.h"
#include "platform/memory.h"

namespace {

using pc::FarPtr;
using pc::HandlerResult;
using pc::Regs;

TEST(InterruptChain, HandlerThatUnbindsItselfFinishesAndPassesOn) {
    pc::Memory memory;
    pc::Interrupts interrupts(memory);
    int ends = 0;
    FarPtr end(0xF000, 0x0100);
    interrupts.Bind(end, [&](Regs&) { ++ends; return HandlerResult::Answered; }, nullptr, 0, "end");
    // A resident handler at 2000:0100 that gives back its own memory while it runs, as a
    // program removing itself from inside its timer hook does, and then passes the call on.
    FarPtr next = end;
    std::string state = "still here";
    interrupts.Bind(FarPtr(0x2000, 0x0100), [&, state](Regs& r) {
        interrupts.UnbindRange(0x20000, 0x30000);
        interrupts.SetVector(0x1C, end);
        r.BX = uint16_t(state.size());  // the handler's own captures are still alive
        return HandlerResult::PassOn;
    }, &next, 0x2000, "resident");
    interrupts.SetVector(0x1C, FarPtr(0x2000, 0x0100));
    Regs r;
    interrupts.Raise(0x1C, r);
    EXPECT_EQ(r.BX, 10);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(interrupts.IsBound(FarPtr(0x2000, 0x0100)));
    EXPECT_EQ(interrupts.RunningSegment(), 0);
    // The next call goes straight to the end of the chain; the old address is no code any more.
    interrupts.Raise(0x1C, r);
    EXPECT_EQ(ends, 2);
    EXPECT_THROW(interrupts.CallFar(FarPtr(0x2000, 0x0100), r), pc::MachineFault);
}

TEST(InterruptChain, RebindingAnAddressTakesEffectOnTheNextLookup) {
    pc::Memory memory;
    pc::Interrupts interrupts(memory);
    FarPtr at(0x3000, 0x0010);
    interrupts.Bind(at, [](Regs& r) { r.AX = 1; return HandlerResult::Answered; }, nullptr, 0, "first");
    Regs r;
    interrupts.CallFar(at, r);
    EXPECT_EQ(r.AX, 1);
    interrupts.Bind(at, [](Regs& r2) { r2.AX = 2; return HandlerResult::Answered; }, nullptr, 0, "second");
    interrupts.CallFar(at, r);
    EXPECT_EQ(r.AX, 2);
    EXPECT_EQ(interrupts.LabelAt(at), "second");
}

TEST(InterruptChain, RunningSegmentIsTheOwnersWhileItsHandlerRunsAndRestoredAfterAFault) {
    pc::Memory memory;
    pc::Interrupts interrupts(memory);
    std::vector<uint16_t> seen;
    FarPtr missing(0x5000, 0);
    interrupts.Bind(FarPtr(0x4000, 0x100), [&](Regs&) {
        seen.push_back(interrupts.RunningSegment());
        return HandlerResult::PassOn;
    }, &missing, 0x4000, "owned");
    interrupts.Bind(FarPtr(0xF000, 0x200), [&](Regs& r) {
        seen.push_back(interrupts.RunningSegment());
        interrupts.CallFar(FarPtr(0x4000, 0x100), r);  // chains on to nothing: a machine fault
        return HandlerResult::Answered;
    }, nullptr, 0, "bios");
    Regs r;
    EXPECT_THROW(interrupts.CallFar(FarPtr(0xF000, 0x200), r), pc::MachineFault);
    EXPECT_EQ(seen, (std::vector<uint16_t>{0, 0x4000}));
    EXPECT_EQ(interrupts.RunningSegment(), 0);
}

}  // namespace
