// Registers the window openers of every module that is built: each window module offers
// RegisterOpeners() in <module>_openers.h, found with __has_include.
#pragma once

#if __has_include("maintain_openers.h")
#include "maintain_openers.h"
#define HAVE_MAINTAIN_OPENERS 1
#endif
#if __has_include("codes_openers.h")
#include "codes_openers.h"
#define HAVE_CODES_OPENERS 1
#endif
#if __has_include("listing_openers.h")
#include "listing_openers.h"
#define HAVE_LISTING_OPENERS 1
#endif
#if __has_include("query_openers.h")
#include "query_openers.h"
#define HAVE_QUERY_OPENERS 1
#endif
#if __has_include("shell_openers.h")
#include "shell_openers.h"
#define HAVE_SHELL_OPENERS 1
#endif

inline void RegisterAllOpeners() {
#ifdef HAVE_SHELL_OPENERS
    Shell::RegisterOpeners();
#endif
#ifdef HAVE_MAINTAIN_OPENERS
    Maintain::RegisterOpeners();
#endif
#ifdef HAVE_CODES_OPENERS
    Codes::RegisterOpeners();
#endif
#ifdef HAVE_LISTING_OPENERS
    Listing::RegisterOpeners();
#endif
#ifdef HAVE_QUERY_OPENERS
    Query::RegisterOpeners();
#endif
}
