// The one result type: which side a result holds, from each way of making one, and that values
// and errors of host types (strings, owners) travel through it whole.

#include "program_interface/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "program_interface/dos_error.h"

namespace {

using pc::DosError;
using pc::Fail;
using pc::Result;

using Call = Result<uint16_t, DosError>;

// How a call's outcome is read back from the carry flag and AX after an interrupt.
Call FromRegisters(bool carry, uint16_t ax) { return carry ? Call(DosError(ax)) : Call(ax); }

TEST(Result, TellsWhichSideItHoldsAfterACall) {
    struct Case {
        bool carry;
        uint16_t ax;
        bool ok;
        uint16_t value;
        DosError error;
    };
    const Case cases[] = {
        {false, 5, true, 5, DosError::None},
        {false, 0, true, 0, DosError::None},  // a zero value is still a value
        {true, 2, false, 0, DosError::FileNotFound},
        {true, 83, false, 0, DosError::FailOnInt24},
    };
    for (const Case& c : cases) {
        Call call = FromRegisters(c.carry, c.ax);
        EXPECT_EQ(call.Ok(), c.ok) << c.carry << " " << c.ax;
        EXPECT_EQ(call.Value(), c.value) << c.carry << " " << c.ax;
        EXPECT_EQ(call.Error(), c.error) << c.carry << " " << c.ax;
        EXPECT_EQ(call.ValueOr(7), c.ok ? c.value : 7) << c.carry << " " << c.ax;
    }
}

TEST(Result, ErrorOfTheValuesOwnTypeIsMadeByFail) {
    using Text = Result<std::string, std::string>;
    Text value = std::string("C:\\");
    Text error = Fail(std::string("no such folder"));
    EXPECT_TRUE(value.Ok());
    EXPECT_EQ(value.Value(), "C:\\");
    EXPECT_EQ(value.Error(), "");
    EXPECT_FALSE(error.Ok());
    EXPECT_EQ(error.Error(), "no such folder");

    Result<int, std::string> from_literal = Fail("bad drive");
    EXPECT_FALSE(from_literal.Ok());
    EXPECT_EQ(from_literal.Error(), "bad drive");
}

TEST(Result, CopiesAndMovesKeepTheSideAndTheContents) {
    Result<std::string, std::string> failed = Fail(std::string(100, 'x'));
    Result<std::string, std::string> copy = failed;
    Result<std::string, std::string> moved = std::move(failed);
    EXPECT_FALSE(copy.Ok());
    EXPECT_EQ(copy.Error(), std::string(100, 'x'));
    EXPECT_FALSE(moved.Ok());
    EXPECT_EQ(moved.Error(), std::string(100, 'x'));

    copy = std::string("value");
    EXPECT_TRUE(copy.Ok());
    EXPECT_EQ(copy.Value(), "value");

    // An owner passes through and out of a result without a copy.
    Result<std::unique_ptr<int>, std::string> owner = std::make_unique<int>(42);
    ASSERT_TRUE(owner.Ok());
    std::unique_ptr<int> taken = std::move(owner.Value());
    EXPECT_EQ(*taken, 42);
}

TEST(Result, StepWithoutValue) {
    Result<void, DosError> done;
    Result<void, DosError> refused = DosError::AccessDenied;
    Result<void, std::string> failed = Fail("disk full");
    EXPECT_TRUE(done.Ok());
    EXPECT_EQ(done.Error(), DosError::None);
    EXPECT_FALSE(refused.Ok());
    EXPECT_EQ(refused.Error(), DosError::AccessDenied);
    EXPECT_FALSE(failed.Ok());
    EXPECT_EQ(failed.Error(), "disk full");
}

}  // namespace
