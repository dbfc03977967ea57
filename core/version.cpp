/*
 * Holds the version text, taken from the ZAV_VERSION macro at compile time.
 */
#include "core/version.h"

const std::string_view kVersion = ZAV_VERSION;
