#include "platform/clock.h"

namespace pc {

namespace {
bool Leap(uint16_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
uint8_t DaysIn(uint16_t y, uint8_t m) {
    static constexpr uint8_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && Leap(y) ? 29 : days[m - 1];
}
}  // namespace

bool Clock::ValidDate(uint16_t year, uint8_t month, uint8_t day) {
    return year >= 1980 && year <= 2099 && month >= 1 && month <= 12 && day >= 1 && day <= DaysIn(year, month);
}

void Clock::Set(const DateTime& when) {
    SetDate(when.Year, when.Month, when.Day);
    SetTime(when.Hour, when.Minute, when.Second, when.Hundredths);
}

void Clock::SetDate(uint16_t year, uint8_t month, uint8_t day) {
    year_ = year;
    month_ = month;
    day_ = day;
}

bool Clock::SetTime(uint8_t hour, uint8_t minute, uint8_t second, uint8_t hundredths) {
    if (hour > 23 || minute > 59 || second > 59 || hundredths > 99) return false;
    uint64_t centis = ((uint64_t(hour) * 60 + minute) * 60 + second) * 100 + hundredths;
    // Round up so that converting back gives the time that was set.
    ticks_ = uint32_t((centis * TicksPerDay + 8639999) / 8640000);
    if (ticks_ >= TicksPerDay) ticks_ = TicksPerDay - 1;
    return true;
}

bool Clock::Tick() {
    ++total_ticks_;
    if (++ticks_ < TicksPerDay) return false;
    ticks_ = 0;
    if (++day_ > DaysIn(year_, month_)) {
        day_ = 1;
        if (++month_ > 12) {
            month_ = 1;
            ++year_;
        }
    }
    return true;
}

DateTime Clock::Now() const {
    DateTime now;
    now.Year = year_;
    now.Month = month_;
    now.Day = day_;
    uint64_t centis = uint64_t(ticks_) * 8640000 / TicksPerDay;
    now.Hundredths = uint8_t(centis % 100);
    uint64_t seconds = centis / 100;
    now.Second = uint8_t(seconds % 60);
    now.Minute = uint8_t(seconds / 60 % 60);
    now.Hour = uint8_t(seconds / 3600);
    return now;
}

uint32_t Clock::DaysSince1980() const {
    // The civil date as a day count (the algorithm of days from civil), from 1 January 1980.
    int y = year_ - (month_ <= 2), mo = month_;
    int era = y / 400, yoe = y - era * 400;
    int doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + day_ - 1;
    int days = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 723120;  // 723120: 1980-01-01
    return uint32_t(days < 0 ? 0 : days);
}

// 1 January 1980 was a Tuesday.
uint8_t Clock::Weekday() const { return uint8_t((DaysSince1980() + 2) % 7); }

}  // namespace pc
