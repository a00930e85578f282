#pragma once
// The outcome of a step that can fail: its value, or the error that stopped it. The one shape
// of every such outcome, in the PC, the host program and program code alike: a caller tests Ok()
// and reads Value() or Error(). Freestanding and header-only; it includes nothing.
//
// Both members are kept: T and E must be default-constructible, and Error() of a result that is
// Ok() is E() (for a DOS error that is DosError::None), Value() of a failed one T().

namespace pc {

namespace result_detail {
template <class A, class B>
inline constexpr bool Same = false;
template <class A>
inline constexpr bool Same<A, A> = true;
}  // namespace result_detail

// An error on its way into a Result: what `return Fail(error);` gives, for results whose error
// has no conversion of its own (an error of the value's own type, a message from a literal).
template <class E>
struct Failure {
    E error;
};
template <class E>
Failure<E> Fail(E error) {
    return Failure<E>{static_cast<E&&>(error)};
}

template <class T, class E>
class Result {
public:
    Result(T value) : value_(static_cast<T&&>(value)), ok_(true) {}
    Result(E error)
        requires(!result_detail::Same<T, E>)
        : error_(static_cast<E&&>(error)) {}
    template <class F>
    Result(Failure<F> failure) : error_(static_cast<F&&>(failure.error)) {}

    bool Ok() const { return ok_; }
    T& Value() { return value_; }
    const T& Value() const { return value_; }
    const E& Error() const { return error_; }
    T ValueOr(T fallback) const { return ok_ ? value_ : fallback; }

private:
    T value_{};
    E error_{};
    bool ok_ = false;
};

// A step that gives nothing but can fail: Result<void, E>{} is success.
template <class E>
class Result<void, E> {
public:
    Result() : ok_(true) {}
    Result(E error) : error_(static_cast<E&&>(error)) {}
    template <class F>
    Result(Failure<F> failure) : error_(static_cast<F&&>(failure.error)) {}

    bool Ok() const { return ok_; }
    const E& Error() const { return error_; }

private:
    E error_{};
    bool ok_ = false;
};

}  // namespace pc
