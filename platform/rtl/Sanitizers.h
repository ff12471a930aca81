#pragma once
// The sanitizer a build runs under, the same for GCC (which defines __SANITIZE_ADDRESS__
// and __SANITIZE_THREAD__) and clang (which answers __has_feature): each macro is 1 or 0.

#if defined(__SANITIZE_ADDRESS__)
#define KELVANE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELVANE_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef KELVANE_ADDRESS_SANITIZER
#define KELVANE_ADDRESS_SANITIZER 0
#endif

#if defined(__SANITIZE_THREAD__)
#define KELVANE_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KELVANE_THREAD_SANITIZER 1
#endif
#endif
#ifndef KELVANE_THREAD_SANITIZER
#define KELVANE_THREAD_SANITIZER 0
#endif
