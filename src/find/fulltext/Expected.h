#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <variant>

namespace find::fulltext
{

// Why the index could not be read or written, in words for the reader.
struct IndexProblem {
    QString message;
    // The file was found damaged: the next update makes it anew.
    bool damaged = false;
};

// What an operation on the index gives: its value, or the problem that kept it from one, as
// std::expected does (which GCC 12 lacks). Whether it succeeded is asked before the value is
// read; reading the value of a failure is a fault of the caller's.
template <class T> class [[nodiscard]] Expected
{
  public:
    Expected(T value) : m_held(std::in_place_index<0>, std::move(value)) {}
    Expected(IndexProblem problem) : m_held(std::in_place_index<1>, std::move(problem)) {}

    bool has_value() const { return m_held.index() == 0; }
    explicit operator bool() const { return has_value(); }
    T& operator*() { return std::get<0>(m_held); }
    const T& operator*() const { return std::get<0>(m_held); }
    T* operator->() { return &std::get<0>(m_held); }
    const T* operator->() const { return &std::get<0>(m_held); }
    const IndexProblem& error() const { return std::get<1>(m_held); }
    template <class Other> T value_or(Other&& other) const
    {
        return has_value() ? **this : T(std::forward<Other>(other));
    }

  private:
    std::variant<T, IndexProblem> m_held;
};

template <> class [[nodiscard]] Expected<void>
{
  public:
    Expected() = default;
    Expected(IndexProblem problem) : m_problem(std::move(problem)) {}

    bool has_value() const { return !m_problem; }
    explicit operator bool() const { return has_value(); }
    const IndexProblem& error() const { return *m_problem; }

  private:
    std::optional<IndexProblem> m_problem;
};

} // namespace find::fulltext
