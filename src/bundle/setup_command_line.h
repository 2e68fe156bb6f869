// The setup program's command line, made from the bundle's own.
#pragma once

#include <cstddef>

// Writes into buffer (capacityUnits, terminator included) setup's command
// line: setupPath quoted as its program name, then every argument of the
// bundle's, as CommandLineToArgvW splits it, written so that setup reads the
// same arguments back. One is changed: the argument setup takes its target
// from (the first of eight units or more holding "--path=", unless one
// holding "--system-level" came before) is made absolute against
// currentFolder when it is "--path=" and a relative folder. Setup runs in
// another current folder, where the user's relative folder would mean
// something else. Returns false when the result does not fit.
bool MakeSetupCommandLine(const char16_t* bundleCommandLine, const char16_t* currentFolder,
                          const char16_t* setupPath, char16_t* buffer, std::size_t capacityUnits);
