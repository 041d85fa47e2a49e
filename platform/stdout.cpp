// Standard output as a text stream: "%d" formatting, LF to CR LF, unbuffered on a character
// device and held until exit on a file.
#include <stdarg.h>
#include <stdint.h>

#include "platform/platform.hpp"
#include "platform/target.hpp"

// Holds a whole message, so that on a device each message is one DOS write. Longer text on a
// file is written in pieces of this size.
const uint16_t STDOUT_BUFFER_SIZE = 128;
const uint8_t DECIMAL_DIGITS_MAX = 10;  // 2^31 has ten digits

static char buffer[STDOUT_BUFFER_SIZE];
static uint16_t held;

static void flush() {
  if (held) dos_write(buffer, held);
  held = 0;
}

static void put(char c) {
  if (held == STDOUT_BUFFER_SIZE) flush();
  buffer[held++] = c;
}

static void put_decimal(int value) {
  unsigned magnitude = value;
  if (value < 0) {
    put('-');
    magnitude = 0u - magnitude;
  }
  char digits[DECIMAL_DIGITS_MAX];
  uint8_t n = 0;
  do {
    digits[n++] = '0' + magnitude % 10;
    magnitude /= 10;
  } while (magnitude);
  while (n) put(digits[--n]);
}

void stdout_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  for (const char* p = format; *p; ++p) {
    if (*p == '%' && p[1] == 'd') {
      put_decimal(va_arg(args, int));
      ++p;
    } else {
      if (*p == '\n') put('\r');
      put(*p);
    }
  }
  va_end(args);
  if (dos_stdout_is_device()) flush();
}

void terminate(int status) {
  flush();
  dos_exit(status);
}
