// Forced into every source of the Windows program (cmake/QjSize.cmake): the program instantiates
// the std::string and std::wstring members it uses itself instead of calling the library's.
#pragma once

// The library's explicit instantiations of basic_string are one archive member per character
// type (string-inst.o, wstring-inst.o, about 30 KB each), and a call to any one member the headers
// declare extern links the whole member: g++ 14 does so for the copy behind every assign, insert
// and replace. -1 is the library's own setting for its assertion builds: no extern templates for
// basic_string, and only for it, so whatever a release of the library moves out of line the
// program instantiates, and the link drops what it does not call. The link-map check fails if
// either member comes back.
#include <bits/c++config.h>
#undef _GLIBCXX_EXTERN_TEMPLATE
#define _GLIBCXX_EXTERN_TEMPLATE -1
