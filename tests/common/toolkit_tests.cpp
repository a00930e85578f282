#include <gtest/gtest.h>

#include <memory>

#include "common/dos_api.h"
#include "common/toolkit.h"
#include "tests/monitor/monitor_support.h"

namespace {

using namespace ku::test;
using ku::Answer;
using ku::Toolkit;

// The toolkit of a program run from a test: the script below gets it ready as a program would.
std::unique_ptr<Toolkit> ReadyToolkit() {
    auto ui = std::make_unique<Toolkit>();
    ui->Init();
    ui->critical.Install();
    return ui;
}

class ToolkitTest : public MonitorTest {
protected:
    uint8_t RunScript(std::function<uint8_t()> script) {
        SetScript("WORK", std::move(script));
        auto code = pc_.Run("C:\\TOOLS\\WORK.EXE");
        EXPECT_TRUE(code.has_value());
        return code ? uint8_t(*code) : 0xFF;
    }
};

TEST(CriticalErrorTextTest, EachCodeChoosesItsQuestion) {
    const char* expected[16] = {
        "Cannot open file. Diskette write-protected. Retry? Y/N",
        "DOS detected an unknown unit error. Retry? Y/N",
        "Diskette error!  Drive not ready or bad diskette. Retry? Y/N",
        "DOS detected an unknown command error. Retry? Y/N",
        "DOS detected a data error (CRC) error. Retry? Y/N",
        "DOS detected a bad request error. Retry? Y/N",
        "DOS detected a seek error error. Retry? Y/N",
        "DOS detected an unknown media type error. Retry? Y/N",
        "DOS detected a sector not found error. Retry? Y/N",
        "DOS detected a printer out of paper error. Retry? Y/N",
        "DOS detected a write fault error. Retry? Y/N",
        "DOS detected a read fault error. Retry? Y/N",
        "Diskette error!  Drive not ready or bad diskette. Retry? Y/N",
        "DOS detected a reserved error. Retry? Y/N",
        "DOS detected a reserved error. Retry? Y/N",
        "DOS detected an invalid disk change error. Retry? Y/N",
    };
    ku::CriticalErrorHandler handler;
    for (uint8_t code = 0; code < 16; ++code) {
        handler.Choose(uint8_t(code | 0x30));  // only the low four bits count
        EXPECT_EQ(handler.CritErrorCode, code);
        EXPECT_STREQ(handler.CritErrorMessage, expected[code]) << int(code);
    }
}

TEST_F(ToolkitTest, ACriticalErrorIsAskedOnTheMessageLineAndYesRepeatsTheSameCall) {
    pc_.MapDrive('A', TestDrive{.Floppy = true});
    pc_.WriteHostFile('A', "DATA.TXT", "x");
    pc_.Faults('A').NotReady = true;
    int calls = 0;
    bool ok = false;
    pc_.Keys("{Screen}q{Alt+Y}");
    RunScript([&] {
        auto ui = ReadyToolkit();
        ui->SetAttribute(0x17);
        ui->GotoRowCol(1, 0);
        ui->WriteText("row one");
        ku::dos::Status s = ui->DiskOpGuard([&] {
            if (++calls == 2) pc_.Faults('A').NotReady = false;
            return ku::dos::Open("A:\\DATA.TXT", ku::dos::OpenMode::Read);
        });
        ok = s.Ok();
        if (s.Ok()) ku::dos::Close(s.Value());
        return 0;
    });
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(ok);
    const ScreenState& asked = pc_.States().at(0);
    EXPECT_EQ(asked.Text[24].substr(1, 60), "Diskette error!  Drive not ready or bad diskette. Retry? Y/N");
    EXPECT_EQ(asked.Attributes[24][1], 0x4F);
    // Rows 1 and 2 came back after the bracketed call.
    EXPECT_EQ(asked.Text[1].substr(0, 7), "row one");
    EXPECT_EQ(pc_.State().Text[24].substr(1, 3), "\xCD\xCD\xCD");
}

TEST_F(ToolkitTest, NoLetsTheFailureStandAndAMissingFileAsksNothing) {
    pc_.MapDrive('A', TestDrive{.Floppy = true, .ReadOnly = false});
    pc_.Faults('A').WriteProtected = true;
    int calls = 0;
    ku::dos::Status created{uint16_t(0)}, missing{uint16_t(0)};
    pc_.Keys("{Screen}{Esc}");
    RunScript([&] {
        auto ui = ReadyToolkit();
        created = ui->DiskOpGuard([&] {
            ++calls;
            return ku::dos::Create("A:\\NEW.TXT", 0);
        });
        missing = ui->DiskOpGuard([&] { return ku::dos::Open("C:\\NOWHERE.TXT", ku::dos::OpenMode::Read); });
        return 0;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(created.Ok());
    EXPECT_FALSE(missing.Ok());
    EXPECT_EQ(missing.Error(), ku::dos::DosError::FileNotFound);
    EXPECT_EQ(pc_.States().at(0).Text[24].substr(1, 54), "Cannot open file. Diskette write-protected. Retry? Y/N");
}

TEST_F(ToolkitTest, PreTypedKeysComeFirstThenTheKeyboard) {
    std::vector<std::pair<int, int>> keys;
    pc_.Keys("z{F1}");
    RunScript([&] {
        auto ui = ReadyToolkit();
        ui->QueueArguments("@a yes # + ! / @ @9");
        for (int i = 0; i < 8; ++i) {
            ui->ReadKey();
            keys.push_back({ui->KeyChar, ui->KeyScan});
        }
        EXPECT_EQ(ui->MonoScreen, 1);
        return 0;
    });
    std::vector<std::pair<int, int>> expected = {{0, 0x1E}, {'Y', 0}, {0x0D, 0}, {' ', 0},
                                                 {0, 0},    {0, 0},   {'Z', 0},  {0, 0x3B}};
    EXPECT_EQ(keys, expected);
}

TEST_F(ToolkitTest, AskYesNoTakesOnlyItsAnswers) {
    std::vector<Answer> answers;
    pc_.Keys("xy{Alt+Y}q{Esc}n{Alt+N}");
    RunScript([&] {
        auto ui = ReadyToolkit();
        for (int i = 0; i < 5; ++i) answers.push_back(ui->AskYesNo("Sure? Y/N"));
        EXPECT_EQ(ui->Attribute(), 0x1F);
        return 0;
    });
    EXPECT_EQ(answers, (std::vector<Answer>{Answer::Yes, Answer::Yes, Answer::No, Answer::No, Answer::No}));
}

// Puts keys into the BIOS keyboard buffer as a resident program might (INT 16h, 05h).
void StuffKeys(const std::vector<uint16_t>& keys) {
    for (uint16_t key : keys) {
        pc::Regs r;
        r.AX = 0x0500;
        r.CX = key;
        pc::Interrupt(0x16, r);
    }
}

bool KeyWaiting(uint16_t& key) {
    pc::Regs r;
    r.AX = 0x0100;
    pc::Interrupt(0x16, r);
    key = r.AX;
    return !r.ZF();
}

TEST_F(ToolkitTest, PollEscapeThrowsAwayKeysUpToAnEscAndKeepsWhatFollows) {
    bool first = false, second = true;
    uint16_t left = 0;
    bool left_waiting = false, empty_after = true;
    RunScript([&] {
        auto ui = ReadyToolkit();
        StuffKeys({0x1E61, 0x3062, 0x011B, 0x2E63});  // a, b, Esc, c
        first = ui->PollEscape();
        left_waiting = KeyWaiting(left);
        pc::Regs take;
        take.AX = 0;
        pc::Interrupt(0x16, take);
        StuffKeys({0x1E61, 0x3062});
        second = ui->PollEscape();
        uint16_t none;
        empty_after = !KeyWaiting(none);
        return 0;
    });
    EXPECT_TRUE(first);
    EXPECT_TRUE(left_waiting);
    EXPECT_EQ(left, 0x2E63);
    EXPECT_FALSE(second);
    EXPECT_TRUE(empty_after);
}

TEST_F(ToolkitTest, CellsBoxesAndScrollsKeepToTheirRectangles) {
    std::vector<std::string> after;
    RunScript([&] {
        auto ui = ReadyToolkit();
        ui->SelectMode(3);
        ui->SetAttribute(0xCF);
        EXPECT_EQ(ui->Attribute(), 0x4F);
        ui->DrawBox(ku::LineStyle::Double, 2, 0, 24, 79);
        for (uint8_t row = 3; row <= 23; ++row) {
            ui->GotoRowCol(row, 1);
            ui->WriteText(std::string(1, char('A' + row - 3)).c_str());
        }
        ui->SetAttribute(0x1E);
        ui->ScrollWindow(ku::ScrollDirection::Up, 1, 3, 1, 23, 78);
        return 0;
    });
    ScreenState s = pc_.State();
    EXPECT_EQ(s.Text[2][0], '\xC9');
    EXPECT_EQ(s.Text[2][79], '\xBB');
    EXPECT_EQ(s.Text[24][0], '\xC8');
    EXPECT_EQ(s.Text[24][79], '\xBC');
    EXPECT_EQ(s.Attributes[2][0], 0x4F);
    EXPECT_EQ(s.Text[3].substr(1, 1), "B");  // row 4 moved up
    EXPECT_EQ(s.Text[22].substr(1, 1), "U");
    EXPECT_EQ(s.Text[23].substr(1, 78), std::string(78, ' '));
    EXPECT_EQ(s.Attributes[23][1], 0x1E);
    EXPECT_EQ(s.Text[23][0], '\xBA');
    EXPECT_EQ(s.Text[24].substr(1, 3), "\xCD\xCD\xCD");
}

}  // namespace
