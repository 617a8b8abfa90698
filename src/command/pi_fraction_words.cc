#include "command/pi_fraction_words.h"

namespace vardbro {

namespace {

// A non-negative fixed-point number: words[0] is the integer part, words[i]
// the i-th 32 bits of the fraction. Every operation truncates, so the last
// words are only guard digits.
using Fixed = std::vector<uint32_t>;

// Words beyond the requested ones that absorb the truncation of the series'
// thousands of divisions (each loses less than one unit of the last word).
constexpr size_t kGuardWords = 3;

// Divides in place; words before `first` are known to be zero.
void DivideBy(Fixed& x, uint32_t divisor, size_t first) {
  uint64_t remainder = 0;
  for (size_t i = first; i < x.size(); ++i) {
    const uint64_t current = (remainder << 32) | x[i];
    x[i] = static_cast<uint32_t>(current / divisor);
    remainder = current % divisor;
  }
}

void Add(Fixed& sum, const Fixed& term) {
  uint64_t carry = 0;
  for (size_t i = sum.size(); i-- > 0;) {
    const uint64_t total = uint64_t{sum[i]} + term[i] + carry;
    sum[i] = static_cast<uint32_t>(total);
    carry = total >> 32;
  }
}

// Requires minuend >= subtrahend, which holds for the alternating series below.
void Subtract(Fixed& minuend, const Fixed& subtrahend) {
  uint64_t borrow = 0;
  for (size_t i = minuend.size(); i-- > 0;) {
    const uint64_t needed = uint64_t{subtrahend[i]} + borrow;
    borrow = minuend[i] < needed ? 1 : 0;
    minuend[i] = static_cast<uint32_t>((borrow << 32) + minuend[i] - needed);
  }
}

// factor * arctan(1/m) = factor * sum over k of (-1)^k / ((2k+1) m^(2k+1)).
Fixed ScaledArctanOfReciprocal(uint32_t factor, uint32_t m, size_t words) {
  Fixed sum(words, 0);
  Fixed power(words, 0);  // factor / m^(2k+1)
  power[0] = factor;
  DivideBy(power, m, 0);
  size_t firstNonZero = 0;
  for (uint32_t k = 0;; ++k) {
    while (firstNonZero < words && power[firstNonZero] == 0) ++firstNonZero;
    if (firstNonZero == words) break;
    Fixed term = power;
    DivideBy(term, 2 * k + 1, firstNonZero);
    if (k % 2 == 0) {
      Add(sum, term);
    } else {
      Subtract(sum, term);
    }
    DivideBy(power, m * m, firstNonZero);
  }
  return sum;
}

}  // namespace

std::vector<uint32_t> PiFractionWords(size_t count) {
  const size_t words = 1 + count + kGuardWords;
  // Machin: pi = 16 arctan(1/5) - 4 arctan(1/239).
  Fixed pi = ScaledArctanOfReciprocal(16, 5, words);
  Subtract(pi, ScaledArctanOfReciprocal(4, 239, words));
  return std::vector<uint32_t>(pi.begin() + 1, pi.begin() + 1 + static_cast<std::ptrdiff_t>(count));
}

}  // namespace vardbro
