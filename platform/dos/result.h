#pragma once
// The result of a step of the kernel: a value, or the DOS error that stopped it. One type for
// every such step, so that a caller tests Ok() and reads Value() or Error() alike everywhere.

#include <optional>
#include <utility>

#include "platform/dos/errors.h"

namespace pc::dos {

template <class T>
class DosResult {
public:
    DosResult(T value) : value_(std::move(value)) {}
    DosResult(DosError error) : error_(error) {}

    bool Ok() const { return value_.has_value(); }
    DosError Error() const { return error_; }  // None when Ok()
    T& Value() { return *value_; }
    const T& Value() const { return *value_; }

private:
    std::optional<T> value_;
    DosError error_ = DosError::None;
};

}  // namespace pc::dos
