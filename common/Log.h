#pragma once
// Diagnostic lines (the system log): written to stderr by default; tests and the
// application may install their own sink. Never log secrets.
#include <functional>
#include <string>

namespace vr {

using LogSink = std::function<void(const std::string& line)>;

void logLine(const std::string& line);
// Installs a sink (an empty one restores stderr); returns the previous one.
LogSink setLogSink(LogSink sink);

}  // namespace vr
