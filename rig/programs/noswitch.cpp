// Stands in for the intensity switch in the control build that must leave the adapter blinking.
#include "display/intensity.hpp"

void enable_bright_background(int16_t) {}
