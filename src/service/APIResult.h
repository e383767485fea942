#pragma once

#include "service/MRVAPIError.h"

#include <utility>
#include <variant>

// The outcome of a call of the service client: a value or an `MRVAPIError`. A default-made
// result holds `invalidResponse` and no value.
template <typename T> class APIResult {
public:
    APIResult()
        : m_state(MRVAPIError::invalidResponse()) {}
    APIResult(T value)
        : m_state(std::in_place_index<0>, std::move(value)) {}
    APIResult(MRVAPIError error)
        : m_state(std::in_place_index<1>, std::move(error)) {}

    [[nodiscard]] bool ok() const { return m_state.index() == 0; }
    [[nodiscard]] const T& value() const& { return std::get<0>(m_state); }
    [[nodiscard]] T&& value() && { return std::get<0>(std::move(m_state)); }
    [[nodiscard]] const MRVAPIError& error() const { return std::get<1>(m_state); }

private:
    std::variant<T, MRVAPIError> m_state;
};

template <> class APIResult<void> {
public:
    APIResult() = default;
    APIResult(MRVAPIError error)
        : m_error(std::move(error)) {}

    [[nodiscard]] bool ok() const { return !m_error.has_value(); }
    [[nodiscard]] const MRVAPIError& error() const { return *m_error; }

private:
    std::optional<MRVAPIError> m_error;
};
