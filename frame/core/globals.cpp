/*
 * Defines the one session object that the program's files share.
 */
#include "frame/core/globals.h"

Session session;
