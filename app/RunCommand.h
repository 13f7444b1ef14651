#pragma once

#include <string>

#include "CommandLine.h"

/// `ambrel run`: runs the bundle's app until it quits; answers the exit status.
int runApp(const RunOptions& options);

/// `ambrel desktop-entry`: writes the entry and prints its path.
int writeDesktopEntry(const DesktopEntryOptions& options, const std::string& programPath);
