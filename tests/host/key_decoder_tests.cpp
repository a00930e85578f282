// The terminal key decoder: what xterm, tmux, rxvt and the Linux console send, as PC keys.

#include <gtest/gtest.h>

#include "host/interactive.h"
#include "host/key_decoder.h"
#include "platform/bios/cp437.h"
#include "host/input/key_script.h"
#include "program_interface/layouts.h"

namespace ku::host {
namespace {

using Kind = TerminalKey::Kind;

std::vector<TerminalKey> Decode(const std::string& bytes, bool flush = true, bool distinct = false) {
    KeyDecoder decoder([](uint32_t cp) { return pc::cp437::FromUnicode(char32_t(cp)); });
    decoder.SetEscapeDistinct(distinct);
    decoder.Feed(bytes);
    std::vector<TerminalKey> keys;
    while (auto k = decoder.Next()) keys.push_back(*k);
    if (flush) {
        decoder.Flush();
        while (auto k = decoder.Next()) keys.push_back(*k);
    }
    return keys;
}

TerminalKey Named(const char* name) { return TerminalKey{Kind::Named, 0, name}; }

TEST(KeyDecoder, SequencesOfTheCommonTerminals) {
    struct Case {
        const char* Bytes;
        const char* Name;
    } cases[] = {
        {"\x1b[A", "Up"},          {"\x1b[B", "Down"},          {"\x1b[C", "Right"},       {"\x1b[D", "Left"},
        {"\x1bOA", "Up"},          {"\x1b[H", "Home"},          {"\x1b[F", "End"},         {"\x1bOH", "Home"},
        {"\x1b[1~", "Home"},       {"\x1b[4~", "End"},          {"\x1b[7~", "Home"},       {"\x1b[8~", "End"},
        {"\x1b[2~", "Ins"},        {"\x1b[3~", "Del"},          {"\x1b[5~", "PgUp"},       {"\x1b[6~", "PgDn"},
        {"\x1bOP", "F1"},          {"\x1bOS", "F4"},            {"\x1b[11~", "F1"},        {"\x1b[15~", "F5"},
        {"\x1b[17~", "F6"},        {"\x1b[21~", "F10"},         {"\x1b[[A", "F1"},         {"\x1b[[E", "F5"},
        {"\x1b[Z", "Shift+Tab"},   {"\x1b[1;5C", "Ctrl+Right"}, {"\x1b[1;5D", "Ctrl+Left"}, {"\x1b[1;5H", "Ctrl+Home"},
        {"\x1b[1;5F", "Ctrl+End"}, {"\x1b[5;5~", "Ctrl+PgUp"},  {"\x1b[6;5~", "Ctrl+PgDn"}, {"\x1b[1;2A", "Shift+Up"},
        {"\x1b[3;2~", "Shift+Del"}, {"\x1b[2;2~", "Shift+Ins"},  {"\x1b[2;5~", "Ctrl+Ins"},  {"\x1b[1;2H", "Shift+Home"},
        {"\x1bx", "Alt+X"},        {"\x1bQ", "Alt+Q"},          {"\x1b" "7", "Alt+7"},     {"\x7f", "Backspace"},
        {"\x08", "Ctrl+Backspace"}, {"\r", "Enter"},            {"\t", "Tab"},
    };
    for (const Case& c : cases) {
        std::vector<TerminalKey> keys = Decode(c.Bytes);
        ASSERT_EQ(keys.size(), 1u) << c.Name;
        EXPECT_EQ(keys[0], Named(c.Name)) << c.Name;
        // Every name is one the PC knows.
        EXPECT_TRUE(ToPcKey(keys[0])) << c.Name;
    }
}

TEST(KeyDecoder, BindingsForTheHotKeyThePanelAndPowerOff) {
    EXPECT_EQ(Decode("\x1b[24~"), (std::vector<TerminalKey>{TerminalKey{Kind::HotKey, 0, ""}}));
    EXPECT_EQ(Decode("\x1b[23~"), (std::vector<TerminalKey>{TerminalKey{Kind::Panel, 0, ""}}));
    EXPECT_EQ(Decode("\x1d"), (std::vector<TerminalKey>{TerminalKey{Kind::PowerOff, 0, ""}}));
}

TerminalKey Ctrl(uint8_t code) { return TerminalKey{Kind::Ctrl, code, ""}; }
TerminalKey Char(uint8_t c) { return TerminalKey{Kind::Char, c, ""}; }

// Extended keys: xterm's modifyOtherKeys (CSI 27 ; modifier ; character ~) and CSI u (the kitty
// protocol: CSI code ; modifier u), each the same key as its plain form.
TEST(KeyDecoder, ExtendedKeysOfModifyOtherKeysAndCsiU) {
    struct Case {
        const char* Bytes;
        TerminalKey Key;
    } cases[] = {
        {"\x1b[27u", Named("Esc")},                // kitty: the Esc key
        {"\x1b[27;1;27~", Named("Esc")},
        {"\x1b[97;3u", Named("Alt+A")},
        {"\x1b[27;3;120~", Named("Alt+X")},
        {"\x1b[55;3u", Named("Alt+7")},
        {"\x1b[99;5u", Ctrl(0x03)},                // Ctrl+C
        {"\x1b[27;5;99~", Ctrl(0x03)},
        {"\x1b[92;5u", Ctrl(0x1C)},                // Ctrl+\, the Ctrl+Break binding
        {"\x1b[93;5u", TerminalKey{Kind::PowerOff, 0, ""}},  // Ctrl+] stays the power-off binding
        {"\x1b[27;5u", Ctrl(0x1B)},                // Ctrl+[ apart from Esc
        {"\x1b[13u", Named("Enter")},
        {"\x1b[27;2;13~", Named("Enter")},
        {"\x1b[9;2u", Named("Shift+Tab")},
        {"\x1b[127u", Named("Backspace")},
        {"\x1b[127;5u", Named("Ctrl+Backspace")},
        {"\x1b[97;2u", Char('A')},
        {"\x1b[97:65;2u", Char('A')},             // with the shifted key as an alternate
        {"\x1b[233u", Char(0x82)},                 // é in code page 437
        {"\x1b[99;69u", Ctrl(0x03)},               // Caps Lock and Num Lock bits are not PC keys
    };
    for (const Case& c : cases) {
        std::vector<TerminalKey> keys = Decode(c.Bytes);
        ASSERT_EQ(keys.size(), 1u) << c.Bytes + 1;
        EXPECT_EQ(keys[0], c.Key) << c.Bytes + 1;
    }
    // Keys of the kitty protocol's private area (keypad, media keys) are none of the PC's.
    EXPECT_EQ(Decode("\x1b[57399u" "a"), (std::vector<TerminalKey>{Char('a')}));
}

// Esc followed at once by a character: Alt with it where the terminal cannot send Alt apart,
// the Esc key and the character where it can.
TEST(KeyDecoder, EscThenACharacterDependsOnWhatTheTerminalTellsApart) {
    EXPECT_EQ(Decode("\x1by"), (std::vector<TerminalKey>{Named("Alt+Y")}));
    EXPECT_EQ(Decode("\x1by", true, true), (std::vector<TerminalKey>{Named("Esc"), Char('y')}));
    EXPECT_EQ(Decode("\x1b\x1b[A", true, true), (std::vector<TerminalKey>{Named("Esc"), Named("Up")}));
    // Sequences are still sequences.
    EXPECT_EQ(Decode("\x1b[A\x1bOP", true, true), (std::vector<TerminalKey>{Named("Up"), Named("F1")}));
}

// The terminal's answers to the questions kupc asks at start: never keys; they say whether Esc
// and Alt come apart.
TEST(KeyDecoder, TheTerminalsAnswersSetWhetherEscIsDistinct) {
    struct Case {
        const char* Answer;
        bool Distinct;
    } cases[] = {
        {"\x1b[?1u", true},        // kitty protocol, keys told apart
        {"\x1b[?0u", false},       // kitty protocol known, but not in use
        {"\x1b[>4;2m", true},      // modifyOtherKeys level 2
        {"\x1b[>4;1m", false},     // level 1 leaves Alt as Esc and the key
        {"\x1b[>4m", false},
        {"\x1b[?62;22c", false},   // the device attributes: nothing about keys
    };
    for (const Case& c : cases) {
        KeyDecoder decoder;
        decoder.Feed(std::string(c.Answer) + "\x1bq");
        std::optional<TerminalKey> first = decoder.Next();
        EXPECT_EQ(decoder.EscapeDistinct(), c.Distinct) << c.Answer + 1;
        EXPECT_EQ(first, c.Distinct ? Named("Esc") : Named("Alt+Q")) << c.Answer + 1;
    }
}

TEST(KeyDecoder, ALoneEscWaitsForTheFlush) {
    KeyDecoder decoder;
    decoder.Feed("\x1b");
    EXPECT_FALSE(decoder.Next());
    decoder.Feed("[");
    EXPECT_FALSE(decoder.Next());
    decoder.Feed("B");
    EXPECT_EQ(decoder.Next(), Named("Down"));
    decoder.Feed("\x1b");
    decoder.Flush();
    EXPECT_EQ(decoder.Next(), Named("Esc"));
    EXPECT_FALSE(decoder.Next());
    // Esc Esc is one Esc and the start of another key.
    EXPECT_EQ(Decode("\x1b\x1b[A"), (std::vector<TerminalKey>{Named("Esc"), Named("Up")}));
}

TEST(KeyDecoder, CharactersControlsAndUtf8) {
    std::vector<TerminalKey> keys = Decode("a\x01\x1a\xc3\xa9\xe2\x94\x80\xf0\x9f\x98\x80" "b\x1b[99~");
    ASSERT_EQ(keys.size(), 6u);
    EXPECT_EQ(keys[0], (TerminalKey{Kind::Char, 'a', ""}));
    EXPECT_EQ(keys[1], (TerminalKey{Kind::Ctrl, 0x01, ""}));
    EXPECT_EQ(keys[2], (TerminalKey{Kind::Ctrl, 0x1A, ""}));
    EXPECT_EQ(keys[3], (TerminalKey{Kind::Char, 0x82, ""}));  // é in code page 437
    EXPECT_EQ(keys[4], (TerminalKey{Kind::Char, 0xC4, ""}));  // ─
    EXPECT_EQ(keys[5], (TerminalKey{Kind::Char, 'b', ""}));   // the emoji and the unknown key are dropped
}

TEST(KeyDecoder, PcKeysOfControlCharacters) {
    std::optional<pc::KeyEvent> ctrl_c = ToPcKey(TerminalKey{Kind::Ctrl, 0x03, ""});
    ASSERT_TRUE(ctrl_c);
    EXPECT_EQ(ctrl_c->Char, 0x03);
    EXPECT_EQ(ctrl_c->Scan, 0x2E);  // the C key
    EXPECT_EQ(ctrl_c->Shift, pc::keyboard_status::Ctrl);
    std::optional<pc::KeyEvent> backspace = ToPcKey(Named("Backspace"));
    ASSERT_TRUE(backspace);
    EXPECT_EQ(backspace->Char, 0x08);
    std::optional<pc::KeyEvent> ctrl_backspace = ToPcKey(Named("Ctrl+Backspace"));
    ASSERT_TRUE(ctrl_backspace);
    EXPECT_EQ(ctrl_backspace->Char, 0x7F);
}

}  // namespace
}  // namespace ku::host
