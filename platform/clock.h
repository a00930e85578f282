#pragma once
// The virtual clock: a date and the BIOS tick count since midnight. It moves only when the timer
// ticks (INT 08h), so a headless run is deterministic. 1,573,040 ticks make a day (18.2065 Hz,
// the 8253 input clock 1,193,180 Hz divided by 65,536).

#include <cstdint>

namespace pc {

struct DateTime {
    uint16_t Year = 1993;
    uint8_t Month = 1, Day = 1;
    uint8_t Hour = 0, Minute = 0, Second = 0, Hundredths = 0;
};

class Clock {
public:
    static constexpr uint32_t TicksPerDay = 0x1800B0;
    // The wall time of one tick: 65,536 / 1,193,180 seconds.
    static constexpr uint64_t TickNanoseconds = 54925416;

    void Set(const DateTime& when);
    void SetDate(uint16_t year, uint8_t month, uint8_t day);
    // Sets the time of day; false for an impossible time.
    bool SetTime(uint8_t hour, uint8_t minute, uint8_t second, uint8_t hundredths);
    // One timer tick; true when midnight passed.
    bool Tick();

    DateTime Now() const;
    uint32_t TicksSinceMidnight() const { return ticks_; }
    uint64_t TotalTicks() const { return total_ticks_; }
    // Day of the week, 0 = Sunday.
    uint8_t Weekday() const;
    // Days since 1 January 1980 (day 0).
    uint32_t DaysSince1980() const;
    // The date as one number that changes whenever the date does.
    uint32_t DateKey() const { return uint32_t(year_) << 16 | uint32_t(month_) << 8 | day_; }

    static bool ValidDate(uint16_t year, uint8_t month, uint8_t day);

private:
    uint16_t year_ = 1993;
    uint8_t month_ = 1, day_ = 1;
    uint32_t ticks_ = 0;
    uint64_t total_ticks_ = 0;
};

}  // namespace pc
