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

std::vector<TerminalKey> Decode(const std::string& bytes, bool flush = true) {
    KeyDecoder decoder([](uint32_t cp) { return pc::cp437::FromUnicode(char32_t(cp)); });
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

TEST(KeyDecoder, BindingsForTheHotKeyAndPowerOff) {
    EXPECT_EQ(Decode("\x1b[24~"), (std::vector<TerminalKey>{TerminalKey{Kind::HotKey, 0, ""}}));
    EXPECT_EQ(Decode("\x1d"), (std::vector<TerminalKey>{TerminalKey{Kind::PowerOff, 0, ""}}));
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
