/*
 * Defines the one run state shared program-wide, which InitGlobals resets by assignment.
 */
#include "core/globals.h"

Session session;
