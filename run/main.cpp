// The program's entry: detect the adapter, show the samples around the intensity switch.
#include <stddef.h>

#include "display/adapter.hpp"
#include "display/intensity.hpp"
#include "platform/platform.hpp"
#include "run/samples.hpp"

const int EXIT_NO_ADAPTER = 8;

namespace {

// Characters of `number` in decimal, with its sign.
constexpr size_t decimal_length(int number) {
  size_t length = number < 0 ? 1 : 0;
  do ++length;
  while (number /= 10);
  return length;
}

template <size_t N>
struct message {
  char text[N];
};

// `head`, NUMBER in decimal and `tail` as one string, made at compile time: the program prints
// a fixed number so, and standard output does no formatting for it.
template <int NUMBER, size_t HEAD, size_t TAIL>
constexpr message<HEAD - 1 + decimal_length(NUMBER) + TAIL> with_decimal(const char (&head)[HEAD],
                                                                         const char (&tail)[TAIL]) {
  message<HEAD - 1 + decimal_length(NUMBER) + TAIL> m{};
  size_t n = 0;
  for (size_t i = 0; i + 1 < HEAD; ++i) m.text[n++] = head[i];
  if (NUMBER < 0) m.text[n++] = '-';
  size_t end = HEAD - 1 + decimal_length(NUMBER);
  int rest = NUMBER;  // its digits from the last, each as a magnitude
  for (size_t i = end; i-- > n; rest /= 10)
    m.text[i] = static_cast<char>('0' + (rest < 0 ? -(rest % 10) : rest % 10));
  for (size_t i = 0; i < TAIL; ++i) m.text[end + i] = tail[i];
  return m;
}

// Printed only when detection found no adapter, so the code in it is ADAPTER_NONE.
constexpr auto NO_ADAPTER =
    with_decimal<ADAPTER_NONE>("BRIGHTBG:  No graphics adapter detected, gdriver = ", "\n");

}  // namespace

extern "C" int brightbg_main() {
  int16_t gdriver;
  int16_t gmode;
  detect_adapter(&gdriver, &gmode);
  if (gdriver == ADAPTER_NONE) {
    stdout_printf(NO_ADAPTER.text);
    terminate(EXIT_NO_ADAPTER);
  }
  show_samples(SAMPLES_NORMAL);
  enable_bright_background(gdriver);
  show_samples(SAMPLES_BRIGHT);
  return 0;
}
