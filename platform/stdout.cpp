// Standard output as a text stream: "%d" formatting, LF to CR LF, unbuffered on a character
// device and held until exit on a file.
#include <stdarg.h>
#include <stdint.h>

#include "platform/platform.hpp"
#include "platform/target.hpp"

// Holds a whole message, so that on a device each message is one DOS write. Longer text on a
// file is written in pieces of this size.
const unsigned STDOUT_BUFFER_SIZE = 128;
const unsigned DECIMAL_BASE = 10;

static char buffer[STDOUT_BUFFER_SIZE];
static unsigned held;

static void flush() {
  if (held) dos_write(buffer, held);
  held = 0;
}

static void put(char c) {
  if (held == STDOUT_BUFFER_SIZE) flush();
  buffer[held++] = c;
}

static void put_decimal(unsigned magnitude) {
  if (magnitude >= DECIMAL_BASE) put_decimal(magnitude / DECIMAL_BASE);
  put('0' + magnitude % DECIMAL_BASE);
}

void stdout_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  for (; *format; ++format) {
    char c = *format;
    if (c == '%' && format[1] == 'd') {
      int value = va_arg(args, int);
      unsigned magnitude = value;
      if (value < 0) {
        put('-');
        magnitude = 0u - magnitude;
      }
      put_decimal(magnitude);
      ++format;
      continue;
    }
    if (c == '\n') put('\r');
    put(c);
  }
  va_end(args);
  if (dos_stdout_is_device()) flush();
}

void terminate(int status) {
  flush();
  dos_exit(status);
}
