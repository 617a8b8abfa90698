#pragma once

#include <string>
#include <string_view>

#include "program/status/status_snapshot.h"

namespace vardbro {

// The status page of a snapshot: one HTML document in UTF-8 with one inline
// <style> and no script, every text from the snapshot escaped.
std::string RenderStatusPage(const StatusSnapshot& snapshot);

// The page's Content-Security-Policy: nothing may load or run but its own
// <style>, named by its SHA-256.
const std::string& StatusPageSecurityPolicy();

// Text made safe inside HTML elements and quoted attributes; bytes that are
// not UTF-8 are read as Windows-1252.
std::string EscapeHtml(std::string_view text);

}  // namespace vardbro
