/*
 * Number arguments of the small X clients (the harness's xpress, the benchmarks' xwatch).
 */
#ifndef OSTREVAN_PARSE_LONG_H
#define OSTREVAN_PARSE_LONG_H

#include <errno.h>
#include <stdlib.h>

/* Parses a whole decimal or 0x-prefixed integer; returns 0 on garbage. */
static inline int parse_long(const char* text, long* value) {
    char* end;
    errno = 0;
    *value = strtol(text, &end, 0);
    return errno == 0 && end != text && *end == '\0';
}

#endif
