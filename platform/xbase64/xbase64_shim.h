#pragma once
// Mends of the Xbase DBMS library (libxbase64 3.1) for 64-bit builds.
//
// xbXBase::GetLong and GetULong read 4 bytes of a file header or index node
// into the library's 8-byte `long` and leave the upper half undefined, so
// record counts, node numbers and offsets come out wrong at random: appends
// fail with a seek error and index builds stop after a few keys. The
// definitions in xbase64_shim.cpp replace the library's own (a program that
// links this file ahead of the shared library wins the symbol, also for the
// library's internal calls): they read 4 little-endian bytes and widen them
// with sign (GetLong) or without (GetULong).
//
// Not mended: the library's NTX writer overruns a buffer when it splits a
// leaf (xbNtx::SplitLeafNode), so NTX files cannot be written with it.
#include <cstdint>

namespace kz::xbase64_shim {
// The mended readers, for the test that shows the library's own are wrong.
std::int64_t readLong(const char* p);
std::uint64_t readULong(const char* p);
}  // namespace kz::xbase64_shim
