/*
 * Wraps two optionals so callers can branch on isLoading, hasValue and hasError instead of
 * tracking load state themselves.
 */
#pragma once

#include <QString>

#include <optional>

namespace norvel {

// The state of something that loads: loading, a value, or an error text.
template<class T>
class AsyncValue
{
public:
    AsyncValue() = default; // loading
    static AsyncValue loading() { return AsyncValue(); }
    static AsyncValue data(T value)
    {
        AsyncValue a;
        a.m_value = std::move(value);
        return a;
    }
    static AsyncValue error(QString message)
    {
        AsyncValue a;
        a.m_error = std::move(message);
        return a;
    }

    // Loading is the absence of both. The factories never set both, so at most one of value and
    // error is present.
    bool isLoading() const { return !m_value && !m_error; }
    bool hasValue() const { return m_value.has_value(); }
    bool hasError() const { return m_error.has_value(); }
    // Call only when hasValue() is true.
    const T &value() const { return *m_value; }
    const T *valueOrNull() const { return m_value ? &*m_value : nullptr; }
    QString errorText() const { return m_error.value_or(QString()); }

    // Needs T to support ==; two loading states compare equal.
    bool operator==(const AsyncValue &o) const { return m_value == o.m_value && m_error == o.m_error; }
    bool operator!=(const AsyncValue &o) const { return !(*this == o); }

private:
    std::optional<T> m_value;
    std::optional<QString> m_error;
};

} // namespace norvel
