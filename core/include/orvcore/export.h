// Symbol visibility of the core services library.
#pragma once

#if defined(_WIN32)
#  if defined(ORVCORE_BUILDING)
#    define ORVCORE_API __declspec(dllexport)
#  elif defined(ORVCORE_STATIC)
#    define ORVCORE_API
#  else
#    define ORVCORE_API __declspec(dllimport)
#  endif
#else
#  define ORVCORE_API __attribute__((visibility("default")))
#endif
