// DOS calls: standard output's device test and write, and process exit.
#include "platform/target.hpp"

const uint16_t STDOUT_HANDLE = 1;
const uint16_t DOS_IOCTL_GET_INFO = 0x4400;  // AX: device information of handle BX in DX
const uint16_t IOCTL_IS_DEVICE = 0x0080;     // DX bit 7: a character device, not a file
const uint8_t DOS_WRITE = 0x40;              // AH: write CX bytes from DS:DX to handle BX
const uint8_t DOS_EXIT = 0x4C;               // AH: end the process with status AL

bool dos_stdout_is_device() {
  uint16_t info;
  bool failed;
  asm volatile("int $0x21"
               : "=d"(info), "=@ccc"(failed)
               : "a"(DOS_IOCTL_GET_INFO), "b"(STDOUT_HANDLE)
               : "memory");
  return !failed && (info & IOCTL_IS_DEVICE);
}

void dos_write(const char* bytes, uint16_t length) {
  uint16_t ax = DOS_WRITE << 8;
  asm volatile("int $0x21"
               : "+a"(ax)
               : "b"(STDOUT_HANDLE), "c"(length), "d"(bytes)
               : "cc", "memory");
}

void dos_exit(uint8_t status) {
  asm volatile("int $0x21" : : "a"(DOS_EXIT << 8 | status));
  __builtin_unreachable();
}
