#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

// The enumerations of TANDEN messages. Each travels as its letter; the
// enumerators stand in the declared order, which is the numeric order the
// rest of the program relies on.
namespace vardbro::tanden {

enum class ClaimStatusType { A, M, P, D };
enum class ValidateClaimStatusType { A, D };
enum class ClaimItemStatusType { A, S, R, N, D };
enum class ValidateClaimItemStatusType { S, R, N, D };
enum class PAClaimItemStatusType { A, S, R, N, D, O };
enum class PASTBStatusType { A, D, M };
enum class ReverseClaimStatusType { A, M, D };
enum class RfrStatus { A, D, M };
enum class Gender { K, X };

// The schema name and the letters of an enumeration, in enumerator order.
template <class E>
struct Enumeration;

#define VARDBRO_TANDEN_ENUMERATION(E, ...)                                           \
  template <>                                                                        \
  struct Enumeration<E> {                                                            \
    static constexpr std::string_view kTypeName = #E;                                \
    static constexpr auto kLetters = std::to_array<std::string_view>({__VA_ARGS__}); \
  }

VARDBRO_TANDEN_ENUMERATION(ClaimStatusType, "A", "M", "P", "D");
VARDBRO_TANDEN_ENUMERATION(ValidateClaimStatusType, "A", "D");
VARDBRO_TANDEN_ENUMERATION(ClaimItemStatusType, "A", "S", "R", "N", "D");
VARDBRO_TANDEN_ENUMERATION(ValidateClaimItemStatusType, "S", "R", "N", "D");
VARDBRO_TANDEN_ENUMERATION(PAClaimItemStatusType, "A", "S", "R", "N", "D", "O");
VARDBRO_TANDEN_ENUMERATION(PASTBStatusType, "A", "D", "M");
VARDBRO_TANDEN_ENUMERATION(ReverseClaimStatusType, "A", "M", "D");
VARDBRO_TANDEN_ENUMERATION(RfrStatus, "A", "D", "M");
VARDBRO_TANDEN_ENUMERATION(Gender, "K", "X");

#undef VARDBRO_TANDEN_ENUMERATION

template <class E>
concept TandenEnumeration = std::is_enum_v<E> && requires {
  Enumeration<E>::kLetters;
};

// What an answer's enumeration holds when FK sent a letter the model does not
// know, or none where one is required. It has no letter, so that whatever
// goes by the letter leaves its column as it was rather than take the first
// value (for a claim's status: approved) for FK's word; the writer refuses it.
template <TandenEnumeration E>
inline constexpr E kNotGiven = static_cast<E>(Enumeration<E>::kLetters.size());

// Empty for a number outside the enumeration (kNotGiven among them).
template <TandenEnumeration E>
constexpr std::string_view Letter(E value) {
  const auto& letters = Enumeration<E>::kLetters;
  const auto index = static_cast<std::size_t>(value);
  return index < letters.size() ? letters[index] : std::string_view();
}

template <TandenEnumeration E>
constexpr std::optional<E> FromLetter(std::string_view letter) {
  const auto& letters = Enumeration<E>::kLetters;
  for (std::size_t i = 0; i < letters.size(); ++i) {
    if (letters[i] == letter) return static_cast<E>(i);
  }
  return std::nullopt;
}

}  // namespace vardbro::tanden
