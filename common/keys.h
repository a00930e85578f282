#pragma once
// The key codes that the interactive programs test: the characters DOS's direct console input
// delivers and the scan codes of the PC keyboard's extended keys (IBM PC/AT technical reference).
// Constants only.

#include <stdint.h>

namespace ku::key {

// Characters.
constexpr uint8_t Backspace = 0x08;
constexpr uint8_t Tab = 0x09;
constexpr uint8_t Enter = 0x0D;
constexpr uint8_t Esc = 0x1B;
constexpr uint8_t Space = 0x20;
constexpr uint8_t CtrlBackspace = 0x7F;

// Scan codes of extended keys (character 0).
constexpr uint8_t ShiftTab = 0x0F;
constexpr uint8_t F1 = 0x3B;
constexpr uint8_t F3 = 0x3D;
constexpr uint8_t F10 = 0x44;
constexpr uint8_t Home = 0x47;
constexpr uint8_t Up = 0x48;
constexpr uint8_t PgUp = 0x49;
constexpr uint8_t Left = 0x4B;
constexpr uint8_t Right = 0x4D;
constexpr uint8_t End = 0x4F;
constexpr uint8_t Down = 0x50;
constexpr uint8_t PgDn = 0x51;
constexpr uint8_t Ins = 0x52;
constexpr uint8_t Del = 0x53;
constexpr uint8_t CtrlLeft = 0x73;
constexpr uint8_t CtrlRight = 0x74;
constexpr uint8_t CtrlEnd = 0x75;
constexpr uint8_t CtrlPgDn = 0x76;
constexpr uint8_t CtrlHome = 0x77;
constexpr uint8_t CtrlPgUp = 0x84;
constexpr uint8_t CtrlIns = 0x92;  // the enhanced keyboard's code
// Alt with the digits of the top row: Alt+1 78h up to Alt+9 80h, Alt+0 81h.
constexpr uint8_t Alt1 = 0x78;
constexpr uint8_t Alt9 = 0x80;

// Alt with a letter: the scan code of the letter's key, A to Z.
constexpr uint8_t AltLetterScan[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};
constexpr uint8_t Alt(char letter) { return AltLetterScan[letter - 'A']; }
static_assert(Alt('X') == 0x2D && Alt('H') == 0x23 && Alt('Y') == 0x15);

}  // namespace ku::key
